// Runs the PNG reader over the external PNG conformance suite: every good file must decode to its
// reference pixels, every corrupt or cut one must be refused with the old image kept, and the
// outcome of every file is pinned in data/png-conformance-outcomes.txt so a change of behaviour
// shows.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/png.h"
#include "image/codecs/png_chunks.h"
#include "tests/support/png_builder.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

const fs::path kSuite = fs::path(VORLANE_SHARED_DIR) / "pngsuite";
const fs::path kOutcomes = fs::path(VORLANE_TEST_DATA_DIR) / "png-conformance-outcomes.txt";

struct SuiteFile {
    std::string name;
    bool good = false;
    int width = 0;
    int height = 0;
    int colourType = 0;
};

// The suite's own list: "NAME good W H depth=D colour-type=T" or "NAME bad".
std::vector<SuiteFile> suiteFiles()
{
    std::vector<SuiteFile> files;
    std::ifstream list(kSuite / "files.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream in(line);
        SuiteFile f;
        std::string kind, depth, type;
        in >> f.name >> kind;
        f.good = kind == "good";
        if (f.good) {
            in >> f.width >> f.height >> depth >> type;
            f.colourType = std::stoi(type.substr(type.find('=') + 1));
        }
        if (!f.name.empty())
            files.push_back(f);
    }
    return files;
}

bool suitePresent()
{
    return pngSupported() && fs::is_regular_file(kSuite / "files.txt") && fs::is_directory(kSuite / "png");
}

std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

struct ChunkFacts {
    bool hasTrns = false;
    std::size_t imageDataEnd = 0;  // just past the last IDAT chunk
};

// Walks the chunks of a well-formed file.
ChunkFacts chunkFacts(const Bytes& file)
{
    ChunkFacts facts;
    for (std::size_t p = 8; p + 12 <= file.size();) {
        const std::size_t next = p + 12 + be32(file, p);
        const std::string type(file.begin() + std::ptrdiff_t(p + 4), file.begin() + std::ptrdiff_t(p + 8));
        if (type == "tRNS")
            facts.hasTrns = true;
        if (type == "IDAT")
            facts.imageDataEnd = next;
        p = next;
    }
    return facts;
}

// The image as red, green, blue, alpha bytes, the layout of the suite's references; a 24-bit
// image reads as opaque.
Bytes rgbaOf(const TBitmap& b)
{
    Bytes out;
    const int step = b.BitsPerPixel() / 8;
    for (int r = 0; r < b.Height(); ++r) {
        const std::uint8_t* row = b.Pixels() + std::size_t(r) * b.Stride();
        for (int x = 0; x < b.Width(); ++x) {
            const std::uint8_t* p = row + std::size_t(x) * step;
            out.insert(out.end(), {p[2], p[1], p[0], step == 4 ? p[3] : std::uint8_t(255)});
        }
    }
    return out;
}

const char* depthName(TBitDepth d)
{
    static const char* names[] = {"bdDevice", "bd1Bit", "bd4Bit", "bd8Bit", "bd15Bit", "bd16Bit", "bd24Bit", "bd32Bit", "bdCustom"};
    return names[d];
}

const char* errorClass(const Exception& e)
{
    if (dynamic_cast<const EInvalidGraphic*>(&e)) return "EInvalidGraphic";
    if (dynamic_cast<const EOutOfMemory*>(&e)) return "EOutOfMemory";
    return "Exception";
}

} // namespace

TEST(PngSuite, GoodFilesDecodeToTheirReferencePixelsAndWriteBackExactly)
{
    if (!suitePresent())
        GTEST_SKIP() << "no PNG support, or PNG conformance suite not found at " << kSuite;
    for (const SuiteFile& f : suiteFiles()) {
        if (!f.good)
            continue;
        SCOPED_TRACE(f.name);
        const Bytes file = test::readFile(kSuite / "png" / f.name);
        TBitmap b;
        ASSERT_NO_THROW(readPng(file, b));
        ASSERT_EQ(b.Width(), f.width);
        ASSERT_EQ(b.Height(), f.height);
        // Alpha is kept exactly when the file has some: an alpha channel or a tRNS chunk.
        const bool alpha = f.colourType == 4 || f.colourType == 6 || chunkFacts(file).hasTrns;
        EXPECT_EQ(b.BitDepth(), alpha ? bd32Bit : bd24Bit);
        const Bytes expected = test::readFile(kSuite / "expected" / (fs::path(f.name).stem().string() + ".rgba"));
        ASSERT_EQ(expected.size(), std::size_t(f.width) * std::size_t(f.height) * 4);
        const Bytes got = rgbaOf(b);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            differing += got[i] != expected[i];
        EXPECT_EQ(differing, 0u) << "bytes differing from the reference";
        // Written again in the form the writer picks, each reads back to the same pixels and depth.
        TBitmap again;
        readPng(writePng(b), again);
        EXPECT_EQ(again.BitDepth(), b.BitDepth());
        EXPECT_EQ(rgbaOf(again), got) << "written again";
    }
}

TEST(PngSuite, CorruptFilesAreRefusedAndTheImageKept)
{
    if (!suitePresent())
        GTEST_SKIP() << "no PNG support, or PNG conformance suite not found at " << kSuite;
    for (const SuiteFile& f : suiteFiles()) {
        if (f.good)
            continue;
        SCOPED_TRACE(f.name);
        TBitmap b = test::markerImage();
        try {
            readPng(test::readFile(kSuite / "png" / f.name), b);
            ADD_FAILURE() << "a corrupt file was read";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos) << e.what();
        }
        EXPECT_EQ(b.Width(), 3);
        EXPECT_EQ(b.Height(), 2);
        EXPECT_EQ(rgbaOf(b), rgbaOf(test::markerImage()));
    }
}

TEST(PngSuite, EveryFileReadsOrFailsAsRecorded)
{
    if (!suitePresent())
        GTEST_SKIP() << "no PNG support, or PNG conformance suite not found at " << kSuite;
    std::string outcomes;
    for (const SuiteFile& f : suiteFiles()) {
        std::ostringstream line;
        line << f.name << " ";
        try {
            TBitmap b;
            readPng(test::readFile(kSuite / "png" / f.name), b);
            const Bytes rgba = rgbaOf(b);
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08lx",
                          static_cast<unsigned long>(crc32(0, rgba.data(), uInt(rgba.size()))));
            line << "OK " << b.Width() << "x" << b.Height() << " " << depthName(b.BitDepth()) << " " << hex;
        } catch (const Exception& e) {
            line << "ERR " << errorClass(e) << ": " << e.what();
        }
        outcomes += line.str() + "\n";
    }
    if (std::getenv("VORLANE_UPDATE_OUTCOMES")) {
        std::ofstream(kOutcomes) << outcomes;
        return;
    }
    // The codec's own words for a fault (in brackets) differ between builds; the outcome, the
    // error class, our message and the pixels must not.
    const auto withoutCodecWords = [](std::string text) {
        for (std::size_t at = 0; (at = text.find(" (", at)) != std::string::npos;) {
            const std::size_t close = text.find(").\n", at);
            if (close == std::string::npos)
                break;
            text.erase(at, close + 1 - at);
        }
        return text;
    };
    const Bytes recorded = test::readFile(kOutcomes);
    EXPECT_EQ(withoutCodecWords(std::string(recorded.begin(), recorded.end())), withoutCodecWords(outcomes))
        << "outcomes changed; if intended, rerun with VORLANE_UPDATE_OUTCOMES=1 and commit the list";
}

// A file cut anywhere up to its end chunk is refused and the old image kept. Only the end chunk's
// CRC goes unchecked (it is the same for every file), so a cut inside it still shows the whole
// image. Altered files are the PNG fuzz target's job; it starts from this suite.
TEST(PngSuite, CutGoodFilesAreRefusedAndTheImageKept)
{
    if (!suitePresent())
        GTEST_SKIP() << "no PNG support, or PNG conformance suite not found at " << kSuite;
    for (const SuiteFile& f : suiteFiles()) {
        if (!f.good)
            continue;
        SCOPED_TRACE(f.name);
        const Bytes file = test::readFile(kSuite / "png" / f.name);
        const std::size_t dataEnd = chunkFacts(file).imageDataEnd;
        TBitmap whole;
        readPng(file, whole);
        for (std::size_t n = 1; n < file.size(); n += n < 100 || n + 40 > dataEnd ? 1 : 13) {
            TBitmap b = test::markerImage();
            if (n < file.size() - 4) {
                EXPECT_THROW(readPng(std::span(file.data(), n), b), EInvalidGraphic) << "cut at " << n;
                EXPECT_EQ(b.Width(), 3) << "cut at " << n;
            } else {
                EXPECT_NO_THROW(readPng(std::span(file.data(), n), b)) << "cut at " << n;
                EXPECT_EQ(rgbaOf(b), rgbaOf(whole)) << "cut at " << n;
            }
        }
    }
}

// The chunk reader on its own takes exactly the files the reader takes, with the same size and
// alpha, and refuses the same corrupt ones.
TEST(PngSuite, ChunkReaderTakesWhatTheReaderTakes)
{
    if (!suitePresent())
        GTEST_SKIP() << "no PNG support, or PNG conformance suite not found at " << kSuite;
    for (const SuiteFile& f : suiteFiles()) {
        SCOPED_TRACE(f.name);
        const Bytes file = test::readFile(kSuite / "png" / f.name);
        if (!f.good) {
            EXPECT_THROW(readPngChunks(file), EInvalidGraphic);
            continue;
        }
        TBitmap b;
        readPng(file, b);
        const PngLayout layout = readPngChunks(file);
        EXPECT_EQ(layout.width, std::uint32_t(b.Width()));
        EXPECT_EQ(layout.height, std::uint32_t(b.Height()));
        EXPECT_EQ(layout.hasAlpha(), b.BitDepth() == bd32Bit);
        // Cut anywhere before the end chunk's CRC, the chunks are refused, never read past the end.
        for (std::size_t n = 0; n + 4 < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(n));
            EXPECT_THROW(readPngChunks(cut), EInvalidGraphic) << "cut at " << n;
        }
    }
}

// Every file reads alike whichever way its image data is inflated: whole from memory, a block at a
// time by zlib from offsets of a file, or as a streamed conversion holds it. Good files give the
// same rows, bad ones are refused every way.
TEST(PngSuite, EveryWayOfInflatingReadsAlike)
{
    if (!suitePresent())
        GTEST_SKIP() << "no PNG support, or PNG conformance suite not found at " << kSuite;
    for (const SuiteFile& f : suiteFiles()) {
        SCOPED_TRACE(f.name);
        const Bytes file = test::readFile(kSuite / "png" / f.name);
        std::optional<Bytes> whole;
        try {
            PngMemory memory(file);
            whole = test::decodedRows(memory, PngHolding::Whole);
        } catch (const EInvalidGraphic&) {
        }
        EXPECT_EQ(whole.has_value(), f.good);
        for (const PngHolding holding : {PngHolding::Bounded, PngHolding::Streamed}) {
            test::FileLikeSource onDisk(file);
            std::optional<Bytes> rows;
            try {
                rows = test::decodedRows(onDisk, holding);
            } catch (const EInvalidGraphic&) {
            }
            EXPECT_EQ(rows, whole) << (holding == PngHolding::Bounded ? "bounded" : "streamed");
        }
    }
}

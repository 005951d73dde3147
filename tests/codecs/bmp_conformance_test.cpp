// Runs the BMP reader over the external conformance suite: good files must match their reference
// PNGs, questionable and bad files must load or fail with one of the program's errors, and the
// outcome of every file is pinned in data/conformance-outcomes.txt so a change of behaviour shows.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/bmp.h"
#include "png_reader.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

const fs::path kSuite = fs::path(VORLANE_SHARED_DIR) / "bmpsuite";
const fs::path kOutcomes = fs::path(VORLANE_TEST_DATA_DIR) / "conformance-outcomes.txt";

std::vector<fs::path> suiteFiles(const char* folder)
{
    std::vector<fs::path> files;
    if (fs::is_directory(kSuite / folder))
        for (const auto& e : fs::directory_iterator(kSuite / folder))
            if (e.path().extension() == ".bmp")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

const char* errorClass(const Exception& e)
{
    if (dynamic_cast<const EReadError*>(&e)) return "EReadError";
    if (dynamic_cast<const EInvalidGraphic*>(&e)) return "EInvalidGraphic";
    if (dynamic_cast<const EOutOfMemory*>(&e)) return "EOutOfMemory";
    return "Exception";
}

const char* depthName(TBitDepth d)
{
    static const char* names[] = {"bdDevice", "bd1Bit", "bd4Bit", "bd8Bit", "bd15Bit", "bd16Bit", "bd24Bit", "bd32Bit", "bdCustom"};
    return names[d];
}

std::vector<std::uint32_t> argbOf(const TBitmap& b)
{
    std::vector<std::uint32_t> out(std::size_t(b.Width()) * std::size_t(b.Height()));
    for (int r = 0; r < b.Height(); ++r)
        b.RowToArgb32(r, out.data() + std::size_t(r) * std::size_t(b.Width()));
    return out;
}

// Whether the decoded image shows the reference: same size, same colour wherever it is visible.
bool matchesReference(const TBitmap& b, const fs::path& png)
{
    const auto ref = readPng(test::readFile(png));
    if (!ref || ref->width != b.Width() || ref->height != b.Height())
        return false;
    const auto got = argbOf(b);
    for (std::size_t i = 0; i < got.size(); ++i)
        if ((ref->argb[i] >> 24) != 0 && (ref->argb[i] & 0xFFFFFF) != (got[i] & 0xFFFFFF))
            return false;
    return true;
}

std::vector<fs::path> referencesFor(const fs::path& bmp)
{
    const fs::path dir = kSuite / "expected" / bmp.parent_path().filename();
    std::vector<fs::path> refs;
    for (const char* suffix : {"", "-0", "-b", "-alt"}) {
        const fs::path p = dir / (bmp.stem().string() + suffix + ".png");
        if (fs::exists(p))
            refs.push_back(p);
    }
    return refs;
}

std::string outcomeOf(const fs::path& file, TBitmap& b)
{
    std::ostringstream line;
    line << file.parent_path().filename().string() << "/" << file.filename().string() << " ";
    try {
        b.LoadFromBmpBytes(test::readFile(file));
        const auto argb = argbOf(b);
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(argb.data()), uInt(argb.size() * 4));
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
        line << "OK " << b.Width() << "x" << b.Height() << " " << depthName(b.BitDepth()) << " " << hex;
    } catch (const Exception& e) {
        b = TBitmap();
        line << "ERR " << errorClass(e) << ": " << e.what();
    }
    return line.str();
}

} // namespace

TEST(BmpSuite, GoodFilesMatchTheirReferences)
{
    const auto files = suiteFiles("g");
    if (files.empty())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        TBitmap b;
        ASSERT_NO_THROW(b.LoadFromBmpBytes(test::readFile(f)));
        const auto refs = referencesFor(f);
        ASSERT_FALSE(refs.empty());
        EXPECT_TRUE(std::any_of(refs.begin(), refs.end(), [&](const fs::path& r) { return matchesReference(b, r); }));
    }
}

TEST(BmpSuite, EveryFileLoadsOrFailsCleanlyAsRecorded)
{
    if (suiteFiles("g").empty())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    std::string outcomes;
    for (const char* folder : {"g", "q", "b", "x"}) {
        for (const fs::path& f : suiteFiles(folder)) {
            TBitmap b;
            outcomes += outcomeOf(f, b) + "\n";
            // A questionable or bad file that loads must show what its reference shows.
            const auto refs = referencesFor(f);
            if (!b.Empty() && !refs.empty()) {
                EXPECT_TRUE(std::any_of(refs.begin(), refs.end(), [&](const fs::path& r) { return matchesReference(b, r); }))
                    << f << " loads but differs from its reference";
            }
        }
    }
    if (std::getenv("VORLANE_UPDATE_OUTCOMES")) {
        std::ofstream(kOutcomes) << outcomes;
        return;
    }
    const auto recorded = test::readFile(kOutcomes);
    EXPECT_EQ(std::string(recorded.begin(), recorded.end()), outcomes)
        << "outcomes changed; if intended, rerun with VORLANE_UPDATE_OUTCOMES=1 and commit the list";
}

// A good file cut anywhere is refused and the image it would have replaced kept, or it shows an
// image of the whole file's size (black where its rows are missing). Altered files are the BMP
// fuzz target's job; it starts from this suite.
TEST(BmpSuite, CutGoodFilesAreRefusedOrKeepTheirSize)
{
    const auto files = suiteFiles("g");
    if (files.empty())
        GTEST_SKIP() << "conformance suite not found at " << kSuite;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.filename().string());
        const auto bytes = test::readFile(f);
        TBitmap whole;
        readBmp(bytes, whole);
        // Every cut inside the headers and masks, then a cut every 29 bytes; none at 0, since an
        // empty file is an empty image.
        for (std::size_t n = 1; n < bytes.size(); n += n < 160 ? 1 : 29) {
            TBitmap b = test::markerImage();
            try {
                readBmp(std::span(bytes.data(), n), b, BmpReadLimits{64u << 20});
            } catch (const Exception&) {
                EXPECT_EQ(argbOf(b), argbOf(test::markerImage())) << "cut at " << n;
                EXPECT_EQ(b.Width(), 3) << "cut at " << n;
                continue;
            }
            EXPECT_EQ(b.Width(), whole.Width()) << "cut at " << n;
            EXPECT_EQ(b.Height(), whole.Height()) << "cut at " << n;
        }
    }
}

// Streamed conversions against whole loads and saves: the bytes must be the same, and only files
// the whole path would read row for row may be streamed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/core/pixel_formats.h"
#include "image/codecs/deflate.h"
#include "image/codecs/png.h"
#include "image/files/load_save.h"
#include "image/files/row_stream.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A BMP of `bits` per pixel with noise rows (fill included), bottom-up or top-down.
Bytes bmpFile(int width, int height, int bits, bool topDown, std::vector<std::uint32_t> masks = {}, int paletteSize = 0)
{
    BmpBuilder b;
    b.width = width;
    b.height = topDown ? -height : height;
    b.bitCount = std::uint16_t(bits);
    if (!masks.empty()) {
        b.compression = 3;
        b.masks = masks;
    }
    for (int i = 0; i < paletteSize; ++i)
        b.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), 0});
    b.colorsUsed = std::uint32_t(paletteSize);
    b.pixels = noise(std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits)) * std::size_t(height),
                     unsigned(width * 31 + height + bits));
    return b.build();
}

// A PNG of our writer holding `bmp`'s picture.
Bytes pngOfBmp(const Bytes& bmp)
{
    TBitmap picture;
    picture.LoadFromBmpBytes(bmp);
    return writePng(picture);
}

// A PNG as other writers make one: rows of `samples` behind filter bytes of None, one zlib
// stream, cut into chunks of 8 KiB; interlaced when asked.
Bytes otherPng(int width, int height, int depth, int colourType, std::uint32_t seed, bool interlaced = false)
{
    const int channels = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
    const std::size_t pixelBytes = std::size_t(channels * depth / 8);
    const std::size_t rowBytes = std::size_t(width) * pixelBytes;
    const Bytes samples = noise(rowBytes * std::size_t(height), seed);
    const Bytes rows = interlaced ? test::adam7Rows(samples, width, height, int(pixelBytes))
                                  : test::unfilteredRows(samples, rowBytes);
    Bytes palette;
    if (colourType == 3)
        palette = test::chunk("PLTE", noise(3 * 256, seed + 1));
    return test::pngOf({test::ihdr(std::uint32_t(width), std::uint32_t(height), depth, colourType, interlaced ? 1 : 0),
                        palette, test::imageDataChunks(test::zlibOf(rows), 8192)});
}

class CollectingSink : public SafeFileWriter::Sink {
public:
    void append(std::span<const std::uint8_t> data) override { bytes.insert(bytes.end(), data.begin(), data.end()); }
    void append(std::span<const std::span<const std::uint8_t>> parts) override
    {
        for (const auto& p : parts)
            append(p);
    }
    Bytes bytes;
};

class RowStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("vorlane-row-stream-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path put(const std::string& name, const Bytes& bytes)
    {
        const fs::path p = dir_ / name;
        test::writeFile(p, bytes);
        return p;
    }

    // What a whole load, depth change and encode write.
    static Bytes whole(TImageKind from, const fs::path& input, TImageKind to, std::optional<TBitDepth> depth)
    {
        TBitmap image;
        loadImageFile(from, input, image);
        if (depth)
            image.SetBitDepth(*depth);
        return encodeImage(to, image);
    }

    fs::path dir_;
};

struct StreamCase {
    const char* name;
    TImageKind from;
    Bytes file;
    TImageKind to;
    std::optional<TBitDepth> depth;
};

TEST_F(RowStreamTest, StreamedBytesAreThoseOfAWholeLoadAndSave)
{
    const Bytes logo = noise(kLogoPayloadBytes, 1);
    const Bytes sky = noise(kSkyPayloadBytes, 2);
    const Bytes font = noise(kFontPayloadBytes, 3);
    Bytes strip = noise(3 * kScreenBytes, 4);
    const std::vector<std::uint32_t> m565 = {0xF800, 0x07E0, 0x001F};
    const std::vector<std::uint32_t> m555 = {0x7C00, 0x03E0, 0x001F};
    const std::vector<std::uint32_t> m888 = {0xFF0000, 0x00FF00, 0x0000FF};
    std::vector<StreamCase> cases = {
        {"logo raw to bmp", ikLogoRaw, logo, ikBmp, {}},
        {"logo raw to 32-bit bmp", ikLogoRaw, logo, ikBmp, bd32Bit},
        {"logo raw to 15-bit bmp", ikLogoRaw, logo, ikBmp, bd15Bit},
        {"logo raw to logo raw", ikLogoRaw, logo, ikLogoRaw, {}},
        {"sky raw to bmp", ikSkyRaw, sky, ikBmp, {}},
        {"sky raw to font", ikSkyRaw, sky, ikFontPc, {}},
        {"font to bmp", ikFontPc, font, ikBmp, {}},
        {"font to 24-bit bmp", ikFontPc, font, ikBmp, bd24Bit},
        {"font to sky raw", ikFontPc, font, ikSkyRaw, {}},
        {"font longer than a font", ikFontPc, noise(kFontPayloadBytes + 17, 5), ikBmp, {}},
        {"strip to bmp", ikScreenStr, strip, ikBmp, {}},
        {"strip to 24-bit bmp", ikScreenStr, strip, ikBmp, bd24Bit},
        {"strip to strip", ikScreenStr, strip, ikScreenStr, {}},
        {"strip to png", ikScreenStr, strip, ikPng, {}},
        {"sky raw to png", ikSkyRaw, sky, ikPng, {}},
        {"logo raw to png", ikLogoRaw, logo, ikPng, {}},
        {"font to png", ikFontPc, font, ikPng, {}},
        // PNGs into the game kinds written top to bottom, from our pieces and from other writers.
        {"our png to strip", ikPng, pngOfBmp(bmpFile(640, 960, 16, false)), ikScreenStr, {}},
        {"png to strip", ikPng, otherPng(640, 480, 8, 2, 11), ikScreenStr, {}},
        {"png with alpha to strip", ikPng, otherPng(640, 480, 8, 6, 12), ikScreenStr, {}},
        {"16-bit png to sky raw", ikPng, otherPng(256, 256, 16, 2, 13), ikSkyRaw, {}},
        {"palette png to logo raw", ikPng, otherPng(512, 256, 8, 3, 14), ikLogoRaw, {}},
        {"grey png to font", ikPng, otherPng(256, 256, 8, 0, 15), ikFontPc, {}},
        {"png to png", ikPng, otherPng(70, 50, 8, 2, 16), ikPng, {}},
    };
    // BMPs of every depth the game kinds take in, both row orders, into each game kind they fit.
    for (bool topDown : {false, true}) {
        const std::string order = topDown ? " top-down" : " bottom-up";
        cases.push_back({"15-bit bmp to strip", ikBmp, bmpFile(640, 960, 16, topDown), ikScreenStr, {}});
        cases.push_back({"565 bmp to strip", ikBmp, bmpFile(640, 480, 16, topDown, m565), ikScreenStr, {}});
        cases.push_back({"555 masked bmp to strip", ikBmp, bmpFile(640, 480, 16, topDown, m555), ikScreenStr, {}});
        cases.push_back({"24-bit bmp to strip", ikBmp, bmpFile(640, 480, 24, topDown), ikScreenStr, {}});
        cases.push_back({"32-bit bmp to strip", ikBmp, bmpFile(640, 480, 32, topDown), ikScreenStr, {}});
        cases.push_back({"24-bit bmp to logo", ikBmp, bmpFile(512, 256, 24, topDown), ikLogoRaw, {}});
        cases.push_back({"15-bit bmp to logo", ikBmp, bmpFile(512, 256, 16, topDown), ikLogoRaw, {}});
        cases.push_back({"32-bit bmp to sky", ikBmp, bmpFile(256, 256, 32, topDown), ikSkyRaw, {}});
        cases.push_back({"masked 32-bit bmp to sky", ikBmp, bmpFile(256, 256, 32, topDown, m888), ikSkyRaw, {}});
        cases.push_back({"24-bit bmp to font", ikBmp, bmpFile(256, 256, 24, topDown), ikFontPc, {}});
        cases.push_back({"16-bit bmp to font", ikBmp, bmpFile(256, 256, 16, topDown, m565), ikFontPc, {}});
        cases.push_back({"32-bit bmp to font", ikBmp, bmpFile(256, 256, 32, topDown), ikFontPc, {}});
        cases.push_back({"8-bit bmp to logo", ikBmp, bmpFile(512, 256, 8, topDown, {}, 256), ikLogoRaw, {}});
        // PNGs to edit: a picture without alpha is colour, whatever its depth and row order.
        cases.push_back({"24-bit bmp to png", ikBmp, bmpFile(300, 700, 24, topDown), ikPng, {}});
        cases.push_back({"15-bit bmp to png", ikBmp, bmpFile(640, 480, 16, topDown), ikPng, {}});
        cases.push_back({"565 bmp to png", ikBmp, bmpFile(33, 9, 16, topDown, m565), ikPng, {}});
        cases.push_back({"8-bit bmp to png", ikBmp, bmpFile(31, 7, 8, topDown, {}, 256), ikPng, {}});
        cases.push_back({"1-bit bmp to png", ikBmp, bmpFile(5, 3, 1, topDown, {}, 2), ikPng, {}});
        // A table past the first bytes read to find the rows.
        cases.push_back({"24-bit bmp with a long table", ikBmp, bmpFile(9, 7, 24, topDown, {}, 1500), ikBmp, {}});
        // Odd widths make row fill, which a BMP keeps as it was and a conversion writes as zero.
        for (int width : {1, 2, 3, 5, 7, 31}) {
            cases.push_back({"24-bit bmp to bmp", ikBmp, bmpFile(width, 5, 24, topDown), ikBmp, {}});
            cases.push_back({"15-bit bmp to 24-bit bmp", ikBmp, bmpFile(width, 4, 16, topDown), ikBmp, bd24Bit});
            cases.push_back({"24-bit bmp to 15-bit bmp", ikBmp, bmpFile(width, 3, 24, topDown), ikBmp, bd15Bit});
            cases.push_back({"4-bit bmp to bmp", ikBmp, bmpFile(width, 3, 4, topDown, {}, 16), ikBmp, {}});
            cases.push_back({"1-bit bmp to 32-bit bmp", ikBmp, bmpFile(width, 3, 1, topDown, {}, 2), ikBmp, bd32Bit});
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const StreamCase& c = cases[i];
        SCOPED_TRACE(std::string(c.name) + " (case " + std::to_string(i) + ")");
        const fs::path input = put("in" + std::to_string(i), c.file);
        std::optional<RowSource> source = openRowSource(c.from, input);
        ASSERT_TRUE(source.has_value());
        const std::optional<RowTarget> target = rowTargetFor(c.to, *source, c.depth);
        ASSERT_TRUE(target.has_value());
        CollectingSink sink;
        streamRows(*source, *target, sink);
        const Bytes expected = whole(c.from, input, c.to, c.depth);
        if (!target->png) {
            EXPECT_EQ(sink.bytes.size(), target->fileBytes);
        }
        EXPECT_TRUE(sink.bytes == expected);
    }
}

TEST_F(RowStreamTest, FilesTheWholeLoadMustJudgeAreNotStreamed)
{
    BmpBuilder rle;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.width = 4;
    rle.height = 2;
    rle.palette.resize(2);
    rle.pixels = {4, 1, 0, 0, 4, 0, 0, 1};
    Bytes shortBmp = bmpFile(640, 480, 24, false);
    shortBmp.pop_back();  // the last row is cut: the whole load fills it black
    Bytes badHeader = bmpFile(8, 8, 24, false);
    badHeader[14] = 66;  // unknown header size
    Bytes pak = {0, 0, 6, 0};
    const Bytes stream = DeflateBuffer(noise(kLogoPayloadBytes, 9).data(), kLogoPayloadBytes);
    pak.insert(pak.end(), stream.begin(), stream.end());
    const Bytes small = otherPng(8, 8, 8, 2, 18);
    const struct {
        const char* name;
        TImageKind kind;
        Bytes file;
    } cases[] = {
        {"run-length bmp", ikBmp, rle.build()},
        {"bmp without its last row", ikBmp, shortBmp},
        {"bmp with an unknown header", ikBmp, badHeader},
        {"empty bmp", ikBmp, {}},
        {"logo raw a byte short", ikLogoRaw, noise(kLogoPayloadBytes - 1, 1)},
        {"sky raw of a logo's length", ikSkyRaw, noise(kLogoPayloadBytes, 1)},
        {"short font", ikFontPc, noise(kFontPayloadBytes - 1, 1)},
        {"strip shorter than a row", ikScreenStr, noise(kScreenRowBytes - 1, 1)},
        // A pack cut inside a screen, whole rows or not: the whole load says it is cut short.
        {"pack cut inside a row", ikScreenStr, noise(3 * kScreenBytes + 99, 1)},
        {"pack cut between rows", ikScreenStr, noise(kScreenRowBytes * 2000, 1)},
        {"logo pak", ikLogoPak, pak},
        // An interlaced PNG's rows come only once its passes are put together; a damaged one is
        // the whole load's to describe.
        {"interlaced png", ikPng, otherPng(64, 48, 8, 2, 17, true)},
        {"png cut inside its header", ikPng, Bytes(small.begin(), small.begin() + 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(openRowSource(c.kind, put("in", c.file)).has_value());
    }
    EXPECT_FALSE(openRowSource(ikScreenStr, dir_ / "missing.str").has_value());
}

// A PNG's form is chosen from the whole picture where it has alpha other than a font's mask, and
// with a depth given first; its rows come top to bottom, so they never stream into a BMP.
TEST_F(RowStreamTest, PngsWhoseFormOrOrderTheWholePathDecidesAreNotStreamed)
{
    const std::optional<RowSource> withAlpha = openRowSource(ikBmp, put("a.bmp", bmpFile(8, 8, 32, false)));
    ASSERT_TRUE(withAlpha.has_value());
    EXPECT_FALSE(rowTargetFor(ikPng, *withAlpha).has_value());
    const std::optional<RowSource> sky = openRowSource(ikSkyRaw, put("sky.raw", noise(kSkyPayloadBytes, 19)));
    ASSERT_TRUE(sky.has_value());
    EXPECT_TRUE(rowTargetFor(ikPng, *sky).has_value());
    EXPECT_FALSE(rowTargetFor(ikPng, *sky, bd15Bit).has_value());
    const std::optional<RowSource> png = openRowSource(ikPng, put("p.png", otherPng(16, 9, 8, 2, 20)));
    ASSERT_TRUE(png.has_value());
    EXPECT_FALSE(rowTargetFor(ikBmp, *png).has_value());
}

// A pack goes to PNG and back holding a few pieces of it, whatever its length: no allocation
// comes near the size of the strip (18 MiB as 24-bit rows).
TEST_F(RowStreamTest, APackStreamsToPngAndBackInPiecesOfMemory)
{
    const Bytes pack = noise(20 * kScreenBytes, 21);
    const fs::path str = put("pack.str", pack);
    std::optional<RowSource> source = openRowSource(ikScreenStr, str);
    ASSERT_TRUE(source.has_value());
    std::optional<RowTarget> target = rowTargetFor(ikPng, *source);
    ASSERT_TRUE(target.has_value());
    test::gLargest = 0;
    test::gWatching = true;
    writeRowsFile(dir_ / "pack.png", *source, *target);
    test::gWatching = false;
    EXPECT_LT(test::gLargest.load(), std::size_t{3} << 20);

    std::optional<RowSource> png = openRowSource(ikPng, dir_ / "pack.png");
    ASSERT_TRUE(png.has_value());
    target = rowTargetFor(ikScreenStr, *png);
    ASSERT_TRUE(target.has_value());
    test::gLargest = 0;
    test::gWatching = true;
    writeRowsFile(dir_ / "back.str", *png, *target);
    test::gWatching = false;
    EXPECT_LT(test::gLargest.load(), std::size_t{3} << 20);
    // A pack's colours come back; bit 15 of each word stays only in a 16-bit BMP.
    Bytes colours = pack;
    for (std::size_t i = 1; i < colours.size(); i += 2)
        colours[i] &= 0x7F;
    EXPECT_TRUE(test::readFile(dir_ / "back.str") == colours);
}

// A PNG found damaged while its rows stream fails as its whole load would, naming it, and the
// target stays as it was.
TEST_F(RowStreamTest, APngDamagedInsideItsImageDataFailsAndLeavesTheTargetAlone)
{
    TBitmap screen;
    screen.LoadFromBmpBytes(bmpFile(640, 960, 16, false));
    Bytes file = writePng(screen);
    // A byte of the last piece changed, its chunk's CRC made right: only its checksum tells.
    std::size_t last = 0;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0)
            last = at;
        at += length + 12;
    }
    const std::size_t length = (std::size_t(file[last]) << 24) | (file[last + 1] << 16) | (file[last + 2] << 8) | file[last + 3];
    file[last + 8 + length / 2] ^= 0x21;
    const std::uint32_t crc = std::uint32_t(crc32(0, file.data() + last + 4, uInt(length + 4)));
    for (int k = 0; k < 4; ++k)
        file[last + 8 + length + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
    const fs::path input = put("damaged.png", file);
    const fs::path target = put("old.str", {'o', 'l', 'd'});
    std::optional<RowSource> source = openRowSource(ikPng, input);
    ASSERT_TRUE(source.has_value());
    const std::optional<RowTarget> plan = rowTargetFor(ikScreenStr, *source);
    ASSERT_TRUE(plan.has_value());
    try {
        writeRowsFile(target, *source, *plan);
        ADD_FAILURE() << "a damaged PNG streamed";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find("damaged.png"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("The PNG image is damaged"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::readFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(RowStreamTest, LoadingRowsStraightIntoTheBitmapGivesTheDecodedImage)
{
    const struct {
        const char* name;
        TImageKind kind;
        Bytes file;
    } cases[] = {
        {"logo raw", ikLogoRaw, noise(kLogoPayloadBytes, 21)},
        {"strip", ikScreenStr, noise(2 * kScreenBytes, 22)},
        {"long font", ikFontPc, noise(kFontPayloadBytes + 3, 23)},
        // More rows than one block, so the block order and the rows inside blocks both matter.
        {"bottom-up bmp", ikBmp, bmpFile(641, 1700, 24, false)},
        {"top-down bmp", ikBmp, bmpFile(5, 9, 8, true, {}, 40)},
        {"bottom-up masked bmp", ikBmp, bmpFile(3, 4, 16, false, {0xF800, 0x07E0, 0x001F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap loaded, decoded;
        std::vector<CodecStep> loadSteps, decodeSteps = {CodecStep::FileRead};
        const LoadedFile file = loadImageFile(c.kind, put("in", c.file), loaded, [&](CodecStep s) { loadSteps.push_back(s); });
        decodeImage(c.kind, c.file, decoded, [&](CodecStep s) { decodeSteps.push_back(s); });
        EXPECT_EQ(loadSteps, decodeSteps);
        EXPECT_EQ(file.length, c.file.size());
        EXPECT_EQ(file.head, Bytes(c.file.begin(), c.file.begin() + 16));
        ASSERT_EQ(loaded.Width(), decoded.Width());
        ASSERT_EQ(loaded.Height(), decoded.Height());
        EXPECT_EQ(loaded.BitsPerPixel(), decoded.BitsPerPixel());
        EXPECT_EQ(loaded.Format().palette, decoded.Format().palette);
        EXPECT_EQ(loaded.Format().masks, decoded.Format().masks);
        EXPECT_EQ(loaded.Details().xPelsPerMeter, decoded.Details().xPelsPerMeter);
        EXPECT_TRUE(Bytes(loaded.Pixels(), loaded.Pixels() + loaded.Stride() * std::size_t(loaded.Height())) ==
                    Bytes(decoded.Pixels(), decoded.Pixels() + decoded.Stride() * std::size_t(decoded.Height())));
    }
}

TEST_F(RowStreamTest, SavingFromTheBitmapWritesWhatEncodeGives)
{
    struct SaveCase {
        const char* name;
        TImageKind kind;
        Bytes bmp;
        std::vector<CodecStep> steps;
    };
    const std::vector<SaveCase> cases = {
        {"odd-width 8-bit bmp", ikBmp, bmpFile(7, 5, 8, false, {}, 200), {CodecStep::Packed, CodecStep::Written}},
        {"top-down 565 bmp", ikBmp, bmpFile(33, 9, 16, true, {0xF800, 0x07E0, 0x001F}),
         {CodecStep::Packed, CodecStep::Written}},
        {"logo raw from 32 bits", ikLogoRaw, bmpFile(512, 256, 32, false),
         {CodecStep::Packed, CodecStep::Swapped, CodecStep::Written}},
        {"strip from 24 bits", ikScreenStr, bmpFile(640, 960, 24, true), {CodecStep::Packed, CodecStep::Written}},
        {"font from 15 bits", ikFontPc, bmpFile(256, 256, 16, false), {CodecStep::Packed, CodecStep::Written}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap image;
        image.LoadFromBmpBytes(c.bmp);
        TBitmap copy;
        copy.Assign(image);
        const Bytes expected = encodeImage(c.kind, copy);
        std::vector<CodecStep> steps;
        const fs::path out = dir_ / "out";
        saveImageFile(c.kind, out, image, [&](CodecStep s) { steps.push_back(s); });
        EXPECT_TRUE(test::readFile(out) == expected);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(image.BitDepth(), copy.BitDepth());  // a game kind leaves the image in its depth
    }
}

TEST_F(RowStreamTest, AnInputCutWhileStreamedFailsAndLeavesTheTargetAlone)
{
    const fs::path input = put("pack.str", noise(kScreenBytes * 4, 6));
    const fs::path target = put("old.bmp", {'o', 'l', 'd'});
    std::optional<RowSource> source = openRowSource(ikScreenStr, input);
    ASSERT_TRUE(source.has_value());
    const std::optional<RowTarget> plan = rowTargetFor(ikBmp, *source);
    ASSERT_TRUE(plan.has_value());
    fs::resize_file(input, kScreenRowBytes * 10);
    {
        SafeFileWriter writer(target);
        EXPECT_THROW(streamRows(*source, *plan, writer.sink()), EReadError);
    }
    EXPECT_EQ(test::readFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST_F(RowStreamTest, StreamedWritesKeepTheSafeWriteGuarantee)
{
    const fs::path target = put("kept.bin", {'o', 'l', 'd'});
    // Many small parts, more than one gathered write can take, land whole and in order.
    Bytes expected;
    std::vector<Bytes> pieces;
    for (int i = 0; i < 3000; ++i)
        pieces.push_back(Bytes(std::size_t(i % 7 + (i == 5 ? 0 : 1)), std::uint8_t(i)));
    std::vector<std::span<const std::uint8_t>> parts;
    for (const Bytes& p : pieces) {
        parts.emplace_back(p);
        expected.insert(expected.end(), p.begin(), p.end());
    }
    {
        SafeFileWriter dropped(target);
        dropped.append(std::span<const std::span<const std::uint8_t>>(parts));
    }  // never committed: the old file stays and no temporary file is left
    EXPECT_EQ(test::readFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    SafeFileWriter writer(target);
    writer.append(std::span<const std::span<const std::uint8_t>>(parts));
    writer.append(std::span<const std::uint8_t>(pieces[0]));
    writer.commit();
    expected.insert(expected.end(), pieces[0].begin(), pieces[0].end());
    EXPECT_TRUE(test::readFile(target) == expected);
    EXPECT_THROW(writer.append(std::span<const std::uint8_t>(pieces[0])), EInvalidOperation);

    EXPECT_THROW(SafeFileWriter{dir_}, EFCreateError);  // a folder is never replaced

    // A batch whose filling fails leaves its target untouched and the rest of the batch going.
    SafeWriteBatch batch;
    EXPECT_THROW(batch.stageStreamed(target, 3, [](SafeFileWriter::Sink&) { throw EReadError("cut"); }),
                 EReadError);
    batch.stageStreamed(dir_ / "new.bin", 2, [](SafeFileWriter::Sink& sink) {
        const Bytes two = {1, 2};
        sink.append(std::span<const std::uint8_t>(two));
    });
    EXPECT_TRUE(batch.commit().empty());
    EXPECT_TRUE(test::readFile(target) == expected);
    EXPECT_EQ(test::readFile(dir_ / "new.bin"), (Bytes{1, 2}));
}

} // namespace

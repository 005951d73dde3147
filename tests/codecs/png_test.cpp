#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/png.h"
#include "image/codecs/deflate_engine.h"
#include "image/codecs/png_decoder.h"
#include "image/codecs/png_writer.h"
#include "tests/codecs/png_reader.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/png_builder.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"


using namespace vorlane;

namespace {

using Bytes = std::vector<std::uint8_t>;

using test::adam7Rows;
using test::chunk;
using test::ihdr;
using test::pngOf;
using test::put32;
using test::unfilteredRows;
using test::zlibOf;

// A 4 x 2 8-bit RGB image with the given chunks between the header and the image data.
const Bytes kRgbSamples = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120,
                           130, 140, 150, 160, 170, 180, 190, 200, 210, 220, 230, 240};
Bytes smallRgb(const Bytes& before = {})
{
    return pngOf({ihdr(4, 2, 8, 2), before, chunk("IDAT", zlibOf(unfilteredRows(kRgbSamples, 12)))});
}

Bytes damagedCrc(Bytes chunkBytes)
{
    chunkBytes.back() ^= 0x55;
    return chunkBytes;
}

// ---- Bitmaps

TBitmap bitmapOf(TBitDepth depth, int width, int height, std::uint32_t seed)
{
    BitmapFormat f;
    switch (depth) {
    case bd15Bit: f.bitsPerPixel = 16; break;
    case bd16Bit: f.bitsPerPixel = 16; f.hasMasks = true; f.masks = {0xF800, 0x07E0, 0x001F, 0}; break;
    case bd24Bit: f.bitsPerPixel = 24; break;
    case bd32Bit: f.bitsPerPixel = 32; break;
    case bdDevice: f.bitsPerPixel = 32; f.device = true; break;
    case bd8Bit:
        f.bitsPerPixel = 8;
        for (int i = 0; i < 256; ++i)
            f.palette.push_back({std::uint8_t(i * 7), std::uint8_t(255 - i), std::uint8_t(i * 13), 0});
        break;
    default: ADD_FAILURE() << "no builder for depth " << depth;
    }
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), f.bitsPerPixel));
    Bytes pixels = noise(stride * std::size_t(height), seed);
    if (depth == bd15Bit)
        for (std::size_t i = 1; i < pixels.size(); i += 2)
            pixels[i] &= 0x7F;  // bit 15 is clear in a 15-bit image
    TBitmap b;
    b.Assign(width, height, f, pixels);
    return b;
}

// The visible bytes of every row, without the row fill.
Bytes rowsOf(const TBitmap& b)
{
    Bytes out;
    const std::size_t used = (std::size_t(b.Width()) * std::size_t(b.BitsPerPixel()) + 7) / 8;
    for (int r = 0; r < b.Height(); ++r) {
        const std::uint8_t* row = b.Pixels() + std::size_t(r) * b.Stride();
        out.insert(out.end(), row, row + used);
    }
    return out;
}

TBitmap converted(const TBitmap& b, TBitDepth depth)
{
    TBitmap copy;
    copy.Assign(b);
    copy.SetBitDepth(depth);
    return copy;
}

void expectRefusedKeepingImage(const Bytes& file, const std::string& wording)
{
    TBitmap b = test::markerImage();
    try {
        readPng(file, b);
        ADD_FAILURE() << "the file was read";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find(wording), std::string::npos) << e.what();
    }
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(rowsOf(b), rowsOf(test::markerImage()));
}

class PngUnit : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pngSupported())
            GTEST_SKIP() << "this build has no PNG support";
    }
};
using PngWrite = PngUnit;
using PngRead = PngUnit;

} // namespace

// ---- Writing and reading back

struct RoundTripCase {
    const char* name;
    TBitDepth depth;
    TBitDepth readsAs;  // the depth it reads back in, equal to the bitmap's own conversion
};

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
protected:
    void SetUp() override
    {
        if (!pngSupported())
            GTEST_SKIP() << "this build has no PNG support";
    }
};

TEST_P(PngRoundTrip, ReadsBackAsTheBitmapsOwnConversionWithoutChangingIt)
{
    const RoundTripCase& c = GetParam();
    for (int width : {1, 2, 3, 5, 7, 31}) {
        SCOPED_TRACE(width);
        const TBitmap original = bitmapOf(c.depth, width, 5, std::uint32_t(width) * 31 + 7);
        const Bytes before = rowsOf(original);
        const Bytes file = writePng(original);
        ASSERT_GT(file.size(), 33u);
        EXPECT_EQ(rowsOf(original), before);
        EXPECT_EQ(original.BitDepth(), c.depth);

        TBitmap back;
        readPng(file, back);
        ASSERT_EQ(back.Width(), width);
        ASSERT_EQ(back.Height(), 5);
        EXPECT_EQ(back.BitDepth(), c.readsAs);
        EXPECT_EQ(rowsOf(back), rowsOf(converted(original, c.readsAs)));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PngRoundTrip,
                         ::testing::Values(RoundTripCase{"screen15", bd15Bit, bd24Bit},
                                           RoundTripCase{"rgb565", bd16Bit, bd24Bit},
                                           RoundTripCase{"rgb24", bd24Bit, bd24Bit},
                                           RoundTripCase{"rgba32", bd32Bit, bd32Bit},
                                           RoundTripCase{"device32", bdDevice, bd24Bit},
                                           RoundTripCase{"palette8", bd8Bit, bd24Bit}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PngWrite, ThirtyTwoBitImageKeepsEveryFourthByte)
{
    TBitmap original = bitmapOf(bd32Bit, 16, 16, 5);
    // Every alpha value, and colour under full transparency, survive as they are.
    for (int i = 0; i < 256; ++i)
        original.ScanRow(i / 16)[(i % 16) * 4 + 3] = std::uint8_t(i);
    TBitmap back;
    readPng(writePng(original), back);
    ASSERT_EQ(back.BitDepth(), bd32Bit);
    EXPECT_EQ(rowsOf(back), rowsOf(original));
}

TEST_F(PngWrite, FifteenBitColoursWidenByRoundingAndComeBackExactly)
{
    // Every 5-bit value in every channel.
    TBitmap screen = bitmapOf(bd15Bit, 32, 3, 1);
    for (int v = 0; v < 32; ++v)
        for (int channel = 0; channel < 3; ++channel) {
            const unsigned word = unsigned(v) << (5 * channel);
            screen.ScanRow(channel)[v * 2] = std::uint8_t(word);
            screen.ScanRow(channel)[v * 2 + 1] = std::uint8_t(word >> 8);
        }
    TBitmap back;
    readPng(writePng(screen), back);
    ASSERT_EQ(back.BitDepth(), bd24Bit);
    for (int channel = 0; channel < 3; ++channel)
        for (int v = 0; v < 32; ++v) {
            const std::uint8_t* p = back.ScanRow(channel) + v * 3;
            EXPECT_EQ(p[channel], (v * 255 + 15) / 31) << "channel " << channel << " value " << v;
            EXPECT_EQ(p[(channel + 1) % 3], 0);
        }
    back.SetBitDepth(bd15Bit);
    EXPECT_EQ(rowsOf(back), rowsOf(screen));
}

TEST_F(PngWrite, MaskedThirtyTwoBitImageWritesItsAlphaChannel)
{
    TBitmap masked = bitmapOf(bd32Bit, 7, 3, 11);
    BitmapFormat f = masked.Format();
    f.hasMasks = true;
    f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    masked.Assign(7, 3, f, Bytes(masked.Pixels(), masked.Pixels() + masked.Stride() * 3));
    TBitmap back;
    readPng(writePng(masked), back);
    ASSERT_EQ(back.BitDepth(), bd32Bit);
    EXPECT_EQ(rowsOf(back), rowsOf(converted(masked, bd32Bit)));
}

// ---- The form each picture is written in

namespace {

// A picture of `width` x `height` whose pixel (x, y) is given as 0xAARRGGBB (32-bit) or 0xRRGGBB.
TBitmap pictureOf(int width, int height, int bits, const std::function<std::uint32_t(int, int)>& pixel)
{
    BitmapFormat f;
    f.bitsPerPixel = bits;
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits));
    Bytes pixels(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, y);
            std::uint8_t* p = pixels.data() + std::size_t(y) * stride + std::size_t(x) * std::size_t(bits / 8);
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
            p[2] = std::uint8_t(v >> 16);
            if (bits == 32)
                p[3] = std::uint8_t(v >> 24);
        }
    TBitmap b;
    b.Assign(width, height, f, pixels);
    return b;
}

// The types of a file's chunks, in order.
std::vector<std::string> chunkTypes(const Bytes& file)
{
    std::vector<std::string> types;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        types.emplace_back(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 8));
        at += length + 12;
    }
    return types;
}

std::uint32_t hashed(int x, int y)
{
    std::uint32_t v = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    v ^= v >> 13;
    return v * 2654435761u;
}

std::uint32_t grey(int v)
{
    return std::uint32_t(v) * 0x010101u;
}

} // namespace

struct Form {
    int colourType, depth;
    bool transparencyTable;
};

// A picture to edit is 8-bit truecolour, with a transparent colour where one colour alone is
// transparent, an alpha channel otherwise; a thumbnail takes the smallest lossless form. Both read
// back exactly, in the depth the picture had.
TEST_F(PngWrite, EachPictureTakesItsFormForEditingAndForAThumbnail)
{
    constexpr std::uint32_t kOpaque = 0xFF000000;
    // Colour noise with no pure black, so black is free to be a key.
    const auto colours = [](int x, int y) { return (hashed(x, y) & 0xFFFFFF) | 0x010000; };
    TBitmap font = pictureOf(40, 30, 32, [&](int x, int y) { return x % 7 == 0 ? 0u : kOpaque | colours(x, y); });
    BitmapFormat mask = font.Format();
    mask.maskAlpha = true;
    font.Assign(40, 30, mask, Bytes(font.Pixels(), font.Pixels() + font.Stride() * 30));
    const struct {
        const char* name;
        TBitmap picture;
        Form editing, thumbnail;
    } cases[] = {
        {"many colours", pictureOf(40, 30, 24, colours), {2, 8, false}, {2, 8, false}},
        {"16 colours", pictureOf(40, 30, 24, [](int x, int y) { return hashed(x, y) % 16 * 0x0F0703u; }), {2, 8, false}, {3, 4, false}},
        {"3 colours", pictureOf(40, 30, 24, [](int x, int y) { return hashed(x, y) % 3 * 0x405060u; }), {2, 8, false}, {3, 2, false}},
        {"black and white", pictureOf(40, 30, 24, [](int x, int y) { return grey(hashed(x, y) % 2 * 255); }), {2, 8, false}, {0, 1, false}},
        {"grey in 16 steps of 17", pictureOf(40, 30, 24, [](int x, int y) { return grey(int(hashed(x, y) % 16) * 17); }), {2, 8, false}, {0, 4, false}},
        {"grey of every value", pictureOf(40, 30, 24, [](int x, int y) { return grey(int(hashed(x, y) % 256)); }), {2, 8, false}, {0, 8, false}},
        // Three levels fit 2-bit indexes; as grey they would need 8 bits.
        {"three odd greys", pictureOf(40, 30, 24, [](int x, int y) { return grey(int(hashed(x, y) % 3) * 100); }), {2, 8, false}, {3, 2, false}},
        {"a logo keyed black", pictureOf(40, 30, 32, [&](int x, int y) { return x % 7 == 0 ? 0u : kOpaque | colours(x, y); }), {2, 8, true}, {2, 8, true}},
        {"the same alpha as a font's mask", std::move(font), {6, 8, false}, {2, 8, true}},
        {"grey keyed", pictureOf(40, 30, 32, [](int x, int y) { return x % 5 == 0 ? grey(7) : kOpaque | grey(int(hashed(x, y) % 256) | 8); }), {2, 8, true}, {0, 8, true}},
        {"two transparent colours", pictureOf(40, 30, 32, [&](int x, int y) { return x % 7 == 0 ? x % 2 * 0x10u : kOpaque | colours(x, y); }), {6, 8, false}, {6, 8, false}},
        {"the key colour also opaque", pictureOf(40, 30, 32, [&](int x, int y) { return x % 7 == 0 ? (y % 2 ? kOpaque : 0u) : kOpaque | colours(x, y); }), {6, 8, false}, {6, 8, false}},
        {"few colours, alpha varying", pictureOf(40, 30, 32, [](int x, int y) { return (hashed(x, y) % 200) * 0x01010305u; }), {6, 8, false}, {3, 8, true}},
        {"grey, alpha varying", pictureOf(40, 30, 32, [](int x, int y) { return (hashed(x, y) & 0xFF000000) | grey((x * 6 + y) % 256); }), {6, 8, false}, {4, 8, false}},
        {"colour, alpha varying", pictureOf(40, 30, 32, [](int x, int y) { return hashed(x, y); }), {6, 8, false}, {6, 8, false}},
        // Alpha 255 everywhere: no alpha channel, and a table that no pixel matches keeps the
        // picture 32-bit when read, as it was written.
        {"opaque 32-bit, many colours", pictureOf(40, 30, 32, [&](int x, int y) { return kOpaque | colours(x, y); }), {2, 8, true}, {2, 8, true}},
        {"opaque 32-bit, 16 colours", pictureOf(40, 30, 32, [](int x, int y) { return kOpaque | hashed(x, y) % 16 * 0x0F0703u; }), {2, 8, true}, {3, 4, true}},
        {"opaque 32-bit grey", pictureOf(40, 30, 32, [](int x, int y) { return kOpaque | grey(int(hashed(x, y) % 200)); }), {2, 8, true}, {0, 8, true}},
        {"opaque 32-bit grey of every value", pictureOf(40, 30, 32, [](int x, int y) { return kOpaque | grey((x + 40 * y) % 256); }), {2, 8, true}, {3, 8, true}},
        {"transparent everywhere, one colour", pictureOf(40, 30, 32, [](int, int) { return 0x123456u; }), {2, 8, true}, {3, 1, true}},
        {"a 15-bit screen", bitmapOf(bd15Bit, 40, 30, 3), {2, 8, false}, {2, 8, false}},
    };
    for (const auto& c : cases) {
        for (const PngPurpose purpose : {PngPurpose::Editing, PngPurpose::Thumbnail}) {
            const bool editing = purpose == PngPurpose::Editing;
            SCOPED_TRACE(std::string(c.name) + (editing ? ", to edit" : ", as a thumbnail"));
            const Form& form = editing ? c.editing : c.thumbnail;
            const Bytes file = editing ? writePng(c.picture) : writeThumbnailPng(c.picture);
            ASSERT_GT(file.size(), 33u);
            EXPECT_EQ(file[25], form.colourType);
            EXPECT_EQ(file[24], form.depth);
            const std::vector<std::string> types = chunkTypes(file);
            EXPECT_EQ(std::count(types.begin(), types.end(), "tRNS"), form.transparencyTable ? 1 : 0);
            EXPECT_EQ(std::count(types.begin(), types.end(), "PLTE"), form.colourType == 3 ? 1 : 0);
            TBitmap back;
            readPng(file, back);
            const TBitDepth depth = c.picture.BitDepth() == bd32Bit ? bd32Bit : bd24Bit;
            ASSERT_EQ(back.BitDepth(), depth);
            EXPECT_EQ(rowsOf(back), rowsOf(converted(c.picture, depth)));
        }
    }
}

// The writer is deterministic and its settings matter only to the size: every filter choice,
// level and coder gives the same pixels back.
TEST_F(PngWrite, EverySettingGivesTheSamePixels)
{
    const TBitmap picture = pictureOf(33, 17, 32, [](int x, int y) { return (x + y) % 9 == 0 ? 0u : 0xFF000000u | hashed(x, y); });
    EXPECT_EQ(writePng(picture), writePng(picture));
    for (const PngFilters filters : {PngFilters::None, PngFilters::Sub, PngFilters::Up, PngFilters::Paeth,
                                     PngFilters::LeastSumAllFive, PngFilters::LeastEntropyAllFive,
                                     PngFilters::LeastEntropyCheapThree, PngFilters::SteadyEntropyAllFive})
        for (const int level : {0, 1, 9}) {
            PngWriteSettings settings;
            settings.trials = settings.alphaTrials = {filters};
            settings.pieceFilters = filters;
            settings.coder = level == 0 ? PngCoder::Pieces : PngCoder::Whole;
            settings.level = settings.alphaLevel = level;
            settings.pieceBytes = 200;  // several pieces
            for (const PngPurpose purpose : {PngPurpose::Editing, PngPurpose::Thumbnail}) {
                TBitmap back;
                readPng(writePngWith(picture, purpose, settings), back);
                ASSERT_EQ(back.BitDepth(), bd32Bit);
                EXPECT_EQ(rowsOf(back), rowsOf(picture)) << int(filters) << " " << level << " " << int(purpose);
            }
        }
}

TEST_F(PngWrite, EmptyImageGivesAnEmptyFileAndBack)
{
    EXPECT_TRUE(writePng(TBitmap()).empty());
    TBitmap b = test::markerImage();
    readPng({}, b);
    EXPECT_TRUE(b.Empty());
}

// ---- Reading what other programs write

TEST_F(PngRead, SixteenBitSamplesNarrowByRounding)
{
    // Grey samples where rounding and truncation part: 0x80FF is 128.5 of 255 steps.
    const std::vector<std::uint16_t> samples = {0, 0x0080, 0x0081, 0x80FF, 0x7F80, 0xFF7F, 0xFFFF, 32767};
    Bytes data;
    for (std::uint16_t s : samples)
        data.insert(data.end(), {std::uint8_t(s >> 8), std::uint8_t(s)});
    TBitmap b;
    readPng(pngOf({ihdr(8, 1, 16, 0), chunk("IDAT", zlibOf(unfilteredRows(data, 16)))}), b);
    ASSERT_EQ(b.BitDepth(), bd24Bit);
    for (std::size_t x = 0; x < samples.size(); ++x) {
        const unsigned expected = (samples[x] * 255u + 32767u) / 65535u;
        EXPECT_EQ(b.ScanRow(0)[x * 3], expected) << "sample " << samples[x];
        EXPECT_EQ(b.ScanRow(0)[x * 3 + 2], expected);
    }
}

TEST_F(PngRead, InterlacedImagesReadAsTheirPlainTwins)
{
    const struct {
        int depth, colourType, pixelBytes;
    } layouts[] = {{8, 2, 3}, {8, 6, 4}, {16, 0, 2}, {16, 6, 8}};
    for (const auto& l : layouts)
        for (const auto& [width, height] : {std::pair{1, 1}, {5, 5}, {9, 3}, {3, 9}, {17, 11}}) {
            SCOPED_TRACE(std::to_string(l.depth) + "-bit type " + std::to_string(l.colourType) + ", " +
                         std::to_string(width) + " x " + std::to_string(height));
            const Bytes samples = noise(std::size_t(width) * height * l.pixelBytes, std::uint32_t(width * 7 + height));
            TBitmap plain, interlaced;
            readPng(pngOf({ihdr(width, height, l.depth, l.colourType),
                           chunk("IDAT", zlibOf(unfilteredRows(samples, std::size_t(width) * l.pixelBytes)))}),
                    plain);
            readPng(pngOf({ihdr(width, height, l.depth, l.colourType, 1),
                           chunk("IDAT", zlibOf(adam7Rows(samples, width, height, l.pixelBytes)))}),
                    interlaced);
            EXPECT_EQ(interlaced.BitDepth(), plain.BitDepth());
            EXPECT_EQ(rowsOf(interlaced), rowsOf(plain));
        }
}

TEST_F(PngRead, TransparencyChunkGivesAThirtyTwoBitImageWithAlpha)
{
    // Grey 8-bit, value 50 transparent.
    const Bytes grey = {0, 50, 51, 255};
    TBitmap b;
    readPng(pngOf({ihdr(4, 1, 8, 0), chunk("tRNS", {0, 50}), chunk("IDAT", zlibOf(unfilteredRows(grey, 4)))}), b);
    ASSERT_EQ(b.BitDepth(), bd32Bit);
    const Bytes expected = {0, 0, 0, 255, 50, 50, 50, 0, 51, 51, 51, 255, 255, 255, 255, 255};
    EXPECT_EQ(rowsOf(b), expected);
}

TEST_F(PngRead, RgbIsStoredBlueGreenRedTopRowFirst)
{
    TBitmap b;
    readPng(smallRgb(), b);
    ASSERT_EQ(b.BitDepth(), bd24Bit);
    EXPECT_EQ(b.ScanRow(0)[0], 30);
    EXPECT_EQ(b.ScanRow(0)[2], 10);
    EXPECT_EQ(b.ScanRow(1)[9], 240);
    EXPECT_EQ(b.ScanRow(1)[11], 220);
}

// A damaged ancillary chunk is dropped and the image loads; a damaged tRNS loses only the alpha.
TEST_F(PngRead, DamagedAncillaryChunksAreDropped)
{
    TBitmap b;
    readPng(smallRgb(damagedCrc(chunk("tEXt", {'K', 0, 'v'}))), b);
    EXPECT_EQ(b.BitDepth(), bd24Bit);
    TBitmap plain;
    readPng(smallRgb(), plain);
    EXPECT_EQ(rowsOf(b), rowsOf(plain));

    readPng(smallRgb(damagedCrc(chunk("tRNS", {0, 10, 0, 20, 0, 30}))), b);
    EXPECT_EQ(b.BitDepth(), bd24Bit);
    EXPECT_EQ(rowsOf(b), rowsOf(plain));
    readPng(smallRgb(chunk("tRNS", {0, 10, 0, 20, 0, 30})), b);
    EXPECT_EQ(b.BitDepth(), bd32Bit);
    EXPECT_EQ(b.ScanRow(0)[3], 0);
}

// A damaged table is dropped as if it were not there; of the sound ones, the first that fits the
// image counts, as the chunk reader of the build with the system's codec decides too.
TEST_F(PngRead, TheFirstSoundTransparencyTableCounts)
{
    // 16-bit RGB, 2 x 1: the first pixel is (1, 2, 3), the second (4, 5, 6).
    const Bytes rows = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};
    const Bytes first = chunk("tRNS", {0, 1, 0, 2, 0, 3});
    const Bytes second = chunk("tRNS", {0, 4, 0, 5, 0, 6});
    const auto file = [&](const Bytes& a, const Bytes& b) {
        return pngOf({ihdr(2, 1, 16, 2), a, b, chunk("IDAT", zlibOf(rows))});
    };
    const struct {
        const char* name;
        Bytes file;
        int bits;
        std::uint8_t alphaFirst, alphaSecond;
    } cases[] = {
        {"damaged, then sound", file(damagedCrc(first), second), 32, 255, 0},
        {"sound, then damaged", file(first, damagedCrc(second)), 32, 0, 255},
        {"two sound ones", file(first, second), 32, 0, 255},
        {"both damaged", file(damagedCrc(first), damagedCrc(second)), 24, 0, 0},
        {"one of the wrong length, then a sound one", file(chunk("tRNS", {0, 1}), second), 32, 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b;
        readPng(c.file, b);
        ASSERT_EQ(b.BitsPerPixel(), c.bits);
        if (c.bits == 32) {
            EXPECT_EQ(b.ScanRow(0)[3], c.alphaFirst);
            EXPECT_EQ(b.ScanRow(0)[7], c.alphaSecond);
        }
    }

    // The file a fuzzer found the two readers parting on: 2 x 2 16-bit RGB whose first table has a
    // bad CRC; its second table's colour is the first pixel's.
    const Bytes found = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x10, 0x02, 0x00, 0x00, 0x00, 0xAD, 0x44, 0x46,
    0x30, 0x00, 0x00, 0x00, 0x06, 0x74, 0x52, 0x4E, 0x53, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xEF,
    0x44, 0x46, 0x30, 0x00, 0x00, 0x00, 0x06, 0x74, 0x52, 0x4E, 0x53, 0x00, 0x01, 0x02, 0x03, 0x04,
    0x05, 0xEF, 0x8F, 0x69, 0x78, 0x00, 0x00, 0x00, 0x22, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63,
    0x60, 0x60, 0x64, 0x62, 0x66, 0x61, 0x65, 0x63, 0xE7, 0xE0, 0xE4, 0xE2, 0x66, 0xE0, 0xE1, 0xE5,
    0xE3, 0x17, 0x10, 0x14, 0x12, 0x16, 0x11, 0x15, 0x13, 0x07, 0x00, 0x09, 0x58, 0x01, 0x15, 0x31,
    0xEB, 0x63, 0x99, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
    };
    TBitmap b;
    readPng(found, b);
    ASSERT_EQ(b.BitDepth(), bd32Bit);
    EXPECT_EQ(b.ScanRow(0)[3], 0);
    EXPECT_EQ(b.ScanRow(0)[7], 255);
    EXPECT_EQ(b.ScanRow(1)[3], 255);
}

// ---- Pieces, and the ways image data is inflated

namespace {

using test::decodedRows;
using test::FileLikeSource;

// Each row filtered in turn by None, Sub, Up, Average and Paeth, as other writers mix them.
Bytes mixedFilterRows(const Bytes& samples, std::size_t rowBytes, std::size_t bpp)
{
    Bytes out;
    const Bytes zeros(rowBytes, 0);
    for (std::size_t r = 0; r * rowBytes < samples.size(); ++r) {
        const std::uint8_t* row = samples.data() + r * rowBytes;
        const std::uint8_t* up = r == 0 ? zeros.data() : row - rowBytes;
        const int type = int(r % 5);
        out.push_back(std::uint8_t(type));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
            out.push_back(std::uint8_t(row[i] - predicted[type]));
        }
    }
    return out;
}

// The bytes of every chunk of `type`, in order.
std::vector<Bytes> chunksOf(const Bytes& file, const char* type)
{
    std::vector<Bytes> found;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        if (std::memcmp(file.data() + at + 4, type, 4) == 0)
            found.emplace_back(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        at += length + 12;
    }
    return found;
}

// The file with the data of its `index`th chunk of `type` changed by `change`, its CRC made right.
Bytes withChunkChanged(const Bytes& file, const char* type, std::size_t index, const std::function<void(Bytes&)>& change)
{
    Bytes out(file.begin(), file.begin() + 8);
    std::size_t seen = 0;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        const char* name = reinterpret_cast<const char*>(file.data() + at + 4);
        Bytes data(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        if (std::memcmp(name, type, 4) == 0 && seen++ == index)
            change(data);
        const std::string kind(name, 4);
        const Bytes whole = chunk(kind.c_str(), data);
        out.insert(out.end(), whole.begin(), whole.end());
        at += length + 12;
    }
    return out;
}

PngWriteSettings inPieces(std::size_t pieceBytes)
{
    PngWriteSettings settings;
    settings.coder = PngCoder::Pieces;
    settings.pieceBytes = pieceBytes;
    return settings;
}

} // namespace

// Image data is inflated whole, in our pieces two at a time, or by zlib a block at a time, from
// memory or from offsets of a file; each gives every row, whatever filters the rows take.
TEST_F(PngRead, EveryWayOfInflatingGivesTheSameRows)
{
    // Over 4 MiB of image data, so a bounded decoder streams it, split into chunks as other
    // writers split theirs.
    const int width = 1100, height = 1400;
    const std::size_t rowBytes = std::size_t(width) * 3;
    const Bytes samples = noise(rowBytes * height, 41);
    const Bytes foreign =
        pngOf({ihdr(width, height, 8, 2), test::imageDataChunks(zlibOf(mixedFilterRows(samples, rowBytes, 3)), 65536)});
    TBitmap picture;
    readPng(foreign, picture);
    const Bytes ours = writePngWith(picture, PngPurpose::Editing, inPieces(std::size_t{1} << 20));
    ASSERT_GT(chunksOf(ours, "IDAT").size(), 3u);
    for (const Bytes* file : {&foreign, &ours}) {
        SCOPED_TRACE(file == &foreign ? "chunks of 64 KiB of one zlib stream" : "our pieces");
        for (const PngHolding holding : {PngHolding::Whole, PngHolding::Bounded, PngHolding::Streamed}) {
            PngMemory memory(*file);
            FileLikeSource onDisk(*file);
            EXPECT_TRUE(decodedRows(memory, holding) == samples);
            EXPECT_TRUE(decodedRows(onDisk, holding) == samples);
        }
    }
}

// Our pieces join into one stream every reader takes: zlib inflates it in one go to the same
// pixels. The pieces chunk comes before the image data, and each piece but the last ends on a
// byte boundary with an empty stored block.
TEST_F(PngRead, OurPiecesAreOneStreamForEveryReader)
{
    const TBitmap screen = bitmapOf(bd15Bit, 640, 200, 8);
    const Bytes file = writePngWith(screen, PngPurpose::Editing, inPieces(64 * 1024));
    const std::vector<std::string> types = chunkTypes(file);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types[1], "vlPI");
    const Bytes pieces = chunksOf(file, "vlPI")[0];
    const std::uint32_t rows = (std::uint32_t(pieces[0]) << 24) | (pieces[1] << 16) | (pieces[2] << 8) | pieces[3];
    EXPECT_EQ(rows, 64u * 1024 / (640 * 3 + 1));
    EXPECT_EQ(pieces[4], 0);
    const std::vector<Bytes> data = chunksOf(file, "IDAT");
    EXPECT_EQ(data.size(), (200 + rows - 1) / rows);
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        EXPECT_TRUE(Bytes(data[i].end() - 4, data[i].end()) == (Bytes{0x00, 0x00, 0xFF, 0xFF})) << "piece " << i;

    const std::optional<PngImage> other = ::readPng(file);
    ASSERT_TRUE(other.has_value());
    const TBitmap wide = converted(screen, bd24Bit);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 640; ++x) {
            const std::uint8_t* p = wide.Pixels() + std::size_t(y) * wide.Stride() + std::size_t(x) * 3;
            ASSERT_EQ(other->argb[std::size_t(y) * 640 + std::size_t(x)],
                      0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0])
                << x << ", " << y;
        }
}

// A pieces chunk is believed only where the image data chunks are as many as it says: one that
// does not match them says nothing, and the data reads as the one stream it is. A piece that then
// does not inflate alone, to its rows and to its end, is damage.
TEST_F(PngRead, PiecesThatDoNotFitReadAsOneStreamAndDamagedPiecesAreRefused)
{
    const TBitmap screen = bitmapOf(bd15Bit, 640, 200, 9);
    const Bytes file = writePngWith(screen, PngPurpose::Editing, inPieces(64 * 1024));
    const Bytes expected = rowsOf(converted(screen, bd24Bit));
    // 34 rows a piece make six chunks; so do 35, which the pieces then do not hold.
    expectRefusedKeepingImage(withChunkChanged(file, "vlPI", 0, [](Bytes& d) { d[3] = 35; }), "The PNG image is damaged");
    for (const std::uint8_t rows : {1, 33, 200}) {
        SCOPED_TRACE(int(rows));
        const Bytes other = withChunkChanged(file, "vlPI", 0, [&](Bytes& d) { d[3] = rows; });
        TBitmap back;
        readPng(other, back);
        EXPECT_EQ(rowsOf(back), expected);
        // Read from a file too, as streamed conversions read.
        FileLikeSource onDisk(other);
        EXPECT_EQ(decodedRows(onDisk, PngHolding::Bounded).size(), std::size_t(640) * 3 * 200);
    }
    const Bytes changedPiece = withChunkChanged(file, "IDAT", 2, [](Bytes& d) { d[d.size() / 2] ^= 0x5A; });
    expectRefusedKeepingImage(changedPiece, "The PNG image is damaged");
    const Bytes joinedEnd = withChunkChanged(file, "IDAT", 1, [](Bytes& d) { d.erase(d.end() - 4, d.end()); });
    expectRefusedKeepingImage(joinedEnd, "The PNG image is damaged");
}

// The one stream the two engines part on: a fixed block using the length symbol 287, which the
// format forbids (found by the fuzz target, from a valid file with one bit changed). libdeflate
// takes it as the length 258, so the Linux build shows the picture; zlib refuses it, so the Windows
// build does, and so does every build reading it a block at a time. Nothing else parts them.
TEST_F(PngRead, OnlyLibdeflateTakesTheForbiddenLengthSymbol287)
{
    const Bytes file = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x08, 0x04, 0x00, 0x00, 0x00, 0xD9, 0x73, 0xB2, 0x7F, 0x00, 0x00, 0x00,
    0x04, 0x67, 0x41, 0x5D, 0x41, 0x00, 0x01, 0x86, 0xA0, 0x32, 0x3E, 0x94, 0xC4, 0x00, 0x00, 0x00, 0x35, 0x49,
    0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xFC, 0xCF, 0xC0, 0xC0, 0x01, 0x85, 0x9C, 0x68, 0x34, 0x31, 0x22, 0x9C,
    0x2C, 0xDF, 0x19, 0x28, 0x03, 0x2C, 0x3F, 0x86, 0xBE, 0x01, 0xA3, 0x61, 0x30, 0x1A, 0x06, 0x54, 0x31, 0x60,
    0x34, 0x10, 0x47, 0xC3, 0x80, 0x2A, 0x06, 0x8C, 0x06, 0xE2, 0x78, 0x18, 0x50, 0xC3, 0x00, 0x00, 0xDF, 0x2A,
    0x20, 0x7D, 0xE3, 0x45, 0x04, 0x20, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
    };
    const bool lenient = std::string(deflateEngineName()) == "libdeflate";
    if (lenient) {
        TBitmap b;
        readPng(file, b);
        EXPECT_EQ(b.Width(), 32);
        EXPECT_EQ(b.BitDepth(), bd32Bit);
    } else {
        expectRefusedKeepingImage(file, "The PNG image is damaged");
    }
    FileLikeSource onDisk(file);
    EXPECT_THROW(decodedRows(onDisk, PngHolding::Streamed), EInvalidGraphic);
}

// ---- Damaged and hostile files

TEST_F(PngRead, DamagedFilesAreRefusedAndTheImageKept)
{
    const Bytes rows = unfilteredRows(kRgbSamples, 12);
    const Bytes stream = zlibOf(rows);
    const Bytes whole = smallRgb();
    Bytes badSignature = whole;
    badSignature[1] = 'Q';
    const Bytes cutShort(whole.begin(), whole.end() - 20);
    Bytes lyingLength = smallRgb(chunk("tEXt", {'K', 0, 'v'}));
    lyingLength[33] = 0x7F;  // the text chunk's length now says almost 2 GiB
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"bad signature", badSignature},
        {"header CRC", pngOf({damagedCrc(ihdr(4, 2, 8, 2)), chunk("IDAT", stream)})},
        {"image data CRC", pngOf({ihdr(4, 2, 8, 2), damagedCrc(chunk("IDAT", stream))})},
        {"bit depth 3", pngOf({ihdr(4, 2, 3, 2), chunk("IDAT", stream)})},
        {"width 0", pngOf({ihdr(0, 2, 8, 2), chunk("IDAT", stream)})},
        {"no image data", pngOf({ihdr(4, 2, 8, 2)})},
        {"palette image without palette", pngOf({ihdr(4, 2, 8, 3), chunk("IDAT", stream)})},
        {"stream cut short", pngOf({ihdr(4, 2, 8, 2), chunk("IDAT", Bytes(stream.begin(), stream.begin() + 10))})},
        {"stream of one row of two", pngOf({ihdr(4, 2, 8, 2), chunk("IDAT", zlibOf(Bytes(rows.begin(), rows.begin() + 13)))})},
        {"file cut inside image data", cutShort},
        {"header only", Bytes(whole.begin(), whole.begin() + 33)},
        {"chunk length past the end", lyingLength},
        {"one byte", Bytes{0x89}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedKeepingImage(c.file, "The PNG image is damaged");
    }
}

TEST_F(PngRead, HugeHeadersAreRefusedBeforeAnythingIsAllocated)
{
    const Bytes tinyData = chunk("IDAT", zlibOf(Bytes(64, 0)));
    const struct {
        std::uint32_t width, height;
        int colourType;
    } cases[] = {
        {262144, 262144, 2},   // each side at the limit, far more than the pixel budget
        {262145, 1, 2},        // wider than any bitmap
        {1, 0x7FFFFFFF, 6},    // the tallest PNG there can be
        {65536, 65536, 6},     // 16 GiB of pixels
        {262144, 1366, 2},     // just over 1 GiB as 24-bit rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes file = pngOf({ihdr(c.width, c.height, 8, c.colourType), tinyData});
        test::gLargest = 0;
        test::gWatching = true;
        expectRefusedKeepingImage(file, "too large");
        test::gWatching = false;
        EXPECT_LT(test::gLargest.load(), std::size_t{1} << 20);
    }
}

TEST_F(PngRead, LargeClaimWithLittleDataIsRefusedBeforeTakingMuchMemory)
{
    // 16384 x 16384 RGB fits the budget (768 MiB); the data holds one row, so the read fails at
    // the second, and the store taken is bounded by what a file of this length could fill.
    const Bytes oneRow(1 + 16384 * 3, 0);
    const Bytes file = pngOf({ihdr(16384, 16384, 8, 2), chunk("IDAT", zlibOf(oneRow))});
    test::gLargest = 0;
    test::gWatching = true;
    expectRefusedKeepingImage(file, "The PNG image is damaged");
    test::gWatching = false;
    EXPECT_LE(test::gLargest.load(), file.size() * 1032 * 32);
}

TEST(PngSupport, BuildWithoutPngRefusesClearly)
{
    if (pngSupported())
        GTEST_SKIP() << "this build has PNG support";
    TBitmap b = test::markerImage();
    try {
        readPng(smallRgb(), b);
        ADD_FAILURE() << "read without PNG support";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "This build of Vorlane cannot read PNG files.");
    }
    EXPECT_EQ(rowsOf(b), rowsOf(test::markerImage()));
    try {
        writePng(test::markerImage());
        ADD_FAILURE() << "written without PNG support";
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "This build of Vorlane cannot write PNG files.");
    }
}

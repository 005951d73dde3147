/*
 * Tests TBitmap and its pixel helpers: sizes, depth changes, conversions between stored forms, and
 * raw row transfer. Most tests build a bitmap with makeBitmap or with Assign and a BitmapFormat,
 * change its depth or size, then read bytes back through ScanRow. The pixel conversions run as a
 * parameterised table of one pixel each. The fast-path tests sweep every 15-bit word and every
 * byte value, checking the direct converters against the general mask-driven path and against
 * widenChannel, narrowChannel and fourthByte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/core/pixel_formats.h"
#include "image/core/pixel_transfer.h"

using namespace vorlane;

namespace {

// Width and height are set before the depth; the resize test shows that area a bitmap gains is
// painted white.
TBitmap makeBitmap(int width, int height, TBitDepth depth)
{
    TBitmap b;
    b.SetWidth(width);
    b.SetHeight(height);
    b.SetBitDepth(depth);
    return b;
}

// Copies the first count bytes of row r; nothing checks count against the row's length.
std::vector<std::uint8_t> rowBytes(TBitmap& b, int r, int count)
{
    const std::uint8_t* p = b.ScanRow(r);
    return {p, p + count};
}

} // namespace

// A fresh bitmap is empty at bdDevice, and BitmapToRaw on it writes nothing, so the buffer keeps
// its 0xAB bytes.
TEST(Bitmap, StartsEmptyAndDeviceDependent)
{
    TBitmap b;
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_EQ(b.BitDepth(), bdDevice);
    std::vector<std::uint8_t> buffer(4, 0xAB);
    BitmapToRaw(b, buffer.data());
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(4, 0xAB));
}

// Each 2 x 2 row holds 6 bytes (two 24-bit pixels), filled 0x11 and 0x22; growing to 3 x 3 keeps
// them at the top left and fills the new column and row with 0xFF.
TEST(Bitmap, ResizeKeepsTopLeftAndPaintsNewAreaWhite)
{
    TBitmap b = makeBitmap(2, 2, bd24Bit);
    for (int r = 0; r < 2; ++r)
        std::memset(b.ScanRow(r), 0x11 * (r + 1), 6);
    b.SetWidth(3);
    b.SetHeight(3);
    EXPECT_EQ(rowBytes(b, 0, 9), (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(rowBytes(b, 1, 9), (std::vector<std::uint8_t>{0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(rowBytes(b, 2, 9), std::vector<std::uint8_t>(9, 0xFF));
    // At 15 bits the fourth pixel, new after widening to 4, sits at bytes 6 and 7 of the row.
    b.SetBitDepth(bd15Bit);
    b.SetWidth(4);
    const std::uint8_t* row = b.ScanRow(0);
    EXPECT_EQ(row[6] | (row[7] << 8), 0x7FFF) << "white in 15 bits leaves bit 15 clear";
}

// A zero width empties the image but keeps the height, so restoring the width brings back 4 rows,
// all new and so white.
TEST(Bitmap, ZeroDimensionRemembersTheOther)
{
    TBitmap b = makeBitmap(5, 4, bd24Bit);
    b.SetWidth(0);
    EXPECT_EQ(b.Height(), 4);
    EXPECT_TRUE(b.Empty());
    b.SetWidth(2);
    EXPECT_EQ(b.Height(), 4);
    EXPECT_EQ(rowBytes(b, 3, 6), std::vector<std::uint8_t>(6, 0xFF));
}

// -1, 2 (equal to the height) and 1000 must each throw EInvalidOperation; FAIL is reached only if
// ScanRow returns.
TEST(Bitmap, ScanRowOutOfRangeFails)
{
    TBitmap b = makeBitmap(3, 2, bd24Bit);
    for (int r : {-1, 2, 1000}) {
        try {
            b.ScanRow(r);
            FAIL() << r;
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "Scan line index out of range");
        }
    }
}

TEST(Bitmap, CustomDepthIsRefused)
{
    TBitmap b = makeBitmap(1, 1, bd24Bit);
    try {
        b.SetBitDepth(bdCustom);
        FAIL();
    } catch (const EInvalidGraphic& e) {
        EXPECT_STREQ(e.what(), "Invalid pixel format");
    }
}

// The depth is read from bits and masks: 16 bits with no masks is 555 (bd15Bit), the 565 green
// mask gives bd16Bit, and any other mask set, such as 555 given explicitly or masks on 32 bits,
// reports bdCustom.
TEST(Bitmap, DepthReportedFromStoredForm)
{
    struct Case {
        int bits;
        bool masks;
        std::uint32_t green;
        TBitDepth expected;
    } cases[] = {
        {1, false, 0, bd1Bit},          {4, false, 0, bd4Bit},          {8, false, 0, bd8Bit},
        {16, false, 0, bd15Bit},        {16, true, 0x07E0, bd16Bit},    {16, true, 0x03E0, bdCustom},
        {24, false, 0, bd24Bit},        {32, false, 0, bd32Bit},        {32, true, 0xFF00, bdCustom},
    };
    for (const Case& c : cases) {
        TBitmap b;
        BitmapFormat f;
        f.bitsPerPixel = c.bits;
        f.hasMasks = c.masks;
        f.masks = {0, c.green, 0, 0};
        b.Assign(1, 1, f, std::vector<std::uint8_t>(4));
        EXPECT_EQ(b.BitDepth(), c.expected) << c.bits << " bits";
    }
    // Every 16-bit form and bdCustom count 2 bytes per pixel; bdDevice counts 0.
    for (TBitDepth d : {bdDevice, bd8Bit, bd15Bit, bd16Bit, bd24Bit, bd32Bit, bdCustom})
        EXPECT_EQ(BytesPerPixel(d), d == bd8Bit ? 1 : d == bd24Bit ? 3 : d == bd32Bit ? 4 : d == bdDevice ? 0 : 2);
}

// One pixel in a source form, converted to a target depth, gives these bytes.
struct ConversionCase {
    const char* name;
    int bits;
    bool masks;
    ColourMasks mask;
    std::vector<PaletteEntry> palette;
    // Copied into a zeroed 4-byte buffer, so a case gives at most 4 source bytes.
    std::vector<std::uint8_t> source;
    TBitDepth target;
    std::vector<std::uint8_t> expected;
};

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesExpectedPixel)
{
    const ConversionCase& c = GetParam();
    BitmapFormat f;
    f.bitsPerPixel = c.bits;
    f.hasMasks = c.masks;
    f.masks = c.mask;
    f.palette = c.palette;
    std::vector<std::uint8_t> pixels(4, 0);
    std::copy(c.source.begin(), c.source.end(), pixels.begin());
    TBitmap b;
    b.Assign(1, 1, f, pixels);
    b.SetBitDepth(c.target);
    EXPECT_EQ(b.BitDepth(), c.target);
    EXPECT_EQ(rowBytes(b, 0, int(c.expected.size())), c.expected);
}

const std::vector<PaletteEntry> kPal = {{0, 0, 0, 0}, {10, 20, 30, 0}, {255, 255, 255, 0}};
constexpr ColourMasks k565{0xF800, 0x07E0, 0x001F, 0};
constexpr ColourMasks k555{0x7C00, 0x03E0, 0x001F, 0};
// Alpha in the top nibble, then red, green, blue.
constexpr ColourMasks kArgb4444{0x0F00, 0x00F0, 0x000F, 0xF000};
constexpr ColourMasks kBgra32{0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF};

// Worked cases: 15-bit blue 3 widens to 3 * 255 / 31 = 24.7, rounded to 25; 0x8000 is black with
// bit 15 set, so all four bytes are 0; 24-bit B 255, G 8, R 7 narrows to 31 | 1 << 5 = 0x003F;
// 4444 word 0x8321 widens each nibble by 17 to blue 17, green 34, red 51, alpha 136; palette index
// 200 lies past the three entries and gives black; 4-bit 0x20 takes the high nibble, index 2;
// 1-bit 0x80 takes the top bit, index 1; 24-bit B 255, G 255, R 0 becomes 565 word 0x07FF.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    testing::Values(
        // 15-bit 0x7C1F (red 31, blue 31, bit 15 set) widens by rounding; bit 15 is no alpha.
        ConversionCase{"15to24", 16, false, {}, {}, {0x1F, 0xFC}, bd24Bit, {255, 0, 255}},
        ConversionCase{"15to24_3", 16, false, {}, {}, {0x03, 0x00}, bd24Bit, {25, 0, 0}},
        ConversionCase{"15to32_black", 16, false, {}, {}, {0x00, 0x80}, bd32Bit, {0, 0, 0, 0}},
        ConversionCase{"15to32", 16, false, {}, {}, {0x01, 0x00}, bd32Bit, {8, 0, 0, 255}},
        ConversionCase{"24to15", 24, false, {}, {}, {0xFF, 0x08, 0x07}, bd15Bit, {0x3F, 0x00}},
        ConversionCase{"24to32_black", 24, false, {}, {}, {0, 0, 0}, bd32Bit, {0, 0, 0, 0}},
        ConversionCase{"24to32", 24, false, {}, {}, {1, 2, 3}, bd32Bit, {1, 2, 3, 255}},
        ConversionCase{"32to24", 32, false, {}, {}, {9, 8, 7, 0}, bd24Bit, {9, 8, 7}},
        ConversionCase{"32to15", 32, false, {}, {}, {0xFF, 0xFF, 0xFF, 0}, bd15Bit, {0xFF, 0x7F}},
        ConversionCase{"565to24", 16, true, k565, {}, {0xE0, 0x07}, bd24Bit, {0, 255, 0}},
        ConversionCase{"555masks_to15", 16, true, k555, {}, {0x1F, 0xFC}, bd15Bit, {0x1F, 0x7C}},
        ConversionCase{"4444to32", 16, true, kArgb4444, {}, {0x21, 0x83}, bd32Bit, {17, 34, 51, 136}},
        ConversionCase{"bgra_masks_to32", 32, true, kBgra32, {}, {0x40, 3, 2, 1}, bd32Bit, {1, 2, 3, 0x40}},
        ConversionCase{"8pal_to24", 8, false, {}, kPal, {1}, bd24Bit, {10, 20, 30}},
        ConversionCase{"8pal_beyond_table", 8, false, {}, kPal, {200}, bd24Bit, {0, 0, 0}},
        ConversionCase{"4pal_to24", 4, false, {}, kPal, {0x20}, bd24Bit, {255, 255, 255}},
        ConversionCase{"1pal_to24", 1, false, {}, kPal, {0x80}, bd24Bit, {10, 20, 30}},
        ConversionCase{"24to16", 24, false, {}, {}, {0xFF, 0xFF, 0}, bd16Bit, {0xFF, 0x07}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmap, FiveBitChannelsSurviveTheTripThroughEightBits)
{
    // Every 15-bit word with bit 15 clear comes back unchanged from 24 bits.
    TBitmap b;
    BitmapFormat f;
    f.bitsPerPixel = 16;
    // All 32768 words with bit 15 clear, each stored low byte first.
    std::vector<std::uint8_t> pixels(32768 * 2);
    for (unsigned w = 0; w < 32768; ++w) {
        pixels[w * 2] = std::uint8_t(w);
        pixels[w * 2 + 1] = std::uint8_t(w >> 8);
    }
    b.Assign(32768, 1, f, pixels);
    b.SetBitDepth(bd24Bit);
    // Widening to 8 bits and narrowing back must restore all five bits of every channel.
    b.SetBitDepth(bd15Bit);
    EXPECT_EQ(0, std::memcmp(b.ScanRow(0), pixels.data(), pixels.size()));
}

// widenChannel rounds value * 255 / max: 15 of 31 is 123.4, giving 123, and 16 is 131.6, giving
// 132. The 0x80000000 case, 127.5, shows that halves round up, even at the widest max.
TEST(PixelFormats, TheRules)
{
    struct Widen {
        std::uint32_t value, max;
        std::uint8_t expected;
    } widen[] = {{0, 31, 0},    {1, 31, 8},    {15, 31, 123}, {16, 31, 132},         {31, 31, 255},
                 {32, 63, 130}, {63, 63, 255}, {1, 1, 255},   {2, 3, 170},           {7, 15, 119},
                 {0, 65535, 0}, {65535, 65535, 255},          {0x80000000, 0xFFFFFFFF, 128}, {0xFFFFFFFF, 0xFFFFFFFF, 255}};
    for (const Widen& w : widen)
        EXPECT_EQ(widenChannel(w.value, w.max), w.expected) << w.value << "/" << w.max;

    // narrowChannel keeps the top bits: 132 >> 3 = 16 in 5 bits, and in 6 bits 3 >> 2 = 0 while 4
    // >> 2 = 1.
    struct Narrow {
        std::uint8_t value;
        unsigned bits, expected;
    } narrow[] = {{0, 5, 0}, {7, 5, 0}, {8, 5, 1}, {132, 5, 16}, {255, 5, 31}, {3, 6, 0}, {4, 6, 1}, {255, 6, 63}};
    for (const Narrow& n : narrow)
        EXPECT_EQ(narrowChannel(n.value, n.bits), n.expected) << int(n.value) << " to " << n.bits;
    for (unsigned v = 0; v < 32; ++v)
        EXPECT_EQ(narrowChannel(widenChannel(v, 31), 5), v) << "5 bits survive the trip through 8";

    // fourthByte is 0 only when all three channels are 0; one nonzero channel gives 255.
    EXPECT_EQ(fourthByte(0, 0, 0), 0);
    EXPECT_EQ(fourthByte(1, 0, 0), 255);
    EXPECT_EQ(fourthByte(0, 0, 1), 255);
    EXPECT_EQ(fourthByte(0, 128, 0), 255);
}

// The direct converters and the straight drawing of 15 bits against the general path, which takes
// the same layout when it is described by masks, and against the rules, for every 15-bit word.
TEST(PixelFormats, FastPathsFollowTheRules)
{
    BitmapFormat plain15;
    plain15.bitsPerPixel = 16;
    // The same 555 layout described by masks, which sends it through the general converter.
    BitmapFormat masked555 = plain15;
    masked555.hasMasks = true;
    masked555.masks = {0x7C00, 0x03E0, 0x001F, 0};
    // All 65536 words, so the half with bit 15 set checks that both paths ignore that bit.
    std::vector<std::uint8_t> words(65536 * 2);
    for (unsigned w = 0; w < 65536; ++w) {
        words[w * 2] = std::uint8_t(w);
        words[w * 2 + 1] = std::uint8_t(w >> 8);
    }
    for (TBitDepth target : {bd24Bit, bd32Bit}) {
        SCOPED_TRACE(target);
        TBitmap fast, general;
        fast.Assign(65536, 1, plain15, words);
        general.Assign(65536, 1, masked555, words);
        // Drawn to ARGB before the depth change, while both images still hold the 16-bit words.
        std::vector<std::uint32_t> fastDrawn(65536), generalDrawn(65536);
        fast.RowToArgb32(0, fastDrawn.data());
        general.RowToArgb32(0, generalDrawn.data());
        fast.SetBitDepth(target);
        general.SetBitDepth(target);
        const int step = BytesPerPixel(target);
        const std::uint8_t* f = fast.ScanRow(0);
        const std::uint8_t* g = general.ScanRow(0);
        int mismatches = 0;
        // Each word counts once if the fast bytes break the rules, differ from the general path's,
        // or if either drawing differs from displayWord.
        for (unsigned w = 0; w < 65536; ++w, f += step, g += step) {
            const std::uint8_t b = widenChannel(w & 31, 31), gr = widenChannel((w >> 5) & 31, 31),
                               r = widenChannel((w >> 10) & 31, 31);
            std::vector<std::uint8_t> expected = {b, gr, r};
            if (step == 4)
                expected.push_back(fourthByte(b, gr, r));
            if (std::vector<std::uint8_t>(f, f + step) != expected || std::memcmp(f, g, std::size_t(step)) != 0 ||
                fastDrawn[w] != displayWord(b, gr, r) || generalDrawn[w] != fastDrawn[w])
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
    }

    // 24 bits down to 15 and up to 32, against a 32-bit image whose masks send it the general way.
    std::vector<std::uint8_t> rgb, bgrx;
    // 256 varied pixels, then a final black one that makes fourthByte give 0.
    for (unsigned v = 0; v < 257; ++v) {
        const std::uint8_t px[3] = {std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v ^ 0x5A)};
        const bool black = v == 256;
        for (int i = 0; i < 3; ++i) {
            rgb.push_back(black ? 0 : px[i]);
            bgrx.push_back(black ? 0 : px[i]);
        }
        // A fourth byte the masks do not read, so it must not reach the output.
        bgrx.push_back(0x99);
    }
    // Pads the 24-bit row to its stride for 257 pixels.
    rgb.resize(TBitmap::StrideFor(257, 24));
    BitmapFormat plain24;
    plain24.bitsPerPixel = 24;
    BitmapFormat masked32;
    masked32.hasMasks = true;
    // These masks place blue, green and red in the same byte order as plain 24 bits, so both
    // images hold the same colours.
    masked32.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    for (TBitDepth target : {bd15Bit, bd32Bit}) {
        SCOPED_TRACE(target);
        TBitmap fast, general;
        fast.Assign(257, 1, plain24, rgb);
        general.Assign(257, 1, masked32, bgrx);
        fast.SetBitDepth(target);
        general.SetBitDepth(target);
        const int step = BytesPerPixel(target);
        for (unsigned x = 0; x < 257; ++x) {
            const std::uint8_t* c = rgb.data() + x * 3;
            std::vector<std::uint8_t> expected;
            if (target == bd15Bit) {
                const unsigned w = narrowChannel(c[0], 5) | narrowChannel(c[1], 5) << 5 | narrowChannel(c[2], 5) << 10;
                expected = {std::uint8_t(w), std::uint8_t(w >> 8)};
            } else {
                expected = {c[0], c[1], c[2], fourthByte(c[0], c[1], c[2])};
            }
            const std::uint8_t* f = fast.ScanRow(0) + x * step;
            const std::uint8_t* g = general.ScanRow(0) + x * step;
            ASSERT_EQ(std::vector<std::uint8_t>(f, f + step), expected) << "pixel " << x;
            ASSERT_EQ(std::vector<std::uint8_t>(g, g + step), expected) << "pixel " << x;
        }
    }
}

// Setting the depth a bitmap already has must leave bit 15 and the fourth byte as they are, not
// rewrite them.
TEST(Bitmap, SameDepthChangesNoByte)
{
    for (TBitDepth d : {bd15Bit, bd32Bit}) {
        TBitmap b = makeBitmap(2, 1, d);
        std::memset(b.ScanRow(0), 0xFF, std::size_t(BytesPerPixel(d)) * 2);  // bit 15 and the fourth byte set
        b.SetBitDepth(d);
        EXPECT_EQ(rowBytes(b, 0, BytesPerPixel(d) * 2), std::vector<std::uint8_t>(BytesPerPixel(d) * 2, 0xFF));
    }
}

// A 3 x 2 24-bit image takes 18 of the 19 bytes, with row 1 from bytes 9 to 17 and no padding
// between rows.
TEST(PixelTransfer, RowsMapTopFirstWithoutRowFill)
{
    TBitmap b = makeBitmap(3, 2, bd24Bit);
    std::vector<std::uint8_t> in(19);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::uint8_t(i + 1);
    RawToBitmap(in.data(), b);
    EXPECT_EQ(rowBytes(b, 1, 9), std::vector<std::uint8_t>(in.begin() + 9, in.begin() + 18));
    std::vector<std::uint8_t> out(19, 0xEE);
    BitmapToRaw(b, out.data());
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 18, out.begin()));
    EXPECT_EQ(out[18], 0xEE) << "nothing past width * 3 * height is written";
}

// RawToBitmap on a bdDevice image makes it 32-bit, but it copies none of the 0x5A bytes, so the
// new rows stay white; BitmapToRaw on a 1-bit image writes nothing.
TEST(PixelTransfer, DeviceAndPaletteDepthsCopyNothing)
{
    TBitmap device;
    device.SetWidth(2);
    device.SetHeight(2);
    ASSERT_EQ(device.BitDepth(), bdDevice);
    std::vector<std::uint8_t> buffer(16, 0x5A);
    RawToBitmap(buffer.data(), device);
    EXPECT_EQ(device.BitDepth(), bd32Bit) << "rows were asked for, which makes the image device-independent";
    EXPECT_EQ(rowBytes(device, 0, 4), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    TBitmap mono = makeBitmap(8, 1, bd1Bit);
    BitmapToRaw(mono, buffer.data());
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(16, 0x5A));
}

// Swaps bytes 0 and 2 of each 3-byte pixel for count pixels; the seventh byte lies past two pixels
// and stays.
TEST(PixelTransfer, SwapRedBlue)
{
    std::vector<std::uint8_t> b = {1, 2, 3, 4, 5, 6, 7};
    SwapRedBlue(b.data(), 2);
    EXPECT_EQ(b, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 7}));
    // Long runs take the wide path; check it against the byte-by-byte rule, tail included.
    std::vector<std::uint8_t> many(3 * 37 + 2), expected;
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = std::uint8_t(i * 7 + 1);
    expected = many;
    for (std::size_t p = 0; p < 37; ++p)
        std::swap(expected[3 * p], expected[3 * p + 2]);
    SwapRedBlue(many.data(), 37);
    EXPECT_EQ(many, expected);
    // Zero and negative counts change nothing.
    SwapRedBlue(b.data(), 0);
    SwapRedBlue(b.data(), -5);
    EXPECT_EQ(b, (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4, 7}));
}

// A side over kMaxBitmapSide is refused, and at 32 bits a full-width image of 2000 rows passes the
// 1 GiB limit; the failed SetHeight leaves the height at 0.
TEST(Bitmap, SizeLimits)
{
    TBitmap b;
    EXPECT_THROW(b.SetWidth(kMaxBitmapSide + 1), EInvalidGraphic);
    b.SetBitDepth(bd32Bit);
    b.SetWidth(kMaxBitmapSide);
    EXPECT_THROW(b.SetHeight(2000), EInvalidGraphic) << "over 1 GiB of pixels";
    EXPECT_EQ(b.Height(), 0);
}

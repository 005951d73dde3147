/*
 * Tests the BMP reader and writer of TBitmap against files assembled byte by byte with BmpBuilder.
 * Reading tests load each file and compare width, height, bit depth and the pixels. The pixels are
 * decoded to ARGB row by row through argbOf. Failure tests check the exception message and that a
 * failed load leaves the earlier image in place. Shortfall tests check readBmp's count of missing
 * bytes. Writing tests read header fields at fixed little-endian offsets with le32, and round
 * trips save random rows and compare what loads back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/bmp.h"
#include "tests/support/bmp_builder.h"

using namespace vorlane;

namespace {

// Gathers the whole image as ARGB values, top row first, with row r starting at index r * width.
// The size is computed in size_t, so a large width times height is not done in int.
std::vector<std::uint32_t> argbOf(const TBitmap& b)
{
    std::vector<std::uint32_t> out(std::size_t(b.Width()) * std::size_t(b.Height()));
    for (int r = 0; r < b.Height(); ++r)
        b.RowToArgb32(r, out.data() + std::size_t(r) * std::size_t(b.Width()));
    return out;
}

// Reads a little-endian 32-bit field at byte offset at; for example the bytes 36 00 00 00 give 54.
// The top byte is widened to uint32 before the shift by 24, because a byte promoted to int and
// shifted into bit 31 would overflow signed int.
std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at)
{
    return f[at] | (f[at + 1] << 8) | (f[at + 2] << 16) | (std::uint32_t(f[at + 3]) << 24);
}

// Opaque ARGB colours. K, opaque black, is what the tests expect where pixels are missing or an
// index falls outside the colour table.
constexpr std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, K = 0xFF000000;

// One decoding case: a file, the size and depth it must load as, and its pixels in the order
// argbOf returns them.
struct VariantCase {
    const char* name;
    BmpBuilder file;
    int width;
    int height;
    TBitDepth depth;
    std::vector<std::uint32_t> pixels;  // top row first
};

// Entries are in file order blue, green, red, reserved, so index 0 is red, 1 green, 2 blue and 3
// white. Many expectations below rest on this order.
std::vector<std::array<std::uint8_t, 4>> rgbwPalette() { return {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}}; }

std::vector<VariantCase> variantCases()
{
    std::vector<VariantCase> cases;
    {
        BmpBuilder f;  // 3 x 2, rows of 9 bytes + 3 fill, bottom row first
        f.width = 3;
        f.height = 2;
        // The first stored row is the bottom one: BGR triples 0,0,255 / 0,255,0 / 255,0,0 give R G
        // B, then three fill bytes. The second row gives W K R, and its fill of 9s must be
        // skipped, not decoded.
        f.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,  255, 255, 255, 0, 0, 0, 0, 0, 255, 9, 9, 9};
        cases.push_back({"rgb24_bottom_up", f, 3, 2, bd24Bit, {W, K, R, R, G, B}});
        // A negative height stores the top row first, so the same bytes now read R G B above W K
        // R.
        f.height = -2;
        cases.push_back({"rgb24_top_down", f, 3, 2, bd24Bit, {R, G, B, W, K, R}});
    }
    {
        BmpBuilder f;
        f.bitCount = 8;
        f.width = 4;
        f.height = 1;
        f.palette = rgbwPalette();
        // The table is padded with all-zero entries to 256, the full table an 8-bit file implies
        // when colours used is 0.
        f.palette.resize(256);
        f.pixels = {0, 1, 2, 3};
        cases.push_back({"pal8_full_table", f, 4, 1, bd8Bit, {R, G, B, W}});
        f.palette = rgbwPalette();
        f.colorsUsed = 4;
        f.pixels = {3, 2, 1, 200};
        // With colours used set to 4, index 200 lies past the table and is expected to decode as
        // opaque black.
        cases.push_back({"pal8_colors_used_index_past_table", f, 4, 1, bd8Bit, {W, B, G, K}});
    }
    {
        BmpBuilder f;
        f.bitCount = 4;
        f.width = 3;
        f.height = 1;
        f.palette = rgbwPalette();
        f.colorsUsed = 4;
        // High nibble first: 0x12 gives indices 1 and 2 (G, B), and 0x30 gives 3 (W). Its low
        // nibble lies past the width of 3 and is not shown.
        f.pixels = {0x12, 0x30, 0, 0};
        cases.push_back({"pal4", f, 3, 1, bd4Bit, {G, B, W}});
        f.bitCount = 1;
        f.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        f.colorsUsed = 0;
        // 0xA0 is 1010 0000, so the first three bits, read from the top, are 1 0 1, which gives W
        // K W. Colours used 0 means the full table of two.
        f.pixels = {0xA0, 0, 0, 0};
        cases.push_back({"pal1", f, 3, 1, bd1Bit, {W, K, W}});
    }
    {
        BmpBuilder f;  // OS/2 core header with 3-byte entries
        f.headerSize = 12;
        f.bitCount = 8;
        f.width = 2;
        f.height = 1;
        f.palette = rgbwPalette();
        f.palette.resize(256);
        f.pixels = {2, 3, 0, 0};
        // Index 2 is blue and index 3 is white in the 3-byte entries the core header uses.
        cases.push_back({"os2_core_pal8", f, 2, 1, bd8Bit, {B, W}});
        f.palette = rgbwPalette();  // a short table: only the pixel offset tells where pixels start
        cases.push_back({"os2_core_short_table", f, 2, 1, bd8Bit, {B, W}});
    }
    {
        BmpBuilder f;  // a gap between the table and the pixels
        f.bitCount = 8;
        f.width = 2;
        f.height = 1;
        f.palette = rgbwPalette();
        f.colorsUsed = 4;
        // Ten unused bytes sit between the table and the pixels, so the pixels are found only by
        // honouring the pixel offset.
        f.gap = 10;
        f.pixels = {0, 3, 0, 0};
        cases.push_back({"gap_before_pixels", f, 2, 1, bd8Bit, {R, W}});
        f.offBits = 9999;  // unusable offset: pixels follow the table
        f.gap = 0;
        cases.push_back({"unusable_offset_falls_back", f, 2, 1, bd8Bit, {R, W}});
    }
    {
        BmpBuilder f;  // pixel offsets some writers set into the headers or the table: ignored
        f.bitCount = 8;
        f.width = 4;
        f.height = 2;
        f.palette = rgbwPalette();
        f.colorsUsed = 4;
        f.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
        // The bottom row 0 1 2 3 is R G B W and the top row 3 2 1 0 is W B G R, listed top first.
        const std::vector<std::uint32_t> shown = {W, B, G, R, R, G, B, W};
        // 54 is 14 + 40, the first table byte; 62 is two 4-byte entries into it; 30 lies inside
        // the 40-byte header; 26 is 14 + 12, where an OS/2 table starts.
        f.offBits = 54;
        cases.push_back({"offset_at_table_start", f, 4, 2, bd8Bit, shown});
        f.offBits = 62;
        cases.push_back({"offset_inside_stated_table", f, 4, 2, bd8Bit, shown});
        f.offBits = 30;
        cases.push_back({"offset_inside_header", f, 4, 2, bd8Bit, shown});
        f.colorsUsed = 0;  // no length stated: the implied 256 entries
        f.palette.resize(256);
        f.offBits = 54;
        cases.push_back({"offset_at_start_of_implied_table", f, 4, 2, bd8Bit, shown});
        f.headerSize = 12;
        f.offBits = 26;
        cases.push_back({"os2_offset_at_table_start", f, 4, 2, bd8Bit, shown});
    }
    {
        BmpBuilder f;
        f.bitCount = 16;
        f.width = 2;
        f.height = 1;
        // Read little-endian, 0xFC00 is bit 15 plus red 31 and 0x83E0 is bit 15 plus green 31. Bit
        // 15 must not disturb the colour, and 31 of 31 becomes 255.
        f.pixels = {0x00, 0xFC, 0xE0, 0x83};  // 15-bit red with bit 15, green with bit 15
        cases.push_back({"rgb16_555", f, 2, 1, bd15Bit, {R, G}});
        f.compression = 3;
        f.masks = {0xF800, 0x07E0, 0x001F};
        f.pixels = {0x00, 0xF8, 0xE0, 0x07};
        // The standard 5-6-5 masks load as bd16Bit; 0xF800 and 0x07E0 are full red and full green.
        cases.push_back({"rgb16_565_bitfields", f, 2, 1, bd16Bit, {R, G}});
        f.masks = {0x7C00, 0x03E0, 0x001F};
        f.pixels = {0x00, 0x7C, 0xE0, 0x03};
        // Even though these masks describe the 5-5-5 layout, the expected depth is bdCustom rather
        // than bd15Bit.
        cases.push_back({"rgb16_555_bitfields_custom", f, 2, 1, bdCustom, {R, G}});
        f.headerSize = 56;  // masks inside a longer header
        cases.push_back({"rgb16_masks_in_v3_header", f, 2, 1, bdCustom, {R, G}});
    }
    {
        BmpBuilder f;
        f.bitCount = 32;
        f.width = 1;
        f.height = 1;
        // The stored bytes are B=3, G=2, R=1 and a fourth byte of 0x77; the expected value ignores
        // that fourth byte and keeps full alpha.
        f.pixels = {3, 2, 1, 0x77};
        cases.push_back({"rgb32", f, 1, 1, bd32Bit, {0xFF010203}});
        f.headerSize = 108;
        f.compression = 3;
        f.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        // With red taken from the low byte, red is 0x03 and blue is 0x01. The expected alpha is
        // still 0xFF despite the 0x77 byte under the alpha mask.
        cases.push_back({"rgba32_v4_bitfields", f, 1, 1, bdCustom, {0xFF030201}});
    }
    {
        BmpBuilder f;  // run-length 8: run, absolute run, end of line, delta, end of bitmap
        f.bitCount = 8;
        f.compression = 1;
        f.width = 4;
        f.height = 3;
        f.palette = rgbwPalette();
        f.colorsUsed = 4;
        // Pixels no code writes are expected as red, palette entry 0, not black. The absolute run
        // of three is followed by a 0 byte that keeps it to an even length.
        f.pixels = {2, 1, 0, 0,  0, 3, 2, 3, 1, 0, 0, 0,  0, 2, 1, 0,  1, 2, 0, 1};
        // bottom row: G G; next: B W G; top: a delta to x = 1, then one B
        cases.push_back({"rle8", f, 4, 3, bdDevice, {R, B, R, R, B, W, G, R, G, G, R, R}});
        f.compression = 2;
        f.bitCount = 4;
        // A run of 3 alternates the nibbles 1 2 1, giving G B G. The absolute run of 3 nibbles (3
        // 2 1, giving W B G) leaves the low nibble of 0x10 unused.
        f.pixels = {3, 0x12, 0, 0,  0, 3, 0x32, 0x10, 0, 0,  0, 1};
        cases.push_back({"rle4_odd_absolute", f, 4, 3, bdDevice, {R, R, R, R, W, B, G, R, G, B, G, R}});
    }
    {
        BmpBuilder f;  // ends inside the pixel data: what is missing stays black
        f.width = 1;
        f.height = 3;
        // Rows are 3 bytes plus 1 fill. The bottom row is white; the middle row holds only blue
        // 255 and green 0, so red stays 0 and it reads as blue. The top row is absent and black.
        f.pixels = {255, 255, 255, 0, 255, 0};
        cases.push_back({"truncated_pixels", f, 1, 3, bd24Bit, {K, B, W}});
    }
    return cases;
}

} // namespace

TEST(BmpRead, Variants)
{
    for (const VariantCase& c : variantCases()) {
        // Names the current case in any failure reported inside the loop.
        SCOPED_TRACE(c.name);
        TBitmap b;
        ASSERT_NO_THROW(b.LoadFromBmpBytes(c.file.build()));
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.Height(), c.height);
        EXPECT_EQ(b.BitDepth(), c.depth);
        EXPECT_EQ(argbOf(b), c.pixels);
    }
}

TEST(BmpRead, Failures)
{
    // Each failure file starts from a valid 2 x 2 24-bit image: 16 pixel bytes are two rows of 6
    // bytes plus 2 fill. Each lambda changes one field of that base.
    auto build = [](auto edit) {
        BmpBuilder f;
        f.width = 2;
        f.height = 2;
        f.pixels.assign(16, 0);
        edit(f);
        return f.build();
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* message;  // nullptr: any error of the program
    };
    std::vector<std::uint8_t> valid = build([](BmpBuilder&) {});
    std::vector<std::uint8_t> wrongSignature = valid;
    // Byte 1 is the second byte of the two-byte signature.
    wrongSignature[1] = 'A';
    std::vector<std::uint8_t> badHeaderSize = valid;
    // Offset 14 is the low byte of the info-header size, which the write tests find as 40; 66 is a
    // size the reader rejects as invalid.
    badHeaderSize[14] = 66;
    std::vector<std::uint8_t> paletteCut = build([](BmpBuilder& f) {
        f.bitCount = 8;
        // The stated 1000 table entries run past the end of the file, so reading the table fails
        // as a read error.
        f.colorsUsed = 1000;
        f.offBits = 1;
    });
    std::vector<std::uint8_t> masksCut = build([](BmpBuilder& f) {
        f.bitCount = 16;
        f.compression = 3;
        f.pixels.clear();
        // Only two masks and no pixel bytes: the file ends while the masks are still being read.
        f.masks = {0xF800, 0x07E0};
    });
    // The cases near the end carry a null message: any Exception passes for them. They cover a
    // minimum height of INT32_MIN, a width of 2^18 + 1, and 200000 x 2000 x 4 bytes, about 1.6e9.
    const Case cases[] = {
        {"ten_bytes", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 10), "Stream read error"},
        {"header_cut", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 30), "Stream read error"},
        {"masks_cut", masksCut, "Stream read error"},
        {"palette_cut", paletteCut, "Stream read error"},
        {"wrong_signature", wrongSignature, "Bitmap image is not valid"},
        {"header_size_66", badHeaderSize, "Bitmap image is not valid"},
        {"planes_2", build([](BmpBuilder& f) { f.planes = 2; }), "Bitmap image is not valid"},
        {"bits_2", build([](BmpBuilder& f) { f.bitCount = 2; }), "Bitmap image is not valid"},
        {"bitfields_24", build([](BmpBuilder& f) { f.compression = 3; }), "Bitmap image is not valid"},
        {"jpeg", build([](BmpBuilder& f) { f.compression = 4; }), "Bitmap image is not valid"},
        {"rle8_with_4_bits", build([](BmpBuilder& f) { f.bitCount = 4; f.compression = 1; }), "Bitmap image is not valid"},
        {"rle_top_down", build([](BmpBuilder& f) { f.bitCount = 8; f.compression = 1; f.height = -2; }), "Bitmap image is not valid"},
        {"width_0", build([](BmpBuilder& f) { f.width = 0; }), "Bitmap image is not valid"},
        {"width_negative", build([](BmpBuilder& f) { f.width = -127; }), "Bitmap image is not valid"},
        {"height_int_min", build([](BmpBuilder& f) { f.height = INT32_MIN; }), nullptr},
        {"too_wide", build([](BmpBuilder& f) { f.width = 262145; }), nullptr},
        {"over_one_gib", build([](BmpBuilder& f) { f.width = 200000; f.height = 2000; f.bitCount = 32; }), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBitmap b;
        // Setting a width first gives the image a state that the closing check can see survive a
        // failed load.
        b.SetWidth(7);
        try {
            b.LoadFromBmpBytes(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        EXPECT_EQ(b.Width(), 7) << "a failed load keeps the previous image";
    }
}

TEST(BmpRead, HeaderMayNotPromiseFarMoreThanTheFileHolds)
{
    // Uncompressed: the pixel bytes may exceed what the file holds by 1 MiB plus seven times what
    // it holds. Two 32-bit pixels a row, 100 rows in the file: 800 * 8 + 1 MiB = 131872 rows.
    BmpBuilder plain;
    plain.bitCount = 32;
    plain.width = 2;
    plain.pixels.assign(800, 0x40);
    // Run-length: 128 pixels a stream byte and 1 Mi pixels besides. An end of bitmap and two more
    // bytes make 4 bytes: 8 * 131136 = 4 * 128 + 1 Mi pixels.
    BmpBuilder rle8;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.width = 8;
    rle8.palette = rgbwPalette();
    rle8.colorsUsed = 4;
    // 0 1 is an end of bitmap, and the two bytes after it bring the stream to the 4 bytes the
    // margin counts.
    rle8.pixels = {0, 1, 0, 0};
    BmpBuilder rle4 = rle8;
    rle4.bitCount = 4;
    rle4.compression = 2;
    // With no pixel bytes at all, the slack alone: 1 MiB of pixel bytes, 1 Mi run-length pixels.
    BmpBuilder plainEmpty = plain;
    plainEmpty.pixels.clear();
    BmpBuilder rleEmpty = rle8;
    rleEmpty.pixels.clear();
    // The hostile headers: 16384 x 16384 x 32 bits in 70 bytes, and run-length ones in 64.
    BmpBuilder huge;
    huge.bitCount = 32;
    huge.width = huge.height = 16384;
    // 14 + 40 header bytes plus 16 pixel bytes make the 70 the assertion below checks.
    huge.pixels.assign(16, 0);
    BmpBuilder hugeRle = rle8;
    hugeRle.palette.resize(1);
    hugeRle.colorsUsed = 1;
    hugeRle.width = hugeRle.height = 16384;
    // 14 + 40 header bytes, one 4-byte entry and 6 stream bytes make 64.
    hugeRle.pixels.assign(6, 0);
    ASSERT_EQ(huge.build().size(), 70u);
    ASSERT_EQ(hugeRle.build().size(), 64u);

    struct Case {
        const char* name;
        BmpBuilder file;
        std::int32_t height;
        bool loads;
    };
    const Case cases[] = {
        {"plain_empty_at_slack", plainEmpty, 131072, true},
        {"plain_empty_past_slack", plainEmpty, 131073, false},
        {"rle_empty_at_slack", rleEmpty, 131072, true},
        {"rle_empty_past_slack", rleEmpty, 131073, false},
        {"plain_at_margin", plain, 131872, true},
        {"plain_past_margin", plain, 131873, false},
        {"plain_top_down_past_margin", plain, -131873, false},
        {"rle8_at_margin", rle8, 131136, true},
        {"rle8_past_margin", rle8, 131137, false},
        {"rle4_at_margin", rle4, 131136, true},
        {"rle4_past_margin", rle4, 131137, false},
        {"hostile_70_bytes", huge, 16384, false},
        {"hostile_rle_64_bytes", hugeRle, 16384, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpBuilder f = c.file;
        // A negative height is a top-down file and must meet the same bound as the bottom-up one.
        f.height = c.height;
        const std::vector<std::uint8_t> bytes = f.build();
        TBitmap b;
        if (c.loads) {
            ASSERT_NO_THROW(b.LoadFromBmpBytes(bytes));
            EXPECT_EQ(b.Height(), std::abs(c.height));
            // Rows the file lacks are black (run-length: the colour of entry 0); the rest is there.
            std::uint32_t top[8], bottom[8];
            // Row 0 is stored last in a bottom-up file, so it is one of the rows the file lacks.
            b.RowToArgb32(0, top);
            b.RowToArgb32(b.Height() - 1, bottom);
            EXPECT_EQ(top[0], f.compression ? R : K);
            // The bottom row is stored first: bytes of 0x40 decode to 0xFF404040. Without bytes it
            // is black, and a run-length stream ends at once, leaving entry 0.
            EXPECT_EQ(bottom[0], f.compression ? R : f.pixels.empty() ? K : 0xFF404040u);
        } else {
            try {
                b.LoadFromBmpBytes(bytes);
                ADD_FAILURE() << "loaded";
            } catch (const EInvalidGraphic& e) {
                EXPECT_NE(std::string(e.what()).find("too short for its image"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(BmpRead, AFileThatEndsInsideItsPixelsSaysHowManyItHeld)
{
    // The last stored row's fill is not pixel data: a file without it lacks nothing.
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::int32_t width, height;
        // Number of pixel bytes the file holds; for example 3 x 2 at 24 bits needs 12 + 9 = 21,
        // because the last row's 3 fill bytes are not counted.
        std::size_t pixelBytes;
        // A missing value means nothing is lacking. Otherwise the first number matches the bytes
        // held and the second the 21 needed. At 8 bits, width 5 needs 8 + 8 + 5 = 21; at 1 bit,
        // width 9 needs 4 + 2 = 6.
        std::optional<Shortfall> shortfall;
    };
    const Case cases[] = {
        {"24_bit_whole", 24, 3, 2, 24, std::nullopt},
        {"24_bit_without_last_fill", 24, 3, 2, 21, std::nullopt},
        {"24_bit_one_byte_short", 24, 3, 2, 20, Shortfall{20, 21}},
        {"24_bit_one_row", 24, 3, 2, 12, Shortfall{12, 21}},
        {"24_bit_top_down_no_pixels", 24, 3, -2, 0, Shortfall{0, 21}},
        {"8_bit_half_row", 8, 5, 3, 10, Shortfall{10, 21}},
        {"1_bit_whole_but_fill", 1, 9, 2, 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpBuilder f;
        f.bitCount = c.bits;
        f.width = c.width;
        f.height = c.height;
        // Only indexed depths get a colour table.
        if (c.bits <= 8)
            f.palette = rgbwPalette();
        f.pixels.assign(c.pixelBytes, 0xFF);
        TBitmap b;
        EXPECT_EQ(readBmp(f.build(), b), c.shortfall);
        // A short file still yields an image of the full stated height.
        EXPECT_EQ(b.Height(), std::abs(c.height));
    }
}

TEST(BmpRead, EmptyFileGivesEmptyImage)
{
    TBitmap b;
    b.SetWidth(3);
    b.SetHeight(3);
    // An empty byte vector is not an error: it replaces the 3 x 3 image with an empty one, unlike
    // the failed loads above, which keep the old image.
    b.LoadFromBmpBytes({});
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
}

TEST(BmpRead, RunLengthDataLeavingTheImageStopsSafely)
{
    BmpBuilder f;
    f.bitCount = 8;
    f.compression = 1;
    f.width = 3;
    f.height = 2;
    f.palette = rgbwPalette();
    f.colorsUsed = 4;
    // A run of 255 at x = 0, an absolute run of 5 past the edge, a delta far past the bottom.
    f.pixels = {255, 3, 0, 5, 1, 1, 1, 1, 1, 0, 0, 2, 255, 255, 7, 2};
    TBitmap b;
    b.LoadFromBmpBytes(f.build());
    EXPECT_EQ(argbOf(b), (std::vector<std::uint32_t>{R, R, R, W, W, W}));
}

class BmpRoundTrip : public testing::TestWithParam<std::tuple<TBitDepth, int>> {};

TEST_P(BmpRoundTrip, WrittenFileReadsBackTheSamePixels)
{
    const auto [depth, width] = GetParam();
    TBitmap b;
    b.SetWidth(width);
    b.SetHeight(3);
    b.SetBitDepth(depth);
    // The seed depends on width and depth, so each instance gets its own repeatable pixel bytes.
    std::mt19937 random(width * 31 + depth);
    const int bits = b.BitsPerPixel();
    // Bytes a row's pixels really occupy, rounded up; for example width 5 at 4 bits gives (20 + 7)
    // / 8 = 3. Padding past them is not set or compared.
    const std::size_t used = (std::size_t(width) * bits + 7) / 8;
    for (int r = 0; r < 3; ++r) {
        std::uint8_t* row = b.ScanRow(r);
        for (std::size_t i = 0; i < used; ++i)
            row[i] = std::uint8_t(random());
    }
    const std::vector<std::uint8_t> file = b.SaveToBmpBytes();
    // The size field at offset 2 must equal the real length.
    EXPECT_EQ(file.size(), le32(file, 2));
    // The pixel offset plus three strides must also equal the length, so nothing follows the rows.
    EXPECT_EQ(file.size(), le32(file, 10) + b.Stride() * 3);
    TBitmap back;
    back.LoadFromBmpBytes(file);
    EXPECT_EQ(back.Width(), width);
    EXPECT_EQ(back.Height(), 3);
    EXPECT_EQ(back.BitDepth(), depth);
    // The palette must come back unchanged as well.
    EXPECT_EQ(back.Format().palette, b.Format().palette);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(0, std::memcmp(back.ScanRow(r), b.ScanRow(r), used)) << "row " << r;
}

// Every written depth crossed with six widths gives 42 instances. Widths that are not whole bytes
// exercise partly filled last bytes; the name lambda builds names such as depth<N>_w<W> from the
// enum's integer value.
INSTANTIATE_TEST_SUITE_P(EveryWrittenDepth, BmpRoundTrip,
                         testing::Combine(testing::Values(bd1Bit, bd4Bit, bd8Bit, bd15Bit, bd16Bit, bd24Bit, bd32Bit),
                                          testing::Values(1, 2, 3, 5, 7, 31)),
                         [](const auto& info) {
                             return "depth" + std::to_string(int(std::get<0>(info.param))) + "_w" +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(BmpWrite, ExactLayoutOfGameImages)
{
    struct Case {
        int width, height;
        TBitDepth depth;
        std::size_t fileSize;
        int bits;
    } cases[] = {{512, 256, bd24Bit, 393270, 24}, {640, 480, bd15Bit, 614454, 16}, {256, 256, bd32Bit, 262198, 32}};
    for (const Case& c : cases) {
        TBitmap b;
        b.SetBitDepth(c.depth);
        b.SetWidth(c.width);
        b.SetHeight(c.height);
        std::memset(b.ScanRow(c.height - 1), 0x42, 4);  // bottom row goes first in the file
        const std::vector<std::uint8_t> f = b.SaveToBmpBytes();
        ASSERT_EQ(f.size(), c.fileSize);
        EXPECT_EQ(le32(f, 2), c.fileSize);
        // A pixel offset of 54 means no colour table or masks are written.
        EXPECT_EQ(le32(f, 10), 54u);
        EXPECT_EQ(le32(f, 14), 40u);
        // A positive height means the rows are stored bottom-up.
        EXPECT_EQ(std::int32_t(le32(f, 22)), c.height);
        EXPECT_EQ(f[28], c.bits);
        EXPECT_EQ(le32(f, 30), 0u) << "compression";
        EXPECT_EQ(le32(f, 34), c.fileSize - 54);
        EXPECT_EQ(le32(f, 46), 0u) << "colours used";
        EXPECT_EQ(f[54], 0x42);
        // Bytes 54 and 57 are the first and fourth bytes of pixel data, both from the marked
        // bottom row.
        EXPECT_EQ(f[57], 0x42);
    }
}

TEST(BmpWrite, MasksForSixteenBitsAndCarriedPalette)
{
    TBitmap b;
    b.SetWidth(2);
    b.SetHeight(1);
    b.SetBitDepth(bd16Bit);
    std::vector<std::uint8_t> f = b.SaveToBmpBytes();
    // A 16-bit image is written with compression 3 and the 5-6-5 masks after the header, so pixels
    // start at 54 + 12 = 66.
    EXPECT_EQ(le32(f, 30), 3u);
    EXPECT_EQ(le32(f, 54), 0xF800u);
    EXPECT_EQ(le32(f, 58), 0x07E0u);
    EXPECT_EQ(le32(f, 62), 0x001Fu);
    EXPECT_EQ(le32(f, 10), 66u);

    BmpBuilder withTable;  // a 24-bit file with a colour table keeps it on a BMP save
    withTable.palette = rgbwPalette();
    withTable.colorsUsed = 4;
    withTable.pixels = {1, 2, 3, 0};
    TBitmap loaded;
    loaded.LoadFromBmpBytes(withTable.build());
    f = loaded.SaveToBmpBytes();
    EXPECT_EQ(le32(f, 46), 4u);
    // The four carried entries add 16 bytes before the pixels.
    EXPECT_EQ(le32(f, 10), 54u + 16u);
}

TEST(BmpWrite, IndexedImageReadWithoutColoursReadsBack)
{
    // A pixel offset two bytes into the implied table leaves no whole entry: every index is black.
    BmpBuilder f;
    f.width = 3;
    f.bitCount = 1;
    // The offset skips two bytes of the stored pixel bytes, so the pixel row read is 0xA0 0 0 0:
    // indices 1 0 1, all shown black.
    f.offBits = 14 + 40 + 2;
    f.pixels = {0, 0, 0xA0, 0, 0, 0};
    TBitmap loaded;
    loaded.LoadFromBmpBytes(f.build());
    ASSERT_EQ(argbOf(loaded), (std::vector<std::uint32_t>{K, K, K}));
    const std::vector<std::uint8_t> written = loaded.SaveToBmpBytes();
    // Colours used 0 would promise a full table of two: one black entry is written instead.
    EXPECT_EQ(le32(written, 46), 1u);
    TBitmap back;
    back.LoadFromBmpBytes(written);
    // The image is still 1-bit after the round trip, with the same black pixels.
    EXPECT_EQ(back.BitsPerPixel(), 1);
    EXPECT_EQ(argbOf(back), argbOf(loaded));
}

TEST(BmpWrite, EmptyImageWritesNothing)
{
    TBitmap b;
    EXPECT_TRUE(b.SaveToBmpBytes().empty());
    b.SetWidth(10);
    // An image with a width of 10 but no height set also writes no bytes.
    EXPECT_TRUE(b.SaveToBmpBytes().empty());
}

TEST(BmpWrite, LargestStripTheProgramWritesReadsBack)
{
    TBitmap b;
    b.SetBitDepth(bd15Bit);
    b.SetWidth(640);
    // 640 x 48000 at 2 bytes a pixel is 61,440,000 pixel bytes. Row 47999 is the first one stored
    // in the file.
    b.SetHeight(48000);
    b.ScanRow(47999)[0] = 0x5A;
    TBitmap back;
    back.LoadFromBmpBytes(b.SaveToBmpBytes());
    EXPECT_EQ(back.Height(), 48000);
    EXPECT_EQ(back.ScanRow(47999)[0], 0x5A);
}

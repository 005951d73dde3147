// The view aids' arithmetic and pixel rules, without a display: zoom steps, the mapping between
// view and image (zoom and tiling), keeping a pixel under the cursor, the screens of a pack, the
// pixel readout, what the file is, the logo's ring and how a row is drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/view_aids.h"

namespace vorlane {
namespace {

// Wraps TBitmap::Assign so each case can give its pixels as raw bytes, row padding included: the 2
// x 2 24-bit logo below has 6 bytes of pixels and 2 of padding per row, so its second row starts
// at byte 8.
TBitmap bitmapOf(int width, int height, BitmapFormat format, std::vector<std::uint8_t> pixels)
{
    TBitmap bitmap;
    bitmap.Assign(width, height, std::move(format), std::move(pixels));
    return bitmap;
}

// Only the bit depth is set; the masks and palette stay as the default BitmapFormat leaves them,
// and the cases that need them set them afterwards.
BitmapFormat plain(int bits)
{
    BitmapFormat format;
    format.bitsPerPixel = bits;
    return format;
}

// The steps these cases imply are 25, 50, 100, 200, 300, 400, 800 and 1600; 25 and 1600 are the
// ends, where a step out or in stays put.
TEST(ViewAidsTest, ZoomStepsGoToTheNextStepAndStopAtTheEnds)
{
    struct Case {
        int from, in, out;
    };
    // Off the steps each direction takes the nearer step: 150 goes in to 200 and out to 100, while
    // 10 and 2000, beyond the ends, are pulled to the end step both ways.
    const Case cases[] = {
        {100, 200, 50}, {25, 50, 25}, {50, 100, 25}, {300, 400, 200}, {400, 800, 300}, {1600, 1600, 800},
        // Off the steps: the nearer step in each direction.
        {150, 200, 100}, {10, 25, 25}, {2000, 1600, 1600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(zoomIn(c.from), c.in);
        EXPECT_EQ(zoomOut(c.from), c.out);
    }
}

// Only whole device pixels per image pixel are allowed: 1.25 and 1.5 give 1, a ratio a hair under
// 2 still counts as 2, and a ratio below 1 still gives 1.
TEST(ViewAidsTest, DisplayScaleGivesWholeDevicePixelsPerImagePixel)
{
    EXPECT_EQ(devicePixelsPerImagePixel(1.0), 1);
    EXPECT_EQ(devicePixelsPerImagePixel(1.25), 1);
    EXPECT_EQ(devicePixelsPerImagePixel(1.5), 1);
    EXPECT_EQ(devicePixelsPerImagePixel(1.9999999), 2);
    EXPECT_EQ(devicePixelsPerImagePixel(2.0), 2);
    EXPECT_EQ(devicePixelsPerImagePixel(3.0), 3);
    EXPECT_EQ(devicePixelsPerImagePixel(0.5), 1);
}

// extent is the axis's length in view pixels, imageAt the image pixel under a view pixel (none off
// the axis), and tileAt the copy it falls in when tiled.
TEST(ViewAidsTest, ViewCoordinatesMapToImageCoordinatesWithZoomAndTiling)
{
    struct Sample {
        std::int64_t view;
        std::optional<int> image;
    };
    struct Case {
        const char* name;
        int side, zoom, device;
        bool tiled;
        std::int64_t extent;
        std::vector<Sample> samples;
    };
    // Worked extents: tiling gives three copies (256 becomes 768, and a 3-pixel side at 300 % is 9
    // per copy, 27 in all); below 100 % a side rounds up, so 5 at 25 % is 2 view pixels and 7 at
    // 50 % is 4 per copy; two device pixels each double the extent.
    const std::vector<Case> cases = {
        {"natural", 256, 100, 1, false, 256, {{0, 0}, {255, 255}, {256, std::nullopt}, {-1, std::nullopt}}},
        {"tiled sky", 256, 100, 1, true, 768, {{255, 255}, {256, 0}, {511, 255}, {512, 0}, {767, 255}, {768, std::nullopt}}},
        {"pack at 400 %", 640, 400, 1, false, 2560, {{3, 0}, {4, 1}, {2559, 639}, {2560, std::nullopt}}},
        {"300 % tiled", 3, 300, 1, true, 27, {{2, 0}, {3, 1}, {8, 2}, {9, 0}, {26, 2}}},
        {"25 % of a side not a multiple of 4", 5, 25, 1, false, 2, {{0, 0}, {1, 4}, {2, std::nullopt}}},
        {"25 % of a screen", 480, 25, 1, false, 120, {{1, 4}, {119, 476}}},
        {"50 % tiled", 7, 50, 1, true, 12, {{3, 6}, {4, 0}, {11, 6}}},
        {"two device pixels each at 100 %", 256, 100, 2, false, 512, {{1, 0}, {2, 1}, {511, 255}}},
        {"two device pixels each at 50 %", 256, 50, 2, false, 256, {{10, 10}}},
        {"1600 % of a 100-screen pack", 48000, 1600, 1, false, 768000, {{767999, 47999}, {16, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewAxis axis = viewAxis(c.side, c.zoom, c.device, c.tiled);
        EXPECT_EQ(axis.extent(), c.extent);
        for (const Sample& s : c.samples)
            EXPECT_EQ(axis.imageAt(s.view), s.image) << "view " << s.view;
        // Every view pixel lies within the run its image pixel starts, in its own copy.
        for (std::int64_t v = 0; v < std::min<std::int64_t>(axis.extent(), 4000); ++v) {
            // Checks the runs leave no gap and overlap nowhere; the loop stops at 4000 view pixels
            // so the 768000-pixel case stays quick, and the dereferences hold because every v is
            // below the extent.
            const int image = *axis.imageAt(v);
            const int tile = *axis.tileAt(v);
            ASSERT_LE(axis.startOf(image, tile), v);
            ASSERT_GT(axis.startOf(image + 1, tile), v);
        }
    }
    // A side of zero gives an empty axis even when tiled, and then no view pixel maps to an image
    // pixel.
    EXPECT_EQ(viewAxis(0, 400, 1, true).extent(), 0);
    EXPECT_EQ(viewAxis(0, 400, 1, true).imageAt(0), std::nullopt);
}

TEST(ViewAidsTest, ZoomKeepsThePixelUnderTheCursorWhereItIs)
{
    struct Case {
        int side, zoomBefore, zoomAfter;
        bool tiledBefore, tiledAfter;
        std::int64_t anchor, offset;  // a view coordinate of the view before, and its place in the viewport
    };
    // anchor is a view coordinate of the axis before the change, and offset is where that
    // coordinate sits in the viewport; the scroll returned must put the same image pixel at the
    // same offset.
    const Case cases[] = {
        {640, 100, 200, false, false, 100, 40},   {640, 200, 100, false, false, 201, 40},
        {640, 400, 1600, false, false, 2222, 300}, {640, 100, 25, false, false, 639, 639},
        {256, 100, 400, true, true, 300, 20},     {256, 25, 50, true, true, 100, 100},
        {48000, 100, 1600, false, false, 47000, 500}, {5, 300, 50, false, false, 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        const ViewAxis before = viewAxis(c.side, c.zoomBefore, 1, c.tiledBefore);
        const ViewAxis after = viewAxis(c.side, c.zoomAfter, 1, c.tiledAfter);
        const std::int64_t scroll = anchoredScroll(before, after, c.anchor, c.offset);
        // The same pixel, or zoomed out the one that shows it among those it covers.
        const int covered = std::max(1, 100 / c.zoomAfter);
        // Zoomed out, one view pixel covers 100 / zoom image pixels, 4 at 25 %, so the pixel is
        // compared by its group: anchor 639 at 100 % lands in group 159 at 25 %.
        const std::optional<int> now = after.imageAt(scroll + c.offset);
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(*now / covered, *before.imageAt(c.anchor) / covered);
        EXPECT_EQ(after.tileAt(scroll + c.offset), before.tileAt(c.anchor));
    }
    // 100 % to 200 %: pixel 10 at 5 from the edge now starts at 20, so the view scrolls to 15.
    EXPECT_EQ(anchoredScroll(viewAxis(640, 100, 1, false), viewAxis(640, 200, 1, false), 10, 5), 15);
    // Tiling on puts the point into the middle copy, off brings it back to the one copy.
    const ViewAxis one = viewAxis(256, 100, 1, false);
    // Tiled, the three copies of a 256 side start at 0, 256 and 512, so the middle copy begins at
    // 256.
    const ViewAxis three = viewAxis(256, 100, 1, true);
    // Pixel 30 at offset 10 moves into the middle copy: 256 + 30 - 10 = 276.
    EXPECT_EQ(anchoredScroll(one, three, 30, 10), 256 + 20);
    // View 542 is pixel 30 of the third copy; with one copy it is 30 again, and 30 - 10 = 20.
    EXPECT_EQ(anchoredScroll(three, one, 512 + 30, 10), 20);
    // Off the image the scroll stays.
    EXPECT_EQ(anchoredScroll(one, viewAxis(256, 200, 1, false), 400, 350), 50);
    // The middle copy centred: a 256 sky in a 300 viewport, and in a viewport larger than a copy.
    EXPECT_EQ(middleCopyScroll(three, 300), 256 - 22);
    // Centring the middle copy: a 300 viewport shows 22 pixels on each side, so the scroll is 256
    // - 22; a 200 viewport leaves 28 of the copy off each side, so the scroll is 256 + 28.
    EXPECT_EQ(middleCopyScroll(three, 200), 256 + 28);
}

TEST(ViewAidsTest, ScreenNumberIsThatOfTheRowAtTheTopOfTheView)
{
    // A pack is 640 wide and a positive whole number of 480-row screens tall: 481 rows, 0 rows or
    // a width of 320 are not packs.
    EXPECT_TRUE(isScreenStrip(640, 480));
    EXPECT_TRUE(isScreenStrip(640, 48000));
    EXPECT_FALSE(isScreenStrip(640, 0));
    EXPECT_FALSE(isScreenStrip(640, 481));
    EXPECT_FALSE(isScreenStrip(320, 480));

    struct Case {
        int row, height;
        std::optional<ScreenPlace> place;
    };
    const Case cases[] = {
        {0, 4800, ScreenPlace{1, 10}},   {479, 4800, ScreenPlace{1, 10}}, {480, 4800, ScreenPlace{2, 10}},
        {4799, 4800, ScreenPlace{10, 10}}, {4800, 4800, std::nullopt},    {-1, 4800, std::nullopt},
        {10, 1000, std::nullopt},
    };
    // A row's screen is row / 480 + 1 out of height / 480, so row 479 of 4800 is screen 1 of 10
    // and 480 is screen 2; a row off the image, or a height that is not whole screens, gives none.
    for (const Case& c : cases)
        EXPECT_EQ(screenAt(c.row, c.height), c.place) << c.row << " of " << c.height;
    EXPECT_EQ(screenText({3, 21}), "Screen 3 of 21");

    // At 25 % a screen is 120 view rows; tiled, the copies' screens count again from 1.
    EXPECT_EQ(screenAtTop(viewAxis(1440, 25, 1, false), 239), (ScreenPlace{2, 3}));
    // Tiled at 100 %, view row 2400 is row 960 of the second copy, so the count starts again there
    // and it is screen 3 of 3; untiled, row 1440 is past the end.
    EXPECT_EQ(screenAtTop(viewAxis(1440, 100, 1, true), 1440 + 960), (ScreenPlace{3, 3}));
    EXPECT_EQ(screenAtTop(viewAxis(1440, 100, 1, false), 1440), std::nullopt);
}

TEST(ViewAidsTest, PageStepsGoFromScreenTopToScreenTop)
{
    struct Case {
        const char* name;
        int zoom;
        bool tiled;
        std::int64_t top;
        ScreenStep step;
        std::int64_t target;
    };
    const ScreenStep next = ScreenStep::Next;
    const ScreenStep previous = ScreenStep::Previous;
    // The pack is 1440 rows, three screens: a step goes to a screen's top, Previous from partway
    // down stops at the top of the screen it is in, and at 25 % or 400 % a screen is 120 or 1920
    // view rows.
    const Case cases[] = {
        {"next from the first", 100, false, 0, next, 480},
        {"next from partway down", 100, false, 500, next, 960},
        {"the last stays", 100, false, 960, next, 960},
        {"previous from a top", 100, false, 480, previous, 0},
        {"previous from partway down goes to the top of that screen", 100, false, 500, previous, 480},
        {"the first stays", 100, false, 0, previous, 0},
        {"at 25 %", 25, false, 0, next, 120},
        {"at 400 %", 400, false, 1920, next, 3840},
        {"into the next copy", 100, true, 960, next, 1440},
        {"back into the copy before", 100, true, 1440, previous, 960},
        {"the last of the last copy stays", 100, true, 4320 - 480, next, 4320 - 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewAxis axis = viewAxis(1440, c.zoom, 1, c.tiled);
        EXPECT_EQ(screenStepScroll(axis, c.top, c.step), c.target);
    }
    // No pack: the view stays.
    EXPECT_EQ(screenStepScroll(viewAxis(256, 100, 1, false), 40, next), 40);
}

TEST(ViewAidsTest, PixelReadoutShowsTheValueAsTheImageStoresIt)
{
    // A pack's words with bit 15 set on the second pixel; 0x7C1F is red 31 and blue 31.
    const TBitmap pack = bitmapOf(2, 1, plain(16), {0x00, 0x00, 0x1F, 0xFC});
    // With masks the 16-bit word is read as red 5, green 6 and blue 5 bits, so the word 0x07E0 is
    // green 63 alone.
    BitmapFormat rgb565 = plain(16);
    rgb565.hasMasks = true;
    rgb565.masks = {0xF800, 0x07E0, 0x001F, 0};
    // The two bytes form the word little-endian, E0 then 07 giving 0x07E0; the last two bytes pad
    // the row to four.
    const TBitmap words565 = bitmapOf(1, 1, rgb565, {0xE0, 0x07, 0, 0});
    // Bytes are stored blue first: pixel (1, 1) starts at byte 8 + 3 and reads 10, 11, 12, shown
    // as r 12, g 11, b 10.
    const TBitmap logo = bitmapOf(2, 2, plain(24), {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    // 32-bit pixels add the fourth byte as alpha, shown after the colour channels.
    const TBitmap font = bitmapOf(1, 1, plain(32), {10, 20, 30, 0});
    BitmapFormat indexed = plain(8);
    indexed.palette = {{0, 0, 0, 0}, {200, 100, 50, 0}};
    // The palette entries are stored blue first too, as {200, 100, 50} reads r 50, g 100, b 200;
    // index 7 lies past the two entries, so only the index is shown.
    const TBitmap paletted = bitmapOf(2, 1, indexed, {1, 7, 0, 0});
    BitmapFormat twoColours = plain(1);
    twoColours.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // Bits are read from the most significant end: pixel 1 is the 0x40 bit of the first byte, and
    // pixel 8 the 0x80 bit of the second.
    const TBitmap oneBit = bitmapOf(9, 1, twoColours, {0x40, 0x80, 0, 0});

    struct Case {
        const char* name;
        const TBitmap* image;
        int x, y;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"pack word", &pack, 1, 0, "x 1, y 0: 0xFC1F (r 31, g 0, b 31)"},
        {"pack black", &pack, 0, 0, "x 0, y 0: 0x0000 (r 0, g 0, b 0)"},
        {"5-6-5 word", &words565, 0, 0, "x 0, y 0: 0x07E0 (r 0, g 63, b 0)"},
        {"24-bit, red last in memory", &logo, 1, 1, "x 1, y 1: r 12, g 11, b 10"},
        {"font with alpha", &font, 0, 0, "x 0, y 0: r 30, g 20, b 10, a 0"},
        {"palette index", &paletted, 0, 0, "x 0, y 0: index 1 (r 50, g 100, b 200)"},
        {"index past the palette", &paletted, 1, 0, "x 1, y 0: index 7"},
        {"1-bit, second pixel", &oneBit, 1, 0, "x 1, y 0: index 1 (r 255, g 255, b 255)"},
        {"1-bit, second byte", &oneBit, 8, 0, "x 8, y 0: index 1 (r 255, g 255, b 255)"},
        {"off the right", &pack, 2, 0, std::nullopt},
        {"off the top", &pack, 0, -1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelReadout(*c.image, c.x, c.y), c.text) << c.name;
}

TEST(ViewAidsTest, FileFactsNameKindSizeDepthLengthAndScreens)
{
    // A pack's 16-bit picture is described as 15-bit, and its screens are counted with "screen" in
    // the singular for one: 1440 rows are 3 screens.
    const TBitmap pack = bitmapOf(640, 1440, plain(16), std::vector<std::uint8_t>(640 * 2 * 1440));
    EXPECT_EQ(fileFacts(ikScreenStr, pack, 1843200), "screen STR, 640 x 1440, 15-bit, 1843200 bytes, 3 screens");
    const TBitmap logo = bitmapOf(512, 256, plain(24), std::vector<std::uint8_t>(512 * 3 * 256));
    // The byte count is the file length passed in, 2122, not the 393216 bytes of the pixels.
    EXPECT_EQ(fileFacts(ikLogoPak, logo, 2122), "logo PAK, 512 x 256, 24-bit, 2122 bytes");
    const TBitmap screen = bitmapOf(640, 480, plain(16), std::vector<std::uint8_t>(640 * 2 * 480));
    EXPECT_EQ(fileFacts(ikScreenStr, screen, 614400), "screen STR, 640 x 480, 15-bit, 614400 bytes, 1 screen");
}

TEST(ViewAidsTest, RowsAreDrawnWithTheirHiddenPixelsMaskAndRing)
{
    ViewAids on;
    on.transparency = true;
    // Which rules an image gets.
    EXPECT_EQ(showRules(on, 512, 256, LogoKey::Magenta, false, false).hidden, HiddenBy::LogoKey);
    // With transparency on, a 512 x 256 picture gets the ring even when its key is None; a 256 x
    // 256 one hides by alpha only when the fourth flag says it has alpha.
    EXPECT_TRUE(showRules(on, 512, 256, LogoKey::None, false, false).ring);
    EXPECT_EQ(showRules(on, 512, 256, LogoKey::None, false, false).hidden, HiddenBy::Nothing);
    EXPECT_EQ(showRules(on, 256, 256, std::nullopt, true, false).hidden, HiddenBy::Alpha);
    EXPECT_EQ(showRules(on, 256, 256, std::nullopt, false, false).hidden, HiddenBy::Nothing) << "a sky";
    // A font's alpha hides only 0, where the game draws nothing; soft alpha is cut where a save as a
    // logo will cut it.
    EXPECT_EQ(showRules(on, 256, 256, std::nullopt, true, true).alphaCut, 1);
    // With the last flag set only alpha 0 is hidden, a cut of 1; otherwise a 512 x 256 picture
    // with alpha is cut at 128.
    EXPECT_EQ(showRules(on, 512, 256, std::nullopt, true, false).alphaCut, 128);
    EXPECT_FALSE(showRules(ViewAids{}, 512, 256, LogoKey::Black, false, false).ring) << "transparency off";
    ViewAids mask;
    mask.mask = true;
    EXPECT_TRUE(showRules(mask, 256, 256, std::nullopt, true, false).mask);
    EXPECT_FALSE(showRules(mask, 256, 256, std::nullopt, false, false).mask) << "no alpha to show";
    // The checker cell shrinks from 2 at 400 to 1 at 1600.
    EXPECT_EQ(showRules(ViewAids{400}, 1, 1, std::nullopt, false, false).checkerCell, 2);
    EXPECT_EQ(showRules(ViewAids{1600}, 1, 1, std::nullopt, false, false).checkerCell, 1);

    // Colours are 0xAARRGGBB with full alpha.
    const std::uint32_t black = 0xFF000000u;
    const std::uint32_t magenta = 0xFFFF00FFu;
    const std::uint32_t teal = 0xFF008080u;
    struct Case {
        const char* name;
        ShowRules rules;
        int y;
        std::vector<std::uint32_t> colours;
        std::vector<std::uint8_t> alpha;  // empty: none
        std::vector<std::uint32_t> shown;
    };
    ShowRules blackKey;
    blackKey.hidden = HiddenBy::LogoKey;
    blackKey.key = LogoKey::Black;
    blackKey.checkerCell = 1;
    ShowRules magentaKey = blackKey;
    magentaKey.key = LogoKey::Magenta;
    ShowRules ring = blackKey;
    ring.ring = true;
    ShowRules alpha;
    alpha.hidden = HiddenBy::Alpha;
    alpha.checkerCell = 2;
    ShowRules cutAtHalf = alpha;
    cutAtHalf.alphaCut = 128;
    ShowRules greyMask;
    greyMask.mask = true;
    ShowRules maskAndAlpha = alpha;
    maskAndAlpha.mask = true;
    // The checkerboard used here is light where x / cell + y / cell is even and dark where odd:
    // with a cell of 1, pixel (0, 1) is dark, and with a cell of 2, pixel (3, 0) is dark.
    const std::uint32_t L = kCheckerLight;
    const std::uint32_t D = kCheckerDark;
    // The ring case shows that even a hidden pixel in the ring is drawn as the dimmed checker
    // colour; at y 1 only x 0 lies in the ring. The mask turns alpha into grey: 0 black, 128 mid
    // grey, 255 white.
    const std::vector<Case> cases = {
        {"black key", blackKey, 1, {black, teal, black, magenta}, {}, {D, teal, D, magenta}},
        {"magenta key", magentaKey, 2, {black, teal, black, magenta}, {}, {black, teal, black, D}},
        {"ring dimmed, hidden or not", ring, 0, {black, teal, teal}, {}, {dimmed(L), dimmed(teal), dimmed(teal)}},
        {"inside the ring", ring, 1, {black, teal, teal}, {}, {dimmed(D), teal, teal}},
        {"alpha 0 hidden", alpha, 0, {teal, teal, teal, teal}, {0, 255, 1, 0}, {L, teal, teal, D}},
        {"soft alpha cut at half", cutAtHalf, 0, {teal, teal, teal, teal}, {0, 127, 128, 255}, {L, L, teal, teal}},
        {"mask", greyMask, 0, {teal, teal, teal}, {0, 128, 255}, {black, 0xFF808080u, 0xFFFFFFFFu}},
        {"mask over the checkerboard", maskAndAlpha, 2, {teal, teal}, {0, 7}, {D, 0xFF070707u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> row = c.colours;
        std::vector<std::uint8_t> quads;
        // Each alpha value is the fourth byte of a quad, and showRow gets a pointer to the first
        // alpha byte, so it steps four bytes per pixel.
        for (std::uint8_t a : c.alpha)
            quads.insert(quads.end(), {0, 0, 0, a});
        showRow(c.rules, c.y, row, quads.empty() ? nullptr : quads.data() + 3, 0, int(row.size()));
        EXPECT_EQ(row, c.shown);
    }
    // Only the pixels asked for change.
    std::vector<std::uint32_t> row = {black, black, black};
    // The last two arguments bound the pixels drawn, here only x 1, which becomes dark because 1 +
    // 0 is odd.
    showRow(blackKey, 0, row, nullptr, 1, 2);
    EXPECT_EQ(row, (std::vector<std::uint32_t>{black, D, black}));
    // Dimmed colours stay apart from black and white.
    EXPECT_NE(dimmed(black), black);
    EXPECT_LT(dimmed(0xFFFFFFFFu) & 0xFF, 0xFFu);
}

} // namespace
} // namespace vorlane

// The glyph cells view aid in the desktop core: which pictures it applies to, the frames, empty
// cells and stray pixels on the composed view at 100 % and 400 %, what the readout, the tooltip and
// the file facts say, and the guide saved from the image's menu.
#include "desktop_fixture.h"

#include <functional>

#include "image/codecs/png.h"
#include "image/files/load_save.h"
#include "image/kinds/font_cells.h"
#include "desktop/view_paint.h"

namespace vorlane {
namespace {

using test::Bytes;
using test::contains;

class GlyphCellsTest : public test::DesktopTest {
protected:
    ViewController& view() { return desktop.view; }
    void showCells(bool on = true) { view().setAids(view().aidsFor(ViewAction::GlyphCells, on)); }
    // The whole view, composed as a front end composes it.
    std::vector<std::uint32_t> composed(int& width, int& height)
    {
        const Size size = view().viewSize(1.0);
        width = size.width;
        height = size.height;
        std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
        composeView(document(), view(), 1.0, {0, 0, width, height}, out.data(), std::size_t(width));
        return out;
    }
    std::uint32_t shownColour(int x, int y)
    {
        std::vector<std::uint32_t> row(std::size_t(picture().Width()));
        picture().RowToArgb32(y, row.data());
        return row[std::size_t(x)];
    }
};

// A picture of the font's size as a BMP: black, with one white pixel in the gap right of the
// widest button glyph's cell.
Bytes fontSizedBmp(int bits, std::uint8_t fourthByte)
{
    BitmapFormat format;
    format.bitsPerPixel = bits;
    const int bytes = bits / 8;
    Bytes pixels(std::size_t(256) * 256 * std::size_t(bytes), 0);
    for (std::size_t i = 0; bytes == 4 && i < pixels.size(); i += 4)
        pixels[i + 3] = fourthByte;
    for (int k = 0; k < 3; ++k)
        pixels[(std::size_t(test::kStrayY) * 256 + test::kStrayX) * std::size_t(bytes) + std::size_t(k)] = 255;
    TBitmap bitmap;
    bitmap.Assign(256, 256, format, std::move(pixels));
    return bitmap.SaveToBmpBytes();
}

TEST_F(GlyphCellsTest, TheCellsApplyToPicturesOfTheFontsSizeAndTheirKeyIsG)
{
    struct Case {
        const char* what;
        std::function<std::string()> file;
        bool applies;
    };
    const Case cases[] = {
        {"font", [&] { return write("font.pc", test::cellsFont()); }, true},
        {"a font exported as a BMP", [&] { return write("font.bmp", fontSizedBmp(24, 0)); }, true},
        {"sky, the font's size", [&] { return write("sky.raw", test::skyRaw()); }, true},
        {"logo", [&] { return write("logo.raw", test::logoRaw()); }, false},
        {"pack", [&] { return write("pack.str", test::screenStr(1)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Desktop d;
        open(c.file(), d);
        EXPECT_EQ(d.view.state(ViewAction::GlyphCells, 1.0).enabled, c.applies);
        std::vector<std::string> texts;
        for (const MenuItem& item : d.view.imageMenu(Point{0, 0}, 1.0))
            texts.push_back(item.text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Glyph cells"), texts.end());
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "Save the glyph cell guide as PNG...") != texts.end(),
                  c.applies && kindSupported(ikPng));
    }
    const ActionInfo& info = actionInfo(ViewAction::GlyphCells);
    EXPECT_STREQ(info.text, "Glyph cells");
    ASSERT_EQ(info.chords().size(), 1u);
    EXPECT_EQ(info.chords()[0], (KeyChord{Key::G, kPlain}));
    EXPECT_TRUE(info.checkable);

    // On stays on from one font to the next, as the other drawing aids do.
    open(write("font.pc", test::cellsFont()));
    showCells();
    EXPECT_TRUE(view().state(ViewAction::GlyphCells, 1.0).checked);
    open(write("other.pc", test::cellsFont()));
    EXPECT_TRUE(view().aids().glyphCells);
}

TEST_F(GlyphCellsTest, TheViewFramesEveryCellHatchesEmptyOnesAndMarksStrayPixelsAtEveryZoom)
{
    open(write("font.pc", test::cellsFont()));
    const int a = *cellOfByte('A');
    for (int scale : {1, 4}) {
        SCOPED_TRACE(scale);
        showCells(false);
        view().setAids(view().aidsWithZoom(100 * scale));
        int width = 0, height = 0;
        const std::vector<std::uint32_t> plain = composed(width, height);
        showCells();
        const std::vector<std::uint32_t> shown = composed(width, height);
        ASSERT_EQ(width, 256 * scale);
        ASSERT_EQ(height, 256 * scale);

        // Every view pixel, from the table: the frame on the cell's own outermost view pixels, the
        // top and left sides cyan, the bottom and right amber, their two meeting corners open.
        std::vector<std::uint32_t> expected = plain;
        for (int i = 0; i < kGlyphCellCount; ++i) {
            const GlyphCell& c = glyphCells()[std::size_t(i)];
            const int left = c.x * scale, top = c.y * scale;
            const int right = (c.x + c.width) * scale - 1, bottom = (c.y + c.height) * scale - 1;
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x) {
                    const bool near = x == left || y == top;
                    const bool far = x == right || y == bottom;
                    std::uint32_t& e = expected[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                    if (near && !far)
                        e = kFrameTopLeft;
                    else if (far && !near)
                        e = kFrameBottomRight;
                    else if (!near && i == a && (x + y) % kEmptyCellHatchStep == 0)
                        e = kEmptyCellHatch;
                }
        }
        for (int y = test::kStrayY * scale; y < (test::kStrayY + 1) * scale; ++y)
            for (int x = test::kStrayX * scale; x < (test::kStrayX + 1) * scale; ++x)
                expected[std::size_t(y) * std::size_t(width) + std::size_t(x)] = kOutsideCellColour;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(shown[std::size_t(y) * std::size_t(width) + std::size_t(x)],
                          expected[std::size_t(y) * std::size_t(width) + std::size_t(x)])
                    << "view pixel " << x << ", " << y;
    }

    // The same places by hand, at 400 %: `!` is 174, 52, 4 x 13.
    int width = 0, height = 0;
    const std::vector<std::uint32_t> at400 = composed(width, height);
    auto at = [&](int x, int y) { return at400[std::size_t(y) * std::size_t(width) + std::size_t(x)]; };
    EXPECT_EQ(at(696, 208), kFrameTopLeft);
    EXPECT_EQ(at(710, 208), kFrameTopLeft);
    EXPECT_EQ(at(696, 258), kFrameTopLeft);
    EXPECT_EQ(at(711, 259), kFrameBottomRight);
    EXPECT_EQ(at(711, 209), kFrameBottomRight);
    EXPECT_EQ(at(711, 208), test::kCellGrey | 0xFF000000u) << "the open corner";
    EXPECT_EQ(at(697, 209), test::kCellGrey | 0xFF000000u) << "inside: the glyph";
    EXPECT_EQ(at(712, 209), kFrameTopLeft) << "`u` touches it on the right: its left side";
    EXPECT_EQ(at(695, 208), 0xFF000000u) << "left of it, in no cell, nothing is drawn";
}

TEST_F(GlyphCellsTest, FramesFollowEveryCopyOfTheTiledViewAndSurviveZoomingOut)
{
    open(write("font.pc", test::cellsFont()));
    showCells();
    ViewAids tiled = view().aids();
    tiled.tiled = true;
    for (int zoom : {25, 50, 200}) {
        SCOPED_TRACE(zoom);
        tiled.zoomPercent = zoom;
        view().setAids(tiled);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> shown = composed(width, height);
        const int copy = 256 * zoom / 100;
        ASSERT_EQ(width, 3 * copy);
        // The widest button glyph's cell (0, 0, 41 x 13) opens each copy with its top-left frame.
        for (int tx = 0; tx < 3; ++tx)
            for (int ty = 0; ty < 3; ++ty)
                EXPECT_EQ(shown[std::size_t(ty * copy) * std::size_t(width) + std::size_t(tx * copy)], kFrameTopLeft)
                    << "copy " << tx << ", " << ty;
        // Its bottom-right corner, the last view pixel of its 41 x 13 pixels.
        const int right = (41 * zoom + 99) / 100 - 1, bottom = (13 * zoom + 99) / 100 - 1;
        EXPECT_EQ(shown[std::size_t(copy + bottom) * std::size_t(width) + std::size_t(copy + right)], kFrameBottomRight);
    }
}

TEST_F(GlyphCellsTest, APictureWithoutAlphaIsDrawnWhereItIsNotBlack)
{
    // A 24-bit picture, and a 32-bit one whose fourth byte is 255 everywhere, which means nothing:
    // either becomes a font drawn wherever it is not black.
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        test::Desktop d;
        open(write("font-" + std::to_string(bits) + ".bmp", fontSizedBmp(bits, 255)), d);
        d.view.setAids(d.view.aidsFor(ViewAction::GlyphCells, true));
        std::uint32_t row[256] = {};
        composeView(d.document, d.view, 1.0, {0, test::kStrayY, 256, 1}, row, 256);
        EXPECT_EQ(row[test::kStrayX], kOutsideCellColour);
        EXPECT_EQ(row[test::kStrayX + 1] & 0xFFFFFFu, kFrameTopLeft & 0xFFFFFFu) << "the next cell's frame";
        composeView(d.document, d.view, 1.0, {0, test::kStrayY + 1, 256, 1}, row, 256);
        EXPECT_EQ(row[test::kStrayX], 0xFF000000u) << "black is not drawn";
        ASSERT_NE(d.document.fontCells(), nullptr);
        EXPECT_EQ(d.document.fontCells()->outside.size(), 1u);
        EXPECT_EQ(d.document.fontCells()->emptyCount, kGlyphCellCount);
    }
}

TEST_F(GlyphCellsTest, TheReadoutAndTooltipNameTheCellAndTheFactsCountWhatLiesOutside)
{
    const std::string font = write("font.pc", test::cellsFont());
    open(font);
    EXPECT_EQ(document().facts(), "font PC, 256 x 256, 32-bit, 262144 bytes, 1 pixel outside the cells");
    EXPECT_TRUE(contains(view().panelToolTip(), " cells-empty=1 pixels-outside-cells=1"));

    const std::string inA = *pixelReadout(picture(), 131, 14);
    EXPECT_EQ(view().panelText(Point{131, 14}, std::nullopt), inA) << "cells not shown";
    EXPECT_EQ(view().imageToolTip(Point{131, 14}), "");
    showCells();
    struct Case {
        Point pixel;
        std::string cell;     // what the panel adds after the pixel
        std::string toolTip;
    };
    const std::string a = "`A` (byte 65), cell 32: 130, 13, 14 x 13 (empty); also draws Ä Â";
    const std::string stray = "drawn outside every glyph cell: the game never shows it";
    const Case cases[] = {
        {{131, 14}, a, a},
        {{143, 25}, a, a},
        {{144, 13}, "`N` (byte 78), cell 45: 144, 13, 14 x 13; also draws Ñ", "`N` (byte 78), cell 45: 144, 13, 14 x 13; also draws Ñ"},
        {{30, 3}, "byte 28, cell 102: 0, 0, 41 x 13", "byte 28, cell 102: 0, 0, 41 x 13"},
        {{test::kStrayX, test::kStrayY}, stray, "x 41, y 5: " + stray},
        {{test::kStrayX, test::kStrayY + 1}, "in no glyph cell", ""},
        {{10, 200}, "in no glyph cell", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(view().panelText(c.pixel, std::nullopt), *pixelReadout(picture(), c.pixel.x, c.pixel.y) + "  |  " + c.cell);
        EXPECT_EQ(view().imageToolTip(c.pixel), c.toolTip);
    }
    EXPECT_EQ(view().imageToolTip(std::nullopt), "");
    // The image's menu names the cell under the click below the pixel.
    const std::vector<MenuItem> menu = view().imageMenu(Point{131, 14}, 1.0);
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu[1].type, MenuItem::Type::Section);
    EXPECT_EQ(menu[1].text, a);
}

TEST_F(GlyphCellsTest, TheGuideIsSavedBesideTheFontAsAPng)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "this build has no PNG support";
    const std::string font = write("FONT.PC", test::cellsFont());
    open(font);
    prompts().clear();
    prompts().choices.push_back({path("guide.png")});
    desktop.commands.saveCellGuide();
    ASSERT_EQ(prompts().dialogs.size(), 1u);
    EXPECT_EQ(prompts().dialogs[0].title, "   --- Save the Glyph Cell Guide ---");
    EXPECT_EQ(prompts().dialogs[0].fileName, path("font-cells.png"));
    EXPECT_TRUE(prompts().errors.empty());
    TBitmap written;
    loadImageFile(ikPng, ::test::fromUtf8(path("guide.png")), written);
    written.SetBitDepth(bd32Bit);
    const TBitmap guide = glyphCellGuide();
    ASSERT_EQ(written.Width(), 256);
    ASSERT_EQ(written.Height(), 256);
    for (int y = 0; y < 256; ++y)
        ASSERT_EQ(Bytes(written.Pixels() + std::size_t(y) * written.Stride(), written.Pixels() + std::size_t(y) * written.Stride() + 1024),
                  Bytes(guide.Pixels() + std::size_t(y) * guide.Stride(), guide.Pixels() + std::size_t(y) * guide.Stride() + 1024))
            << "row " << y;
    // The font is still what was opened.
    EXPECT_EQ(desktop.document.shownFile()->kind, ikFontPc);

    // Another kind's name writes nothing and says why.
    prompts().choices.push_back({path("guide.bmp")});
    desktop.commands.saveCellGuide();
    EXPECT_FALSE(exists(path("guide.bmp")));
    ASSERT_EQ(prompts().informations.size(), 1u);
    EXPECT_TRUE(contains(prompts().informations[0], "the extension .png"));
}

// Saving a font says where its glyphs will not draw (nothing is refused): a pixel drawn outside
// every cell, and a cell the font being replaced drew and the new one leaves empty.
TEST_F(GlyphCellsTest, SavingAFontSaysWhatLiesOutsideItsCellsInTheStatusBar)
{
    open(write("edited.pc", test::cellsFont()));
    save(path("new.pc"));
    EXPECT_TRUE(contains(document().pathStatus(), "(saved \"" + path("new.pc") + "\": 1 drawn pixel lies outside every glyph cell"))
        << document().pathStatus();
    EXPECT_FALSE(contains(document().pathStatus(), "is empty")) << "nothing replaced";
    // Over a font that drew every cell, `A` left empty is said too; the file is written all the same.
    write("full.pc", Bytes(kFontPayloadBytes, 0xFF));
    prompts().answers = {Answer::Yes};
    save(path("full.pc"));
    EXPECT_TRUE(contains(document().pathStatus(), "`A`")) << document().pathStatus();
    EXPECT_EQ(readFile(path("full.pc")), test::cellsFont());
    // A save of a picture that is no font says nothing of cells.
    save(path("copy.bmp"));
    EXPECT_FALSE(contains(document().pathStatus(), "(saved")) << document().pathStatus();
}

} // namespace
} // namespace vorlane

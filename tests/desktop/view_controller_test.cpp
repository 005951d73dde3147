// The view controller: which actions apply, where the view scrolls after a zoom or a screen step,
// which screen the status bar names, what the view panel says first, and what the image's menu holds.
#include "desktop_fixture.h"

#include "image/files/load_save.h"
#include "desktop/status_text.h"

namespace vorlane {
namespace {

using test::Bytes;

class ViewControllerTest : public test::DesktopTest {
protected:
    ViewController& view() { return desktop.view; }
    std::vector<std::string> texts(const std::vector<MenuItem>& items)
    {
        std::vector<std::string> out;
        for (const MenuItem& item : items)
            out.push_back(item.type == MenuItem::Type::Separator ? "-" : item.text);
        return out;
    }
};

TEST_F(ViewControllerTest, ActionsApplyToWhatThePictureIs)
{
    struct Case {
        const char* what;
        std::string file;  // empty: no picture
        bool transparency, mask, screens;
    };
    Bytes softAlpha = test::bmp(64, 32, 32, 3);  // a 32-bit BMP whose fourth byte varies: alpha
    const Case cases[] = {
        {"no picture", "", false, false, false},
        {"logo: its key and its ring", write("logo.raw", test::logoRaw()), true, false, false},
        {"font: its mask", write("font.pc", test::fontPc()), true, true, false},
        {"sky: nothing left out", write("sky.raw", test::skyRaw()), false, false, false},
        {"pack: its screens", write("pack.str", test::screenStr(2)), false, false, true},
        {"picture with alpha", write("alpha.bmp", softAlpha), true, true, false},
        {"alpha 255 everywhere is no alpha", write("opaque.bmp", [] {
             TBitmap b;
             BitmapFormat f;
             b.Assign(4, 4, f, Bytes(64, 255));
             return b.SaveToBmpBytes();
         }()),
         false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Desktop d;
        if (!c.file.empty())
            open(c.file, d);
        const bool shown = !c.file.empty();
        EXPECT_EQ(d.view.state(ViewAction::ZoomIn, 1.0).enabled, shown);
        EXPECT_EQ(d.view.state(ViewAction::ZoomNatural, 1.0).enabled, shown);
        EXPECT_EQ(d.view.state(ViewAction::Tiled, 1.0).enabled, shown);
        EXPECT_EQ(d.view.state(ViewAction::Transparency, 1.0).enabled, c.transparency);
        EXPECT_EQ(d.view.state(ViewAction::Mask, 1.0).enabled, c.mask);
        EXPECT_EQ(d.view.state(ViewAction::NextScreen, 1.0).enabled, c.screens);
        EXPECT_EQ(d.view.state(ViewAction::PreviousScreen, 1.0).enabled, c.screens);
    }

    // Zoom stops at its ends; the steps show which is in force.
    open(write("logo.raw", test::logoRaw()));
    view().setAids(view().aidsWithZoom(1600));
    EXPECT_FALSE(view().state(ViewAction::ZoomIn, 1.0).enabled);
    EXPECT_TRUE(view().zoomStepState(1600, 1.0).checked);
    EXPECT_TRUE(view().zoomStepState(400, 1.0).enabled);
    view().setAids(view().aidsWithZoom(25));
    EXPECT_FALSE(view().state(ViewAction::ZoomOut, 1.0).enabled);
    EXPECT_TRUE(view().zoomStepState(1600, 1.0).enabled);
}

TEST_F(ViewControllerTest, TheScreenNamedIsTheLastOnceTheViewCanGoNoFurther)
{
    open(write("pack.str", test::screenStr(3)));
    // A view 600 rows high shows more than a screen: its scroll range ends at 1440 - 600, with
    // screen 2 at its top and the whole of screen 3 in view.
    const int maxScroll = 3 * 480 - 600;
    EXPECT_EQ(view().screenInView(0, maxScroll, 1.0), (ScreenPlace{1, 3}));
    EXPECT_EQ(view().screenInView(480, maxScroll, 1.0), (ScreenPlace{2, 3}));
    EXPECT_EQ(view().screenInView(maxScroll - 1, maxScroll, 1.0), (ScreenPlace{2, 3}));
    EXPECT_EQ(view().screenInView(maxScroll, maxScroll, 1.0), (ScreenPlace{3, 3}));

    // Page Down walks 1, 2, then the end of the range, named 3; Page Up walks back 2, 1.
    int at = 0;
    std::vector<ScreenPlace> walked;
    for (int i = 0; i < 3; ++i) {
        at = *view().screenStep(ScreenStep::Next, at, maxScroll, 1.0);
        walked.push_back(*view().screenInView(at, maxScroll, 1.0));
    }
    for (int i = 0; i < 2; ++i) {
        at = *view().screenStep(ScreenStep::Previous, at, maxScroll, 1.0);
        walked.push_back(*view().screenInView(at, maxScroll, 1.0));
    }
    EXPECT_EQ(walked, (std::vector<ScreenPlace>{{2, 3}, {3, 3}, {3, 3}, {2, 3}, {1, 3}}));

    // A whole pack in view names its first screen; a picture that is no pack, none.
    EXPECT_EQ(view().screenInView(0, 0, 1.0), (ScreenPlace{1, 3}));
    open(write("sky.raw", test::skyRaw()));
    EXPECT_EQ(view().screenInView(0, 0, 1.0), std::nullopt);
    EXPECT_EQ(view().screenStep(ScreenStep::Next, 0, 0, 1.0), std::nullopt);
}

TEST_F(ViewControllerTest, AZoomKeepsThePointUnderTheCursorAndTilingOpensOnTheMiddleCopy)
{
    open(write("sky.raw", test::skyRaw()));
    const ViewAids before = view().aids();
    view().setAids(view().aidsWithZoom(200));
    EXPECT_EQ(view().viewSize(1.0), (Size{512, 512}));
    // Pixel (50, 40) under the cursor at (50, 40) of the viewport stays under it at 200 %.
    EXPECT_EQ(view().scrollAfter(before, {50, 40}, {50, 40}, {300, 300}, 1.0), (Point{50, 40}));
    EXPECT_EQ(view().pixelAt(150, 120, 1.0), (Point{75, 60}));

    const ViewAids zoomed = view().aids();
    ViewAids tiled = zoomed;
    tiled.tiled = true;
    EXPECT_FALSE(view().refitsWindow(before)) << "a zoom keeps the window as it is";
    view().setAids(tiled);
    // The window fits the copies, as Open fits a picture.
    EXPECT_TRUE(view().refitsWindow(zoomed));
    // The middle copy's centre in the middle of a 300 x 300 viewport.
    EXPECT_EQ(view().scrollAfter(zoomed, {150, 150}, {200, 190}, {300, 300}, 1.0), (Point{512 + 106, 512 + 106}));
    // Transparency changes the drawing only: the scroll and the window stay.
    const ViewAids plain = view().aids();
    view().setAids(view().aidsFor(ViewAction::Transparency, true));
    EXPECT_EQ(view().scrollAfter(plain, {0, 0}, {0, 0}, {300, 300}, 1.0), std::nullopt);
    EXPECT_FALSE(view().refitsWindow(plain));
    const ViewAids tiledNow = view().aids();
    view().setAids(view().aidsFor(ViewAction::Tiled, false));
    EXPECT_TRUE(view().refitsWindow(tiledNow)) << "back around the single picture";

    // Every Open starts at 100 % in one copy; transparency stays as the user left it.
    open(write("logo.raw", test::logoRaw()));
    EXPECT_EQ(view().aids().zoomPercent, 100);
    EXPECT_FALSE(view().aids().tiled);
    EXPECT_TRUE(view().aids().transparency);

    // Ctrl+wheel: a notch a step, finer wheels adding up.
    EXPECT_EQ(view().wheelZoom(120, 1.0), 200);
    EXPECT_EQ(view().wheelZoom(60, 1.0), std::nullopt);
    view().setAids(view().aidsWithZoom(200));
    EXPECT_EQ(view().wheelZoom(60, 1.0), 300);
    EXPECT_EQ(view().wheelZoom(-120, 1.0), 100);
}

TEST_F(ViewControllerTest, ThePanelSaysWhatThePointerIsOnFirst)
{
    const std::string font = write("font.pc", test::fontPc());
    open(font);
    // Noise draws almost every pixel outside the cells too.
    const std::string facts = "font PC, 256 x 256, 32-bit, 262144 bytes, 50309 pixels outside the cells";
    EXPECT_EQ(view().panelText(std::nullopt, std::nullopt), facts);
    view().setAids(view().aidsWithZoom(200));
    // In a narrow window the panel is cut at its end: the pixel and its alpha come before the zoom.
    const std::string readout = *pixelReadout(picture(), 3, 5);
    EXPECT_TRUE(readout.find(", a ") != std::string::npos);
    EXPECT_EQ(view().panelText(Point{3, 5}, std::nullopt), readout + "  |  200 %");
    EXPECT_EQ(view().panelText(Point{3, 5}, ScreenPlace{2, 4}), readout + "  |  Screen 2 of 4  |  200 %");
    // The tooltip has the file's facts and what vorlane-convert's info says of it.
    EXPECT_EQ(view().panelToolTip(),
              facts + "\nkind=font-pc width=256 height=256 depth=32 cells-empty=0 pixels-outside-cells=50309");
}

TEST_F(ViewControllerTest, TheImagesMenuHoldsWhatAppliesToThePicture)
{
    EXPECT_TRUE(view().imageMenu(Point{0, 0}, 1.0).empty()) << "no picture, no menu";

    open(write("pack.str", test::screenStr(2)));
    const std::vector<MenuItem> pack = view().imageMenu(Point{7, 480 + 3}, 1.0);
    EXPECT_EQ(texts(pack),
              (std::vector<std::string>{*pixelReadout(picture(), 7, 483), "Zoom in", "Zoom out", "Zoom to 100 %",
                                        "Zoom (100 %)", "-", "Tiled view (3 x 3)", "Game transparency", "Font mask",
                                        "Glyph cells", "-", "Next screen", "Previous screen", "Save screen 2 as BMP or PNG...",
                                        "Replace screen 2 from a picture..."}));
    EXPECT_EQ(pack[0].type, MenuItem::Type::Section);
    EXPECT_EQ(pack.back().screen, 1);
    const MenuItem& steps = pack[4];
    ASSERT_EQ(steps.items.size(), std::size(kZoomSteps));
    EXPECT_TRUE(steps.items[2].checked);
    EXPECT_FALSE(pack[8].enabled) << "a pack has no mask";

    // Off the picture: no readout and no screen entries.
    const std::vector<MenuItem> off = view().imageMenu(std::nullopt, 1.0);
    EXPECT_EQ(texts(off).front(), "Zoom in");
    EXPECT_EQ(texts(off).back(), "Glyph cells");

    // A logo adds its key's menu.
    open(write("logo.raw", test::logoRaw()));
    const std::vector<MenuItem> logo = view().imageMenu(Point{0, 0}, 1.0);
    EXPECT_EQ(logo.back().text, kKeyMenuTitle);
    EXPECT_EQ(logo.back().type, MenuItem::Type::Submenu);
}

TEST(StatusText, ThePathGivesWayFolderFirstThenTheNoteAndTextsAreCutBetweenCharacters)
{
    // One unit a byte: easy to count.
    const TextWidth bytes = [](const std::string& text) { return int(text.size()); };
    const std::string path = "/games/tr4/data/UKLOGO.PAK";
    const std::string note = " ends early";
    EXPECT_EQ(fitPath(path, note, 100, bytes), path + note);
    EXPECT_EQ(fitPath(path, note, 26, bytes), std::string(kEllipsis) + "/UKLOGO.PAK ends early");
    EXPECT_EQ(fitPath(path, note, 18, bytes), std::string(kEllipsis) + "/UKLOGO.PAK " + kEllipsis);
    EXPECT_EQ(fitPath("C:\\TR4\\UKLOGO.PAK", "", 14, bytes), std::string(kEllipsis) + "\\UKLOGO.PAK");
    // A name without folders gives way at its end.
    EXPECT_EQ(fitPath("UKLOGO.PAK", note, 9, bytes), std::string("UKLOGO") + kEllipsis);
    // UTF-8 characters are never cut in two.
    const std::string russian = "\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBD\xD0\xB8";  // "Уровни"
    for (int room = 3; room < 12; ++room) {
        const std::string fitted = fitEnd(russian, room, bytes);
        EXPECT_LE(int(fitted.size()), std::max(room, 3));
        EXPECT_EQ(fitted.size() % 2, 1u) << "whole two-byte characters and a three-byte ellipsis";
    }
    EXPECT_EQ(fitEnd(russian, 12, bytes), russian);
}

// The panels share the bar the same in every front end: the key its text, the view what it needs
// of what the path's least width leaves, the path the rest; the path gives way only when room is short.
TEST(StatusText, ThePathKeepsItsRoomAndGivesWayFirstOnlyWhenShort)
{
    const TextWidth bytes = [](const std::string& text) { return int(text.size()); };
    const std::string path = "/games/tomb raider 4/data/UKLOGO.PAK";  // 36
    const std::string named = std::string(kEllipsis) + "/UKLOGO.PAK";  // 14
    const std::string view = "logo PAK, 512 x 256";                   // 19
    const std::string key = "Key: black";                             // 10
    // A grip of 4, a padding of 2 and a least path width of 20.
    struct Case {
        int bar;
        StatusPanels panels;
    };
    const Case cases[] = {
        // Room to spare: every text whole, the path's panel taking what is left.
        {200, {200 - 4 - 12 - 21, 21, 12, path, view}},
        {4 + 12 + 21 + 38, {38, 21, 12, path, view}},
        // Less: the path's folders give way first, the view stays whole.
        {4 + 12 + 21 + 30, {30, 21, 12, named, view}},
        // The path at its least width: then the view gives way too.
        {4 + 12 + 20 + 10, {20, 10, 12, named, fitEnd(view, 8, bytes)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(layoutStatusPanels(c.bar, 4, 2, 20, path, "", view, key, bytes), c.panels);
    }
    // No key panel, no view text: the path has the whole bar.
    EXPECT_EQ(layoutStatusPanels(100, 4, 2, 20, path, "", "", "", bytes), (StatusPanels{96, 0, 0, path, ""}));
}

} // namespace
} // namespace vorlane

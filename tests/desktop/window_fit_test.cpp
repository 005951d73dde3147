#include <gtest/gtest.h>

#include "desktop/window_fit.h"

namespace vorlane {
namespace {

struct FitCase {
    const char* name;
    Size image;
    Size screen;
    Rect expected;  // outer rectangle: left, top, width, height
};

TEST(WindowFit, FitsCapsAndCentres)
{
    const Size minimum{366, 366};
    const int scrollBar = 17;
    const FitCase cases[] = {
        {"small image takes the minimum size", {256, 256}, {1024, 768}, {329, 201, 366, 366}},
        {"logo: height from the minimum", {512, 256}, {1024, 768}, {242, 201, 540, 366}},
        {"screen: top truncated", {640, 480}, {1024, 768}, {178, 100, 668, 567}},
        // Capped height: a vertical scroll bar appears, and the width leaves room for it.
        {"ten-screen strip: height capped", {640, 4800}, {1024, 768}, {169, 38, 685, 691}},
        {"strip on a narrow screen: width capped too", {640, 4800}, {700, 600}, {35, 30, 630, 540}},
        {"large image on a wide screen", {1600, 1200}, {1366, 768}, {68, 38, 1229, 691}},
        {"height exactly at the cap: no scroll bar", {640, 604}, {1024, 768}, {178, 38, 668, 691}},
        // Capped width: a horizontal scroll bar appears, and the height leaves room for it.
        {"wide picture: width capped", {2000, 300}, {1024, 768}, {51, 182, 921, 404}},
        {"width exactly at the cap: no scroll bar", {893, 300}, {1024, 768}, {51, 190, 921, 387}},
        {"wide picture whose scroll bar caps the height", {2000, 600}, {1024, 768}, {51, 38, 921, 691}},
        {"strip whose scroll bar caps the width", {900, 4800}, {1024, 768}, {51, 38, 921, 691}},
        {"empty image", {0, 0}, {1024, 768}, {329, 201, 366, 366}},
        // Nine tenths with the remainder dropped: 9 * 1023 / 10 = 920.7 -> 920.
        {"cap drops the remainder", {5000, 5000}, {1023, 767}, {51, 38, 920, 690}},
        // A screen smaller than the minimum window: the edges go negative, truncated toward zero.
        {"window larger than the screen", {100, 100}, {301, 200}, {-32, -83, 366, 366}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitAndCentre(c.image, c.screen, minimum, scrollBar), c.expected);
    }
}

TEST(WindowFit, ResizeNRecenterCentresOnTheScreenAndKeepsClearOfItsPanels)
{
    const Size minimum{366, 366};
    // A primary screen to the right of another, a 60-pixel panel along its top.
    const Rect screen{1280, 0, 1024, 768};
    const Rect available{1280, 60, 1024, 708};
    EXPECT_EQ(resizeNRecenter({640, 480}, screen, available, minimum, 17), (Rect{1280 + 178, 100, 668, 567}));
    // Centred, the window would slip under the panel: it moves down just enough.
    EXPECT_EQ(resizeNRecenter({640, 4800}, screen, available, minimum, 17), (Rect{1280 + 169, 60, 685, 691}));
    // Nothing known of the panels: centred on the whole screen.
    EXPECT_EQ(resizeNRecenter({640, 4800}, screen, Rect{}, minimum, 17), (Rect{1280 + 169, 38, 685, 691}));
}

TEST(WindowFit, RequestIsImagePlusFrameBelowTheCap)
{
    EXPECT_EQ(fitRequest(256, 256, 1024, 768, 17), (Size{284, 343}));
    EXPECT_EQ(fitRequest(640, 4800, 1024, 768, 0), (Size{668, 691}));
}

TEST(WindowFit, CentredEdgeTruncatesTowardZero)
{
    EXPECT_EQ(centredEdge(768, 567), 100);
    EXPECT_EQ(centredEdge(300, 367), -33);  // -33.5 -> -33, not -34
}

TEST(WindowFit, HelpWindowCentresOverItsOwnerAndStaysOnScreen)
{
    const Size help{344, 524};
    EXPECT_EQ(centreOver(Rect{247, 176, 366, 366}, help), (Point{258, 97}));
    EXPECT_EQ(centreOver(Rect{0, 0, 366, 366}, help), (Point{11, 0}));  // top -79 becomes 0
    EXPECT_EQ(centreOver(Rect{-200, 50, 366, 366}, help), (Point{0, 0}));
}

TEST(WindowFit, KeepWithinMovesAsLittleAsItTakes)
{
    const Rect available{0, 30, 800, 570};  // a 30-pixel panel on top
    EXPECT_EQ(keepWithin(Rect{100, 100, 300, 300}, available), (Rect{100, 100, 300, 300}));
    EXPECT_EQ(keepWithin(Rect{258, 98, 344, 522}, Rect{0, 0, 800, 600}), (Rect{258, 78, 344, 522}));
    EXPECT_EQ(keepWithin(Rect{-20, 10, 300, 300}, available), (Rect{0, 30, 300, 300}));
    EXPECT_EQ(keepWithin(Rect{700, 500, 300, 300}, available), (Rect{500, 300, 300, 300}));
    // Larger than the area: the caption's corner stays on it.
    EXPECT_EQ(keepWithin(Rect{-32, -83, 366, 900}, available), (Rect{0, 30, 366, 900}));
    EXPECT_EQ(keepWithin(Rect{5, 6, 7, 8}, Rect{}), (Rect{5, 6, 7, 8}));  // no area known
}

// The help window at 200 % on a 1024-pixel screen: the described 524 rows scale past the screen,
// so it is as tall as the work area and lies within it; where it fits, it only moves.
TEST(WindowFit, AWindowTallerThanTheWorkAreaShrinksIntoIt)
{
    const Size least{688, 600};
    const Rect available{0, 0, 1280, 994};  // a 30-pixel panel at the bottom
    EXPECT_EQ(shrinkWithin(Rect{296, 0, 688, 1048}, available, least), (Rect{296, 0, 688, 994}));
    EXPECT_EQ(shrinkWithin(Rect{296, -30, 688, 1048}, Rect{0, 30, 1280, 994}, least), (Rect{296, 30, 688, 994}));
    EXPECT_EQ(shrinkWithin(Rect{900, 500, 688, 800}, available, least), (Rect{592, 194, 688, 800}));
    // Never below the least size; such a window keeps its caption on the area.
    EXPECT_EQ(shrinkWithin(Rect{10, 10, 688, 1048}, Rect{0, 0, 1280, 400}, least), (Rect{10, 0, 688, 600}));
    EXPECT_EQ(shrinkWithin(Rect{5, 6, 7, 8}, Rect{}, least), (Rect{5, 6, 7, 8}));  // no area known
}

TEST(WindowFit, OnlyPlausibleFramesAreTaken)
{
    const Margins openbox{1, 20, 1, 5};
    const Margins themed{4, 27, 4, 4};
    struct Report {
        const char* what;
        Margins reported;
        Margins taken;
    };
    // A window's reports from before it is mapped to a change of theme, in order.
    const Report sequence[] = {
        {"before the window manager frames it", Margins{}, Margins{}},
        {"the frame arrives late", openbox, openbox},
        {"nothing reported for a moment", Margins{}, openbox},
        {"reparenting: a negative side", Margins{-365, -365, 0, 0}, openbox},
        {"reparenting: most of a window", Margins{1, 389, 1, 5}, openbox},
        {"a new theme", themed, themed},
    };
    Margins taken;
    for (const Report& r : sequence) {
        SCOPED_TRACE(r.what);
        taken = trustedFrame(r.reported, taken);
        EXPECT_EQ(taken, r.taken);
    }
}

TEST(WindowFit, LimitsFollowTheFrameAndNeverTheirOwnPast)
{
    const Size mainMinimum{366, 366};
    const Size unbounded{kUnbounded, kUnbounded};
    // The frames one run reports: none, late, changed, a bogus one filtered, then none again.
    const Margins reports[] = {Margins{}, Margins{1, 20, 1, 5}, Margins{4, 27, 4, 4}, Margins{-365, -365, 0, 0},
                                Margins{0, 0, 0, 0}};
    Margins frame;
    for (const Margins& report : reports) {
        frame = trustedFrame(report, frame);
        const ClientLimits limits = clientLimits(mainMinimum, unbounded, frame);
        // The outer minimum is kept exactly whatever came before: nothing ratchets.
        EXPECT_EQ((Size{limits.minimum.width + frame.left + frame.right, limits.minimum.height + frame.top + frame.bottom}), mainMinimum);
        EXPECT_EQ(limits.maximum, unbounded);
    }
    EXPECT_EQ(clientLimits(mainMinimum, unbounded, Margins{4, 27, 4, 4}).minimum, (Size{358, 335}));

    // The help window: fixed width, height up to an 800 x 600 screen's.
    const ClientLimits help = clientLimits(Size{344, 300}, Size{344, 600}, Margins{1, 20, 1, 5});
    EXPECT_EQ(help.minimum, (Size{342, 275}));
    EXPECT_EQ(help.maximum, (Size{342, 575}));
    // A screen lower than the minimum: the maximum never goes below it.
    EXPECT_EQ(clientLimits(Size{344, 300}, Size{344, 200}, Margins{1, 20, 1, 5}).maximum, (Size{342, 275}));
}

} // namespace
} // namespace vorlane

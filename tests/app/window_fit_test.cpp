#include <gtest/gtest.h>

#include <QWidget>

#include "app/window_fit.h"

namespace vorlane {
namespace {

struct FitCase {
    const char* name;
    QSize image;
    QSize screen;
    QRect expected;  // outer rectangle: left, top, width, height
};

TEST(WindowFit, FitsCapsAndCentres)
{
    const QSize minimum(366, 366);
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

TEST(WindowFit, RequestIsImagePlusFrameBelowTheCap)
{
    EXPECT_EQ(fitRequest(256, 256, 1024, 768, 17), QSize(284, 343));
    EXPECT_EQ(fitRequest(640, 4800, 1024, 768, 0), QSize(668, 691));
}

TEST(WindowFit, CentredEdgeTruncatesTowardZero)
{
    EXPECT_EQ(centredEdge(768, 567), 100);
    EXPECT_EQ(centredEdge(300, 367), -33);  // -33.5 -> -33, not -34
}

TEST(WindowFit, HelpWindowCentresOverItsOwnerAndStaysOnScreen)
{
    const QSize help(344, 524);
    EXPECT_EQ(centreOver(QRect(247, 176, 366, 366), help), QPoint(258, 97));
    EXPECT_EQ(centreOver(QRect(0, 0, 366, 366), help), QPoint(11, 0));  // top -79 becomes 0
    EXPECT_EQ(centreOver(QRect(-200, 50, 366, 366), help), QPoint(0, 0));
}

TEST(WindowFit, KeepWithinMovesAsLittleAsItTakes)
{
    const QRect available(0, 30, 800, 570);  // a 30-pixel panel on top
    EXPECT_EQ(keepWithin(QRect(100, 100, 300, 300), available), QRect(100, 100, 300, 300));
    EXPECT_EQ(keepWithin(QRect(258, 98, 344, 522), QRect(0, 0, 800, 600)), QRect(258, 78, 344, 522));
    EXPECT_EQ(keepWithin(QRect(-20, 10, 300, 300), available), QRect(0, 30, 300, 300));
    EXPECT_EQ(keepWithin(QRect(700, 500, 300, 300), available), QRect(500, 300, 300, 300));
    // Larger than the area: the caption's corner stays on it.
    EXPECT_EQ(keepWithin(QRect(-32, -83, 366, 900), available), QRect(0, 30, 366, 900));
    EXPECT_EQ(keepWithin(QRect(5, 6, 7, 8), QRect()), QRect(5, 6, 7, 8));  // no area known
}

TEST(WindowFit, OnlyPlausibleFramesAreTaken)
{
    const QMargins openbox(1, 20, 1, 5);
    const QMargins themed(4, 27, 4, 4);
    struct Report {
        const char* what;
        QMargins reported;
        QMargins taken;
    };
    // A window's reports from before it is mapped to a change of theme, in order.
    const Report sequence[] = {
        {"before the window manager frames it", QMargins(), QMargins()},
        {"the frame arrives late", openbox, openbox},
        {"nothing reported for a moment", QMargins(), openbox},
        {"reparenting: a negative side", QMargins(-365, -365, 0, 0), openbox},
        {"reparenting: most of a window", QMargins(1, 389, 1, 5), openbox},
        {"a new theme", themed, themed},
    };
    QMargins taken;
    for (const Report& r : sequence) {
        SCOPED_TRACE(r.what);
        taken = trustedFrame(r.reported, taken);
        EXPECT_EQ(taken, r.taken);
    }
}

TEST(WindowFit, LimitsFollowTheFrameAndNeverTheirOwnPast)
{
    const QSize mainMinimum(366, 366);
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The frames one run reports: none, late, changed, a bogus one filtered, then none again.
    const QMargins reports[] = {QMargins(), QMargins(1, 20, 1, 5), QMargins(4, 27, 4, 4), QMargins(-365, -365, 0, 0),
                                QMargins(0, 0, 0, 0)};
    QMargins frame;
    for (const QMargins& report : reports) {
        frame = trustedFrame(report, frame);
        const ClientLimits limits = clientLimits(mainMinimum, unbounded, frame);
        // The outer minimum is kept exactly whatever came before: nothing ratchets.
        EXPECT_EQ(limits.minimum + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()), mainMinimum);
        EXPECT_EQ(limits.maximum, unbounded);
    }
    EXPECT_EQ(clientLimits(mainMinimum, unbounded, QMargins(4, 27, 4, 4)).minimum, QSize(358, 335));

    // The help window: fixed width, height up to an 800 x 600 screen's.
    const ClientLimits help = clientLimits(QSize(344, 300), QSize(344, 600), QMargins(1, 20, 1, 5));
    EXPECT_EQ(help.minimum, QSize(342, 275));
    EXPECT_EQ(help.maximum, QSize(342, 575));
    // A screen lower than the minimum: the maximum never goes below it.
    EXPECT_EQ(clientLimits(QSize(344, 300), QSize(344, 200), QMargins(1, 20, 1, 5)).maximum, QSize(342, 275));
}

} // namespace
} // namespace vorlane

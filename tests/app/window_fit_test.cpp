#include <gtest/gtest.h>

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
    const FitCase cases[] = {
        {"small image takes the minimum size", {256, 256}, {1024, 768}, {329, 201, 366, 366}},
        {"logo: height from the minimum", {512, 256}, {1024, 768}, {242, 201, 540, 366}},
        {"screen: top truncated", {640, 480}, {1024, 768}, {178, 100, 668, 567}},
        {"ten-screen strip: height capped", {640, 4800}, {1024, 768}, {178, 38, 668, 691}},
        {"large image on a wide screen", {1600, 1200}, {1366, 768}, {68, 38, 1229, 691}},
        {"empty image", {0, 0}, {1024, 768}, {329, 201, 366, 366}},
        // Nine tenths with the remainder dropped: 9 * 1023 / 10 = 920.7 -> 920.
        {"cap drops the remainder", {5000, 5000}, {1023, 767}, {51, 38, 920, 690}},
        // A screen smaller than the minimum window: the edges go negative, truncated toward zero.
        {"window larger than the screen", {100, 100}, {301, 200}, {-32, -83, 366, 366}},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitAndCentre(c.image, c.screen, minimum), c.expected);
    }
}

TEST(WindowFit, RequestIsImagePlusFrameBelowTheCap)
{
    EXPECT_EQ(fitRequest(256, 256, 1024, 768), QSize(284, 343));
    EXPECT_EQ(fitRequest(640, 4800, 1024, 768), QSize(668, 691));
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

} // namespace
} // namespace vorlane

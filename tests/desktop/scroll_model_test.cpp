// The image area's scrolling as both front ends take it from the core: the steps, the range a
// position is held in, the moves and the wheel, and the rounding between device and logical pixels.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/scroll_model.h"

namespace vorlane {
namespace {

TEST(ScrollSteps, APageIsNineTenthsOfWhatShowsAndALineATenthOfThat)
{
    struct Case {
        int visible;
        ScrollSteps steps;
    };
    const Case cases[] = {
        {283, {254, 25}},
        {100, {90, 9}},
        {10, {9, 1}},   // a line never shrinks to nothing
        {1, {0, 1}},
        {0, {0, 1}},
        {-5, {0, 1}},   // a viewport squeezed past nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(scrollSteps(c.visible), c.steps) << c.visible;
}

TEST(DeviceScale, EachConversionRoundsByItsOwnRule)
{
    struct Case {
        double ratio;
        int device;
        int nearest;  // toLogical
        int floored;  // floorLogical
        int logical;
        std::int64_t back;  // toDevice(logical)
    };
    const Case cases[] = {
        {1.0, 283, 283, 283, 283, 283},
        {2.0, 283, 142, 141, 141, 282},
        {1.5, 100, 67, 66, 67, 101},
        {1.25, 7, 6, 5, 5, 6},
        {1.25, -3, -2, -3, -3, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        const DeviceScale scale(c.ratio);
        EXPECT_EQ(scale.toLogical(c.device), c.nearest) << c.device;
        EXPECT_EQ(scale.floorLogical(c.device), c.floored) << c.device;
        EXPECT_EQ(scale.toDevice(c.logical), c.back) << c.logical;
    }
    // Rectangles turn edge by edge: two that touch still touch, at any scale.
    const DeviceScale scale(1.5);
    const Rect left{3, 5, 7, 9};
    const Rect right{left.right(), 5, 11, 9};
    EXPECT_EQ(scale.toLogical(left).right(), scale.toLogical(right).left);
    EXPECT_EQ(scale.toDevice(left).right(), scale.toDevice(right).left);
    EXPECT_EQ(scale.toDevice(Rect{0, 0, 512, 256}), (Rect{0, 0, 768, 384}));
}

// A 512 x 1440 view (three screens) in a 300 x 200 viewport, at each display scale.
class ScrollModelTest : public ::testing::TestWithParam<double> {
protected:
    ScrollModel model{GetParam()};
    void SetUp() override
    {
        const DeviceScale scale(GetParam());
        model.setContent(scale.toDevice(Size{512, 1440}));
        model.setViewport(scale.toDevice(Size{300, 200}));
    }
};

TEST_P(ScrollModelTest, ThePositionStaysWithinTheContentLessWhatShows)
{
    EXPECT_EQ(model.contentLogical(), (Size{512, 1440}));
    EXPECT_EQ(model.viewportLogical(), (Size{300, 200}));
    EXPECT_EQ(model.maximum(), (Point{212, 1240}));
    EXPECT_TRUE(model.scrollTo({1000, 1000000}));
    EXPECT_EQ(model.position(), (Point{212, 1240}));
    EXPECT_FALSE(model.scrollTo({500, 1240})) << "held at the end: no change";
    EXPECT_TRUE(model.scrollTo({-4, -4}));
    EXPECT_EQ(model.position(), (Point{0, 0}));
    // A viewport that grows pulls the position back; one larger than the view leaves no range.
    model.scrollTo({212, 1240});
    model.setViewport(DeviceScale(GetParam()).toDevice(Size{400, 1000}));
    EXPECT_EQ(model.position(), (Point{112, 440}));
    model.setViewport(DeviceScale(GetParam()).toDevice(Size{600, 1500}));
    EXPECT_EQ(model.position(), (Point{0, 0}));
    EXPECT_EQ(model.maximum(), (Point{0, 0}));
    EXPECT_FALSE(model.scrollTo({10, 10}));
    // A new content waits for the viewport that comes with it before the position is held to it.
    model.setViewport(DeviceScale(GetParam()).toDevice(Size{300, 200}));
    model.scrollTo({200, 1200});
    model.setContent(DeviceScale(GetParam()).toDevice(Size{256, 256}));
    EXPECT_EQ(model.position(), (Point{200, 1200}));
    model.setViewport(DeviceScale(GetParam()).toDevice(Size{300, 200}));
    EXPECT_EQ(model.position(), (Point{0, 56}));
}

TEST_P(ScrollModelTest, MovesStepByTheViewportsPageAndLineAndStopAtTheEnds)
{
    struct Step {
        Orientation along;
        ScrollMove move;
        Point to;
    };
    // Page 180 and line 18 down; page 270 and line 27 across.
    const Step steps[] = {
        {Orientation::Vertical, ScrollMove::LineForward, {0, 18}},
        {Orientation::Vertical, ScrollMove::PageForward, {0, 198}},
        {Orientation::Vertical, ScrollMove::PageBack, {0, 18}},
        {Orientation::Vertical, ScrollMove::PageBack, {0, 0}},
        {Orientation::Horizontal, ScrollMove::PageForward, {212, 0}},
        {Orientation::Horizontal, ScrollMove::LineBack, {185, 0}},
        {Orientation::Vertical, ScrollMove::End, {185, 1240}},
        {Orientation::Vertical, ScrollMove::LineForward, {185, 1240}},
        {Orientation::Horizontal, ScrollMove::Start, {0, 1240}},
    };
    for (const Step& step : steps) {
        const Point to = model.moved(step.along, step.move);
        EXPECT_EQ(to, step.to) << int(step.move);
        model.scrollTo(to);
    }
    EXPECT_EQ(model.axis(Orientation::Vertical).steps(), (ScrollSteps{180, 18}));
}

TEST_P(ScrollModelTest, TheWheelScrollsALineANotchAndFinerWheelsAddUp)
{
    EXPECT_EQ(model.wheeled(-120), (Point{0, 18}));
    model.scrollTo({0, 18});
    EXPECT_EQ(model.wheeled(-60), std::nullopt);
    EXPECT_EQ(model.wheeled(-40), std::nullopt);
    EXPECT_EQ(model.wheeled(-20), (Point{0, 36}));  // the three parts make a notch
    model.scrollTo({0, 36});
    EXPECT_EQ(model.wheeled(360), (Point{0, 0}));   // three notches up, held at the start
    EXPECT_EQ(model.wheeled(-1200 * 100), (Point{0, 1240}));
}

TEST_P(ScrollModelTest, DevicePlacesFollowThePositionAndANewScaleKeepsItsPlace)
{
    const double ratio = GetParam();
    model.scrollTo({100, 400});
    EXPECT_EQ(model.deviceOffset(Orientation::Horizontal), std::llround(100 * ratio));
    EXPECT_EQ(model.deviceOffset(Orientation::Vertical), std::llround(400 * ratio));
    // What the viewport's device pixel `at` shows is the content's device pixel at + offset: the
    // pointer reads the pixel that is painted under it.
    for (int at : {0, 7, 299}) {
        EXPECT_DOUBLE_EQ(model.contentX(at) * ratio, double(at + model.deviceOffset(Orientation::Horizontal)));
        EXPECT_DOUBLE_EQ(model.contentY(at) * ratio, double(at + model.deviceOffset(Orientation::Vertical)));
    }
    // Moved to a monitor of twice the scale: the same place of the content stays at the top left.
    model.rescale(ratio * 2);
    EXPECT_EQ(model.position(), (Point{50, 200}));
    EXPECT_DOUBLE_EQ(model.scale().ratio(), ratio * 2);
}

INSTANTIATE_TEST_SUITE_P(AtEachScale, ScrollModelTest, ::testing::Values(1.0, 1.25, 1.5, 2.0));

} // namespace
} // namespace vorlane

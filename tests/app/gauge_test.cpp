#include <gtest/gtest.h>

#include <QImage>

#include "app/gauge.h"
#include "gui_test_support.h"

namespace vorlane {
namespace {

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class GaugeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gauge.setGeometry(100, 100, 141, 21);
        gauge.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gauge));
    }
    QImage picture() { return gauge.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    test::AppFirst app;
    TGauge gauge;
};

// Counts dark and light pixels inside a column range of the bar's inner rows.
struct Tally {
    int black = 0;
    int white = 0;
};
Tally tally(const QImage& image, int fromX, int toX)
{
    Tally t;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = fromX; x < toX; ++x) {
            // Text edges are smoothed, so count by lightness.
            const int grey = qGray(image.pixel(x, y));
            if (grey < 64)
                ++t.black;
            else if (grey > 192)
                ++t.white;
        }
    return t;
}

TEST_F(GaugeTest, DrawsFrameFillAndInvertedText)
{
    QImage empty = picture();
    ASSERT_EQ(empty.size(), QSize(141, 21));
    // Frame black all round.
    for (int x = 0; x < 141; ++x) {
        EXPECT_EQ(empty.pixel(x, 0) & 0xFFFFFF, 0u);
        EXPECT_EQ(empty.pixel(x, 20) & 0xFFFFFF, 0u);
    }
    // At 0 the bar is white with black text in the middle, and no text at the edges.
    EXPECT_EQ(tally(empty, 1, 20).black, 0);
    EXPECT_GT(tally(empty, 50, 91).black, 0);

    gauge.setProgress(100);
    const QImage full = picture();
    // At 100 it is black with white text.
    EXPECT_EQ(tally(full, 1, 20).white, 0);
    EXPECT_GT(tally(full, 50, 91).white, 0);

    gauge.setProgress(50);
    const QImage half = picture();
    // 139 inner pixels, half of them filled: columns 1..69 black, 70..139 white.
    EXPECT_EQ(half.pixel(10, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(half.pixel(69, 2) & 0xFFFFFF, 0u);
    EXPECT_EQ(half.pixel(70, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(half.pixel(130, 10) & 0xFFFFFF, 0xFFFFFFu);
    // The text "50%" straddles the edge: white strokes on the black part, black on the white.
    EXPECT_GT(tally(half, 50, 70).white, 0);
    EXPECT_GT(tally(half, 70, 91).black, 0);
}

TEST_F(GaugeTest, ClampsAndRepaintsAtOnceOnlyOnChange)
{
    PaintCounter counter;
    gauge.installEventFilter(&counter);

    gauge.setProgress(30);
    EXPECT_EQ(gauge.Progress(), 30);
    EXPECT_EQ(counter.paints, 1);  // painted before control returns, without the event loop

    gauge.setProgress(30);
    EXPECT_EQ(counter.paints, 1);

    gauge.setProgress(250);
    EXPECT_EQ(gauge.Progress(), 100);
    EXPECT_EQ(counter.paints, 2);
    gauge.setProgress(101);  // clamps to the value it holds: nothing to draw
    EXPECT_EQ(counter.paints, 2);

    gauge.setProgress(-7);
    EXPECT_EQ(gauge.Progress(), 0);
    EXPECT_EQ(counter.paints, 3);
    gauge.removeEventFilter(&counter);
}

} // namespace
} // namespace vorlane

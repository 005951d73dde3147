// The resampler: the sizes a picture takes, where its pixels land, the filter's exactness on flat
// colour and on an axis that keeps its size, alpha weighting, wrapping edges and the two bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/system/errors.h"
#include "image/core/resample.h"

#include "tests/support/test_pictures.h"

using namespace vorlane;

namespace {

using test::Bgra;
using test::picture;

Bgra at(const TBitmap& image, int x, int y)
{
    return test::pixelAt(image, x, y);
}

// A distinct colour for each block of a grid, none of them black or white.
Bgra blockColour(int bx, int by)
{
    return {std::uint8_t(30 + 40 * bx), std::uint8_t(200 - 35 * by), std::uint8_t(60 + 17 * (bx + by)), 255};
}

ScaledWindow whole(int width, int height)
{
    return {width, height, 0, 0, width, height};
}

} // namespace

struct SizeCase {
    int width, height, boxWidth, boxHeight;
    FittedSize inside, covering;
};

TEST(ScaledSizes, InsideAndCovering)
{
    const SizeCase cases[] = {
        {1920, 1080, 640, 480, {640, 360}, {853, 480}},  // 853.33
        {800, 400, 508, 254, {508, 254}, {508, 254}},    // the logo's shown part, exactly 2:1
        {1024, 768, 640, 480, {640, 480}, {640, 480}},
        {300, 300, 508, 254, {254, 254}, {508, 508}},    // enlarged
        {4, 3, 6, 6, {6, 5}, {8, 6}},                    // 4.5 rounds up
        {10000, 1, 640, 480, {640, 1}, {4800000, 480}},  // never thinner than a pixel
        {1, 262144, 640, 480, {1, 480}, {640, 167772160}},
        {0, 5, 640, 480, {0, 0}, {0, 0}},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(scaledInside(c.width, c.height, c.boxWidth, c.boxHeight), c.inside) << c.width << " x " << c.height;
        EXPECT_EQ(scaledCovering(c.width, c.height, c.boxWidth, c.boxHeight), c.covering)
            << c.width << " x " << c.height;
    }
}

TEST(ScaledSizes, AspectKeptWithinHalfAPixel)
{
    // Every size up to 97 into three boxes: the side that is not the box's is within half a pixel of
    // its exact share, and the picture stays inside (or covers) the box.
    for (const auto& [boxWidth, boxHeight] : std::array<std::pair<int, int>, 3>{{{640, 480}, {508, 254}, {256, 256}}})
        for (int w = 1; w <= 97; ++w)
            for (int h = 1; h <= 97; ++h) {
                for (const bool inside : {true, false}) {
                    const FittedSize s = inside ? scaledInside(w, h, boxWidth, boxHeight)
                                                : scaledCovering(w, h, boxWidth, boxHeight);
                    const bool widthFixed = s.width == boxWidth;
                    ASSERT_TRUE(widthFixed || s.height == boxHeight) << w << " x " << h;
                    const double exact = widthFixed ? double(h) * boxWidth / w : double(w) * boxHeight / h;
                    const int rounded = widthFixed ? s.height : s.width;
                    const int box = widthFixed ? boxHeight : boxWidth;
                    if (inside) {
                        ASSERT_LE(rounded, box) << w << " x " << h;
                        if (exact >= 1) {
                            ASSERT_LE(std::abs(rounded - exact), 0.5) << w << " x " << h;
                        }
                    } else {
                        ASSERT_GE(rounded, box) << w << " x " << h;
                        ASSERT_LE(std::abs(rounded - exact), 0.5) << w << " x " << h;
                    }
                }
            }
}

TEST(Resample, AtItsOwnSizeAWindowIsThePixelsAsTheyAre)
{
    const TBitmap source = picture(37, 23, 32, [](int x, int y) {
        return Bgra{std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t(x ^ y), std::uint8_t(x * y)};
    });
    const TBitmap out = resampled(source, {37, 23, 5, 3, 20, 11}, AlphaUse::FourthByte);
    ASSERT_EQ(out.Width(), 20);
    ASSERT_EQ(out.Height(), 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(at(out, x, y), at(source, x + 5, y + 3)) << x << ", " << y;
}

TEST(Resample, AnAxisThatKeepsItsSizeKeepsItsPixels)
{
    // Each column one colour, every byte value in each channel: enlarged and shrunk vertically, the
    // columns come out exactly as they went in, the colours through linear light and back.
    const auto columns = [](int x, int) {
        return Bgra{std::uint8_t(x), std::uint8_t(x * 7 + 3), std::uint8_t(255 - x), 255};
    };
    const TBitmap source = picture(256, 40, 24, columns);
    for (const int height : {90, 17}) {
        const TBitmap out = resampled(source, whole(256, height), AlphaUse::Opaque);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(at(out, x, y), columns(x, y)) << x << ", " << y << " of " << height << " rows";
    }
}

struct BlockCase {
    int width, height, scaledWidth, scaledHeight;
};

TEST(Resample, FlatBlocksKeepTheirColoursWhereTheyLand)
{
    // 6 x 4 blocks. Source column x covers scaled columns [x * scaled / width, (x + 1) * scaled /
    // width): every pixel whose centre lies further inside a block's scaled rectangle than the filter
    // reaches (two scaled pixels when shrinking, two source pixels when enlarging) is exactly its
    // colour, so a block landing a pixel off shows.
    const BlockCase cases[] = {{240, 180, 80, 60}, {240, 180, 107, 80}, {120, 60, 300, 150}, {240, 180, 240, 97},
                               {90, 200, 333, 41}};
    for (const BlockCase& c : cases) {
        const int bw = c.width / 6;
        const int bh = c.height / 4;
        const double sx = double(c.scaledWidth) / c.width;
        const double sy = double(c.scaledHeight) / c.height;
        const double reachX = (sx < 1 ? 2 : 2 * sx) + 0.25;
        const double reachY = (sy < 1 ? 2 : 2 * sy) + 0.25;
        for (const AlphaUse alpha : {AlphaUse::Opaque, AlphaUse::FourthByte}) {
            const TBitmap source = picture(c.width, c.height, alpha == AlphaUse::Opaque ? 24 : 32,
                                           [&](int x, int y) { return blockColour(x / bw, y / bh); });
            const TBitmap out = resampled(source, whole(c.scaledWidth, c.scaledHeight), alpha);
            int checked = 0;
            for (int y = 0; y < c.scaledHeight; ++y)
                for (int x = 0; x < c.scaledWidth; ++x) {
                    const double u = (x + 0.5) / sx;  // in source pixels
                    const double v = (y + 0.5) / sy;
                    const int bx = int(u) / bw;
                    const int by = int(v) / bh;
                    // Distance to the block's nearest edge, in scaled pixels; the picture's own
                    // edges extend the block, so only edges between blocks count.
                    const double dx = std::min(bx > 0 ? u - bx * bw : 1e9, bx < 5 ? (bx + 1) * bw - u : 1e9) * sx;
                    const double dy = std::min(by > 0 ? v - by * bh : 1e9, by < 3 ? (by + 1) * bh - v : 1e9) * sy;
                    if (dx < reachX || dy < reachY)
                        continue;
                    ++checked;
                    ASSERT_EQ(at(out, x, y), blockColour(bx, by))
                        << c.width << " x " << c.height << " to " << c.scaledWidth << " x " << c.scaledHeight
                        << " at " << x << ", " << y;
                }
            EXPECT_GT(checked, c.scaledWidth * c.scaledHeight / 3) << c.scaledWidth << " x " << c.scaledHeight;
        }
    }
}

TEST(Resample, ColoursMixInLinearLight)
{
    // Black and white columns shrunk to half mix to half the light: 188 in sRGB, where mixing the
    // stored values would give 128 and darken every fine detail.
    const TBitmap source = picture(64, 8, 24, [](int x, int) {
        const std::uint8_t v = x % 2 ? 255 : 0;
        return Bgra{v, v, v, 255};
    });
    const TBitmap out = resampled(source, whole(32, 4), AlphaUse::Opaque);
    for (int x = 2; x < 30; ++x)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(at(out, x, 2)[k], 188, 1) << x;
}

TEST(Resample, ASoftShapeOverTransparencyGetsNoDarkFringe)
{
    // A white disc whose edge fades out over two pixels, on transparent black, shrunk: wherever any
    // alpha is left the colour is still the shape's white, and the alpha itself thins out smoothly.
    const TBitmap source = picture(200, 200, 32, [](int x, int y) {
        const double r = std::hypot(x - 99.5, y - 99.5);
        const double a = std::clamp((70.0 - r) / 2.0, 0.0, 1.0);
        return a > 0 ? Bgra{255, 255, 255, std::uint8_t(std::lround(a * 255))}
                     : Bgra{0, 0, 0, 0};
    });
    for (const int side : {61, 23}) {
        const TBitmap out = resampled(source, whole(side, side), AlphaUse::FourthByte);
        int partly = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const Bgra p = at(out, x, y);
                if (p[3] == 0)
                    continue;
                partly += p[3] < 255;
                ASSERT_EQ(p[0], 255) << x << ", " << y << " alpha " << int(p[3]);
                ASSERT_EQ(p[1], 255) << x << ", " << y;
                ASSERT_EQ(p[2], 255) << x << ", " << y;
            }
        EXPECT_GT(partly, side / 2) << "the disc's edge stays soft";
    }
}

TEST(Resample, WrappingEdgesSeeTheOtherSide)
{
    // Wrapped left and right, a picture resamples as the middle of three copies of it side by side
    // would, so its left and right edges meet as its inner columns do; its top and bottom extend.
    const auto bands = [](int x, int y) {
        return Bgra{std::uint8_t(x * 255 / 47), std::uint8_t(x % 2 ? 40 : 220),
                                           std::uint8_t(y * 9), 255};
    };
    const TBitmap source = picture(48, 20, 24, bands);
    const TBitmap tiled = picture(3 * 48, 20, 24, [&](int x, int y) { return bands(x % 48, y); });
    for (const auto& [width, height] : std::array<std::pair<int, int>, 3>{{{20, 9}, {31, 20}, {101, 33}}}) {
        const TBitmap wrapped = resampled(source, whole(width, height), AlphaUse::Opaque, ResampleEdges::WrapLeftRight);
        const TBitmap middle =
            resampled(tiled, {3 * width, height, width, 0, width, height}, AlphaUse::Opaque, ResampleEdges::Extend);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(at(wrapped, x, y)[k] - at(middle, x, y)[k]), 1)
                        << width << " x " << height << " at " << x << ", " << y;
        // Extended instead, the edges differ from the wrapped ones: the test sees the edge mode.
        const TBitmap extended = resampled(source, whole(width, height), AlphaUse::Opaque, ResampleEdges::Extend);
        EXPECT_NE(at(extended, 0, height / 2), at(wrapped, 0, height / 2)) << width;
    }
}

TEST(Resample, OneThreadOrTwoGiveTheSameBytes)
{
    const TBitmap source = picture(700, 500, 32, [](int x, int y) {
        return Bgra{std::uint8_t(x * 3 + y), std::uint8_t(x * y / 7), std::uint8_t(y * 5),
                                           std::uint8_t((x / 9 + y / 13) * 37)};
    });
    for (const ScaledWindow window : {ScaledWindow{311, 222, 0, 0, 311, 222}, ScaledWindow{1000, 700, 170, 99, 640, 480}}) {
        const TBitmap one = resampled(source, window, AlphaUse::FourthByte, ResampleEdges::Extend, ResampleThreads::One);
        const TBitmap two = resampled(source, window, AlphaUse::FourthByte, ResampleEdges::Extend, ResampleThreads::Two);
        ASSERT_EQ(one.Height(), window.height);
        for (int y = 0; y < window.height; ++y)
            ASSERT_EQ(0, std::memcmp(one.Pixels() + std::size_t(y) * one.Stride(),
                                     two.Pixels() + std::size_t(y) * two.Stride(), std::size_t(window.width) * 4))
                << "row " << y;
    }
}

TEST(Resample, ACropSeesTheNeighboursBeyondIt)
{
    // A window of the scaled picture is that part of the whole scaled picture, not a picture of its
    // own with edges of its own: the source pixels just outside it still reach into it.
    const TBitmap source = picture(300, 200, 24, [](int x, int y) {
        return Bgra{std::uint8_t(x % 7 * 36), std::uint8_t(y % 5 * 50), std::uint8_t((x + y) % 3 * 90), 255};
    });
    const TBitmap full = resampled(source, whole(130, 90), AlphaUse::Opaque, ResampleEdges::Extend, ResampleThreads::One);
    const TBitmap window = resampled(source, {130, 90, 40, 30, 50, 40}, AlphaUse::Opaque);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_LE(std::abs(at(window, x, y)[k] - at(full, x + 40, y + 30)[k]), 1) << x << ", " << y;
}

TEST(Resample, ADepthWithoutChannelsOfBytesIsResampledAsItsColours)
{
    // A 15-bit picture resamples as its 24-bit form does.
    TBitmap source = picture(50, 30, 24, [](int x, int y) {
        return Bgra{std::uint8_t(x * 5), std::uint8_t(y * 8), std::uint8_t(x * y), 255};
    });
    source.SetBitDepth(bd15Bit);
    TBitmap wide;
    wide.Assign(source);
    wide.SetBitDepth(bd24Bit);
    const TBitmap a = resampled(source, whole(21, 13), AlphaUse::Opaque);
    const TBitmap b = resampled(wide, whole(21, 13), AlphaUse::Opaque);
    ASSERT_EQ(a.BitDepth(), bd24Bit);
    for (int y = 0; y < 13; ++y)
        ASSERT_EQ(0, std::memcmp(a.Pixels() + std::size_t(y) * a.Stride(), b.Pixels() + std::size_t(y) * b.Stride(), 21 * 3));
}

TEST(Resample, RefusesWindowsOutsideThePictureAndAlphaWithoutAFourthByte)
{
    const TBitmap source = picture(10, 10, 24, [](int, int) { return Bgra{1, 2, 3, 255}; });
    const ScaledWindow bad[] = {
        {20, 20, 15, 0, 6, 5},  // past the right edge
        {20, 20, -1, 0, 5, 5},  // before the left edge
        {20, 20, 0, 0, 0, 5},   // empty
        {0, 20, 0, 0, 1, 1},    // scaled to nothing
        {20, 20, 0, 18, 5, 3},  // past the bottom
    };
    for (const ScaledWindow& w : bad)
        EXPECT_THROW(resampled(source, w, AlphaUse::Opaque), EInvalidGraphic) << w.left << ", " << w.top;
    EXPECT_THROW(resampled(source, whole(5, 5), AlphaUse::FourthByte), EInvalidGraphic);
    EXPECT_THROW(resampled(TBitmap(), whole(5, 5), AlphaUse::Opaque), EInvalidGraphic);
}

TEST(Resample, RefusesWhatItsFilterCannotHoldBeforeAskingForIt)
{
    // A tall picture squeezed into one row 200,000 wide: the filter would hold 400,000 rows of the
    // output's width (almost a terabyte, past what stb can count), so it is refused at once; a
    // window of that row the filter can hold is made, its one colour kept.
    const TBitmap tall = picture(1, 100000, 24, [](int, int) { return Bgra{5, 7, 9, 255}; });
    EXPECT_THROW(resampled(tall, whole(200000, 1), AlphaUse::Opaque), EOutOfMemory);
    const TBitmap part = resampled(tall, {200000, 1, 1000, 0, 2, 1}, AlphaUse::Opaque);
    EXPECT_EQ(part.Width(), 2);
    EXPECT_EQ(at(part, 1, 0), (Bgra{5, 7, 9, 255}));
}

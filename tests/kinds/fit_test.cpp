// Pictures fitted to the game kinds' sizes: the layout per kind and way, where the pixels land and
// what fills the rest, the logo's halves and ring, the sky's wrap, the font's refusal, the preview
// of what the game shows, and the same bytes from every build.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/core/pixel_formats.h"
#include "image/kinds/fit.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/rules.h"

#include "tests/support/test_pictures.h"

using namespace vorlane;
using test::Bgra;
using test::picture;
using test::pixelAt;

namespace {

constexpr Bgra kTransparent{0, 0, 0, 0};
constexpr Bgra kOpaqueBlack{0, 0, 0, 255};
constexpr Bgra kWhite{255, 255, 255, 255};

// A distinct colour for each block of a grid, none of them black, white or magenta.
Bgra blockColour(int bx, int by)
{
    return {std::uint8_t(30 + 25 * bx), std::uint8_t(210 - 30 * by), std::uint8_t(60 + 13 * (bx + by)), 255};
}

// A picture of 8 x 6 flat blocks.
TBitmap blocks(int width, int height)
{
    return picture(width, height, 24, [=](int x, int y) {
        return blockColour(x * 8 / width, y * 6 / height);
    });
}

// The columns and rows of a kind's picture (a pack's: one screen) that the game shows, by the ring's
// own rule: the canvas's column k lies at columns[k].
struct Shown {
    std::vector<int> columns, rows;
};

Shown shownOf(TImageKind kind)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    Shown shown;
    for (int x = 0; x < info.width; ++x)
        if (!info.keyed || !inLogoRing(x, 1))
            shown.columns.push_back(x);
    for (int y = 0; y < (info.height ? info.height : info.heightStep); ++y)
        if (!info.keyed || !inLogoRing(1, y))
            shown.rows.push_back(y);
    return shown;
}

std::uint32_t digest(const TBitmap& image)
{
    uLong crc = crc32(0, nullptr, 0);
    const std::size_t used = std::size_t(image.Width()) * std::size_t(image.BitsPerPixel() / 8);
    for (int y = 0; y < image.Height(); ++y)
        crc = crc32(crc, image.Pixels() + std::size_t(y) * image.Stride(), uInt(used));
    return std::uint32_t(crc);
}

bool sameRows(const TBitmap& a, const TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitDepth() != b.BitDepth())
        return false;
    const std::size_t used = std::size_t(a.Width()) * std::size_t(a.BitsPerPixel() / 8);
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.Pixels() + std::size_t(y) * a.Stride(), b.Pixels() + std::size_t(y) * b.Stride(), used) != 0)
            return false;
    return true;
}

} // namespace

TEST(FitNames, WaysAndColours)
{
    for (const FitWay way : {FitWay::Inside, FitWay::Fill, FitWay::Stretch, FitWay::Centre})
        EXPECT_EQ(fitWayFromName(fitWayName(way)), way);
    EXPECT_EQ(fitWayFromName("FILL"), FitWay::Fill);
    EXPECT_EQ(fitWayFromName("center"), std::nullopt);
    EXPECT_EQ(fitWayFromName(""), std::nullopt);
    EXPECT_EQ(fitWayNames(), "inside, fill, stretch or centre");

    EXPECT_EQ(colourFromText("#203040"), (KeyPixel{0x40, 0x30, 0x20}));
    EXPECT_EQ(colourFromText("FFaa00"), (KeyPixel{0x00, 0xAA, 0xFF}));
    for (const char* bad : {"", "#", "#12345", "1234567", "#12345g", "black", "##123456"})
        EXPECT_EQ(colourFromText(bad), std::nullopt) << bad;
}

TEST(FitRefusal, AFontIsNeverFittedAndAPictureKindHasNothingToFitTo)
{
    const std::optional<std::string> font = fitRefusal(ikFontPc, 300, 200);
    ASSERT_TRUE(font);
    EXPECT_NE(font->find("must be 256 x 256 pixels; this image is 300 x 200."), std::string::npos) << *font;
    EXPECT_NE(font->find("never fitted"), std::string::npos) << *font;
    EXPECT_NE(font->find("glyphs sit in fixed cells"), std::string::npos) << *font;
    try {
        fitted(ikFontPc, blocks(300, 200), {});
        ADD_FAILURE() << "a font was fitted";
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), *font);
    }
    EXPECT_THROW(fitLayout(ikFontPc, 300, 200, {}), EInvalidOperation);
    for (const TImageKind kind : {ikBmp, ikPng})
        EXPECT_NE(fitRefusal(kind, 300, 200).value_or("").find("takes a picture of any size"), std::string::npos);
    EXPECT_TRUE(fitRefusal(ikLogoPak, 0, 0));
    for (const TImageKind kind : {ikLogoRaw, ikLogoPak, ikScreenStr, ikSkyRaw})
        EXPECT_EQ(fitRefusal(kind, 300, 200), std::nullopt) << imageKindInfo(kind).title;
}

TEST(Fit, APictureThatFitsAlreadyComesBackAsItIs)
{
    // Whatever the kind, a font and the picture kinds included, and whatever the way.
    const FitRequest stretch{.way = FitWay::Stretch};
    const struct {
        TImageKind kind;
        int width, height;
    } cases[] = {{ikLogoRaw, 512, 256}, {ikScreenStr, 640, 960}, {ikSkyRaw, 256, 256}, {ikFontPc, 256, 256},
                 {ikBmp, 33, 7}, {ikPng, 1000, 3}};
    for (const auto& c : cases) {
        const TBitmap source = blocks(c.width, c.height);
        EXPECT_TRUE(sameRows(fitted(c.kind, source, stretch), source)) << imageKindInfo(c.kind).title;
    }
}

struct LayoutCase {
    TImageKind kind;
    int width, height;
    FitWay way;
    double cropX, cropY;
    FitLayout layout;
};

TEST(FitLayout, PerKindAndWay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LayoutCase cases[] = {
        // A screenshot to a loading screen.
        {ikScreenStr, 1920, 1080, FitWay::Inside, 0.5, 0.5, {640, 480, 640, 360, 0, 60}},
        {ikScreenStr, 1920, 1080, FitWay::Fill, 0.5, 0.5, {640, 480, 853, 480, -107, 0}},  // 106.5 cut on the left
        {ikScreenStr, 1920, 1080, FitWay::Fill, 0, 0.5, {640, 480, 853, 480, 0, 0}},
        {ikScreenStr, 1920, 1080, FitWay::Fill, 1, 0.5, {640, 480, 853, 480, -213, 0}},
        {ikScreenStr, 1920, 1080, FitWay::Fill, 0.25, 1, {640, 480, 853, 480, -53, 0}},
        {ikScreenStr, 1920, 1080, FitWay::Stretch, 0.5, 0.5, {640, 480, 640, 480, 0, 0}},
        {ikScreenStr, 1920, 1080, FitWay::Centre, 0.5, 0.5, {640, 480, 1920, 1080, -640, -300}},
        {ikScreenStr, 1920, 1080, FitWay::Centre, 0, 1, {640, 480, 1920, 1080, 0, -600}},
        {ikScreenStr, 320, 200, FitWay::Centre, 0, 0, {640, 480, 320, 200, 160, 140}},
        {ikScreenStr, 1000, 300, FitWay::Centre, 0.5, 0.5, {640, 480, 1000, 300, -180, 90}},
        {ikScreenStr, 641, 480, FitWay::Inside, 0.5, 0.5, {640, 480, 640, 479, 0, 0}},  // the odd row below
        {ikScreenStr, 300, 600, FitWay::Inside, 0.5, 0.5, {640, 480, 240, 480, 200, 0}},
        // Crops that are no number, or past either end.
        {ikScreenStr, 1920, 1080, FitWay::Fill, nan, 0.5, {640, 480, 853, 480, -107, 0}},
        {ikScreenStr, 1920, 1080, FitWay::Fill, -3, 0.5, {640, 480, 853, 480, 0, 0}},
        {ikScreenStr, 1920, 1080, FitWay::Fill, 7, 0.5, {640, 480, 853, 480, -213, 0}},
        // Artwork to a logo: onto its shown part, 508 x 254.
        {ikLogoPak, 800, 400, FitWay::Inside, 0.5, 0.5, {508, 254, 508, 254, 0, 0}},
        {ikLogoRaw, 1024, 256, FitWay::Inside, 0.5, 0.5, {508, 254, 508, 127, 0, 63}},
        {ikLogoRaw, 300, 300, FitWay::Inside, 0.5, 0.5, {508, 254, 254, 254, 127, 0}},
        {ikLogoRaw, 300, 300, FitWay::Fill, 0.5, 0.5, {508, 254, 508, 508, 0, -127}},
        {ikLogoRaw, 300, 300, FitWay::Stretch, 0.5, 0.5, {508, 254, 508, 254, 0, 0}},
        {ikLogoRaw, 600, 100, FitWay::Centre, 0.5, 0.5, {508, 254, 600, 100, -46, 77}},
        // A sky photo.
        {ikSkyRaw, 2048, 1024, FitWay::Inside, 0.5, 0.5, {256, 256, 256, 128, 0, 64}},
        {ikSkyRaw, 2048, 1024, FitWay::Fill, 0.5, 0.5, {256, 256, 512, 256, -128, 0}},
        {ikSkyRaw, 100, 1000, FitWay::Centre, 0.5, 0.5, {256, 256, 100, 1000, 78, -372}},
    };
    for (const LayoutCase& c : cases) {
        const FitRequest request{.way = c.way, .cropX = c.cropX, .cropY = c.cropY};
        EXPECT_EQ(fitLayout(c.kind, c.width, c.height, request), c.layout)
            << imageKindInfo(c.kind).title << " " << c.width << " x " << c.height << " " << fitWayName(c.way)
            << " crop " << c.cropX << ", " << c.cropY;
    }
}

struct LandingCase {
    const char* what;
    TImageKind kind;
    int width, height;
    FitWay way;
    double cropX = 0.5;
    std::optional<KeyPixel> band = std::nullopt;
};

TEST(Fit, EverySourcePixelLandsWhereTheLayoutSaysAndTheRestIsTheEmptyColour)
{
    // Across the whole picture: a pixel whose centre maps into a block, further from its edges than
    // the filter reaches, is exactly the block's colour (opaque); a pixel that maps outside the
    // picture is what the kind leaves empty, so every band has its width to the pixel; a logo's
    // ring is transparent. The picture's own edges count as no edge (they are extended), except a
    // sky's left and right, which wrap.
    const LandingCase cases[] = {
        {"screenshot inside", ikScreenStr, 1920, 1080, FitWay::Inside},
        {"screenshot fill", ikScreenStr, 1920, 1080, FitWay::Fill},
        {"screenshot fill from the left", ikScreenStr, 1920, 1080, FitWay::Fill, 0},
        {"screenshot stretch", ikScreenStr, 1920, 1080, FitWay::Stretch},
        {"screenshot centre", ikScreenStr, 1920, 1080, FitWay::Centre},
        {"small picture centre", ikScreenStr, 320, 200, FitWay::Centre},
        {"tall picture inside", ikScreenStr, 300, 600, FitWay::Inside},
        {"screenshot inside, bands coloured", ikScreenStr, 1920, 1080, FitWay::Inside, 0.5, KeyPixel{0x40, 0x30, 0x20}},
        {"2:1 artwork inside", ikLogoRaw, 800, 400, FitWay::Inside},
        {"wide artwork inside", ikLogoPak, 1024, 256, FitWay::Inside},
        {"square artwork inside, across the middle", ikLogoRaw, 300, 300, FitWay::Inside},
        {"square artwork fill", ikLogoRaw, 300, 300, FitWay::Fill},
        {"artwork stretch", ikLogoPak, 640, 480, FitWay::Stretch},
        {"artwork centre", ikLogoRaw, 600, 100, FitWay::Centre},
        {"square artwork inside, bands coloured", ikLogoRaw, 300, 300, FitWay::Inside, 0.5, KeyPixel{1, 2, 3}},
        {"sky photo fill", ikSkyRaw, 2048, 1024, FitWay::Fill},
        {"sky photo stretch", ikSkyRaw, 1000, 400, FitWay::Stretch},
        {"sky photo inside, bands coloured", ikSkyRaw, 600, 300, FitWay::Inside, 0.5, KeyPixel{90, 90, 90}},
    };
    for (const LandingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageKindInfo& info = imageKindInfo(c.kind);
        const FitRequest request{c.way, c.cropX, 0.5, c.band, LogoKey::Black};
        const TBitmap out = fitted(c.kind, blocks(c.width, c.height), request);
        const FitLayout l = fitLayout(c.kind, c.width, c.height, request);
        const Shown shown = shownOf(c.kind);
        ASSERT_EQ(out.Width(), info.width);
        ASSERT_EQ(out.Height(), info.height ? info.height : info.heightStep);
        ASSERT_EQ(out.BitsPerPixel(), info.keyed ? 32 : 24);
        Bgra empty = info.keyed ? kTransparent : kOpaqueBlack;
        if (c.band)
            empty = {c.band->blue, c.band->green, c.band->red, 255};
        const bool wraps = info.fit == FitRule::WrapsAround;
        const double sx = double(l.scaledWidth) / c.width;
        const double sy = double(l.scaledHeight) / c.height;
        const bool unscaled = l.scaledWidth == c.width && l.scaledHeight == c.height;
        const double reachX = unscaled ? 0 : (sx < 1 ? 2 : 2 * sx) + 0.25;
        const double reachY = unscaled ? 0 : (sy < 1 ? 2 : 2 * sy) + 0.25;
        // Block b of `count` over `n` pixels starts at the first pixel x with x * count / n >= b.
        const auto start = [](int b, int n, int count) { return double((b * n + count - 1) / count); };
        int inBlocks = 0;
        int inBands = 0;
        for (std::size_t cy = 0; cy < shown.rows.size(); ++cy)
            for (std::size_t cx = 0; cx < shown.columns.size(); ++cx) {
                const Bgra p = pixelAt(out, shown.columns[cx], shown.rows[cy]);
                const double u = (double(cx) + 0.5 - l.left) / sx;
                const double v = (double(cy) + 0.5 - l.top) / sy;
                if (u < 0 || u >= c.width || v < 0 || v >= c.height) {
                    if (wraps && !c.band)
                        continue;  // a sky fills it from the picture: its own test
                    ++inBands;
                    ASSERT_EQ(p, empty) << "band pixel " << cx << ", " << cy;
                    continue;
                }
                const int bx = int(u) * 8 / c.width;
                const int by = int(v) * 6 / c.height;
                const double dx = std::min(bx > 0 || wraps ? u - start(bx, c.width, 8) : 1e9,
                                           bx < 7 || wraps ? start(bx + 1, c.width, 8) - u : 1e9) * sx;
                const double dy = std::min(by > 0 ? v - start(by, c.height, 6) : 1e9,
                                           by < 5 ? start(by + 1, c.height, 6) - v : 1e9) * sy;
                if (dx < reachX || dy < reachY)
                    continue;
                ++inBlocks;
                ASSERT_EQ(p, blockColour(bx, by)) << "canvas pixel " << cx << ", " << cy;
            }
        const int visibleWidth = std::min(l.canvasWidth, l.left + l.scaledWidth) - std::max(0, l.left);
        const int visibleHeight = std::min(l.canvasHeight, l.top + l.scaledHeight) - std::max(0, l.top);
        if (!wraps || c.band) {
            EXPECT_EQ(inBands, l.canvasWidth * l.canvasHeight - visibleWidth * visibleHeight);
        }
        EXPECT_GT(inBlocks, visibleWidth * visibleHeight / 2);
        for (int y = 0; y < out.Height(); ++y)
            for (int x = 0; x < out.Width(); ++x) {
                if (info.keyed && inLogoRing(x, y)) {
                    ASSERT_EQ(pixelAt(out, x, y), kTransparent) << "ring pixel " << x << ", " << y;
                }
            }
    }
}

TEST(FitSky, WhatThePictureLeavesIsFilledFromThePicture)
{
    // No bands in a sky: the picture repeats left and right, as the game wraps it, and its top and
    // bottom rows go on upwards and downwards.
    const struct {
        int width, height;
        FitWay way;
    } cases[] = {{600, 300, FitWay::Inside}, {300, 600, FitWay::Inside}, {100, 70, FitWay::Centre}};
    for (const auto& c : cases) {
        const TBitmap source = picture(c.width, c.height, 24, [](int x, int y) {
            return Bgra{std::uint8_t(x * 5 + 1), std::uint8_t(y * 3 + 1), std::uint8_t((x ^ y) | 1), 255};
        });
        const FitRequest request{.way = c.way};
        const FitLayout l = fitLayout(ikSkyRaw, c.width, c.height, request);
        const TBitmap out = fitted(ikSkyRaw, source, request);
        const auto clamp = [](int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); };
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int fromX = l.left + ((x - l.left) % l.scaledWidth + l.scaledWidth) % l.scaledWidth;
                const int fromY = clamp(y, l.top, l.top + l.scaledHeight - 1);
                ASSERT_EQ(pixelAt(out, x, y), pixelAt(out, fromX, fromY))
                    << c.width << " x " << c.height << " at " << x << ", " << y;
            }
        EXPECT_NE(pixelAt(out, 0, 0), kOpaqueBlack);
    }
}

TEST(FitSky, ItsLeftAndRightColumnsMeetAsItsInnerOnesDo)
{
    // Stripes of a period that divides the width, an edge of one at the picture's seam: fitted to
    // the sky, the result repeats every quarter of its width across the seam too, which it could
    // not if the resampling stopped at the picture's edges.
    const TBitmap source = picture(1000, 400, 24, [](int x, int y) {
        const std::uint8_t v = x % 250 < 125 ? 230 : 40;
        return Bgra{v, std::uint8_t(255 - v), std::uint8_t(y / 2), 255};
    });
    for (const FitWay way : {FitWay::Stretch, FitWay::Inside}) {
        const TBitmap out = fitted(ikSkyRaw, source, {.way = way});
        for (int y = 100; y < 156; ++y)
            for (int x = 0; x < 256; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(pixelAt(out, x, y)[k] - pixelAt(out, (x + 64) % 256, y)[k]), 1)
                        << fitWayName(way) << " at " << x << ", " << y;
    }
}

TEST(FitLogo, TheArtworkMeetsAcrossTheMiddleAndStaysClearOfTheRing)
{
    // Artwork as large as the shown part, each column and row its own colour, centred unscaled: the
    // halves hold its columns in order around the ring (columns 253 and 254 of the artwork at 254
    // and 257 of the logo), so the game shows it whole, and the ring holds none of it.
    const auto colour = [](int x, int y) {
        return Bgra{std::uint8_t(x), std::uint8_t(x >> 8 | (y & 7) << 2), std::uint8_t(y | 1), 255};
    };
    const TBitmap out = fitted(ikLogoRaw, picture(508, 254, 24, colour), {.way = FitWay::Centre});
    const Shown shown = shownOf(ikLogoRaw);
    ASSERT_EQ(shown.columns[254], 257);
    for (std::size_t y = 0; y < shown.rows.size(); ++y)
        for (std::size_t x = 0; x < shown.columns.size(); ++x)
            ASSERT_EQ(pixelAt(out, shown.columns[x], shown.rows[y]), colour(int(x), int(y))) << x << ", " << y;
    // Keyed for writing, the ring is the key, and nothing else is.
    TBitmap logo;
    logo.Assign(out);
    keyedForWriting(ikLogoRaw, logo, std::nullopt, LogoKey::Black);
    ASSERT_EQ(logo.BitDepth(), bd24Bit);
    for (int r = 0; r < 256; ++r)
        for (int x = 0; x < 512; ++x)
            ASSERT_EQ(pixelAt(logo, x, r) == kOpaqueBlack, inLogoRing(x, r)) << x << ", " << r;
}

TEST(FitLogo, ShapesOverTheKeyOrTransparencyGetNoFringe)
{
    // A white disc, shrunk onto a logo and keyed for writing: every pixel the game draws is the
    // disc's white, none the darker mix of white and the background.
    const auto disc = [](int x, int y, double edge) {
        const double r = std::hypot(x - 299.5, y - 199.5);
        return std::clamp((150.0 - r) / edge, 0.0, 1.0);
    };
    const struct {
        const char* what;
        TBitmap source;
        LogoKey sourceKey;
        LogoKey key;
    } cases[] = {
        {"soft edge over transparency", picture(600, 400, 32, [&](int x, int y) {
             const double a = disc(x, y, 3);
             return a > 0 ? Bgra{255, 255, 255, std::uint8_t(std::lround(a * 255))} : kTransparent;
         }), LogoKey::None, LogoKey::Black},
        {"on black, the TR4 key", picture(600, 400, 24, [&](int x, int y) {
             return disc(x, y, 0.01) > 0 ? kWhite : kOpaqueBlack;
         }), LogoKey::Black, LogoKey::Black},
        {"on magenta, the TR5 key, written under black", picture(600, 400, 24, [&](int x, int y) {
             return disc(x, y, 0.01) > 0 ? kWhite : Bgra{255, 0, 255, 255};
         }), LogoKey::Magenta, LogoKey::Black},
    };
    for (const auto& c : cases) {
        TBitmap logo = fitted(ikLogoPak, c.source, {FitWay::Inside, 0.5, 0.5, std::nullopt, c.sourceKey});
        keyedForWriting(ikLogoPak, logo, std::nullopt, c.key);
        int drawn = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x) {
                const Bgra p = pixelAt(logo, x, y);
                if (p == kOpaqueBlack)
                    continue;
                ++drawn;
                ASSERT_EQ(p, kWhite) << c.what << " at " << x << ", " << y;
            }
        // The disc, 150 in radius, is 95.25 once fitted (254 rows for 400).
        EXPECT_NEAR(drawn, 3.14159 * 95.25 * 95.25, 600) << c.what;
    }
}

TEST(FitPreview, AsTheGameShowsIt)
{
    const TBitmap source = picture(800, 300, 24, [](int x, int y) {
        return Bgra{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x * y), 255};
    });
    // A logo: transparent exactly where the keyed logo holds the key, its colours elsewhere.
    const TBitmap logo = fitted(ikLogoRaw, source, {FitWay::Inside, 0.5, 0.5, std::nullopt, LogoKey::Black});
    TBitmap keyed;
    keyed.Assign(logo);
    keyedForWriting(ikLogoRaw, keyed, std::nullopt, LogoKey::Black);
    const TBitmap shownLogo = gamePreview(ikLogoRaw, logo, LogoKey::Black);
    ASSERT_EQ(shownLogo.BitDepth(), bd32Bit);
    int hidden = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x) {
            const Bgra k = pixelAt(keyed, x, y);
            const Bgra p = pixelAt(shownLogo, x, y);
            const bool key = k == kOpaqueBlack;
            hidden += key;
            ASSERT_EQ(p[3], key ? 0 : 255) << x << ", " << y;
            ASSERT_EQ((Bgra{p[0], p[1], p[2], 255}), k) << x << ", " << y;
        }
    EXPECT_GT(hidden, 2 * 512 + 2 * 256);  // the bands and the ring

    // A screen: in 15-bit colours, opaque even where black.
    const TBitmap screen = fitted(ikScreenStr, source, {.way = FitWay::Inside});
    const TBitmap shownScreen = gamePreview(ikScreenStr, screen, LogoKey::None);
    ASSERT_EQ(shownScreen.Width(), 640);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Bgra s = pixelAt(screen, x, y);
            const Bgra p = pixelAt(shownScreen, x, y);
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(p[std::size_t(k)], kWiden5[s[std::size_t(k)] >> 3]) << x << ", " << y;
            ASSERT_EQ(p[3], 255);
        }

    // A sky: as it is, opaque. A font: drawn where its fourth byte is not 0.
    const TBitmap sky = fitted(ikSkyRaw, source, {.way = FitWay::Fill});
    const TBitmap shownSky = gamePreview(ikSkyRaw, sky, LogoKey::None);
    EXPECT_EQ(pixelAt(shownSky, 10, 20), pixelAt(sky, 10, 20));
    const TBitmap font = picture(256, 256, 32, [](int x, int) { return Bgra{9, 9, 9, std::uint8_t(x % 3 == 0 ? 0 : x)}; });
    const TBitmap shownFont = gamePreview(ikFontPc, font, LogoKey::None);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(pixelAt(shownFont, x, 7)[3], x % 3 == 0 ? 0 : 255) << x;
}

TEST(Fit, TheSameBytesFromEveryBuild)
{
    // Digests of fitted pictures, the same on Linux and in the Windows build under wine: both
    // compile the same resampler from the same header, in arithmetic that does not vary. A change of
    // the filter, of the layout or of Debian's stb_image_resize.h changes them; they are then taken
    // anew from the test's output.
    const TBitmap source = picture(701, 433, 32, [](int x, int y) {
        const double r = std::hypot(x - 350.0, y - 216.0);
        return Bgra{std::uint8_t(x * 255 / 700), std::uint8_t(y * 255 / 432), std::uint8_t(int(r) * 3),
                    std::uint8_t(r < 200 ? 255 : r < 210 ? (210 - r) * 25 : 0)};
    });
    const struct {
        TImageKind kind;
        FitWay way;
        std::uint32_t digest;
    } cases[] = {
        {ikLogoPak, FitWay::Inside, 2446482262u},
        {ikScreenStr, FitWay::Fill, 2028222925u},
        {ikSkyRaw, FitWay::Stretch, 3552244961u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digest(fitted(c.kind, source, {c.way, 0.3, 0.5, std::nullopt, LogoKey::Black})), c.digest)
            << imageKindInfo(c.kind).title << " " << fitWayName(c.way);
}

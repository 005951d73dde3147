#include "image/kinds/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/system/text.h"
#include "image/core/resample.h"
#include "image/kinds/rules.h"

namespace vorlane {

namespace {

constexpr std::array<FitWay, 4> kWays{FitWay::Inside, FitWay::Fill, FitWay::Stretch, FitWay::Centre};

BitmapFormat plainFormat(int bitsPerPixel)
{
    BitmapFormat format;
    format.bitsPerPixel = bitsPerPixel;
    return format;
}

// The columns and rows of a kind's picture that the game shows, in order; the canvas is as large as
// they are many. Every column and row of a logo but its ring, of anything else all of them.
struct ShownPart {
    int width = 0;  // the kind's picture (a pack's: one screen)
    int height = 0;
    std::vector<int> columns;
    std::vector<int> rows;
    bool whole() const { return int(columns.size()) == width && int(rows.size()) == height; }
};

ShownPart shownPart(const ImageKindInfo& info)
{
    ShownPart part;
    part.width = info.width;
    part.height = info.height != 0 ? info.height : info.heightStep;
    // The ring is found by the one rule that says where it lies, along a column and a row inside it.
    for (int x = 0; x < part.width; ++x)
        if (!info.keyed || !inLogoRing(x, 1))
            part.columns.push_back(x);
    for (int y = 0; y < part.height; ++y)
        if (!info.keyed || !inLogoRing(1, y))
            part.rows.push_back(y);
    return part;
}

// Where a picture `scaled` long lies on an axis of the canvas `canvas` long: centred when it is
// shorter (an odd pixel left over on the far side), cropped at `crop` of its overhang when longer.
int placed(int canvas, int scaled, double crop)
{
    if (scaled <= canvas)
        return (canvas - scaled) / 2;
    const double at = std::isnan(crop) ? 0.5 : std::clamp(crop, 0.0, 1.0);
    return -int(std::lround(at * double(scaled - canvas)));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = lowerAscii(c);
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// The canvas: `part` (the visible part of the scaled picture) at (x0, y0), and around it what the
// picture leaves: `band` (bytesPerPixel bytes) where given, else the picture itself, repeated left
// and right and its edge rows drawn on upwards and downwards.
TBitmap composed(const FitLayout& layout, TBitmap part, int x0, int y0, const std::uint8_t* band)
{
    // A picture that covers the canvas leaves nothing.
    if (part.Width() == layout.canvasWidth && part.Height() == layout.canvasHeight)
        return part;
    const std::size_t bytes = std::size_t(part.BitsPerPixel() / 8);
    const int width = layout.canvasWidth;
    const int height = layout.canvasHeight;
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), part.BitsPerPixel()));
    std::vector<std::uint8_t> pixels = allocateZeroed(std::uint64_t(stride) * std::uint64_t(height));
    const auto fill = [&](std::uint8_t* out, int from, int to) {
        for (int x = from; x < to; ++x)
            std::memcpy(out + std::size_t(x) * bytes, band, bytes);
    };
    const int x1 = x0 + part.Width();
    const int y1 = y0 + part.Height();
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* out = pixels.data() + std::size_t(y) * stride;
        const std::uint8_t* in = part.Pixels() + std::size_t(y - y0) * part.Stride();
        std::memcpy(out + std::size_t(x0) * bytes, in, std::size_t(part.Width()) * bytes);
        if (band) {
            fill(out, 0, x0);
            fill(out, x1, width);
            continue;
        }
        // Columns beyond the picture's sides only where all its width shows: it repeats.
        for (int x = 0; x < width; ++x) {
            if (x >= x0 && x < x1)
                continue;
            const int from = ((x - x0) % part.Width() + part.Width()) % part.Width();
            std::memcpy(out + std::size_t(x) * bytes, in + std::size_t(from) * bytes, bytes);
        }
    }
    for (int y = 0; y < height; ++y) {
        if (y >= y0 && y < y1)
            continue;
        std::uint8_t* out = pixels.data() + std::size_t(y) * stride;
        if (band)
            fill(out, 0, width);
        else
            std::memcpy(out, pixels.data() + std::size_t(y < y0 ? y0 : y1 - 1) * stride, stride);
    }
    TBitmap canvas;
    canvas.Assign(width, height, plainFormat(part.BitsPerPixel()), std::move(pixels));
    return canvas;
}

// The canvas laid into the kind's picture at the shown columns and rows; the rest (a logo's ring)
// stays zero: black, and transparent where there is alpha.
TBitmap laidOut(const ShownPart& shown, TBitmap canvas)
{
    if (shown.whole())
        return canvas;
    const int bits = canvas.BitsPerPixel();
    const std::size_t bytes = std::size_t(bits / 8);
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(shown.width), bits));
    std::vector<std::uint8_t> pixels = allocateZeroed(std::uint64_t(stride) * std::uint64_t(shown.height));
    for (std::size_t r = 0; r < shown.rows.size(); ++r) {
        const std::uint8_t* in = canvas.Pixels() + r * canvas.Stride();
        std::uint8_t* out = pixels.data() + std::size_t(shown.rows[r]) * stride;
        // Runs of neighbouring shown columns go across at once.
        for (std::size_t c = 0; c < shown.columns.size();) {
            std::size_t end = c + 1;
            while (end < shown.columns.size() && shown.columns[end] == shown.columns[end - 1] + 1)
                ++end;
            std::memcpy(out + std::size_t(shown.columns[c]) * bytes, in + c * bytes, (end - c) * bytes);
            c = end;
        }
    }
    TBitmap picture;
    picture.Assign(shown.width, shown.height, plainFormat(bits), std::move(pixels));
    return picture;
}

} // namespace

const char* fitWayName(FitWay way)
{
    switch (way) {
    case FitWay::Inside: return "inside";
    case FitWay::Fill: return "fill";
    case FitWay::Stretch: return "stretch";
    case FitWay::Centre: break;
    }
    return "centre";
}

std::optional<FitWay> fitWayFromName(std::string_view name)
{
    for (FitWay way : kWays)
        if (sameTextIgnoringCase(name, fitWayName(way)))
            return way;
    return std::nullopt;
}

std::string fitWayNames()
{
    return "inside, fill, stretch or centre";
}

std::optional<KeyPixel> colourFromText(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6)
        return std::nullopt;
    std::array<std::uint8_t, 3> channels{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        channels[i] = std::uint8_t(high * 16 + low);
    }
    return KeyPixel{channels[2], channels[1], channels[0]};
}

std::optional<std::string> fitRefusal(TImageKind kind, int width, int height)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    const std::string a = "A " + std::string(info.title);
    switch (info.fit) {
    case FitRule::AnySize: return a + " takes a picture of any size: there is nothing to fit it to.";
    case FitRule::FixedCells: {
        const std::string why = " is never fitted to its size: its glyphs sit in fixed cells, which fitting would move.";
        if (const std::optional<std::string> mismatch = sizeMismatch(kind, width, height))
            return *mismatch + " " + a + why;
        return a + why;
    }
    case FitRule::Bands:
    case FitRule::WrapsAround: break;
    }
    if (width <= 0 || height <= 0)
        return "An empty picture cannot be fitted to a " + std::string(info.title) + ".";
    return std::nullopt;
}

FitLayout fitLayout(TImageKind kind, int width, int height, const FitRequest& request)
{
    if (const std::optional<std::string> refusal = fitRefusal(kind, width, height))
        throw EInvalidOperation(*refusal);
    const ShownPart shown = shownPart(imageKindInfo(kind));
    FitLayout layout;
    layout.canvasWidth = int(shown.columns.size());
    layout.canvasHeight = int(shown.rows.size());
    FittedSize size{width, height};
    switch (request.way) {
    case FitWay::Inside: size = scaledInside(width, height, layout.canvasWidth, layout.canvasHeight); break;
    case FitWay::Fill: size = scaledCovering(width, height, layout.canvasWidth, layout.canvasHeight); break;
    case FitWay::Stretch: size = {layout.canvasWidth, layout.canvasHeight}; break;
    case FitWay::Centre: break;
    }
    layout.scaledWidth = size.width;
    layout.scaledHeight = size.height;
    layout.left = placed(layout.canvasWidth, size.width, request.cropX);
    layout.top = placed(layout.canvasHeight, size.height, request.cropY);
    return layout;
}

TBitmap fitted(TImageKind kind, const TBitmap& source, const FitRequest& request)
{
    if (!sizeMismatch(kind, source.Width(), source.Height())) {
        TBitmap same;
        same.Assign(source);
        return same;
    }
    const FitLayout layout = fitLayout(kind, source.Width(), source.Height(), request);
    const ImageKindInfo& info = imageKindInfo(kind);
    const bool logo = info.keyed;
    TBitmap keyed;
    if (logo)
        keyed = withLogoAlpha(source, request.sourceKey);
    const int x0 = std::max(0, layout.left);
    const int y0 = std::max(0, layout.top);
    const int x1 = std::min(layout.canvasWidth, layout.left + layout.scaledWidth);
    const int y1 = std::min(layout.canvasHeight, layout.top + layout.scaledHeight);
    const ScaledWindow window{layout.scaledWidth, layout.scaledHeight, x0 - layout.left, y0 - layout.top,
                              x1 - x0, y1 - y0};
    const bool wraps = info.fit == FitRule::WrapsAround;
    TBitmap part = resampled(logo ? keyed : source, window, logo ? AlphaUse::FourthByte : AlphaUse::Opaque,
                             wraps ? ResampleEdges::WrapLeftRight : ResampleEdges::Extend);

    // What the picture leaves: the band colour, opaque; else transparent black on a logo, black on
    // a screen; a sky is filled from the picture.
    std::array<std::uint8_t, 4> band{0, 0, 0, 0};
    if (request.bandColour)
        band = {request.bandColour->blue, request.bandColour->green, request.bandColour->red, 255};
    const bool fromPicture = wraps && !request.bandColour;
    return laidOut(shownPart(info), composed(layout, std::move(part), x0, y0, fromPicture ? nullptr : band.data()));
}

TBitmap gamePreview(TImageKind kind, const TBitmap& picture, LogoKey key)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    if (info.keyed) {
        TBitmap shown;
        logoWithKeyAlpha(picture, key, shown);
        return shown;
    }
    TBitmap shown;
    shown.Assign(picture);
    // In the colours the kind's file holds, as its writer leaves them.
    if (!takesAnyDepth(info) && !shown.Empty())
        shown.SetBitDepth(info.depth);
    // A 32-bit kind's fourth byte is the game's own mask: it draws where that is not 0.
    const bool masked = info.masked;
    shown.SetBitDepth(bd32Bit);
    for (int r = 0; r < shown.Height(); ++r) {
        std::uint8_t* p = shown.ScanRow(r);
        for (int x = 0; x < shown.Width(); ++x, p += 4)
            p[3] = masked && p[3] == 0 ? 0 : 255;
    }
    return shown;
}

} // namespace vorlane

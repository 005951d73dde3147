#include "image/core/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "image/system/errors.h"
#include "image/system/memory.h"

// The resampler's implementation is compiled here and only here, from Debian's libstb-dev in both
// builds, so Linux and Windows run the same code; static, it adds no symbol to the library.
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

namespace vorlane {

namespace {

BitmapFormat plainFormat(int bitsPerPixel)
{
    BitmapFormat format;
    format.bitsPerPixel = bitsPerPixel;
    return format;
}

// `part` of `whole`, rounded to the nearest whole number (halves up), at least `least`.
int share(std::int64_t whole, std::int64_t part, std::int64_t of, std::int64_t least)
{
    return int(std::max(least, (2 * whole * part + of) / (2 * of)));
}

// Mitchell where an axis shrinks: of the sharp cubic filters it rings least (its lobes are about
// half Catmull-Rom's), so the hard edges of screenshots and artwork, a HUD's text or an outline,
// get no halo, and it keeps the detail a box or a triangle filter blurs. It is not interpolating,
// though: at the same size it would soften every pixel (8/9 of a pixel and 1/18 of each
// neighbour), so where an axis keeps its size or grows, Catmull-Rom, which passes through the
// source's own pixels: an axis already of the right size comes out exactly as it went in.
stbir_filter filterFor(double scale)
{
    return scale < 1 ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CATMULLROM;
}

// The source pixels a span of scaled pixels needs, and the shift that places that span in the
// resampler's own coordinates (scaled = source * scale - shift).
struct SourceSpan {
    int first = 0;
    int count = 0;
    double scale = 1;
    double shift = 0;
};

// Scaled pixels [from, to) of an axis of `sourceSize` pixels scaled to `scaledSize`. Only the source
// pixels the filter reaches are handed to the resampler, so a crop or a band of rows costs only its
// own part; where the filter would reach past a wrapping edge, the whole axis is handed over so the
// wrap finds the other side.
SourceSpan sourceSpan(int sourceSize, int scaledSize, std::int64_t from, std::int64_t to, bool wraps)
{
    SourceSpan span;
    span.scale = double(scaledSize) / double(sourceSize);
    // Both filters reach two of their units each side: scaled pixels when shrinking (so 2 / scale
    // source pixels), source pixels when enlarging; two more cover the rounding of the range.
    const double reach = (span.scale < 1 ? 2 / span.scale : 2) + 2;
    const double first = std::floor(double(from) / span.scale - reach);
    const double last = std::ceil(double(to) / span.scale + reach);
    if (wraps && (first < 0 || last > sourceSize)) {
        span.first = 0;
        span.count = sourceSize;
    } else {
        span.first = int(std::max(0.0, first));
        span.count = int(std::min(double(sourceSize), last)) - span.first;
    }
    span.shift = double(from) - double(span.first) * span.scale;
    return span;
}

// What stb asks for to resample `columns` x `rows` source pixels to `width` x `height`, counted as
// it counts it but in 64 bits: stb sums it in 32, and some of its products in int, so a request
// past what it can count must be refused before it is made.
std::uint64_t stbBytes(const SourceSpan& columns, const SourceSpan& rows, int width, int height, int channels)
{
    const auto weights = [](const SourceSpan& span, int output) {
        const stbir_filter filter = filterFor(span.scale);
        const float scale = float(span.scale);
        const std::uint64_t contributors = std::uint64_t(stbir__get_contributors(scale, filter, span.count, output));
        return contributors * (sizeof(stbir__contributors) +
                               std::uint64_t(stbir__get_coefficient_width(filter, scale)) * sizeof(float));
    };
    const stbir_filter across = filterFor(columns.scale);
    const std::uint64_t decoded =
        (std::uint64_t(columns.count) + 2 * std::uint64_t(stbir__get_filter_pixel_margin(across, float(columns.scale)))) *
        std::uint64_t(channels) * sizeof(float);
    // The ring of rows being made, one entry more than the filter is high, and one row more.
    const std::uint64_t row = std::uint64_t(width) * std::uint64_t(channels) * sizeof(float);
    const std::uint64_t ring =
        row * (std::uint64_t(stbir__get_filter_pixel_width(filterFor(rows.scale), float(rows.scale))) + 2);
    return weights(columns, width) + weights(rows, height) + decoded + ring;
}

void checkWindow(const TBitmap& source, const ScaledWindow& w)
{
    const auto inside = [](std::int64_t start, std::int64_t length, std::int64_t whole) {
        return whole >= 1 && length >= 1 && start >= 0 && start + length <= whole;
    };
    if (source.Empty() || !inside(w.left, w.width, w.scaledWidth) || !inside(w.top, w.height, w.scaledHeight))
        throw EInvalidGraphic("Cannot resample a " + std::to_string(source.Width()) + " x " +
                              std::to_string(source.Height()) + " image to " + std::to_string(w.width) + " x " +
                              std::to_string(w.height) + " pixels at " + std::to_string(w.left) + ", " +
                              std::to_string(w.top) + " of " + std::to_string(w.scaledWidth) + " x " +
                              std::to_string(w.scaledHeight) + ".");
    TBitmap::CheckLimits(w.width, w.height, 32);
}

} // namespace

FittedSize scaledInside(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    // Wider than the box, for its height: the width fills the box.
    if (std::int64_t(width) * boxHeight >= std::int64_t(height) * boxWidth)
        return {boxWidth, std::min(boxHeight, share(boxWidth, height, width, 1))};
    return {std::min(boxWidth, share(boxHeight, width, height, 1)), boxHeight};
}

FittedSize scaledCovering(int width, int height, int boxWidth, int boxHeight)
{
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0)
        return {};
    if (std::int64_t(width) * boxHeight >= std::int64_t(height) * boxWidth)
        return {share(boxHeight, width, height, boxWidth), boxHeight};
    return {boxWidth, share(boxWidth, height, width, boxHeight)};
}

TBitmap resampled(const TBitmap& source, const ScaledWindow& window, AlphaUse alpha, ResampleEdges edges,
                  ResampleThreads threads)
{
    checkWindow(source, window);
    const bool withAlpha = alpha == AlphaUse::FourthByte;
    const BitmapFormat& from = source.Format();
    const bool plain32 = from.bitsPerPixel == 32 && !from.hasMasks && !from.device;
    if (withAlpha && !plain32)
        throw EInvalidGraphic(kMsgInvalidPixelFormat);
    // The resampler takes packed channels: an opaque source of another depth is made 24-bit first.
    TBitmap converted;
    const TBitmap* packed = &source;
    if (!withAlpha && source.BitDepth() != bd24Bit) {
        converted.Assign(source);
        converted.SetBitDepth(bd24Bit);
        packed = &converted;
    }
    const int channels = withAlpha ? 4 : 3;
    const int bits = 8 * channels;
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(window.width), bits));
    std::vector<std::uint8_t> pixels = allocateZeroed(std::uint64_t(stride) * std::uint64_t(window.height));

    if (window.scaledWidth == source.Width() && window.scaledHeight == source.Height()) {
        // Nothing to scale: the window's pixels as they are.
        const std::size_t rowBytes = std::size_t(window.width) * std::size_t(channels);
        for (int r = 0; r < window.height; ++r)
            std::memcpy(pixels.data() + std::size_t(r) * stride,
                        packed->Pixels() + std::size_t(window.top + r) * packed->Stride() +
                            std::size_t(window.left) * std::size_t(channels),
                        rowBytes);
    } else {
        // Two bands of rows whatever the threads, so one thread or two give the same bytes.
        const int split = window.height >= 2 ? window.height / 2 : window.height;
        const std::array<int, 3> bandRows{0, split, window.height};
        const bool wraps = edges == ResampleEdges::WrapLeftRight;
        const SourceSpan columns = sourceSpan(source.Width(), window.scaledWidth, window.left,
                                              std::int64_t(window.left) + window.width, wraps);
        std::array<SourceSpan, 2> bandSpans{};
        for (std::size_t b = 0; b < 2; ++b) {
            bandSpans[b] = sourceSpan(source.Height(), window.scaledHeight, std::int64_t(window.top) + bandRows[b],
                                      std::int64_t(window.top) + bandRows[b + 1], false);
            if (stbBytes(columns, bandSpans[b], window.width, bandRows[b + 1] - bandRows[b], channels) > kMaxPixelBytes)
                throw EOutOfMemory(kMsgOutOfMemory);
        }
        const auto band = [&](int b) {
            const int r0 = bandRows[std::size_t(b)];
            const int r1 = bandRows[std::size_t(b) + 1];
            if (r0 == r1)
                return true;
            const SourceSpan& rows = bandSpans[std::size_t(b)];
            const std::uint8_t* input = packed->Pixels() + std::size_t(rows.first) * packed->Stride() +
                                        std::size_t(columns.first) * std::size_t(channels);
            return stbir_resize_subpixel(input, columns.count, rows.count, int(packed->Stride()),
                                         pixels.data() + std::size_t(r0) * stride, window.width, r1 - r0,
                                         int(stride), STBIR_TYPE_UINT8, channels,
                                         withAlpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0,
                                         wraps ? STBIR_EDGE_WRAP : STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                         filterFor(columns.scale), filterFor(rows.scale), STBIR_COLORSPACE_SRGB,
                                         nullptr, float(columns.scale), float(rows.scale), float(columns.shift),
                                         float(rows.shift)) != 0;
        };
        // A second thread pays for itself from about a 128 x 128 window on.
        const bool parallel = threads == ResampleThreads::Two && split < window.height &&
                              std::int64_t(window.width) * window.height >= 128 * 128 &&
                              std::thread::hardware_concurrency() != 1;
        bool done[2] = {false, false};
        std::optional<std::thread> helper;
        if (parallel) {
            try {
                helper.emplace([&] { done[1] = band(1); });
            } catch (const std::system_error&) {
                // No thread to be had: the caller's thread makes both bands.
            }
        }
        done[0] = band(0);
        if (helper)
            helper->join();
        else
            done[1] = band(1);
        // The resampler's only failure, given a window it accepts, is its one allocation.
        if (!done[0] || !done[1])
            throw EOutOfMemory(kMsgOutOfMemory);
    }
    TBitmap result;
    result.Assign(window.width, window.height, plainFormat(bits), std::move(pixels));
    return result;
}

} // namespace vorlane

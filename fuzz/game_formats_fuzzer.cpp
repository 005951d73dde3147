// Feeds arbitrary bytes to every game-kind decoder, the first byte picking the kind; with its top bit
// set, the rest is instead a picture of a random size fitted to the kind in a random way, then
// written by the kind's writer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/system/errors.h"
#include "image/core/resample.h"
#include "image/kinds/fit.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/kinds/rules.h"
#include "image/files/load_save.h"

#include "kept_blocks.h"

using namespace vorlane;

namespace {

// Every game kind of the registry; the picture kinds (BMP, PNG) have targets of their own.
std::vector<TImageKind> gameKinds()
{
    std::vector<TImageKind> kinds;
    for (const ImageKindInfo& info : imageKinds())
        if (!takesAnyDepth(info))
            kinds.push_back(info.kind);
    return kinds;
}

// The window of a random scale the resampler gives, small, so that most fitting runs are fast: the
// scaled size, the window's place and size, the edges, alpha and threads from the bytes. A window
// of a picture at its own size is its pixels.
void resamplePicture(const TBitmap& source, const std::uint8_t* data)
{
    const auto value = [&](int i, int most) { return 1 + int((data[i] | data[i + 1] << 8) % most); };
    ScaledWindow w;
    // Mostly near the source's own size, sometimes anything up to a hundred thousand times it.
    const std::int64_t most = std::int64_t(1) << 30;
    w.scaledWidth = int(std::min<std::int64_t>(most / source.Height(), data[8] & 1 ? std::int64_t(value(0, 65535)) * value(2, 1600)
                                                                                     : value(0, 2 * source.Width())));
    w.scaledHeight = int(std::min<std::int64_t>(most / w.scaledWidth, data[8] & 2 ? std::int64_t(value(4, 65535)) * value(6, 1600)
                                                                                  : value(4, 2 * source.Height())));
    w.width = std::min(w.scaledWidth, 1 + (data[9] & 31));
    w.height = std::min(w.scaledHeight, 1 + (data[10] & 31));
    w.left = int((std::uint64_t(data[11]) * 0x1010101u) % std::uint64_t(w.scaledWidth - w.width + 1));
    w.top = int((std::uint64_t(data[12]) * 0x1010101u) % std::uint64_t(w.scaledHeight - w.height + 1));
    const AlphaUse alpha = source.BitsPerPixel() == 32 && data[8] & 4 ? AlphaUse::FourthByte : AlphaUse::Opaque;
    const TBitmap out = resampled(source, w, alpha, data[8] & 8 ? ResampleEdges::WrapLeftRight : ResampleEdges::Extend,
                                  data[8] & 16 ? ResampleThreads::Two : ResampleThreads::One);
    if (out.Width() != w.width || out.Height() != w.height || out.BitsPerPixel() != (alpha == AlphaUse::FourthByte ? 32 : 24))
        __builtin_trap();
    if (w.scaledWidth == source.Width() && w.scaledHeight == source.Height() && source.BitsPerPixel() == out.BitsPerPixel())
        for (int y = 0; y < w.height; ++y)
            if (std::memcmp(out.Pixels() + std::size_t(y) * out.Stride(),
                            source.Pixels() + std::size_t(w.top + y) * source.Stride() + std::size_t(w.left) * (out.BitsPerPixel() / 8),
                            std::size_t(w.width) * std::size_t(out.BitsPerPixel() / 8)) != 0)
                __builtin_trap();
}

// The most pixels a fuzzed picture has: enough for every way to crop, pad and scale both ways,
// few enough that a run stays fast. Its sides may be far apart (4096 x 4).
constexpr std::int64_t kMaxFittedPixels = 1 << 14;

// Whether the layout is what fitLayout promises: on the kind's shown part, the scaled size as the
// way says within half a pixel of the aspect, placed centred or cropped within the overhang.
bool layoutHolds(const FitLayout& l, int width, int height, const FitRequest& request)
{
    const auto onAxis = [&](int canvas, int scaled, int offset, int own) {
        if (scaled < 1)
            return false;
        switch (request.way) {
        case FitWay::Inside:
            if (scaled > canvas)
                return false;
            break;
        case FitWay::Fill:
            if (scaled < canvas)
                return false;
            break;
        case FitWay::Stretch:
            if (scaled != canvas)
                return false;
            break;
        case FitWay::Centre:
            if (scaled != own)
                return false;
            break;
        }
        return scaled <= canvas ? offset == (canvas - scaled) / 2 : offset <= 0 && offset >= canvas - scaled;
    };
    if (!onAxis(l.canvasWidth, l.scaledWidth, l.left, width) || !onAxis(l.canvasHeight, l.scaledHeight, l.top, height))
        return false;
    if (request.way != FitWay::Inside && request.way != FitWay::Fill)
        return true;
    // One side is the canvas's, the other its share within half a pixel (at least one pixel).
    const std::int64_t w = width, h = height;
    if (l.scaledWidth == l.canvasWidth && std::abs(2 * l.scaledHeight * w - 2 * l.canvasWidth * h) <= w)
        return true;
    if (l.scaledHeight == l.canvasHeight && std::abs(2 * l.scaledWidth * h - 2 * l.canvasHeight * w) <= h)
        return true;
    return request.way == FitWay::Inside && (l.scaledWidth == 1 || l.scaledHeight == 1);
}

// The input after the first byte: the way and what to fit with (1 byte), width and height (2 bytes
// each, little-endian), the crops (1 byte each; 255 is no number), a band colour (3 bytes), then
// the picture's pixels, the bytes repeated as often as it takes. The way's byte also says what is
// run: with its top bit, the resampler alone on a window the 13 bytes after the header describe;
// with the bit below it and the band colour's lowest six bits clear, the whole fitting, keyed and
// written (a screen's takes tens of milliseconds under the sanitizers, so only one run in 64 of
// those with the bit makes it); else the layout, and a small part of it resampled as the whole
// fitting would.
void fitPicture(TImageKind kind, const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 10;
    constexpr std::size_t kWindow = 13;
    if (size < kHeader)
        return;
    const std::uint8_t flags = data[0];
    const int width = 1 + (data[1] | data[2] << 8) % 4096;
    const int height = int(std::max<std::int64_t>(1, std::min<std::int64_t>(1 + (data[3] | data[4] << 8) % 4096,
                                                                           kMaxFittedPixels / width)));
    const auto crop = [](std::uint8_t v) { return v == 255 ? std::nan("") : v / 254.0; };
    FitRequest request;
    request.way = FitWay(flags & 3);
    request.cropX = crop(data[5]);
    request.cropY = crop(data[6]);
    if (flags & 4)
        request.bandColour = KeyPixel{data[7], data[8], data[9]};
    request.sourceKey = std::array{LogoKey::Black, LogoKey::Magenta, LogoKey::None}[(flags >> 4) % 3];
    const int bits = flags & 8 ? 32 : 24;

    BitmapFormat format;
    format.bitsPerPixel = bits;
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits));
    std::vector<std::uint8_t> pixels(stride * std::size_t(height));
    const std::size_t held = size - kHeader;
    for (std::size_t at = 0; held > 0 && at < pixels.size(); at += held)
        std::memcpy(pixels.data() + at, data + kHeader, std::min(held, pixels.size() - at));
    TBitmap source;
    source.Assign(width, height, format, std::move(pixels));
    if (flags & 0x80) {
        if (held >= kWindow)
            resamplePicture(source, data + kHeader);
        return;
    }

    const ImageKindInfo& info = imageKindInfo(kind);
    const bool fits = !sizeMismatch(kind, width, height);
    if (!(flags & 0x40) || (data[9] & 63) != 0) {
        FitLayout l;
        try {
            l = fitLayout(kind, width, height, request);
        } catch (const EInvalidOperation&) {
            if (!fitRefusal(kind, width, height))
                __builtin_trap();
            return;
        }
        if (!layoutHolds(l, width, height, request))
            __builtin_trap();
        // At most 32 x 32 pixels of the visible part, from where the band colour's bytes say.
        const int x0 = std::max(0, l.left);
        const int y0 = std::max(0, l.top);
        const int visibleWidth = std::min(l.canvasWidth, l.left + l.scaledWidth) - x0;
        const int visibleHeight = std::min(l.canvasHeight, l.top + l.scaledHeight) - y0;
        const int dx = data[7] * visibleWidth / 256;
        const int dy = data[8] * visibleHeight / 256;
        const ScaledWindow w{l.scaledWidth, l.scaledHeight, x0 - l.left + dx, y0 - l.top + dy,
                             std::min(32, visibleWidth - dx), std::min(32, visibleHeight - dy)};
        const TBitmap part = resampled(source, w, AlphaUse::Opaque,
                                       info.fit == FitRule::WrapsAround ? ResampleEdges::WrapLeftRight : ResampleEdges::Extend);
        if (part.Width() != w.width || part.Height() != w.height)
            __builtin_trap();
        return;
    }

    TBitmap out;
    try {
        out = fitted(kind, source, request);
    } catch (const EInvalidOperation&) {
        // Only what fitting refuses is refused: a font of another size.
        if (fits || !fitRefusal(kind, width, height))
            __builtin_trap();
        return;
    }
    if (fits)
        return;
    // Fitted, it is the kind's size (one screen of a pack), with alpha for a logo, whose ring is
    // transparent.
    const int kindHeight = info.height != 0 ? info.height : info.heightStep;
    if (out.Width() != info.width || out.Height() != kindHeight || out.BitsPerPixel() != (info.keyed ? 32 : 24))
        __builtin_trap();
    if (info.keyed) {
        static const std::vector<int> ringColumns = [] {
            std::vector<int> columns;
            for (int x = 0; x < imageKindInfo(ikLogoRaw).width; ++x)
                if (inLogoRing(x, 1))
                    columns.push_back(x);
            return columns;
        }();
        const auto clear = [&](int x, int y) { return out.Pixels()[std::size_t(y) * out.Stride() + 4 * std::size_t(x) + 3] == 0; };
        for (int y = 0; y < out.Height(); ++y) {
            // Along each row the ring's columns; along its first and last row, all of them.
            if (inLogoRing(1, y)) {
                for (int x = 0; x < out.Width(); ++x)
                    if (!clear(x, y))
                        __builtin_trap();
            } else {
                for (int x : ringColumns)
                    if (!clear(x, y))
                        __builtin_trap();
            }
        }
    }
    // Written by the kind's writer, as the conversion path does after keying a logo.
    std::optional<TBitmap> copy = keyedForWriting(kind, out, std::nullopt, request.sourceKey);
    TBitmap& keyed = copy ? *copy : out;
    if (liesInRows(info) && info.encode(info, keyed, {}).size() != (info.payloadBytes ? info.payloadBytes : kScreenBytes))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kept_blocks::startRun();
    static const std::vector<TImageKind> kinds = gameKinds();
    if (size == 0)
        return 0;
    if (data[0] & 0x80) {
        fitPicture(kinds[(data[0] & 0x7F) % kinds.size()], data + 1, size - 1);
        return 0;
    }
    const TImageKind kind = kinds[data[0] % kinds.size()];
    const ImageKindInfo& info = imageKindInfo(kind);
    std::span<const std::uint8_t> file(data + 1, size - 1);

    TBitmap bitmap;
    std::optional<Shortfall> shortfall;
    try {
        shortfall = decodeImage(kind, file, bitmap);
    } catch (const Exception&) {
        return 0;
    }
    // What a load says it lacked is what it lacked: a kind read as a prefix exactly its missing
    // bytes, anything else less than the image; a PAK's size field that is not the logo's is said
    // the same way, and differs from it.
    if (shortfall && (shortfall->fill == ShortfallFill::WrongSizeField ? shortfall->held == shortfall->needed
                                                                        : shortfall->held >= shortfall->needed))
        __builtin_trap();
    if (info.use == FileUse::Prefix &&
        shortfall != (file.size() < info.maxFileBytes ? std::optional(Shortfall{file.size(), info.maxFileBytes})
                                                      : std::nullopt))
        __builtin_trap();
    if (!liesInRows(info)) {
        // Encoded kinds are not encoded again: a level-9 deflate would slow the fuzzer tenfold.
        if (bitmap.Width() != info.width || bitmap.Height() != info.height)
            __builtin_trap();
        return 0;
    }
    // The kinds lying in rows give back exactly the bytes they were read from, zero where none
    // were, through their own encoder: a strip of part of a screen is refused by the size check for
    // saving, but its rows still go out as they came in.
    std::vector<std::uint8_t> encoded = info.encode(info, bitmap, {});
    const std::size_t stride = std::size_t(info.width) * std::size_t(info.bytesPerPixel);
    const std::size_t expected = info.use == FileUse::Whole ? file.size() / stride * stride : info.maxFileBytes;
    if (encoded.size() != expected)
        __builtin_trap();
    // Compared as ranges: an empty encoding has no address, which memcmp may not be given.
    const std::size_t common = std::min(expected, file.size());
    if (!std::equal(encoded.begin(), encoded.begin() + std::ptrdiff_t(common), file.begin()))
        __builtin_trap();
    if (std::any_of(encoded.begin() + std::ptrdiff_t(common), encoded.end(), [](std::uint8_t v) { return v != 0; }))
        __builtin_trap();
    return 0;
}

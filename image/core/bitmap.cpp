// The bitmap's storage: size, rows, limits and replacement; the pixel work is in pixel_formats.
#include "image/core/bitmap.h"

#include <algorithm>
#include <cstring>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/pixel_formats.h"

namespace vorlane {

// Sub-byte depths and bdDevice give 0.
int BytesPerPixel(TBitDepth depth)
{
    switch (depth) {
    case bd8Bit: return 1;
    case bd15Bit:
    case bd16Bit:
    case bdCustom: return 2;
    case bd24Bit: return 3;
    case bd32Bit: return 4;
    case bdDevice:
    case bd1Bit:
    case bd4Bit: return 0;
    }
    return 0;
}

// Rounds a row's bits up to whole 32-bit words, so every stride is a multiple of 4. Width 3 at 24
// bits gives (72 + 31) / 32 = 3 words, or 12 bytes. Width 1 at 1 bit still takes 4 bytes.
std::uint64_t TBitmap::StrideFor(std::uint64_t width, int bitsPerPixel)
{
    return ((width * std::uint64_t(bitsPerPixel) + 31) / 32) * 4;
}

// The sizes are 64-bit, so int inputs can't overflow the product. A 262144-pixel row at 32 bits is
// 1 MiB: 1024 such rows reach the 1 GiB limit exactly and pass, while 1025 rows throw.
void TBitmap::CheckLimits(std::int64_t width, std::int64_t height, int bitsPerPixel)
{
    if (width < 0 || height < 0 || width > kMaxBitmapSide || height > kMaxBitmapSide)
        throw EInvalidGraphic("The image is too large: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels (at most " +
                              std::to_string(kMaxBitmapSide) + " pixels a side).");
    if (StrideFor(std::uint64_t(width), bitsPerPixel) * std::uint64_t(height) > kMaxPixelBytes)
        throw EInvalidGraphic("The image is too large: " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels need more than 1 GiB.");
}

// A new bitmap is 0 x 0 with no store and reports bdDevice.
TBitmap::TBitmap()
{
    format_.device = true;
    format_.bitsPerPixel = 32;
}

TBitDepth TBitmap::BitDepth() const
{
    return DepthOf(format_);
}

// The device flag is checked before the bit count. A masked 16-bit form is bd16Bit whenever its
// green mask is 0x07E0, whatever red and blue hold. Every masked 32-bit form is bdCustom.
TBitDepth TBitmap::DepthOf(const BitmapFormat& format)
{
    if (format.device)
        return bdDevice;
    switch (format.bitsPerPixel) {
    case 1: return bd1Bit;
    case 4: return bd4Bit;
    case 8: return bd8Bit;
    case 16:
        if (!format.hasMasks)
            return bd15Bit;
        return format.masks.green == 0x07E0 ? bd16Bit : bdCustom;
    case 24: return bd24Bit;
    case 32: return format.hasMasks ? bdCustom : bd32Bit;
    default: return bdCustom;
    }
}

// The new store is built before any member changes, so a failed limit check or allocation leaves
// the bitmap as it was. A zero side gives an empty store.
void TBitmap::resize(int width, int height)
{
    CheckLimits(width, height, format_.bitsPerPixel);
    const std::size_t newStride = StrideFor(std::uint64_t(width), format_.bitsPerPixel);
    std::vector<std::uint8_t> pixels;
    if (width > 0 && height > 0) {
        pixels = allocateZeroed(std::uint64_t(newStride) * std::uint64_t(height));
        const int keepRows = std::min(height, Empty() ? 0 : height_);
        const int keepWidth = std::min(width, Empty() ? 0 : width_);
        // Below 8 bits, the last copied byte can hold pixels past keepWidth; fillWhite then
        // overwrites those. Shrinking 24-bit width 10 to 4 copies the new 12-byte stride and fills
        // nothing.
        const std::size_t keepBytes = std::min(newStride, StrideFor(std::uint64_t(keepWidth), format_.bitsPerPixel));
        for (int r = 0; r < height; ++r) {
            std::uint8_t* dst = pixels.data() + std::size_t(r) * newStride;
            if (r < keepRows) {
                std::memcpy(dst, pixels_.data() + std::size_t(r) * stride_, keepBytes);
                fillWhite(format_, dst, keepWidth, width);
            } else {
                fillWhite(format_, dst, 0, width);
            }
        }
    }
    width_ = width;
    height_ = height;
    stride_ = newStride;
    pixels_ = PixelStore(std::move(pixels));
}

void TBitmap::SetWidth(int width)
{
    if (width != width_)
        resize(width, height_);
}

void TBitmap::SetHeight(int height)
{
    if (height != height_)
        resize(width_, height);
}

// bdCustom is refused before the equality test. An empty image only takes the new format and
// stride. The details are kept in every case.
void TBitmap::SetBitDepth(TBitDepth depth)
{
    if (depth == bdCustom)
        throw EInvalidGraphic(kMsgInvalidPixelFormat);
    if (depth == BitDepth())
        return;
    BitmapFormat target = formatFor(depth);
    CheckLimits(width_, height_, target.bitsPerPixel);
    const std::size_t newStride = StrideFor(std::uint64_t(width_), target.bitsPerPixel);
    std::vector<std::uint8_t> pixels;
    if (!Empty()) {
        pixels = allocateZeroed(std::uint64_t(newStride) * std::uint64_t(height_));
        // depth picks a direct converter, and target drives the general encoder.
        convertRows(format_, pixels_.data(), stride_, depth, target, pixels.data(), newStride, width_, height_);
    }
    format_ = std::move(target);
    stride_ = newStride;
    pixels_ = PixelStore(std::move(pixels));
}

// The range is checked before conversion. Converting replaces the store, so earlier row pointers
// into a device image no longer point into it.
std::uint8_t* TBitmap::ScanRow(int r)
{
    if (r < 0 || r >= height_)
        throw EInvalidOperation(kMsgScanLineRange);
    if (format_.device)
        SetBitDepth(bd32Bit);
    return pixels_.data() + std::size_t(r) * stride_;
}

void TBitmap::RowToArgb32(int r, std::uint32_t* out) const
{
    if (r < 0 || r >= height_ || width_ == 0)
        return;
    rowToArgb32(format_, pixels_.data() + std::size_t(r) * stride_, width_, out);
}

void TBitmap::Assign(int width, int height, BitmapFormat format, std::vector<std::uint8_t> pixels,
                     BmpDetails details)
{
    AssignStore(width, height, std::move(format), PixelStore(std::move(pixels)), details);
}

// The store must be exactly stride times height bytes, or empty when either side is 0. Members
// change only after both checks pass.
void TBitmap::AssignStore(int width, int height, BitmapFormat format, PixelStore pixels, BmpDetails details)
{
    CheckLimits(width, height, format.bitsPerPixel);
    const std::size_t stride = StrideFor(std::uint64_t(width), format.bitsPerPixel);
    const std::uint64_t needed = (width > 0 && height > 0) ? std::uint64_t(stride) * std::uint64_t(height) : 0;
    if (pixels.size() != needed)
        throw EInvalidOperation("Pixel store does not match the image size");
    width_ = width;
    height_ = height;
    format_ = std::move(format);
    details_ = details;
    stride_ = stride;
    pixels_ = std::move(pixels);
}

// Afterwards other holds a plain 32-bit format, not the device one a new bitmap has.
void TBitmap::Assign(TBitmap&& other)
{
    if (this == &other)
        return;
    AssignStore(other.width_, other.height_, std::move(other.format_), std::move(other.pixels_), other.details_);
    other.width_ = 0;
    other.height_ = 0;
    other.stride_ = 0;
    other.format_ = BitmapFormat();
    other.pixels_ = PixelStore();
}

void TBitmap::Assign(const TBitmap& other)
{
    if (this == &other)
        return;
    Assign(other.width_, other.height_, other.format_,
           std::vector<std::uint8_t>(other.pixels_.data(), other.pixels_.data() + other.pixels_.size()),
           other.details_);
}

} // namespace vorlane

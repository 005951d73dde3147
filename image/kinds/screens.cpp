/*
 * Splits a screen pack's strip into its 640 x 480 screens and gives each screen's bytes as a pack
 * lays them out, so screens can be joined back into a pack. wholeScreens checks a pack's length
 * before it is split, screenOf copies one screen out of a strip, and screenBytes converts a screen
 * in place to the pack's depth. screenFileName names the files the screens are written to.
 */
#include "image/kinds/screens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/kinds/registry.h"

namespace vorlane {

bool isScreenStrip(int width, int height)
{
    return width == kScreenWidth && height > 0 && height % kScreenHeight == 0;
}

int wholeScreens(std::uint64_t fileLength)
{
    // A zero length or a partial last screen is refused, since joining the screens would not give
    // the pack back.
    if (fileLength == 0 || fileLength % kScreenBytes != 0)
        throw EInvalidGraphic("The pack is not a whole number of 640 x 480 screens (" + std::to_string(fileLength) +
                              " bytes; one screen is " + std::to_string(kScreenBytes) + ").");
    // Checked before the narrowing cast, so the count always fits in an int.
    if (fileLength / kScreenBytes > std::uint64_t(kMaxScreens))
        throw EInvalidGraphic("The pack holds more than " + std::to_string(kMaxScreens) + " screens.");
    return static_cast<int>(fileLength / kScreenBytes);
}

TBitmap screenOf(TBitmap& strip, int index)
{
    // Computed in 64 bits so a large index cannot overflow before it is compared with the height.
    if (strip.Width() != kScreenWidth || index < 0 || (std::int64_t(index) + 1) * kScreenHeight > strip.Height())
        throw EInvalidGraphic("The strip has no screen " + std::to_string(index + 1) + ".");
    const std::size_t stride = strip.Stride();
    std::vector<std::uint8_t> pixels = allocateZeroed(stride * kScreenHeight);
    for (int r = 0; r < kScreenHeight; ++r)
        std::memcpy(pixels.data() + std::size_t(r) * stride, strip.ScanRow(index * kScreenHeight + r), stride);
    TBitmap screen;
    screen.Assign(kScreenWidth, kScreenHeight, strip.Format(), std::move(pixels));
    return screen;
}

std::span<const std::uint8_t> screenBytes(TBitmap& screen)
{
    if (screen.Width() != kScreenWidth || screen.Height() != kScreenHeight)
        throw EInvalidGraphic("A screen must be 640 x 480; this image is " + std::to_string(screen.Width()) + " x " +
                              std::to_string(screen.Height()) + ".");
    const TBitDepth depth = imageKindInfo(ikScreenStr).depth;
    // The conversion changes the caller's bitmap and is not undone.
    withMemory([&] { screen.SetBitDepth(depth); });
    // A 640-pixel row of 16-bit words needs no fill, so the rows follow each other as in a pack.
    if (screen.BitDepth() != depth || screen.Stride() != kScreenRowBytes)
        throw EInvalidGraphic(kMsgInvalidPixelFormat);
    return std::span<const std::uint8_t>(screen.Pixels(), std::size_t(kScreenBytes));
}

std::string screenFileName(int number, int count, std::string_view extension)
{
    // The count is padded to at least two digits, and a count of 0 counts as 1: 5 screens give
    // "screen-05", 150 give "screen-007".
    const int digits = std::max(2, static_cast<int>(std::to_string(std::max(count, 1)).size()));
    char name[32];
    std::snprintf(name, sizeof name, "screen-%0*d", digits, number);
    return std::string(name) + std::string(extension);
}

} // namespace vorlane

// Reads untrusted input: the bytes of STR screen packs.
#include "image/kinds/str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "image/system/errors.h"
#include "image/kinds/kind.h"
#include "image/system/memory.h"
#include "image/core/pixel_transfer.h"

namespace vorlane {

std::optional<Shortfall> decodeStr(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress)
{
    // Only whole rows count; a tail shorter than a row is ignored.
    const std::uint64_t rows = file.size() / kScreenRowBytes;
    TBitmap::CheckLimits(info.width, static_cast<std::int64_t>(std::min<std::uint64_t>(rows, INT32_MAX)),
                         info.bytesPerPixel * 8);
    // The file's bytes become the pixel store as they are.
    file.resize(static_cast<std::size_t>(rows * kScreenRowBytes));
    assignPacked(info, static_cast<int>(rows), std::move(file), bitmap, progress);
    return std::nullopt;
}

std::vector<std::uint8_t> encodeStr(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress)
{
    // Only a screen strip takes its row count from the image.
    const std::uint64_t payload = std::uint64_t(kScreenRowBytes) * std::uint64_t(std::max(bitmap.Height(), 0));
    return packImage(info, bitmap, payload, SwapRedBlueBytes::No, progress);
}

std::string describeStr(std::span<const std::uint8_t>, std::uint64_t fileLength, const TBitmap& strip)
{
    std::string text = " screens=" + std::to_string(fileLength / kScreenBytes);
    if (fileLength % kScreenBytes != 0)
        text += " extra-bytes=" + std::to_string(fileLength % kScreenBytes);
    return text + " bit15=" + bit15Use(strip);
}

const char* bit15Use(const TBitmap& strip)
{
    if (strip.BitDepth() != bd15Bit || strip.Empty())
        return "none";
    std::uint64_t set = 0;
    const std::size_t width = std::size_t(strip.Width());
    for (int r = 0; r < strip.Height(); ++r) {
        // The high byte of each little-endian word holds bit 15.
        const std::uint8_t* row = strip.Pixels() + std::size_t(r) * strip.Stride();
        for (std::size_t x = 0; x < width; ++x)
            set += row[2 * x + 1] >> 7;
    }
    if (set == 0)
        return "none";
    return set == std::uint64_t(width) * std::uint64_t(strip.Height()) ? "all" : "some";
}

int wholeScreens(std::uint64_t fileLength)
{
    if (fileLength == 0 || fileLength % kScreenBytes != 0)
        throw EInvalidGraphic("The pack is not a whole number of 640 x 480 screens (" + std::to_string(fileLength) +
                              " bytes; one screen is " + std::to_string(kScreenBytes) + ").");
    if (fileLength / kScreenBytes > std::uint64_t(kMaxScreens))
        throw EInvalidGraphic("The pack holds more than " + std::to_string(kMaxScreens) + " screens.");
    return static_cast<int>(fileLength / kScreenBytes);
}

TBitmap screenOf(TBitmap& strip, int index)
{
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

void appendScreen(std::vector<std::uint8_t>& pack, TBitmap& screen)
{
    if (screen.Width() != kScreenWidth || screen.Height() != kScreenHeight)
        throw EInvalidGraphic("A screen must be 640 x 480; this image is " + std::to_string(screen.Width()) + " x " +
                              std::to_string(screen.Height()) + ".");
    if (pack.size() / kScreenBytes >= std::uint64_t(kMaxScreens))
        throw EInvalidGraphic("A pack holds at most " + std::to_string(kMaxScreens) + " screens.");
    const std::vector<std::uint8_t> bytes = encodeStr(imageKindInfo(ikScreenStr), screen, {});
    withMemory([&] { pack.insert(pack.end(), bytes.begin(), bytes.end()); });
}

std::string screenFileName(int number, int count, std::string_view extension)
{
    const int digits = std::max(2, static_cast<int>(std::to_string(std::max(count, 1)).size()));
    char name[32];
    std::snprintf(name, sizeof name, "screen-%0*d", digits, number);
    return std::string(name) + std::string(extension);
}

} // namespace vorlane

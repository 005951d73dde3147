// Reads untrusted input: the bytes of STR screen packs.
#include "image/kinds/str.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/pixel_transfer.h"
#include "image/kinds/kind.h"

namespace vorlane {

std::optional<Shortfall> decodeStr(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress)
{
    // Only whole rows count; a tail shorter than a row is ignored. A pack that is not a whole number
    // of screens has lost the end of its last one, which is said.
    std::optional<Shortfall> shortfall;
    if (file.size() % kScreenBytes != 0)
        shortfall = Shortfall{file.size(), (file.size() / kScreenBytes + 1) * kScreenBytes, ShortfallFill::CutShort};
    const std::uint64_t rows = file.size() / kScreenRowBytes;
    TBitmap::CheckLimits(info.width, static_cast<std::int64_t>(std::min<std::uint64_t>(rows, INT32_MAX)),
                         info.bytesPerPixel * 8);
    // The file's bytes become the pixel store as they are.
    file.resize(static_cast<std::size_t>(rows * kScreenRowBytes));
    assignPacked(info, static_cast<int>(rows), std::move(file), bitmap, progress);
    return shortfall;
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

} // namespace vorlane

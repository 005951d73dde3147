#include "image/pixel_transfer.h"

#include <cstring>

namespace vorlane {

void RawToBitmap(const std::uint8_t* buffer, TBitmap& bitmap)
{
    const int height = bitmap.Height();
    // The row length is fixed before any row is touched: ScanRow may turn a device image into
    // a 32-bit one, but the copy keeps the length the depth had when the transfer began.
    const std::size_t rowBytes = std::size_t(bitmap.Width()) * std::size_t(BytesPerPixel(bitmap.BitDepth()));
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = bitmap.ScanRow(r);
        if (rowBytes != 0)
            std::memcpy(row, buffer + std::size_t(r) * rowBytes, rowBytes);
    }
    if (height > 0 && rowBytes != 0 && bitmap.OnChange)
        bitmap.OnChange();
}

void BitmapToRaw(TBitmap& bitmap, std::uint8_t* buffer)
{
    const int height = bitmap.Height();
    const std::size_t rowBytes = std::size_t(bitmap.Width()) * std::size_t(BytesPerPixel(bitmap.BitDepth()));
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = bitmap.ScanRow(r);
        if (rowBytes != 0)
            std::memcpy(buffer + std::size_t(r) * rowBytes, row, rowBytes);
    }
}

void SwapRedBlue(std::uint8_t* buffer, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i, buffer += 3) {
        const std::uint8_t t = buffer[0];
        buffer[0] = buffer[2];
        buffer[2] = t;
    }
}

} // namespace vorlane

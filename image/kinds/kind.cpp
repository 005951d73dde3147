/*
 * Moves the headerless game kinds' pixels between their file payloads and bitmaps. assignPacked
 * hands an already packed buffer to the bitmap in the form packedFormat gives. packImage goes the
 * other way: it converts the bitmap to the kind's depth, then copies rows into a zeroed payload,
 * swapping red and blue where asked. Both report to the progress callback the codec steps they
 * pass.
 */
#include "image/kinds/kind.h"

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/pixel_transfer.h"

namespace vorlane {

BitmapFormat packedFormat(const ImageKindInfo& info)
{
    BitmapFormat format;
    // Example: the font's 4 bytes per pixel give 32 bits with the fourth byte marked as mask; the
    // 3-byte logo and sky give 24 bits without it.
    format.bitsPerPixel = info.bytesPerPixel * 8;
    format.maskAlpha = info.bytesPerPixel == 4;
    return format;
}

void assignPacked(const ImageKindInfo& info, int height, std::vector<std::uint8_t> pixels, TBitmap& bitmap,
                  const ProgressCallback& progress)
{
    bitmap.Assign(info.width, height, packedFormat(info), std::move(pixels));
    // One assignment both shapes the bitmap and places its pixels, so both steps are reported
    // together.
    report(progress, CodecStep::Shaped);
    report(progress, CodecStep::Transferred);
}

std::vector<std::uint8_t> packImage(const ImageKindInfo& info, TBitmap& bitmap, std::uint64_t payloadBytes,
                                    SwapRedBlueBytes swap, const ProgressCallback& progress)
{
    bitmap.SetBitDepth(info.depth);
    // The copy moves the bitmap's own size; it must not run past the payload.
    const std::uint64_t copied = std::uint64_t(bitmap.Width()) * std::uint64_t(BytesPerPixel(bitmap.BitDepth())) *
                                 std::uint64_t(bitmap.Height());
    // A depth the conversion could not reach is refused too. Example: a 256 x 256 sky at 3 bytes
    // copies 196608, exactly kSkyPayloadBytes; a taller picture would exceed it.
    if (bitmap.BitDepth() != info.depth || copied > payloadBytes)
        throw EInvalidGraphic(kMsgInvalidPixelFormat);
    // Zeroed, so any payload bytes past the image's last row stay 0.
    std::vector<std::uint8_t> payload = allocateZeroed(payloadBytes);
    if (swap == SwapRedBlueBytes::Yes) {
        // Copying out and swapping in one pass per row gives what BitmapToRaw then SwapRedBlue give.
        const std::size_t rowPixels = std::size_t(bitmap.Width());
        // Rows land at r * rowPixels * 3, packed with no padding; in a 512-wide logo, row 2 starts
        // at byte 3072.
        for (int r = 0; r < bitmap.Height(); ++r)
            copySwappingRedBlue(bitmap.ScanRow(r), payload.data() + std::size_t(r) * rowPixels * 3, rowPixels);
        report(progress, CodecStep::Packed);
        report(progress, CodecStep::Swapped);
    } else {
        BitmapToRaw(bitmap, payload.data());
        report(progress, CodecStep::Packed);
    }
    return payload;
}

} // namespace vorlane

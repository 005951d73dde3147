// Reads untrusted input: the bytes of game image files and of BMP files.
#include "image/game_formats.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "image/errors.h"
#include "image/file_io.h"
#include "image/memory.h"
#include "image/pixel_transfer.h"
#include "image/zlib_codec.h"


namespace vorlane {

namespace {

constexpr std::size_t kPakHeaderBytes = 4;

void report(const ProgressCallback& progress, CodecStep step)
{
    if (progress)
        progress(step);
}

std::string sizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Gives the bitmap the kind's width, height and depth and the packed pixels in one step. Every
// game kind's row is a multiple of 4 bytes, so the packed buffer is already the bitmap's own row
// layout and becomes its pixel store as it is: nothing of the old picture is converted or kept.
void assignPixels(const TImageKindInfo& info, int height, std::vector<std::uint8_t> pixels, TBitmap& bitmap,
                  const ProgressCallback& progress)
{
    TBitmapFormat format;
    format.bitsPerPixel = info.bytesPerPixel * 8;
    bitmap.Assign(info.width, height, std::move(format), std::move(pixels));
    report(progress, CodecStep::Shaped);
    report(progress, CodecStep::Transferred);
}

std::uint64_t imageBytes(const TImageKindInfo& info, std::uint64_t height)
{
    return std::uint64_t(info.width) * std::uint64_t(info.bytesPerPixel) * height;
}

// The length is what tells the two RAW kinds apart, so any other length is not this kind.
void checkRawLength(const TImageKindInfo& info, std::size_t length)
{
    if (length != info.payloadBytes)
        throw EInvalidGraphic("A " + std::string(info.title) + " file must be " +
                              std::to_string(info.payloadBytes) + " bytes long; this one is " +
                              std::to_string(length) + " bytes long.");
}

// Takes the file's bytes as the pixel store, red and blue exchanged in place.
void decodeRaw(const TImageKindInfo& info, std::vector<std::uint8_t> pixels, TBitmap& bitmap,
               const ProgressCallback& progress)
{
    checkRawLength(info, pixels.size());
    SwapRedBlue(pixels.data(), static_cast<std::int64_t>(pixels.size() / 3));
    report(progress, CodecStep::Swapped);
    assignPixels(info, info.height, std::move(pixels), bitmap, progress);
}

void decodePak(const TImageKindInfo& info, std::span<const std::uint8_t> file, TBitmap& bitmap,
               const ProgressCallback& progress)
{
    if (file.size() < kPakHeaderBytes)
        throw EInvalidGraphic("This file is too short to be a PAK file: a PAK file begins with a "
                              "4-byte size field, and this one is " +
                              std::to_string(file.size()) + " bytes long.");
    std::uint32_t declared = std::uint32_t(file[0]) | std::uint32_t(file[1]) << 8 |
                             std::uint32_t(file[2]) << 16 | std::uint32_t(file[3]) << 24;

    // The size field never sizes memory: the image takes the first 393216 bytes whatever it says,
    // and what the stream does not fill stays zero, which shows black.
    std::vector<std::uint8_t> pixels = allocateZeroed(info.payloadBytes);
    std::size_t room = std::min<std::size_t>(declared, pixels.size());
    inflateBounded(file.data() + kPakHeaderBytes, file.size() - kPakHeaderBytes, pixels.data(), room,
                   declared);
    report(progress, CodecStep::Inflated);
    copySwappingRedBlue(pixels.data(), pixels.data(), room / 3);
    report(progress, CodecStep::Swapped);
    assignPixels(info, info.height, std::move(pixels), bitmap, progress);
}

// Row count of a kind whose file holds the bitmap's own rows (screens, font).
std::uint64_t storedRows(const TImageKindInfo& info, std::uint64_t fileSize)
{
    if (info.height != 0)
        return std::uint64_t(info.height);
    // Only whole rows count; a tail shorter than a row is ignored.
    const std::uint64_t rows = fileSize / kScreenRowBytes;
    TBitmap::CheckLimits(info.width, static_cast<std::int64_t>(std::min<std::uint64_t>(rows, INT32_MAX)),
                         info.bytesPerPixel * 8);
    return rows;
}

// The file's bytes become the pixel store as they are: cut to whole rows, or, for a short font,
// filled up with zero bytes, which show black.
void assignStoredRows(const TImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                      const ProgressCallback& progress)
{
    const std::uint64_t rows = storedRows(info, file.size());
    try {
        file.resize(static_cast<std::size_t>(imageBytes(info, rows)));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    }
    assignPixels(info, static_cast<int>(rows), std::move(file), bitmap, progress);
}

std::vector<std::uint8_t> pakFile(const std::vector<std::uint8_t>& stream)
{
    std::vector<std::uint8_t> file;
    file.reserve(kPakHeaderBytes + stream.size());
    for (int shift = 0; shift < 32; shift += 8)
        file.push_back(static_cast<std::uint8_t>(kLogoPayloadBytes >> shift));  // size field, little-endian
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

} // namespace

void decodeImage(TImageKind kind, std::span<const std::uint8_t> file, TBitmap& bitmap,
                 const ProgressCallback& progress)
{
    const TImageKindInfo& info = imageKindInfo(kind);
    switch (kind) {
    case ikBmp:
        bitmap.LoadFromBmpBytes(file);
        report(progress, CodecStep::Transferred);
        return;
    case ikLogoRaw:
    case ikSkyRaw:
        checkRawLength(info, file.size());
        decodeRaw(info, std::vector<std::uint8_t>(file.begin(), file.end()), bitmap, progress);
        return;
    case ikLogoPak:
        decodePak(info, file, bitmap, progress);
        return;
    case ikScreenStr:
    case ikFontPc: {
        const std::size_t used = static_cast<std::size_t>(
            std::min<std::uint64_t>(file.size(), imageBytes(info, storedRows(info, file.size()))));
        assignStoredRows(info, std::vector<std::uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(used)), bitmap,
                         progress);
        return;
    }
    }
}

std::optional<std::string> sizeMismatch(TImageKind kind, const TBitmap& bitmap)
{
    const TImageKindInfo& info = imageKindInfo(kind);
    if (kind == ikBmp || bitmap.Empty())
        return std::nullopt;
    std::string has = "; this image is " + sizeText(bitmap.Width(), bitmap.Height()) + ".";
    if (info.height == 0) {
        if (bitmap.Width() == info.width)
            return std::nullopt;
        return "A " + std::string(info.title) + " must be " + std::to_string(info.width) +
               " pixels wide" + has;
    }
    if (bitmap.Width() == info.width && bitmap.Height() == info.height)
        return std::nullopt;
    return "A " + std::string(info.title) + " must be " + sizeText(info.width, info.height) + " pixels" +
           has;
}

std::vector<std::uint8_t> encodeImage(TImageKind kind, TBitmap& bitmap, const ProgressCallback& progress)
{
    if (std::optional<std::string> message = sizeMismatch(kind, bitmap))
        throw EInvalidGraphic(*message);
    const TImageKindInfo& info = imageKindInfo(kind);
    if (kind == ikBmp) {
        std::vector<std::uint8_t> bytes = bitmap.SaveToBmpBytes();
        report(progress, CodecStep::Packed);
        return bytes;
    }

    // The payload is sized by the kind; only a screen strip takes its row count from the image.
    std::uint64_t payloadBytes = info.payloadBytes;
    if (info.height == 0)
        payloadBytes = std::uint64_t(kScreenRowBytes) * std::uint64_t(std::max(bitmap.Height(), 0));
    bitmap.SetBitDepth(info.depth);
    // The copy moves the bitmap's own size; it must not run past the payload.
    std::uint64_t copied = std::uint64_t(bitmap.Width()) * std::uint64_t(BytesPerPixel(bitmap.BitDepth())) *
                           std::uint64_t(bitmap.Height());
    if (bitmap.BitDepth() != info.depth || copied > payloadBytes)
        throw EInvalidGraphic(kMsgInvalidPixelFormat);
    std::vector<std::uint8_t> payload = allocateZeroed(payloadBytes);
    if (info.swapRedBlue) {
        // Copying out and swapping in one pass per row gives what BitmapToRaw then SwapRedBlue give.
        const std::size_t rowPixels = std::size_t(bitmap.Width());
        for (int r = 0; r < bitmap.Height(); ++r)
            copySwappingRedBlue(bitmap.ScanRow(r), payload.data() + std::size_t(r) * rowPixels * 3, rowPixels);
        report(progress, CodecStep::Packed);
        report(progress, CodecStep::Swapped);
    } else {
        BitmapToRaw(bitmap, payload.data());
        report(progress, CodecStep::Packed);
    }
    if (kind != ikLogoPak)
        return payload;

    std::vector<std::uint8_t> stream = DeflateBuffer(payload.data(), payload.size());
    report(progress, CodecStep::Compressed);
    return pakFile(stream);
}

void loadImageFile(TImageKind kind, const std::string& path, TBitmap& bitmap, const ProgressCallback& progress)
{
    std::vector<std::uint8_t> file = readWholeFile(path);
    report(progress, CodecStep::FileRead);
    // Screens and fonts are stored as the bitmap stores them: the bytes read become its pixels
    // without another copy, which keeps a 100-screen pack at twice its size in memory.
    if (kind == ikScreenStr || kind == ikFontPc) {
        assignStoredRows(imageKindInfo(kind), std::move(file), bitmap, progress);
        return;
    }
    if (kind == ikLogoRaw || kind == ikSkyRaw) {
        decodeRaw(imageKindInfo(kind), std::move(file), bitmap, progress);
        return;
    }
    decodeImage(kind, file, bitmap, progress);
}

void saveImageFile(TImageKind kind, const std::string& path, TBitmap& bitmap, const ProgressCallback& progress)
{
    std::vector<std::uint8_t> bytes = encodeImage(kind, bitmap, progress);
    safeWriteFile(path, bytes);
    report(progress, CodecStep::Written);
}

} // namespace vorlane

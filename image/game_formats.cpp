// Reads untrusted input: the bytes of game image files and of BMP files.
#include "image/game_formats.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "image/errors.h"
#include "image/file_io.h"
#include "image/pixel_transfer.h"
#include "image/zlib_codec.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <tmmintrin.h>
#define VORLANE_SWAP_SSSE3 1
#endif

namespace vorlane {

namespace {

// Copies `pixels` 3-byte pixels from `source` to `target`, exchanging the first and third byte of
// each: the game's red, green, blue against the bitmap's blue, green, red. `source` may be
// `target`. It does what copying then SwapRedBlue does, in one pass and 16 pixels a step where the
// processor allows, which keeps the 24-bit kinds near the speed of a plain copy.
void swapScalar(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, source += 3, target += 3) {
        std::uint8_t first = source[0], second = source[1], third = source[2];
        target[0] = third;
        target[1] = second;
        target[2] = first;
    }
}

#ifdef VORLANE_SWAP_SSSE3
__attribute__((target("ssse3"))) void swapSsse3(const std::uint8_t* source, std::uint8_t* target,
                                                std::size_t pixels)
{
    // Each shuffle exchanges the bytes of four pixels held in 12 bytes of a 16-byte load.
    const __m128i low12 = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
    const __m128i high12 = _mm_setr_epi8(-1, -1, -1, -1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13);
    std::size_t done = 0;
    for (; pixels - done >= 16; done += 16, source += 48, target += 48) {
        // All 48 bytes are loaded before any is stored, so working in place is safe.
        __m128i p0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), low12);
        __m128i p1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 12)), low12);
        __m128i p2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 24)), low12);
        __m128i p3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 32)), high12);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16),
                         _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 32), _mm_or_si128(_mm_srli_si128(p2, 8), p3));
    }
    swapScalar(source, target, pixels - done);
}
#endif

void copySwappingRedBlue(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
{
#ifdef VORLANE_SWAP_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        swapSsse3(source, target, pixels);
        return;
    }
#endif
    swapScalar(source, target, pixels);
}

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

// A zero-filled block; lack of memory is the program's own error.
std::vector<std::uint8_t> allocateBytes(std::uint64_t bytes)
{
    try {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(bytes));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    } catch (const std::length_error&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    }
}

// A block holding the first `bytes` of `file`, zero where the file is shorter.
std::vector<std::uint8_t> leadingBytes(std::span<const std::uint8_t> file, std::uint64_t bytes)
{
    std::vector<std::uint8_t> block = allocateBytes(bytes);
    std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), bytes));
    if (taken > 0)
        std::memcpy(block.data(), file.data(), taken);
    return block;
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

void decodeRaw(const TImageKindInfo& info, std::span<const std::uint8_t> file, TBitmap& bitmap,
               const ProgressCallback& progress)
{
    // The length is what tells the two RAW kinds apart, so any other length is not this kind.
    if (file.size() != info.payloadBytes)
        throw EInvalidGraphic("A " + std::string(info.title) + " file must be " +
                              std::to_string(info.payloadBytes) + " bytes long; this one is " +
                              std::to_string(file.size()) + " bytes long.");
    std::vector<std::uint8_t> pixels = allocateBytes(info.payloadBytes);
    copySwappingRedBlue(file.data(), pixels.data(), file.size() / 3);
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
    std::vector<std::uint8_t> pixels = allocateBytes(info.payloadBytes);
    std::size_t room = std::min<std::size_t>(declared, pixels.size());
    inflateBounded(file.data() + kPakHeaderBytes, file.size() - kPakHeaderBytes, pixels.data(), room,
                   declared);
    report(progress, CodecStep::Inflated);
    copySwappingRedBlue(pixels.data(), pixels.data(), room / 3);
    report(progress, CodecStep::Swapped);
    assignPixels(info, info.height, std::move(pixels), bitmap, progress);
}

void decodeScreens(const TImageKindInfo& info, std::span<const std::uint8_t> file, TBitmap& bitmap,
                   const ProgressCallback& progress)
{
    // Only whole rows count; a tail shorter than a row is ignored.
    std::uint64_t rows = file.size() / kScreenRowBytes;
    TBitmap::CheckLimits(info.width, static_cast<std::int64_t>(std::min<std::uint64_t>(rows, INT32_MAX)),
                         info.bytesPerPixel * 8);
    assignPixels(info, static_cast<int>(rows), leadingBytes(file, imageBytes(info, rows)), bitmap, progress);
}

void decodeFont(const TImageKindInfo& info, std::span<const std::uint8_t> file, TBitmap& bitmap,
                const ProgressCallback& progress)
{
    // A short font shows what it has; the pixels it lacks are black.
    assignPixels(info, info.height, leadingBytes(file, info.payloadBytes), bitmap, progress);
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
        decodeRaw(info, file, bitmap, progress);
        return;
    case ikLogoPak:
        decodePak(info, file, bitmap, progress);
        return;
    case ikScreenStr:
        decodeScreens(info, file, bitmap, progress);
        return;
    case ikFontPc:
        decodeFont(info, file, bitmap, progress);
        return;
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
    std::vector<std::uint8_t> payload = allocateBytes(payloadBytes);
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
    decodeImage(kind, file, bitmap, progress);
}

void saveImageFile(TImageKind kind, const std::string& path, TBitmap& bitmap, const ProgressCallback& progress)
{
    std::vector<std::uint8_t> bytes = encodeImage(kind, bitmap, progress);
    safeWriteFile(path, bytes);
    report(progress, CodecStep::Written);
}

} // namespace vorlane

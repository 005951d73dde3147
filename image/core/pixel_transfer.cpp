#include "image/core/pixel_transfer.h"

#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <tmmintrin.h>
#define VORLANE_SWAP_SSSE3 1
#endif

namespace vorlane {

namespace {

// Copies `pixels` 3-byte pixels from `source` to `target`, exchanging the first and third byte of
// each: the game's red, green, blue against the bitmap's blue, green, red. `source` may be
// `target`. 16 pixels a step where the processor allows, which keeps the 24-bit kinds near the speed
// of a plain copy.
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

} // namespace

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
    if (count > 0)
        copySwappingRedBlue(buffer, buffer, std::size_t(count));
}

} // namespace vorlane

// Feeds arbitrary bytes to every game-kind decoder; the first byte picks the kind.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "image/errors.h"
#include "image/game_formats.h"

using namespace vorlane;

volatile std::uint64_t gPixelSum;  // keeps the pixel reads from being optimised away

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // ikBmp has its own target; here the five game kinds get the input.
    static constexpr TImageKind kinds[] = {ikLogoRaw, ikLogoPak, ikScreenStr, ikFontPc, ikSkyRaw};
    TImageKind kind = kinds[data[0] % 5];
    std::span<const std::uint8_t> file(data + 1, size - 1);

    TBitmap bitmap;
    try {
        decodeImage(kind, file, bitmap);
    } catch (const Exception&) {
        return 0;
    }
    // Read every pixel so uninitialised or out-of-range rows would show, then write it back.
    std::uint64_t sum = 0;
    for (int r = 0; r < bitmap.Height(); ++r) {
        const std::uint8_t* row = bitmap.ScanRow(r);
        for (std::size_t i = 0; i < std::size_t(bitmap.Width()) * std::size_t(BytesPerPixel(bitmap.BitDepth())); ++i)
            sum += row[i];
    }
    // Every decoded image encodes back (PAK skipped: a level-9 deflate would slow the fuzzer tenfold);
    // screens and fonts must give back exactly the bytes they were read from, zero where none were.
    if (kind != ikLogoPak) {
        std::vector<std::uint8_t> encoded = encodeImage(kind, bitmap);
        if (kind == ikScreenStr || kind == ikFontPc) {
            std::size_t expected = kind == ikScreenStr ? file.size() / 1280 * 1280 : 262144;
            if (encoded.size() != expected)
                __builtin_trap();
            std::size_t common = std::min(expected, file.size());
            if (std::memcmp(encoded.data(), file.data(), common) != 0)
                __builtin_trap();
            for (std::size_t i = common; i < expected; ++i)
                if (encoded[i] != 0)
                    __builtin_trap();
        }
    } else if (bitmap.Width() != 512 || bitmap.Height() != 256) {
        __builtin_trap();
    }
    gPixelSum = sum;
    return 0;
}

// Feeds arbitrary bytes to every game-kind decoder; the first byte picks the kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/errors.h"
#include "image/image_files.h"

using namespace vorlane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // ikBmp has its own target; here the five game kinds get the input.
    static constexpr TImageKind kinds[] = {ikLogoRaw, ikLogoPak, ikScreenStr, ikFontPc, ikSkyRaw};
    TImageKind kind = kinds[data[0] % 5];
    std::span<const std::uint8_t> file(data + 1, size - 1);

    TBitmap bitmap;
    std::optional<Shortfall> shortfall;
    try {
        shortfall = decodeImage(kind, file, bitmap);
    } catch (const Exception&) {
        return 0;
    }
    // What a load says it lacked is what it lacked: a font exactly its missing bytes, anything
    // else less than the image.
    if (shortfall && shortfall->held >= shortfall->needed)
        __builtin_trap();
    if (kind == ikFontPc && shortfall != (file.size() < 262144 ? std::optional(Shortfall{file.size(), 262144})
                                                                : std::nullopt))
        __builtin_trap();
    // Every decoded image encodes back (PAK skipped: a level-9 deflate would slow the fuzzer tenfold);
    // screens and fonts must give back exactly the bytes they were read from, zero where none were.
    if (kind != ikLogoPak) {
        // The kind's own encoder: a strip of part of a screen is refused by the size check for
        // saving, but its rows still go out as they came in.
        const ImageKindInfo& info = imageKindInfo(kind);
        std::vector<std::uint8_t> encoded = info.encode(info, bitmap, {});
        if (kind == ikScreenStr || kind == ikFontPc) {
            std::size_t expected = kind == ikScreenStr ? file.size() / 1280 * 1280 : 262144;
            if (encoded.size() != expected)
                __builtin_trap();
            // Compared as ranges: an empty encoding has no address, which memcmp may not be given.
            std::size_t common = std::min(expected, file.size());
            if (!std::equal(encoded.begin(), encoded.begin() + std::ptrdiff_t(common), file.begin()))
                __builtin_trap();
            if (std::any_of(encoded.begin() + std::ptrdiff_t(common), encoded.end(),
                            [](std::uint8_t v) { return v != 0; }))
                __builtin_trap();
        }
    } else if (bitmap.Width() != 512 || bitmap.Height() != 256) {
        __builtin_trap();
    }
    return 0;
}

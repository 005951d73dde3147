// Feeds arbitrary bytes to every game-kind decoder; the first byte picks the kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/system/errors.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"

#include "kept_blocks.h"

using namespace vorlane;

namespace {

// Every game kind of the registry; the picture kinds (BMP, PNG) have targets of their own.
std::vector<TImageKind> gameKinds()
{
    std::vector<TImageKind> kinds;
    for (const ImageKindInfo& info : imageKinds())
        if (!takesAnyDepth(info))
            kinds.push_back(info.kind);
    return kinds;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kept_blocks::startRun();
    static const std::vector<TImageKind> kinds = gameKinds();
    if (size == 0)
        return 0;
    const TImageKind kind = kinds[data[0] % kinds.size()];
    const ImageKindInfo& info = imageKindInfo(kind);
    std::span<const std::uint8_t> file(data + 1, size - 1);

    TBitmap bitmap;
    std::optional<Shortfall> shortfall;
    try {
        shortfall = decodeImage(kind, file, bitmap);
    } catch (const Exception&) {
        return 0;
    }
    // What a load says it lacked is what it lacked: a kind read as a prefix exactly its missing
    // bytes, anything else less than the image.
    if (shortfall && shortfall->held >= shortfall->needed)
        __builtin_trap();
    if (info.use == FileUse::Prefix &&
        shortfall != (file.size() < info.maxFileBytes ? std::optional(Shortfall{file.size(), info.maxFileBytes})
                                                      : std::nullopt))
        __builtin_trap();
    if (!liesInRows(info)) {
        // Encoded kinds are not encoded again: a level-9 deflate would slow the fuzzer tenfold.
        if (bitmap.Width() != info.width || bitmap.Height() != info.height)
            __builtin_trap();
        return 0;
    }
    // The kinds lying in rows give back exactly the bytes they were read from, zero where none
    // were, through their own encoder: a strip of part of a screen is refused by the size check for
    // saving, but its rows still go out as they came in.
    std::vector<std::uint8_t> encoded = info.encode(info, bitmap, {});
    const std::size_t stride = std::size_t(info.width) * std::size_t(info.bytesPerPixel);
    const std::size_t expected = info.use == FileUse::Whole ? file.size() / stride * stride : info.maxFileBytes;
    if (encoded.size() != expected)
        __builtin_trap();
    // Compared as ranges: an empty encoding has no address, which memcmp may not be given.
    const std::size_t common = std::min(expected, file.size());
    if (!std::equal(encoded.begin(), encoded.begin() + std::ptrdiff_t(common), file.begin()))
        __builtin_trap();
    if (std::any_of(encoded.begin() + std::ptrdiff_t(common), encoded.end(), [](std::uint8_t v) { return v != 0; }))
        __builtin_trap();
    return 0;
}

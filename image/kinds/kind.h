// The kind interface: what a file kind is (its row in the registry) and what every kind unit is
// given to do its work. Kind units include this and the layers below, nothing else of the kinds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

// In the order of the dialogs' filter entries 2 onwards and of the main window's path slots.
// A kind a build may lack (PNG) comes after every other, so the last value counts them all.
enum TImageKind { ikBmp, ikLogoRaw, ikLogoPak, ikScreenStr, ikFontPc, ikSkyRaw, ikPng };
inline constexpr int kImageKindCount = ikPng + 1;

// Steps a load or a save reports as it passes them; front ends map them to their own progress.
enum class CodecStep {
    FileRead,     // the file is in memory
    Inflated,     // PAK: the payload is inflated
    Swapped,      // red and blue exchanged in the buffer
    Shaped,       // the bitmap has the kind's width, height and depth
    Transferred,  // the pixels are in the bitmap
    Packed,       // the payload is copied out of the bitmap
    Compressed,   // PAK: the payload is deflated
    Written,      // the file is in place
};
using ProgressCallback = std::function<void(CodecStep)>;

inline void report(const ProgressCallback& progress, CodecStep step)
{
    if (progress)
        progress(step);
}

// How much of a file a kind reads; decided from the file's length before anything is read, so no
// file is read whole only to learn that it is too large.
enum class FileUse {
    Whole,   // the whole file, up to maxFileBytes; a longer file is refused
    Exact,   // exactly maxFileBytes; any other length is refused
    Prefix,  // the first maxFileBytes bytes (all of a shorter file)
};

// How a kind's file lies, which decides how rows move between it and a bitmap.
enum class FileLayout {
    Encoded,       // made and read whole by a codec (PNG, PAK)
    BmpRows,       // rows behind a BMP header, bottom row first unless the header says otherwise
    Rows,          // headerless rows, top row first, in the bitmap's own byte order
    RowsRedFirst,  // headerless rows, top row first, red before blue in every pixel
};

struct ImageKindInfo;

// How a picture of another size is fitted to the kind (image/kinds/fit.h).
enum class FitRule {
    AnySize,      // takes a picture of any size: there is nothing to fit it to (BMP, PNG)
    Bands,        // what the picture leaves of the kind is its empty colour: transparent for a logo,
                  // black otherwise
    WrapsAround,  // the game wraps it around left to right (the sky): resampled across that seam,
                  // and what the picture leaves is filled from the picture, never banded
    FixedCells,   // never fitted: its glyphs sit in fixed cells, which fitting would move (the font)
};

// Fills `bitmap` from the file's bytes (as much of the file as the kind's FileUse reads), taking
// them over where they can become the pixels. Fails before touching the bitmap. Says how much of
// the image the file held when that falls short of what the kind needs.
using DecodeFn = std::optional<Shortfall> (*)(const ImageKindInfo& info, std::vector<std::uint8_t> file,
                                              TBitmap& bitmap, const ProgressCallback& progress);
// The bytes of a file of the kind holding the image; the size check has passed. Game kinds leave the
// bitmap converted to their depth.
using EncodeFn = std::vector<std::uint8_t> (*)(const ImageKindInfo& info, TBitmap& bitmap,
                                               const ProgressCallback& progress);
// What a kind adds to the description of a file: " key=value" fields, from the first bytes read,
// the file's length and the image loaded from it.
using DescribeFn = std::string (*)(std::span<const std::uint8_t> file, std::uint64_t fileLength,
                                   const TBitmap& image);

// A kind's codec facts: one row of the registry, written with designated initialisers, so a row
// names only what its kind has.
struct ImageKindInfo {
    TImageKind kind = ikBmp;
    const char* extension = "";         // lower case, with the dot
    const char* name = "";              // short name for the command line ("logo-raw")
    const char* title = "";             // name for messages ("logo RAW")
    const char* description = "";       // what the kind is, as the file dialogs list it
    int width = 0;                      // 0: taken from the file
    int height = 0;                     // 0: taken from the file
    int heightStep = 0;                 // height 0 with a width: the height must be a multiple of this
    TBitDepth depth = bdDevice;         // depth of the decoded image (bdDevice: as the file says)
    int bytesPerPixel = 0;              // bytes of one pixel in the file (0: as the file says)
    std::uint32_t payloadBytes = 0;     // fixed payload length (0: none)
    FileUse use = FileUse::Whole;
    std::uint64_t maxFileBytes = 0;
    FileLayout layout = FileLayout::Encoded;
    DecodeFn decode = nullptr;
    EncodeFn encode = nullptr;
    DescribeFn describe = nullptr;      // null: nothing beyond the image's own facts
    bool (*supported)() = nullptr;      // null: every build; else whether this build has what it needs
    bool keyed = false;                 // the game leaves one colour out of it, the logo key (logo_key.h)
    bool keyAsTransparency = false;     // a logo written as it shows its key as transparency (PNG)
    bool masked = false;                // its pixels' fourth byte is the game's mask, whatever its values (the font)
    FitRule fit = FitRule::AnySize;     // how a picture of another size is fitted to it
};

inline constexpr std::uint32_t kLogoPayloadBytes = 512 * 256 * 3;  // 393216
inline constexpr std::uint32_t kSkyPayloadBytes = 256 * 256 * 3;   // 196608
inline constexpr std::uint32_t kFontPayloadBytes = 256 * 256 * 4;  // 262144
inline constexpr std::uint32_t kScreenRowBytes = 640 * 2;          // 1280
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;
inline constexpr std::uint64_t kScreenBytes = std::uint64_t{kScreenRowBytes} * kScreenHeight;  // 614400

// Whether the kind takes whatever depth the image has (BMP, PNG), so a depth may be chosen for it.
inline bool takesAnyDepth(const ImageKindInfo& info)
{
    return info.depth == bdDevice;
}
// Whether the kind's rows can be streamed between files without a codec.
inline bool liesInRows(const ImageKindInfo& info)
{
    return info.layout != FileLayout::Encoded;
}
// Whether a headerless kind's rows hold red before blue, the reverse of the bitmap's order.
inline bool redFirst(const ImageKindInfo& info)
{
    return info.layout == FileLayout::RowsRedFirst;
}

// What the game kinds without a header share: their files are the bitmap's rows as they lie in
// memory (red and blue exchanged for the RAW logo and sky).
enum class SwapRedBlueBytes { Yes, No };

// The form a headerless kind's pixels take in the bitmap: its depth, and for the 32-bit font its
// fourth byte marked as the mask the game draws by.
BitmapFormat packedFormat(const ImageKindInfo& info);

// Gives the bitmap the kind's width, `height` rows and the kind's depth, with `pixels` (packed rows,
// whose length is a multiple of 4 bytes for every game kind) as its pixel store as they are.
void assignPacked(const ImageKindInfo& info, int height, std::vector<std::uint8_t> pixels, TBitmap& bitmap,
                  const ProgressCallback& progress);

// Converts the bitmap to the kind's depth (which stays) and copies its rows out into a payload of
// `payloadBytes`, zero where the image does not reach. Never copies past the payload.
std::vector<std::uint8_t> packImage(const ImageKindInfo& info, TBitmap& bitmap, std::uint64_t payloadBytes,
                                    SwapRedBlueBytes swap, const ProgressCallback& progress);

} // namespace vorlane

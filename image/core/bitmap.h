// The one in-memory image of the program: size, bit depth with conversion, row access, BMP I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/system/memory.h"

namespace vorlane {

// Pixel formats, named by what lies in memory.
enum TBitDepth { bdDevice, bd1Bit, bd4Bit, bd8Bit, bd15Bit, bd16Bit, bd24Bit, bd32Bit, bdCustom };

// Bytes of one pixel in a packed buffer of that depth (0 where a pixel is not a whole byte count).
int BytesPerPixel(TBitDepth depth);

// Largest side and largest pixel store the program will hold.
inline constexpr int kMaxBitmapSide = 262144;
inline constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;

struct ColourMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
    std::uint32_t alpha = 0;
    bool operator==(const ColourMasks&) const = default;
};

// One palette entry, as a BMP colour table holds it.
struct PaletteEntry {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// The stored form of an image, as a reader builds it.
struct BitmapFormat {
    int bitsPerPixel = 32;          // 1, 4, 8, 16, 24 or 32
    bool hasMasks = false;          // bit fields given (16 and 32 bits only)
    ColourMasks masks;
    bool device = false;            // device-dependent (held as 32-bit pixels, 4th byte unused)
    bool maskAlpha = false;         // the 4th byte is a game's mask (a font's), never a key colour
    std::vector<PaletteEntry> palette;  // indexed depths, or a table carried by a deeper image
};

// What is shown of the part of an image a file lacks: black (a short font, PAK stream or BMP, whose
// image keeps its size), or nothing, the image being only as tall as the rows the file holds (a
// screen pack whose last screen is cut short). WrongSizeField is not a shortfall of pixels but
// said the same way: a PAK whose size field (`held`) is not the logo's `needed` bytes though its
// stream holds the whole logo.
enum class ShortfallFill { Black, CutShort, WrongSizeField };

// A file that held less of its image than its kind needs: `held` of the `needed` bytes came from
// the file; the rest is shown as `fill` says.
struct Shortfall {
    std::uint64_t held = 0;
    std::uint64_t needed = 0;
    ShortfallFill fill = ShortfallFill::Black;
    bool operator==(const Shortfall&) const = default;
};

// Resolution and other header details a loaded BMP carries into a later BMP save.
struct BmpDetails {
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
};

class TBitmap {
public:
    TBitmap();

    int Width() const { return width_; }
    int Height() const { return height_; }
    // A new size in the same depth: pixels keep their place from the top-left, new area is white.
    void SetWidth(int width);
    void SetHeight(int height);

    TBitDepth BitDepth() const;
    // The depth an image stored in `format` has.
    static TBitDepth DepthOf(const BitmapFormat& format);
    // Converts the pixels into the new depth (bdCustom fails with EInvalidGraphic).
    void SetBitDepth(TBitDepth depth);

    // Address of row r counted from the top. Makes a device-dependent image device-independent.
    std::uint8_t* ScanRow(int r);

    // Row r as 0xAARRGGBB words for display (alpha is not interpreted for display); `out` holds Width
    // words. Works for every depth and does not change the image.
    void RowToArgb32(int r, std::uint32_t* out) const;

    // The BMP methods belong to the BMP codec (codecs/bmp.cpp), which a program calling them links.
    void LoadFromBmpFile(const std::string& fileName);
    void SaveToBmpFile(const std::string& fileName);

    // In-memory forms of the two BMP operations.
    void LoadFromBmpBytes(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> SaveToBmpBytes() const;

    // Replace the whole image by a stored form (used by readers). Rows are top row first, each
    // `Stride()` bytes. Checks the size limits; fills nothing else.
    void Assign(int width, int height, BitmapFormat format, std::vector<std::uint8_t> pixels,
                BmpDetails details = {});
    // As Assign, taking over a store a reader filled in full.
    void AssignStore(int width, int height, BitmapFormat format, PixelStore pixels, BmpDetails details = {});
    void Assign(const TBitmap& other);
    // Takes over another bitmap's image, its pixels moved rather than copied; `other` is left empty.
    void Assign(TBitmap&& other);

    bool Empty() const { return width_ == 0 || height_ == 0; }
    int BitsPerPixel() const { return format_.bitsPerPixel; }
    bool IsDevice() const { return format_.device; }
    const BitmapFormat& Format() const { return format_; }
    const BmpDetails& Details() const { return details_; }
    std::size_t Stride() const { return stride_; }
    const std::uint8_t* Pixels() const { return pixels_.data(); }

    // Row stride in bytes for a width and bit count, computed in 64 bits.
    static std::uint64_t StrideFor(std::uint64_t width, int bitsPerPixel);
    // Throws EInvalidGraphic with a clear message when an image of that size cannot be held.
    static void CheckLimits(std::int64_t width, std::int64_t height, int bitsPerPixel);

private:
    void resize(int width, int height);

    int width_ = 0;
    int height_ = 0;
    BitmapFormat format_;
    BmpDetails details_;
    std::size_t stride_ = 0;
    PixelStore pixels_;
};

} // namespace vorlane

// The pixel rules of PNG: which bitmap a file reads into, how its samples become the bitmap's bytes
// (16-bit samples narrowed by rounding, grey widened, transparency applied), and which rows a
// bitmap is written from.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "image/core/bitmap.h"
#include "image/codecs/png_chunks.h"

namespace vorlane {

// 16-bit samples narrow by rounding, as the bitmap's own depth conversions do.
inline std::uint8_t narrow16(std::uint16_t v)
{
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32767) / 65535);
}

// An empty file stands for an image without pixels, as writePng gives for one: true, with
// `bitmap` emptied, when `bytes` is empty.
bool readEmptyPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap);

// Grows `pixels` to `size` bytes, new bytes zero; running out of memory is the program's error.
void growZeroed(std::vector<std::uint8_t>& pixels, std::size_t size);
// Reserves the pixel store for as much of `storeBytes` as a file of `fileBytes` could ever fill
// (deflate makes at most 1032 bytes of each byte, and one byte of 1-bit data makes 8 pixels of 4
// bytes), so a small file whose header claims a large image fails before it takes much memory;
// the store then grows with the rows.
void reserveReachable(std::vector<std::uint8_t>& pixels, std::size_t storeBytes, std::size_t fileBytes);

// How a codec hands over one row: grey or palette indexes packed at the sample depth, or samples
// of 8 or 16 bits in the named order.
enum class PngSampleOrder { Grey, Index, GreyAlpha, Rgb, Bgr, Rgba, Bgra };

// The order of a file's own samples for its colour type.
PngSampleOrder fileSampleOrder(std::uint8_t colourType);

class PngPixelRules {
public:
    explicit PngPixelRules(const PngLayout& layout);

    // 32 when the image has alpha (an alpha channel or a transparency table), else 24.
    int outputBits() const { return png_.hasAlpha() ? 32 : 24; }
    // Whether rows in this order and sample depth carry everything the file's pixels need.
    bool accepts(PngSampleOrder order, int sampleBits) const;
    // Stores one row of `png.width` pixels as blue, green, red (and alpha).
    void storeRow(PngSampleOrder order, int sampleBits, bool littleEndian, const std::uint8_t* in,
                  std::uint8_t* out) const;

private:
    // Rows of 8-bit samples laid out as most files are, in one pass each; false for any other.
    bool storeCommonRow(PngSampleOrder order, const std::uint8_t* in, std::uint8_t* out) const;

    const PngLayout& png_;
    // Each palette index's pixel as blue, green, red and alpha; an index past the palette reads
    // as opaque black.
    std::array<std::array<std::uint8_t, 4>, 256> indexed_{};
};

// The rows a bitmap is written from: blue, green, red, and alpha when the image has it.
class PngRowSource {
public:
    explicit PngRowSource(const TBitmap& bitmap);

    // The fourth byte is alpha in a plain 32-bit image and in bit fields with an alpha mask; a
    // device image's fourth byte means nothing.
    bool alpha() const { return alpha_; }
    // Row r: the bitmap's own row where it is already in this layout, else `buffer` (width x 3
    // bytes) filled by the bitmap's own conversion to 24 bits.
    const std::uint8_t* bgrRow(int r, std::uint8_t* buffer) const;

private:
    const TBitmap* source_;
    TBitmap converted_;
    BitmapFormat bgr_;  // the 24-bit form other depths are converted to
    bool alpha_ = false;
};

} // namespace vorlane

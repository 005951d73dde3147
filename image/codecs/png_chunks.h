// The chunk layer of a PNG file, read without a codec: the header, the palette and transparency
// table, and where the image data lies, each chunk checked against its CRC. A build whose PNG
// codec is the system's own checks a file with this first, so that every build refuses the same
// damaged files and the pixel rules (transparency, 16-bit narrowing) stay ours.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vorlane {

enum PngColourType : std::uint8_t {
    kPngGrey = 0,
    kPngRgb = 2,
    kPngPalette = 3,
    kPngGreyAlpha = 4,
    kPngRgba = 6,
};

// Samples in one pixel of each colour type.
inline int pngChannels(std::uint8_t colourType)
{
    switch (colourType) {
    case kPngRgb: return 3;
    case kPngGreyAlpha: return 2;
    case kPngRgba: return 4;
    default: return 1;
    }
}

struct PngLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    bool interlaced = false;
    // The palette as red, green, blue and alpha (255 where the transparency table stops).
    std::vector<std::array<std::uint8_t, 4>> palette;
    // A grey or RGB image's transparent colour, at the file's bit depth (grey in [0]).
    bool hasColourKey = false;
    std::array<std::uint16_t, 3> colourKey{};
    bool hasPaletteAlpha = false;
    // The header chunk and every image data chunk, each whole (length, type, data and CRC).
    std::span<const std::uint8_t> headerChunk;
    std::span<const std::uint8_t> paletteChunk;
    std::vector<std::span<const std::uint8_t>> imageDataChunks;

    // True when the image reads with an alpha channel: an alpha colour type or a valid
    // transparency table.
    bool hasAlpha() const
    {
        return colourType == kPngGreyAlpha || colourType == kPngRgba || hasColourKey || hasPaletteAlpha;
    }
};

// Reads and checks the chunks of `file`. Refuses (EInvalidGraphic, "The PNG image is damaged
// (...).") a bad signature, a critical chunk with a bad CRC, a cut-short file, fields a PNG may not
// hold and chunks out of order; refuses a header wider or taller than the bitmap's limit as too
// large. A damaged ancillary chunk is dropped; only the end chunk's CRC may be missing.
PngLayout readPngChunks(std::span<const std::uint8_t> file);

// A PNG file holding only the header, the palette of a palette image, the image data chunks and
// the end chunk of `layout`: what a codec must decode to give the samples, and no more.
std::vector<std::uint8_t> plainPngFile(const PngLayout& layout);

} // namespace vorlane

// The chunk layer of a PNG file, read without decoding the image: the header, the palette and
// transparency table, our pieces chunk, and where the image data lies, each chunk checked against
// its CRC. Files come from memory or are read at offsets (PngSource), so a file's image data can be
// decoded as it is read, never held whole.
#pragma once

#include <array>
#include <cstddef>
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

// The chunk our writer puts before image data that it wrote in pieces (png_writer.h): ancillary,
// private, and unsafe to copy, so a program that rewrites the image data drops it. Its data: the
// rows each image data chunk holds (4 bytes, big-endian; the last chunk holds the rest) and the
// method, 0: every chunk's data is a piece of the stream that refers to nothing before it (the
// first holds the stream's header before its piece, the last its checksum after it), and every
// piece but the last ends on a byte boundary with an empty stored block.
inline constexpr char kPngPiecesChunk[5] = "vlPI";
inline constexpr std::size_t kPngPiecesChunkLength = 5;
inline constexpr std::uint8_t kPngPiecesMethod = 0;

// Where a PNG file's bytes come from.
class PngSource {
public:
    virtual ~PngSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads `size` bytes from `offset` into `out`; they lie within size(). Fails as reading the
    // file fails.
    virtual void read(std::uint64_t offset, std::uint8_t* out, std::size_t size) = 0;
    // The whole file where it is in memory, else null.
    virtual const std::uint8_t* memory() const { return nullptr; }
};

// A file already in memory.
class PngMemory final : public PngSource {
public:
    explicit PngMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t size) override;
    const std::uint8_t* memory() const override { return bytes_.data(); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The data of one chunk: where it starts in the file, its length, and the CRC the file gives.
struct PngChunkData {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint32_t crc = 0;
};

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
    // Every image data chunk, in order, and the bytes they hold together.
    std::vector<PngChunkData> imageData;
    std::uint64_t imageDataBytes = 0;
    // The rows each image data chunk holds, from our pieces chunk; 0 where there is none.
    std::uint32_t rowsPerPiece = 0;

    // True when the image reads with an alpha channel: an alpha colour type or a valid
    // transparency table.
    bool hasAlpha() const
    {
        return colourType == kPngGreyAlpha || colourType == kPngRgba || hasColourKey || hasPaletteAlpha;
    }
    // Bits of one pixel, and bytes of one row of `pixels` pixels as stored (without the filter byte).
    int pixelBits() const { return pngChannels(colourType) * bitDepth; }
    std::uint64_t rowBytes(std::uint64_t pixels) const { return (pixels * std::uint64_t(pixelBits()) + 7) / 8; }
};

// Whether reading the chunks also checks the image data chunks' CRCs, which takes reading all of
// their bytes; a reader that checks each as it decodes it says Later.
enum class ImageDataCrc { Now, Later };

// Reads and checks the chunks of `source`. Refuses (EInvalidGraphic, "The PNG image is damaged
// (...).") a bad signature, a critical chunk with a bad CRC, a cut-short file, fields a PNG may not
// hold and chunks out of order; refuses a header wider or taller than the bitmap's limit as too
// large. A damaged ancillary chunk is dropped; only the end chunk's CRC may be missing. Ancillary
// chunks the reader has no use for before the image data are passed over unread.
PngLayout readPngChunks(PngSource& source, ImageDataCrc crc);
// The same for a file in memory, every CRC checked.
PngLayout readPngChunks(std::span<const std::uint8_t> file);

// Fails as a damaged file does when the chunk's data does not match its CRC; `type` and the data
// are what the CRC covers.
void checkChunkCrc(const char* type, std::span<const std::uint8_t> data, std::uint32_t crc);

// "The PNG image is damaged (REASON)."
[[noreturn]] void pngDamaged(const char* reason);

} // namespace vorlane

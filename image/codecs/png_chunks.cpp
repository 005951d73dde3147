// Parses untrusted input: every length is checked against the bytes left before it is used, and
// nothing is allocated from a field but the list of image data chunks, one entry per chunk read.
#include "image/codecs/png_chunks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/bitmap.h"
#include "image/codecs/deflate_engine.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Chunks read for a CRC alone are read this much at a time.
constexpr std::size_t kCrcBlockBytes = std::size_t{64} << 10;

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t be16(const std::uint8_t* p)
{
    return std::uint16_t((p[0] << 8) | p[1]);
}

bool isType(const std::uint8_t* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

bool validBitDepth(std::uint8_t colourType, std::uint8_t depth)
{
    switch (colourType) {
    case kPngGrey: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case kPngPalette: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case kPngRgb:
    case kPngGreyAlpha:
    case kPngRgba: return depth == 8 || depth == 16;
    default: return false;
    }
}

void readHeader(const std::uint8_t* data, std::uint32_t length, PngLayout& layout)
{
    if (length != 13)
        pngDamaged("header length");
    layout.width = be32(data);
    layout.height = be32(data + 4);
    layout.bitDepth = data[8];
    layout.colourType = data[9];
    if (layout.width == 0 || layout.height == 0 || layout.width > kMaxChunkLength || layout.height > kMaxChunkLength)
        pngDamaged("image size");
    if (!validBitDepth(layout.colourType, layout.bitDepth))
        pngDamaged("colour type or bit depth");
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        pngDamaged("compression, filter or interlace method");
    layout.interlaced = data[12] == 1;
    if (layout.width > std::uint32_t(kMaxBitmapSide) || layout.height > std::uint32_t(kMaxBitmapSide))
        throw EInvalidGraphic("The image is too large: the PNG file is wider or taller than " +
                              std::to_string(kMaxBitmapSide) + " pixels.");
    TBitmap::CheckLimits(layout.width, layout.height, 24);
}

// Whether the image reads a palette of `length` bytes: a grey image has no use for one, so a
// palette there is skipped rather than refused; in any other image it must fit.
bool paletteFits(const PngLayout& layout, std::uint32_t length)
{
    if (layout.colourType == kPngGrey || layout.colourType == kPngGreyAlpha)
        return false;
    const std::uint32_t entries = length / 3;
    if (length % 3 != 0 || entries == 0 || entries > 256 ||
        (layout.colourType == kPngPalette && entries > (1u << layout.bitDepth)))
        pngDamaged("palette length");
    return true;
}

void readPalette(const std::uint8_t* data, std::uint32_t length, PngLayout& layout)
{
    const std::uint32_t entries = length / 3;
    layout.palette.resize(entries);
    for (std::uint32_t i = 0; i < entries; ++i)
        layout.palette[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2], 255};
}

// Whether a transparency table of `length` bytes fits the image as read so far.
bool transparencyFits(const PngLayout& layout, std::uint32_t length)
{
    switch (layout.colourType) {
    case kPngGrey: return length == 2;
    case kPngRgb: return length == 6;
    case kPngPalette: return !layout.palette.empty() && length <= layout.palette.size();
    default: return false;
    }
}

// A transparency table that does not fit the image is an ancillary chunk in error: it is
// dropped, as a damaged one is, and the image reads without it.
void readTransparency(const std::uint8_t* data, std::uint32_t length, PngLayout& layout)
{
    const std::uint16_t limit = std::uint16_t((1u << layout.bitDepth) - 1);
    switch (layout.colourType) {
    case kPngGrey:
        if (length != 2)
            return;
        layout.colourKey = {std::uint16_t(be16(data) & limit), 0, 0};
        layout.hasColourKey = true;
        return;
    case kPngRgb:
        if (length != 6)
            return;
        layout.colourKey = {std::uint16_t(be16(data) & limit), std::uint16_t(be16(data + 2) & limit),
                            std::uint16_t(be16(data + 4) & limit)};
        layout.hasColourKey = true;
        return;
    case kPngPalette:
        if (layout.palette.empty() || length > layout.palette.size())
            return;
        for (std::uint32_t i = 0; i < length; ++i)
            layout.palette[i][3] = data[i];
        layout.hasPaletteAlpha = true;
        return;
    default:
        return;
    }
}


// Reads chunks from a source: from memory in place, from a file into a buffer of its own.
class ChunkBytes {
public:
    explicit ChunkBytes(PngSource& source) : source_(source), memory_(source.memory()) {}

    // `size` bytes at `offset`, which lie within the file.
    const std::uint8_t* at(std::uint64_t offset, std::size_t size)
    {
        if (memory_)
            return memory_ + offset;
        withMemory([&] { buffer_.resize(size); });
        source_.read(offset, buffer_.data(), size);
        return buffer_.data();
    }

    // The CRC of the chunk whose type starts at `typeOffset`, over its type and `length` bytes of data.
    std::uint32_t crcOf(std::uint64_t typeOffset, std::uint64_t length)
    {
        if (memory_)
            return crc32Of(0, memory_ + typeOffset, std::size_t(length) + 4);
        std::uint32_t crc = 0;
        for (std::uint64_t done = 0; done < length + 4;) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kCrcBlockBytes, length + 4 - done));
            crc = crc32Of(crc, at(typeOffset + done, n), n);
            done += n;
        }
        return crc;
    }

private:
    PngSource& source_;
    const std::uint8_t* memory_;
    std::vector<std::uint8_t> buffer_;
};

} // namespace

void PngMemory::read(std::uint64_t offset, std::uint8_t* out, std::size_t size)
{
    std::memcpy(out, bytes_.data() + offset, size);
}

void pngDamaged(const char* reason)
{
    throw EInvalidGraphic(std::string("The PNG image is damaged (") + reason + ").");
}

void checkChunkCrc(const char* type, std::span<const std::uint8_t> data, std::uint32_t crc)
{
    std::uint32_t computed = crc32Of(0, reinterpret_cast<const std::uint8_t*>(type), 4);
    computed = crc32Of(computed, data.data(), data.size());
    if (computed != crc)
        pngDamaged("image data CRC");
}

PngLayout readPngChunks(PngSource& source, ImageDataCrc imageCrc)
{
    const std::uint64_t size = source.size();
    ChunkBytes bytes(source);
    if (size < sizeof kSignature || std::memcmp(bytes.at(0, sizeof kSignature), kSignature, sizeof kSignature) != 0)
        pngDamaged("not a PNG signature");
    PngLayout layout;
    bool seenHeader = false, seenPalette = false, seenTransparency = false, dataEnded = false;
    std::vector<std::uint8_t> transparency;
    bool hasTransparency = false;
    std::uint64_t at = sizeof kSignature;
    const auto addImageData = [&](std::uint64_t dataAt, std::uint32_t length, std::uint32_t crc) {
        if (dataEnded)
            pngDamaged("image data chunks apart");
        if (layout.colourType == kPngPalette && !seenPalette)
            pngDamaged("palette image without palette");
        layout.imageData.push_back({dataAt, length, crc});
        layout.imageDataBytes += length;
    };
    for (;;) {
        if (size - at < 8)
            pngDamaged("the file ends before its end chunk");
        std::uint8_t head[8];
        std::memcpy(head, bytes.at(at, 8), 8);
        const std::uint32_t length = be32(head);
        const std::uint8_t* type = head + 4;
        if (length > kMaxChunkLength)
            pngDamaged("chunk length");
        const bool critical = (type[0] & 0x20) == 0;
        if (isType(type, "IEND")) {
            // The end chunk is the same in every file; a file cut inside its CRC still holds the
            // whole image.
            if (length != 0)
                pngDamaged("end chunk length");
            if (!seenHeader || layout.imageData.empty())
                pngDamaged("no image data");
            if (hasTransparency)
                readTransparency(transparency.data(), std::uint32_t(transparency.size()), layout);
            return layout;
        }
        if (size - at < std::uint64_t(length) + 12)
            pngDamaged("the file ends inside a chunk");
        const std::uint64_t dataAt = at + 8;
        at += std::uint64_t(length) + 12;
        const bool imageData = isType(type, "IDAT");
        // Image data is checked now, or by the decoder as it reads it. An ancillary chunk we have no
        // use for between the header and the image data changes nothing, damaged or not.
        const bool known = isType(type, "tRNS") || isType(type, kPngPiecesChunk);
        if (seenHeader && layout.imageData.empty() && !critical && !known)
            continue;
        const std::uint32_t storedCrc = be32(bytes.at(dataAt + length, 4));
        if (imageData && imageCrc == ImageDataCrc::Later && seenHeader) {
            addImageData(dataAt, length, storedCrc);
            continue;
        }
        // Chunks of a length they cannot have are refused or dropped as they would be once read.
        if (isType(type, "IHDR") && length != 13)
            pngDamaged(seenHeader ? "second header chunk" : "header length");
        if (bytes.crcOf(dataAt - 4, length) != storedCrc) {
            if (critical)
                pngDamaged("chunk CRC");
            continue;  // a damaged ancillary chunk is dropped
        }
        // An ancillary chunk of a type no program knows is skipped, whatever its name holds.
        for (int i = 0; critical && i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                pngDamaged("chunk type");
        if (!seenHeader) {
            if (!isType(type, "IHDR"))
                pngDamaged("the header chunk is not first");
            readHeader(bytes.at(dataAt, length), length, layout);
            seenHeader = true;
            continue;
        }
        if (!layout.imageData.empty() && !imageData)
            dataEnded = true;
        if (imageData) {
            addImageData(dataAt, length, storedCrc);
        } else if (isType(type, "IHDR")) {
            pngDamaged("second header chunk");
        } else if (isType(type, "PLTE")) {
            // A later palette replaces an earlier one, as the other readers do.
            if (!layout.imageData.empty())
                pngDamaged("palette out of place");
            if (paletteFits(layout, length))
                readPalette(bytes.at(dataAt, length), length, layout);
            seenPalette = true;
        } else if (isType(type, "tRNS")) {
            // The first table that fits the image counts; one that does not (before a palette
            // image's palette, too long, in an image with alpha) is dropped, and a later one may fit.
            if (!seenTransparency && layout.imageData.empty() && transparencyFits(layout, length)) {
                const std::uint8_t* data = bytes.at(dataAt, length);
                transparency.assign(data, data + length);
                hasTransparency = true;
                seenTransparency = true;
            }
        } else if (isType(type, kPngPiecesChunk)) {
            if (layout.imageData.empty() && length == kPngPiecesChunkLength) {
                const std::uint8_t* data = bytes.at(dataAt, length);
                if (data[4] == kPngPiecesMethod)
                    layout.rowsPerPiece = be32(data);
            }
        } else if (critical) {
            pngDamaged("unknown critical chunk");
        }
    }
}

PngLayout readPngChunks(std::span<const std::uint8_t> file)
{
    PngMemory memory(file);
    return readPngChunks(memory, ImageDataCrc::Now);
}

} // namespace vorlane

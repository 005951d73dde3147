// Parses untrusted input: every length is checked against the bytes left before it is used, and
// nothing is allocated from a field but the list of image data chunks, one entry per chunk read.
#include "image/codecs/png_chunks.h"

#include <cstring>
#include <string>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/bitmap.h"

namespace vorlane {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

[[noreturn]] void damaged(const char* reason)
{
    throw EInvalidGraphic(std::string("The PNG image is damaged (") + reason + ").");
}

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
        damaged("header length");
    layout.width = be32(data);
    layout.height = be32(data + 4);
    layout.bitDepth = data[8];
    layout.colourType = data[9];
    if (layout.width == 0 || layout.height == 0 || layout.width > kMaxChunkLength || layout.height > kMaxChunkLength)
        damaged("image size");
    if (!validBitDepth(layout.colourType, layout.bitDepth))
        damaged("colour type or bit depth");
    if (data[10] != 0 || data[11] != 0 || data[12] > 1)
        damaged("compression, filter or interlace method");
    layout.interlaced = data[12] == 1;
    if (layout.width > std::uint32_t(kMaxBitmapSide) || layout.height > std::uint32_t(kMaxBitmapSide))
        throw EInvalidGraphic("The image is too large: the PNG file is wider or taller than " +
                              std::to_string(kMaxBitmapSide) + " pixels.");
    TBitmap::CheckLimits(layout.width, layout.height, 24);
}

void readPalette(const std::uint8_t* data, std::uint32_t length, PngLayout& layout)
{
    // A grey image has no use for a palette, so one there is skipped rather than refused.
    if (layout.colourType == kPngGrey || layout.colourType == kPngGreyAlpha)
        return;
    const std::uint32_t entries = length / 3;
    if (length % 3 != 0 || entries == 0 || entries > 256 ||
        (layout.colourType == kPngPalette && entries > (1u << layout.bitDepth)))
        damaged("palette length");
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

} // namespace

PngLayout readPngChunks(std::span<const std::uint8_t> file)
{
    if (file.size() < sizeof kSignature || std::memcmp(file.data(), kSignature, sizeof kSignature) != 0)
        damaged("not a PNG signature");
    PngLayout layout;
    bool seenHeader = false, seenPalette = false, seenTransparency = false, dataEnded = false;
    std::span<const std::uint8_t> transparency;
    std::size_t at = sizeof kSignature;
    for (;;) {
        if (file.size() - at < 8)
            damaged("the file ends before its end chunk");
        const std::uint8_t* chunk = file.data() + at;
        const std::uint32_t length = be32(chunk);
        const std::uint8_t* type = chunk + 4;
        const std::uint8_t* data = chunk + 8;
        if (length > kMaxChunkLength)
            damaged("chunk length");
        const bool critical = (type[0] & 0x20) == 0;
        if (isType(type, "IEND")) {
            // The end chunk is the same in every file; a file cut inside its CRC still holds the
            // whole image.
            if (length != 0)
                damaged("end chunk length");
            if (!seenHeader || layout.imageDataChunks.empty())
                damaged("no image data");
            if (transparency.data())
                readTransparency(transparency.data(), std::uint32_t(transparency.size()), layout);
            return layout;
        }
        if (file.size() - at < std::size_t(length) + 12)
            damaged("the file ends inside a chunk");
        const std::span<const std::uint8_t> whole(chunk, std::size_t(length) + 12);
        const std::uint32_t crc = std::uint32_t(crc32(crc32(0, nullptr, 0), type, uInt(length) + 4));
        at += whole.size();
        if (crc != be32(data + length)) {
            if (critical)
                damaged("chunk CRC");
            continue;  // a damaged ancillary chunk is dropped
        }
        // An ancillary chunk of a type no program knows is skipped, whatever its name holds.
        for (int i = 0; critical && i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z')))
                damaged("chunk type");
        if (!seenHeader) {
            if (!isType(type, "IHDR"))
                damaged("the header chunk is not first");
            readHeader(data, length, layout);
            layout.headerChunk = whole;
            seenHeader = true;
            continue;
        }
        if (!layout.imageDataChunks.empty() && !isType(type, "IDAT"))
            dataEnded = true;
        if (isType(type, "IDAT")) {
            if (dataEnded)
                damaged("image data chunks apart");
            if (layout.colourType == kPngPalette && !seenPalette)
                damaged("palette image without palette");
            layout.imageDataChunks.push_back(whole);
        } else if (isType(type, "IHDR")) {
            damaged("second header chunk");
        } else if (isType(type, "PLTE")) {
            // A later palette replaces an earlier one, as the other readers do.
            if (!layout.imageDataChunks.empty())
                damaged("palette out of place");
            readPalette(data, length, layout);
            layout.paletteChunk = whole;
            seenPalette = true;
        } else if (isType(type, "tRNS")) {
            // The first table that fits the image counts; one that does not (before a palette
            // image's palette, too long, in an image with alpha) is dropped, and a later one may fit.
            if (!seenTransparency && layout.imageDataChunks.empty() && transparencyFits(layout, length)) {
                transparency = std::span(data, length);
                seenTransparency = true;
            }
        } else if (critical) {
            damaged("unknown critical chunk");
        }
    }
}

std::vector<std::uint8_t> plainPngFile(const PngLayout& layout)
{
    static constexpr std::uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    std::size_t size = sizeof kSignature + layout.headerChunk.size() + sizeof kEnd;
    if (layout.colourType == kPngPalette)
        size += layout.paletteChunk.size();
    for (const std::span<const std::uint8_t> chunk : layout.imageDataChunks)
        size += chunk.size();
    std::vector<std::uint8_t> file = allocateZeroed(size);
    std::size_t at = 0;
    const auto append = [&file, &at](std::span<const std::uint8_t> bytes) {
        std::memcpy(file.data() + at, bytes.data(), bytes.size());
        at += bytes.size();
    };
    append(kSignature);
    append(layout.headerChunk);
    if (layout.colourType == kPngPalette)
        append(layout.paletteChunk);
    for (const std::span<const std::uint8_t> chunk : layout.imageDataChunks)
        append(chunk);
    append(kEnd);
    return file;
}

} // namespace vorlane

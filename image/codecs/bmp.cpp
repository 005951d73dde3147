// Parses untrusted input: every field is checked before it decides a size, an offset or an allocation.
#include "image/codecs/bmp.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/memory.h"

namespace vorlane {

namespace {

// Little-endian fields over a byte span that knows how many bytes are left. Running out of bytes
// inside a header, the masks or the colour table is a read error.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    void seek(std::size_t position) { pos_ = std::min(position, data_.size()); }
    void need(std::uint64_t count) const
    {
        if (count > remaining())
            throw EReadError(kMsgStreamRead);
    }
    std::uint16_t u16()
    {
        need(2);
        const std::uint16_t v = std::uint16_t(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    std::uint32_t u32()
    {
        need(4);
        const std::uint32_t v = std::uint32_t(data_[pos_]) | (std::uint32_t(data_[pos_ + 1]) << 8) |
                                (std::uint32_t(data_[pos_ + 2]) << 16) | (std::uint32_t(data_[pos_ + 3]) << 24);
        pos_ += 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

// How far a header may promise more than its file holds. A file cut short still loads, its missing
// rows black, but no header makes the reader allocate far beyond what the bytes can fill.
// Uncompressed: up to a screen's worth of missing pixel bytes (640 x 480 at 24 bits is 900 KiB)...
constexpr std::uint64_t kShortPixelSlackBytes = std::uint64_t{1} << 20;
// ...and beyond that, the file must hold at least an eighth of the pixel bytes it declares.
constexpr std::uint64_t kShortPixelFactor = 8;
// Run-length: a 2-byte run draws at most 255 pixels, so a stream byte accounts for at most 128.
constexpr std::uint64_t kRlePixelsPerStreamByte = 128;
// Deltas, ends of line and an early end leave pixels unpainted; allow that much area besides
// (1024 x 1024, 4 MiB held), as files that skip transparent regions do.
constexpr std::uint64_t kRleSkippedPixels = std::uint64_t{1} << 20;

struct BmpHeader {
    std::uint32_t offBits = 0;
    std::uint32_t size = 0;  // of the info header
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive; see topDown
    bool topDown = false;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t colorsUsed = 0;
    std::int32_t xPelsPerMeter = 0;
    std::int32_t yPelsPerMeter = 0;
    ColourMasks masks;
    bool coreHeader = false;  // OS/2 12-byte header: 16-bit sizes, 3-byte palette entries
    bool os2v2 = false;       // OS/2 2.x header: its compression codes differ above 2
};

bool knownHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
    }
}

BmpHeader readHeader(ByteReader& in)
{
    BmpHeader h;
    in.need(14);
    in.seek(10);
    h.offBits = in.u32();
    h.size = in.u32();
    if (!knownHeaderSize(h.size))
        throw EInvalidGraphic(kMsgInvalidBitmap);
    in.need(h.size - 4);
    const std::size_t end = 14 + h.size;
    if (h.size == 12) {
        h.coreHeader = true;
        h.width = in.u16();
        h.height = in.u16();
        h.planes = in.u16();
        h.bitCount = in.u16();
    } else {
        h.os2v2 = h.size == 16 || h.size == 64;
        h.width = in.i32();
        const std::int64_t height = in.i32();
        h.topDown = height < 0;
        h.height = height < 0 ? -height : height;
        h.planes = in.u16();
        h.bitCount = in.u16();
        if (h.size >= 40) {
            h.compression = in.u32();
            in.u32();  // image size: never trusted for sizes
            h.xPelsPerMeter = in.i32();
            h.yPelsPerMeter = in.i32();
            h.colorsUsed = in.u32();
            in.u32();  // colours important
        }
        if (!h.os2v2 && h.size >= 52) {
            h.masks.red = in.u32();
            h.masks.green = in.u32();
            h.masks.blue = in.u32();
            if (h.size >= 56)
                h.masks.alpha = in.u32();
        }
    }
    in.seek(end);
    return h;
}

// The (bit count, compression, header) combinations this reader decodes.
void checkSupported(const BmpHeader& h)
{
    if (h.planes != 1)
        throw EInvalidGraphic(kMsgInvalidBitmap);
    const unsigned bits = h.bitCount;
    bool ok = false;
    switch (h.compression) {
    case kCompressionNone: ok = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32; break;
    case kCompressionRle8: ok = bits == 8; break;
    case kCompressionRle4: ok = bits == 4; break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields: ok = !h.os2v2 && (bits == 16 || bits == 32); break;
    default: ok = false;
    }
    if (!ok || h.width <= 0 || h.height == 0)
        throw EInvalidGraphic(kMsgInvalidBitmap);
    // Bottom-up order is part of the run-length format; a top-down coded image is refused.
    if (h.topDown && (h.compression == kCompressionRle8 || h.compression == kCompressionRle4))
        throw EInvalidGraphic(kMsgInvalidBitmap);
}

// Run-length coded 8- and 4-bit data, decoded into 32-bit pixels. Leniency, decided once:
// runs that pass the right edge are clipped to the row, a delta or end of line past the last row
// and a stream that ends early stop decoding, and pixels never written keep the colour of
// palette entry 0. Every step consumes input, so the loop always ends.
void decodeRle(std::span<const std::uint8_t> data, bool fourBit, const std::array<PaletteEntry, 256>& palette,
               std::int64_t width, std::int64_t height, std::vector<std::uint8_t>& pixels)
{
    const std::size_t stride = std::size_t(width) * 4;
    const PaletteEntry background = palette[0];
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = background.blue;
        pixels[i + 1] = background.green;
        pixels[i + 2] = background.red;
    }
    std::int64_t x = 0;
    std::int64_t y = 0;  // counted from the bottom row
    auto put = [&](unsigned index) {
        if (x < width) {
            std::uint8_t* p = pixels.data() + std::size_t(height - 1 - y) * stride + std::size_t(x) * 4;
            const PaletteEntry& e = palette[index];
            p[0] = e.blue;
            p[1] = e.green;
            p[2] = e.red;
        }
        ++x;
    };
    const std::size_t n = data.size();
    std::size_t p = 0;
    while (p + 1 < n && y < height) {
        const unsigned count = data[p];
        const unsigned value = data[p + 1];
        p += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count && x < width; ++k)
                put(fourBit ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (p + 1 >= n)
                break;
            x += data[p];
            y += data[p + 1];
            p += 2;
        } else {  // absolute run of `value` indices, padded to a 16-bit boundary
            const std::size_t bytes = fourBit ? (value + 1) / 2 : value;
            for (unsigned k = 0; k < value; ++k) {
                const std::size_t at = p + (fourBit ? k / 2 : k);
                if (at >= n)
                    return;
                put(fourBit ? ((k & 1) ? (data[at] & 0x0F) : (data[at] >> 4)) : data[at]);
            }
            p += bytes + (bytes & 1);
        }
    }
}

// Refuses a header that promises far more pixels than the bytes after the pixel offset can give.
void checkFileHoldsImage(const BmpHeader& h, bool rle, std::uint64_t stride, std::uint64_t dataBytes)
{
    const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
    if (rle) {
        const std::uint64_t pixels = std::uint64_t(h.width) * std::uint64_t(h.height);
        if (pixels > dataBytes * kRlePixelsPerStreamByte + kRleSkippedPixels)
            throw EInvalidGraphic("The file is too short for its image: " + size + " cannot come from " +
                                  std::to_string(dataBytes) + " bytes of run-length data.");
        return;
    }
    const std::uint64_t declared = stride * std::uint64_t(h.height);
    if (declared > dataBytes * kShortPixelFactor + kShortPixelSlackBytes)
        throw EInvalidGraphic("The file is too short for its image: " + size + " need " +
                              std::to_string(declared) + " bytes of pixel data, and the file holds " +
                              std::to_string(dataBytes) + ".");
}

} // namespace

namespace {

// What the header and colour table say, checked: the stored form, the size, where the pixels are.
struct ParsedBmp {
    BmpHeader h;
    bool rle = false;
    std::uint64_t stride = 0;
    BitmapFormat format;
    std::array<PaletteEntry, 256> table{};  // indices past the table read as black
    std::size_t pixelStart = 0;
    std::uint64_t dataBytes = 0;  // from pixelStart to the end of the file
};

// Reads the header, masks and colour table from `bytes`, the first bytes of a file of `fileSize`
// bytes (all of it, or a prefix: running out of the prefix is a read error as running out of the
// file is). Every check that decides a size or an offset happens here.
ParsedBmp parseBmp(std::span<const std::uint8_t> bytes, std::uint64_t fileSize, const BmpReadLimits& limits)
{
    ParsedBmp p;
    ByteReader in(bytes);
    in.need(14);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        throw EInvalidGraphic(kMsgInvalidBitmap);
    BmpHeader& h = p.h;
    h = readHeader(in);
    checkSupported(h);

    p.rle = h.compression == kCompressionRle8 || h.compression == kCompressionRle4;
    const bool rle = p.rle;
    const bool bitFields = h.compression == kCompressionBitFields || h.compression == kCompressionAlphaBitFields;
    const int storedBits = rle ? 32 : h.bitCount;
    TBitmap::CheckLimits(h.width, h.height, storedBits);
    const std::uint64_t stride = TBitmap::StrideFor(std::uint64_t(h.width), storedBits);
    p.stride = stride;
    if (stride * std::uint64_t(h.height) > limits.maxPixelBytes)
        throw EInvalidGraphic("The image is too large: " + std::to_string(h.width) + " x " +
                              std::to_string(h.height) + " pixels.");

    // Masks after a 40-byte header; the longer headers carry them inside.
    if (bitFields && h.size == 40) {
        h.masks.red = in.u32();
        h.masks.green = in.u32();
        h.masks.blue = in.u32();
        if (h.compression == kCompressionAlphaBitFields)
            h.masks.alpha = in.u32();
    }

    // The colour table follows the headers and masks; the pixel offset says where the pixels
    // begin. An offset inside the headers or inside a table of a stated length is a writer's slip
    // and is ignored: the pixels follow the table. Where the header states no usable length (the
    // OS/2 header has no field for it), an offset inside the implied table ends a short table
    // there, except at the table's very start, which would leave an indexed image no colours.
    const std::size_t tableStart = in.position();
    const unsigned entrySize = h.coreHeader ? 3 : 4;
    const std::uint64_t implied = h.bitCount <= 8 ? (std::uint64_t{1} << h.bitCount) : 0;
    const bool lengthStated = h.colorsUsed != 0 && h.colorsUsed <= (implied != 0 ? implied : 256);
    std::uint64_t entries = h.colorsUsed != 0 ? h.colorsUsed : implied;
    bool offsetUsable = h.offBits >= tableStart && h.offBits < fileSize;
    if (offsetUsable && h.offBits < tableStart + entries * entrySize) {
        if (lengthStated || h.offBits == tableStart) {
            offsetUsable = false;
            if (!lengthStated)
                entries = implied;
        } else {
            entries = (h.offBits - tableStart) / entrySize;
        }
    }
    in.need(entries * entrySize);

    BitmapFormat& format = p.format;
    format.bitsPerPixel = storedBits;
    format.device = rle;
    format.hasMasks = bitFields;
    if (bitFields)
        format.masks = h.masks;
    const std::size_t kept = std::size_t(std::min<std::uint64_t>(entries, 256));
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint8_t* e = bytes.data() + tableStart + i * entrySize;
        p.table[i] = {e[0], e[1], e[2], 0};
    }
    if (!rle)
        format.palette.assign(p.table.begin(), p.table.begin() + std::ptrdiff_t(kept));

    p.pixelStart = offsetUsable ? h.offBits : tableStart + std::size_t(entries) * entrySize;
    // A table that ends past the file's end was refused by need() above, whose bytes are the file's.
    p.dataBytes = fileSize - std::min<std::uint64_t>(p.pixelStart, fileSize);
    checkFileHoldsImage(h, rle, stride, p.dataBytes);
    return p;
}

} // namespace

std::optional<Shortfall> readBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap, const BmpReadLimits& limits)
{
    if (bytes.empty()) {
        BitmapFormat empty;
        empty.device = true;
        bitmap.Assign(0, 0, empty, {});
        return std::nullopt;
    }
    ParsedBmp p = parseBmp(bytes, bytes.size(), limits);
    const BmpHeader& h = p.h;
    const std::uint64_t stride = p.stride;
    const std::span<const std::uint8_t> data = bytes.subspan(p.pixelStart);

    std::vector<std::uint8_t> pixels;
    std::optional<Shortfall> shortfall;
    if (!p.rle && data.size() / stride >= std::uint64_t(h.height)) {
        // Every row is in the file: copy them in without clearing the store first.
        withMemory([&] { pixels.reserve(std::size_t(stride * std::uint64_t(h.height))); });
        for (std::int64_t row = 0; row < h.height; ++row) {
            const std::int64_t fileRow = h.topDown ? row : h.height - 1 - row;
            const std::uint8_t* from = data.data() + std::size_t(fileRow) * stride;
            pixels.insert(pixels.end(), from, from + stride);
        }
    } else if (p.rle) {
        pixels = allocateZeroed(stride * std::uint64_t(h.height));
        decodeRle(data, h.compression == kCompressionRle4, p.table, h.width, h.height, pixels);
    } else {
        // A file that ends inside the pixel data loads; the rows it lacks stay zero. The last
        // stored row's fill is not needed, so a file that lacks only that lacks nothing.
        const std::uint64_t needed = stride * std::uint64_t(h.height - 1) +
                                     (std::uint64_t(h.width) * std::uint64_t(h.bitCount) + 7) / 8;
        if (data.size() < needed)
            shortfall = Shortfall{data.size(), needed};
        pixels = allocateZeroed(stride * std::uint64_t(h.height));
        for (std::int64_t i = 0; i < h.height; ++i) {
            const std::uint64_t from = std::uint64_t(i) * stride;
            if (from >= data.size())
                break;
            const std::size_t count = std::size_t(std::min<std::uint64_t>(stride, data.size() - from));
            const std::int64_t row = h.topDown ? i : h.height - 1 - i;
            std::memcpy(pixels.data() + std::size_t(row) * stride, data.data() + from, count);
        }
    }
    bitmap.Assign(int(h.width), int(h.height), std::move(p.format), std::move(pixels),
                  BmpDetails{h.xPelsPerMeter, h.yPelsPerMeter});
    return shortfall;
}

std::optional<BmpRowLayout> uncompressedBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileLength,
                                                  const BmpReadLimits& limits)
{
    if (head.empty() || head.size() > fileLength)
        return std::nullopt;
    ParsedBmp p;
    try {
        p = parseBmp(head, fileLength, limits);
    } catch (const Exception&) {
        return std::nullopt;  // readBmp gives the reason
    }
    if (p.rle || p.dataBytes / p.stride < std::uint64_t(p.h.height))
        return std::nullopt;
    BmpRowLayout layout;
    layout.width = int(p.h.width);
    layout.height = int(p.h.height);
    layout.format = std::move(p.format);
    layout.details = BmpDetails{p.h.xPelsPerMeter, p.h.yPelsPerMeter};
    layout.pixelStart = p.pixelStart;
    layout.stride = p.stride;
    layout.topDown = p.h.topDown;
    return layout;
}

namespace {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void u16(std::uint16_t v)
    {
        out_.push_back(std::uint8_t(v));
        out_.push_back(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out_.push_back(std::uint8_t(v >> (8 * i)));
    }

private:
    std::vector<std::uint8_t>& out_;
};

} // namespace

std::vector<std::uint8_t> bmpHeaderFor(int width, int height, const BitmapFormat& f, const BmpDetails& details)
{
    std::vector<std::uint8_t> out;
    const int bits = f.bitsPerPixel;
    const bool masks = f.hasMasks && !f.device && (bits == 16 || bits == 32);
    std::size_t entries = f.device ? 0 : std::min<std::size_t>(f.palette.size(), 256);
    if (bits <= 8)
        entries = std::min<std::size_t>(entries, std::size_t{1} << bits);
    // An indexed image read with no colours shows every index as black. A count of 0 would tell
    // every reader that a full table follows, so it gets one black entry: the same pixels, and a
    // file that reads back.
    const bool blackEntry = bits <= 8 && entries == 0;
    if (blackEntry)
        entries = 1;
    const std::uint64_t imageSize = TBitmap::StrideFor(std::uint64_t(width), bits) * std::uint64_t(height);
    const std::uint32_t offset = std::uint32_t(14 + 40 + (masks ? 12 : 0) + entries * 4);
    const std::uint64_t fileSize = offset + imageSize;

    out.reserve(offset);
    ByteWriter w(out);
    out.push_back('B');
    out.push_back('M');
    w.u32(std::uint32_t(fileSize));    // file length
    w.u16(0);                          // reserved
    w.u16(0);                          // reserved
    w.u32(offset);                     // pixel offset
    w.u32(40);                         // info header length
    w.u32(std::uint32_t(width));       // width
    w.u32(std::uint32_t(height));      // height: positive, bottom row first
    w.u16(1);                          // planes
    w.u16(std::uint16_t(bits));        // bits per pixel
    w.u32(masks ? 3 : 0);              // compression
    w.u32(std::uint32_t(imageSize));   // image size
    w.u32(std::uint32_t(details.xPelsPerMeter));  // horizontal resolution
    w.u32(std::uint32_t(details.yPelsPerMeter));  // vertical resolution
    w.u32(std::uint32_t(entries));     // colours used
    w.u32(0);                          // colours important
    if (masks) {
        w.u32(f.masks.red);
        w.u32(f.masks.green);
        w.u32(f.masks.blue);
    }
    if (blackEntry)
        out.insert(out.end(), {0, 0, 0, 0});
    for (std::size_t i = 0; i < entries && !blackEntry; ++i) {
        const PaletteEntry& e = f.palette[i];
        out.insert(out.end(), {e.blue, e.green, e.red, 0});
    }
    return out;
}

std::vector<std::uint8_t> writeBmp(const TBitmap& bitmap)
{
    std::vector<std::uint8_t> out;
    if (bitmap.Empty())
        return out;
    out = bmpHeaderFor(bitmap.Width(), bitmap.Height(), bitmap.Format(), bitmap.Details());
    const std::size_t stride = bitmap.Stride();
    withMemory([&] { out.reserve(out.size() + stride * std::size_t(bitmap.Height())); });
    for (int r = bitmap.Height() - 1; r >= 0; --r) {
        const std::uint8_t* row = bitmap.Pixels() + std::size_t(r) * stride;
        out.insert(out.end(), row, row + stride);
    }
    return out;
}

void TBitmap::LoadFromBmpBytes(std::span<const std::uint8_t> bytes)
{
    readBmp(bytes, *this);
}

std::vector<std::uint8_t> TBitmap::SaveToBmpBytes() const
{
    return writeBmp(*this);
}

void TBitmap::LoadFromBmpFile(const std::string& fileName)
{
    const std::vector<std::uint8_t> bytes = readWholeFile(fileName);
    LoadFromBmpBytes(bytes);
}

void TBitmap::SaveToBmpFile(const std::string& fileName)
{
    const std::vector<std::uint8_t> bytes = SaveToBmpBytes();
    safeWriteFile(fileName, bytes);
}

} // namespace vorlane

// Parses untrusted input: the image data of PNG files. Every size is worked out in 64 bits from
// the header, checked before it is allocated, and bounded by what the file's image data can give
// (deflate makes at most 1032 bytes of one); every row is filled from the stream or refused.
#include "image/codecs/png_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <optional>
#include <string>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/codecs/deflate.h"
#include "image/codecs/deflate_engine.h"

namespace vorlane {

namespace {

// Image data inflated whole at most, and at most when the holding is bounded.
constexpr std::uint64_t kWholeBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kBoundedWholeBytes = std::uint64_t{4} << 20;
// Deflate gives at most this many bytes of one.
constexpr std::uint64_t kMaxInflation = 1032;
// Compressed bytes read at a time when the stream is inflated as it is read.
constexpr std::size_t kReadBlockBytes = std::size_t{256} << 10;
// Pieces inflated ahead of the one being taken: one for each core of the machines the program is
// made for.
constexpr std::size_t kPiecesAhead = 3;
// An empty final block: what a piece that is not the last is given to end on when inflated alone.
constexpr std::uint8_t kFinalEmptyBlock[2] = {0x03, 0x00};

struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::uint32_t passSize(std::uint32_t size, std::uint32_t start, std::uint32_t step)
{
    return size > start ? (size - start + step - 1) / step : 0;
}

std::uint32_t be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The bytes of the decompressed image data: a filter byte and the samples of every row, pass
// after pass for an interlaced image.
std::uint64_t imageDataSize(const PngLayout& png)
{
    if (!png.interlaced)
        return (png.rowBytes(png.width) + 1) * std::uint64_t(png.height);
    std::uint64_t total = 0;
    for (const Pass& p : kAdam7) {
        const std::uint32_t w = passSize(png.width, p.x0, p.dx), h = passSize(png.height, p.y0, p.dy);
        if (w > 0 && h > 0)
            total += (png.rowBytes(w) + 1) * std::uint64_t(h);
    }
    return total;
}

// The two bytes before a zlib stream: deflate, a window of at most 32 KiB, no preset dictionary.
void checkZlibHeader(const std::uint8_t* header)
{
    const unsigned cmf = header[0], flg = header[1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0)
        pngDamaged("image data header");
}

// Reads image data chunks' bytes, checking each chunk's CRC where the chunk layer left it.
class ChunkReader {
public:
    explicit ChunkReader(PngSource& source) : source_(source), checked_(source.memory() != nullptr) {}

    // The whole data of `chunk` into `out` (which it must fit), its CRC checked.
    void readWhole(const PngChunkData& chunk, std::uint8_t* out)
    {
        source_.read(chunk.offset, out, chunk.length);
        if (!checked_)
            checkChunkCrc("IDAT", {out, chunk.length}, chunk.crc);
    }

    PngSource& source() { return source_; }
    bool checked() const { return checked_; }

private:
    PngSource& source_;
    bool checked_;
};

} // namespace

class PngRowDecoder::Inflow {
public:
    virtual ~Inflow() = default;
    // The next `size` bytes of the decompressed image data, valid until the next call.
    virtual const std::uint8_t* next(std::size_t size) = 0;
    // After the last of them: the stream must end there, with the right checksum.
    virtual void finish() = 0;
};

namespace {

// All the image data gathered and inflated by the deflate engine in one go.
class WholeInflow final : public PngRowDecoder::Inflow {
public:
    WholeInflow(PngSource& source, const PngLayout& png, std::uint64_t total)
    {
        if (total > kMaxInflation * png.imageDataBytes + kMaxInflation)
            pngDamaged("too little image data");
        ChunkReader reader(source);
        // One chunk of a file in memory is used where it lies; anything else is gathered first.
        std::vector<std::uint8_t> gathered;
        const std::uint8_t* data = nullptr;
        if (source.memory() && png.imageData.size() == 1) {
            data = source.memory() + png.imageData[0].offset;
        } else {
            gathered = allocateZeroed(png.imageDataBytes);
            std::size_t at = 0;
            for (const PngChunkData& chunk : png.imageData) {
                reader.readWhole(chunk, gathered.data() + at);
                at += chunk.length;
            }
            data = gathered.data();
        }
        const std::size_t size = std::size_t(png.imageDataBytes);
        if (size < 2)
            pngDamaged("too little image data");
        checkZlibHeader(data);
        bytes_ = withMemory([&] { return UninitialisedBytes(std::size_t(total)); });
        const std::optional<std::size_t> used = inflateWhole(data + 2, size - 2, bytes_.data(), bytes_.size());
        if (!used)
            pngDamaged("image data");
        if (size - 2 - *used < 4)
            pngDamaged("image data checksum missing");
        if (be32(data + 2 + *used) != adler32Of(1, bytes_.data(), bytes_.size()))
            pngDamaged("image data checksum");
    }

    const std::uint8_t* next(std::size_t size) override
    {
        if (bytes_.size() - at_ < size)
            pngDamaged("too little image data");
        const std::uint8_t* out = bytes_.data() + at_;
        at_ += size;
        return out;
    }

    void finish() override {}

private:
    UninitialisedBytes bytes_;
    std::size_t at_ = 0;
};

// Our writer's pieces (png_chunks.h, kPngPiecesChunk): each image data chunk inflated on its own,
// a few side by side, each checked to end exactly where its chunk does.
class PieceInflow final : public PngRowDecoder::Inflow {
public:
    // Whether the image data lies in pieces this reader takes: one chunk for every `rowsPerPiece`
    // rows, none larger than its rows could ever need. Any other file is inflated as one stream.
    static bool fits(const PngLayout& png)
    {
        if (png.rowsPerPiece == 0 || png.interlaced)
            return false;
        const std::uint64_t pieces = (std::uint64_t(png.height) + png.rowsPerPiece - 1) / png.rowsPerPiece;
        if (pieces != png.imageData.size())
            return false;
        const std::uint64_t pieceBytes = (png.rowBytes(png.width) + 1) * png.rowsPerPiece;
        if (pieceBytes > kWholeBytes)
            return false;
        for (std::size_t i = 0; i < png.imageData.size(); ++i) {
            const std::uint64_t framing = (i == 0 ? 2 : 0) + (i + 1 == png.imageData.size() ? 4 : 0);
            const std::uint64_t length = png.imageData[i].length;
            // Stored blocks at worst, five bytes of framing for every 65535.
            if (length < framing + 1 || length > framing + pieceBytes + 5 * (pieceBytes / 65535 + 2) + 64)
                return false;
        }
        return true;
    }

    PieceInflow(PngSource& source, const PngLayout& png) : reader_(source), png_(png)
    {
        rowBytes_ = png.rowBytes(png.width) + 1;
        while (ahead_.size() < kPiecesAhead && started_ < png_.imageData.size())
            startNext();
    }

    const std::uint8_t* next(std::size_t size) override
    {
        if (current_.size - at_ < size) {
            if (at_ != current_.size || ahead_.empty())
                pngDamaged("image data pieces");
            takeNext();
            if (current_.size < size)
                pngDamaged("image data pieces");
        }
        const std::uint8_t* out = current_.bytes.data() + at_;
        at_ += size;
        return out;
    }

    void finish() override
    {
        if (at_ != current_.size || !ahead_.empty() || started_ != png_.imageData.size())
            pngDamaged("image data pieces");
        if (stored_ != adler_)
            pngDamaged("image data checksum");
    }

private:
    // A piece's chunk data and what it inflates to. Its blocks go back to be used for a later
    // piece, since fresh memory costs a page fault a page.
    struct Piece {
        UninitialisedBytes data;
        UninitialisedBytes bytes;
        std::size_t size = 0;
        std::uint32_t adler = 1;
        std::uint32_t stored = 0;  // the last piece: the stream's checksum
    };

    static void ensureRoom(UninitialisedBytes& block, std::uint64_t size)
    {
        if (block.size() < size)
            block = withMemory([&] { return UninitialisedBytes(std::size_t(size)); });
    }

    // Inflates one piece alone from its chunk's `length` bytes of data (with room for two bytes
    // more). The first holds the stream's header before it, the last the checksum after it; every
    // other is given an empty final block to end on.
    static Piece inflatePiece(Piece piece, std::size_t length, bool first, bool last)
    {
        std::size_t begin = 0, end = length;
        std::uint8_t* data = piece.data.data();
        if (first) {
            checkZlibHeader(data);
            begin = 2;
        }
        if (last) {
            end -= 4;
            piece.stored = be32(data + end);
        } else {
            std::memcpy(data + end, kFinalEmptyBlock, sizeof kFinalEmptyBlock);
            end += sizeof kFinalEmptyBlock;
        }
        const std::optional<std::size_t> used = inflateWhole(data + begin, end - begin, piece.bytes.data(), piece.size);
        if (!used || *used != end - begin)
            pngDamaged("image data pieces");
        piece.adler = adler32Of(1, piece.bytes.data(), piece.size);
        return piece;
    }

    // Reads the next piece's chunk here, in file order, and inflates it on a thread of its own.
    void startNext()
    {
        const std::size_t index = started_++;
        const std::uint64_t rows =
            std::min<std::uint64_t>(png_.rowsPerPiece, std::uint64_t(png_.height) - std::uint64_t(index) * png_.rowsPerPiece);
        const PngChunkData& chunk = png_.imageData[index];
        Piece piece;
        if (!spare_.empty()) {
            piece = std::move(spare_.back());
            spare_.pop_back();
        }
        ensureRoom(piece.data, std::uint64_t(chunk.length) + sizeof kFinalEmptyBlock);
        piece.size = std::size_t(rows * rowBytes_);
        ensureRoom(piece.bytes, piece.size);
        reader_.readWhole(chunk, piece.data.data());
        ahead_.push_back(std::async(std::launch::async, inflatePiece, std::move(piece), std::size_t(chunk.length),
                                    index == 0, index + 1 == png_.imageData.size()));
    }

    void takeNext()
    {
        Piece piece = ahead_.front().get();
        ahead_.pop_front();
        const std::size_t index = taken_++;
        adler_ = index == 0 ? piece.adler : adler32Joined(adler_, piece.adler, piece.size);
        if (index + 1 == png_.imageData.size())
            stored_ = piece.stored;
        if (current_.bytes.size() > 0)
            spare_.push_back(std::move(current_));
        current_ = std::move(piece);
        at_ = 0;
        if (started_ < png_.imageData.size())
            startNext();
    }

    ChunkReader reader_;
    const PngLayout& png_;
    std::uint64_t rowBytes_ = 0;
    std::deque<std::future<Piece>> ahead_;
    std::vector<Piece> spare_;
    std::size_t started_ = 0, taken_ = 0;
    Piece current_;
    std::size_t at_ = 0;
    std::uint32_t adler_ = 1, stored_ = 0;
};

// The image data inflated by zlib as it is read, a block at a time. The stream is inflated raw,
// its header and checksum read here, as the whole and piece inflows read them, so every way of
// inflating takes and refuses the same streams.
class StreamInflow final : public PngRowDecoder::Inflow {
public:
    StreamInflow(PngSource& source, const PngLayout& png) : reader_(source), png_(png)
    {
        stream_.zalloc = zlibZeroedAlloc;
        stream_.zfree = zlibRelease;
        input_ = allocateZeroed(kReadBlockBytes);
        std::uint8_t header[2];
        if (!take(header, sizeof header))
            pngDamaged("too little image data");
        checkZlibHeader(header);
        // Started last, so nothing can fail between here and the end of the constructor, where
        // only the destructor would end it.
        const int result = inflateInit2(&stream_, -15);
        if (result == Z_MEM_ERROR)
            throw EOutOfMemory(kMsgOutOfMemory);
        if (result != Z_OK)
            pngDamaged("image data");
        open_ = true;
    }

    ~StreamInflow() override
    {
        if (open_)
            inflateEnd(&stream_);
    }

    const std::uint8_t* next(std::size_t size) override
    {
        if (output_.size() < size)
            output_ = allocateZeroed(size);
        std::size_t filled = 0;
        while (filled < size) {
            if (ended_)
                pngDamaged("too little image data");
            filled += inflateInto(output_.data() + filled, size - filled);
        }
        return output_.data();
    }

    void finish() override
    {
        // The stream must end here: a byte more is image data the header has no room for.
        std::uint8_t spare = 0;
        while (!ended_)
            if (inflateInto(&spare, 1) != 0)
                pngDamaged("too much image data");
        // What follows the checksum is not image data, but its chunks' CRCs are checked all the
        // same, as a whole read of the file checks them.
        stream_.avail_in = 0;
        while (chunk_ < png_.imageData.size())
            refill();
    }

private:
    // Inflates up to `room` bytes into `out`; the bytes made. At the stream's end, the checksum
    // after it must be that of every byte made.
    std::size_t inflateInto(std::uint8_t* out, std::size_t room)
    {
        stream_.next_out = out;
        stream_.avail_out = uInt(std::min<std::size_t>(room, std::numeric_limits<uInt>::max()));
        for (;;) {
            if (stream_.avail_in == 0)
                refill();
            const uInt before = stream_.avail_out;
            const uInt inBefore = stream_.avail_in;
            const int result = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t made = before - stream_.avail_out;
            adler_ = adler32Of(adler_, out, made);
            if (result == Z_STREAM_END) {
                ended_ = true;
                std::uint8_t stored[4];
                if (!take(stored, sizeof stored))
                    pngDamaged("image data checksum missing");
                if (be32(stored) != adler_)
                    pngDamaged("image data checksum");
                return made;
            }
            if (result == Z_MEM_ERROR)
                throw EOutOfMemory(kMsgOutOfMemory);
            if (result != Z_OK && result != Z_BUF_ERROR)
                pngDamaged("image data");
            if (made > 0)
                return made;
            if (stream_.avail_in == inBefore && stream_.avail_in == 0 && chunk_ >= png_.imageData.size())
                pngDamaged("too little image data");
        }
    }

    // The next `size` bytes of the compressed data as they are (the stream's header and
    // checksum); false when the image data ends first.
    bool take(std::uint8_t* out, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            while (stream_.avail_in == 0) {
                if (chunk_ >= png_.imageData.size())
                    return false;
                refill();
            }
            out[i] = *stream_.next_in++;
            --stream_.avail_in;
        }
        return true;
    }

    // The next block of compressed bytes, across chunk boundaries, each chunk's CRC checked once
    // all of it has been read; nothing once every chunk has been read.
    void refill()
    {
        while (chunk_ < png_.imageData.size() && offsetInChunk_ == png_.imageData[chunk_].length) {
            checkEmptyChunk();
            ++chunk_;
            offsetInChunk_ = 0;
        }
        if (chunk_ >= png_.imageData.size())
            return;
        const PngChunkData& chunk = png_.imageData[chunk_];
        const std::size_t n = std::size_t(std::min<std::uint64_t>(kReadBlockBytes, chunk.length - offsetInChunk_));
        const std::uint8_t* bytes = nullptr;
        if (PngSource& source = reader_.source(); source.memory()) {
            bytes = source.memory() + chunk.offset + offsetInChunk_;
        } else {
            source.read(chunk.offset + offsetInChunk_, input_.data(), n);
            bytes = input_.data();
        }
        if (!reader_.checked()) {
            if (offsetInChunk_ == 0)
                crc_ = crc32Of(0, reinterpret_cast<const std::uint8_t*>("IDAT"), 4);
            crc_ = crc32Of(crc_, bytes, n);
            if (offsetInChunk_ + n == chunk.length && crc_ != chunk.crc)
                pngDamaged("image data CRC");
        }
        offsetInChunk_ += n;
        stream_.next_in = const_cast<Bytef*>(bytes);
        stream_.avail_in = uInt(n);
    }

    // An image data chunk with no bytes at all still has a CRC to check.
    void checkEmptyChunk()
    {
        const PngChunkData& chunk = png_.imageData[chunk_];
        if (chunk.length == 0 && !reader_.checked())
            checkChunkCrc("IDAT", {}, chunk.crc);
    }

    ChunkReader reader_;
    const PngLayout& png_;
    z_stream stream_{};
    bool open_ = false;
    bool ended_ = false;
    std::uint32_t adler_ = 1;
    std::vector<std::uint8_t> input_, output_;
    std::size_t chunk_ = 0;
    std::uint64_t offsetInChunk_ = 0;
    std::uint32_t crc_ = 0;
};

inline std::uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

// The filters that look back within the row, for whole pixels of `Bpp` bytes: the pixel to the
// left is carried in registers, so no byte waits on a store of the one before it.
template <int Type, std::size_t Bpp>
void unfilterPixels(const std::uint8_t* s, const std::uint8_t* prior, std::size_t n, std::uint8_t* out)
{
    std::uint8_t a[Bpp] = {}, c[Bpp] = {};
    for (std::size_t i = 0; i + Bpp <= n; i += Bpp) {
        for (std::size_t k = 0; k < Bpp; ++k) {
            const std::uint8_t b = prior[i + k];
            std::uint8_t v;
            if constexpr (Type == 1) {
                v = std::uint8_t(s[i + k] + a[k]);
            } else if constexpr (Type == 3) {
                v = std::uint8_t(s[i + k] + ((a[k] + b) >> 1));
            } else {
                v = std::uint8_t(s[i + k] + paeth(a[k], b, c[k]));
                c[k] = b;
            }
            out[i + k] = v;
            a[k] = v;
        }
    }
}

template <std::size_t Bpp>
void unfilterPixels(std::uint8_t type, const std::uint8_t* s, const std::uint8_t* prior, std::size_t n,
                    std::uint8_t* out)
{
    if (type == 1)
        unfilterPixels<1, Bpp>(s, prior, n, out);
    else if (type == 3)
        unfilterPixels<3, Bpp>(s, prior, n, out);
    else
        unfilterPixels<4, Bpp>(s, prior, n, out);
}

// Undoes the filter of one row: `in` is the filter byte and `n` bytes, `prior` the row above as
// restored (zeros above the first), `bpp` the bytes a filter looks back.
void unfilterRow(const std::uint8_t* in, const std::uint8_t* prior, std::size_t n, std::size_t bpp, std::uint8_t* out)
{
    const std::uint8_t type = in[0];
    const std::uint8_t* s = in + 1;
    if (type > 4)
        pngDamaged("row filter type");
    if (type == 0) {
        std::memcpy(out, s, n);
        return;
    }
    if (type == 2) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(s[i] + prior[i]);
        return;
    }
    // Rows of whole 3- and 4-byte pixels, most files' rows, take the register-carried loop.
    if (bpp == 3 && n % 3 == 0) {
        unfilterPixels<3>(type, s, prior, n, out);
        return;
    }
    if (bpp == 4 && n % 4 == 0) {
        unfilterPixels<4>(type, s, prior, n, out);
        return;
    }
    const std::size_t lead = std::min(bpp, n);
    switch (type) {
    case 1:
        std::memcpy(out, s, lead);
        for (std::size_t i = bpp; i < n; ++i)
            out[i] = std::uint8_t(s[i] + out[i - bpp]);
        return;
    case 3:
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = std::uint8_t(s[i] + (prior[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i)
            out[i] = std::uint8_t(s[i] + ((out[i - bpp] + prior[i]) >> 1));
        return;
    default:
        for (std::size_t i = 0; i < lead; ++i)
            out[i] = std::uint8_t(s[i] + prior[i]);
        for (std::size_t i = bpp; i < n; ++i)
            out[i] = std::uint8_t(s[i] + paeth(out[i - bpp], prior[i], prior[i - bpp]));
        return;
    }
}

std::size_t filterStep(const PngLayout& png)
{
    return std::size_t(std::max(1, png.pixelBits() / 8));
}

// Pixel `x` of a row of `bits`-bit pixels (below 8) copied into pixel `to` of another.
void copyPackedPixel(const std::uint8_t* from, std::uint32_t x, std::uint8_t* to, std::uint32_t at, int bits)
{
    const std::uint32_t fromBit = x * std::uint32_t(bits), toBit = at * std::uint32_t(bits);
    const unsigned mask = (1u << bits) - 1;
    const unsigned value = (from[fromBit / 8] >> (8 - bits - int(fromBit % 8))) & mask;
    const int shift = 8 - bits - int(toBit % 8);
    to[toBit / 8] = std::uint8_t((to[toBit / 8] & ~(mask << shift)) | (value << shift));
}

} // namespace

PngRowDecoder::PngRowDecoder(PngSource& source, PngHolding holding)
    : layout_(readPngChunks(source, source.memory() ? ImageDataCrc::Now : ImageDataCrc::Later))
{
    rowBytes_ = std::size_t(layout_.rowBytes(layout_.width));
    const std::uint64_t total = imageDataSize(layout_);
    const std::uint64_t wholeLimit = holding == PngHolding::Whole ? kWholeBytes : kBoundedWholeBytes;
    if (holding == PngHolding::Streamed && !layout_.interlaced)
        inflow_ = std::make_unique<StreamInflow>(source, layout_);
    else if (PieceInflow::fits(layout_))
        inflow_ = std::make_unique<PieceInflow>(source, layout_);
    else if (layout_.interlaced || (total <= wholeLimit && layout_.imageDataBytes <= total + wholeLimit))
        inflow_ = std::make_unique<WholeInflow>(source, layout_, total);
    else
        inflow_ = std::make_unique<StreamInflow>(source, layout_);
    prior_ = allocateZeroed(rowBytes_);
    current_ = allocateZeroed(rowBytes_);
}

PngRowDecoder::~PngRowDecoder() = default;

void PngRowDecoder::assembleInterlaced()
{
    const PngLayout& png = layout_;
    const int bits = png.pixelBits();
    const std::size_t pixelBytes = std::size_t(bits / 8);
    assembled_ = allocateZeroed(std::uint64_t(rowBytes_) * png.height);
    const std::size_t step = filterStep(png);
    for (const Pass& p : kAdam7) {
        const std::uint32_t w = passSize(png.width, p.x0, p.dx), h = passSize(png.height, p.y0, p.dy);
        if (w == 0 || h == 0)
            continue;
        const std::size_t passRow = std::size_t(png.rowBytes(w));
        std::vector<std::uint8_t> prior = allocateZeroed(passRow), row = allocateZeroed(passRow);
        for (std::uint32_t j = 0; j < h; ++j) {
            unfilterRow(inflow_->next(passRow + 1), prior.data(), passRow, step, row.data());
            std::uint8_t* out = assembled_.data() + std::size_t(p.y0 + j * p.dy) * rowBytes_;
            for (std::uint32_t i = 0; i < w; ++i) {
                const std::uint32_t x = p.x0 + i * p.dx;
                if (bits >= 8)
                    std::memcpy(out + std::size_t(x) * pixelBytes, row.data() + std::size_t(i) * pixelBytes, pixelBytes);
                else
                    copyPackedPixel(row.data(), i, out, x, bits);
            }
            prior.swap(row);
        }
    }
}

const std::uint8_t* PngRowDecoder::nextRow()
{
    if (row_ >= layout_.height)
        pngDamaged("no more rows");
    if (layout_.interlaced) {
        if (row_ == 0)
            assembleInterlaced();
        return assembled_.data() + std::size_t(row_++) * rowBytes_;
    }
    unfilterRow(inflow_->next(rowBytes_ + 1), prior_.data(), rowBytes_, filterStep(layout_), current_.data());
    prior_.swap(current_);
    ++row_;
    return prior_.data();
}

void PngRowDecoder::finish()
{
    if (row_ != layout_.height)
        pngDamaged("rows left");
    inflow_->finish();
}

} // namespace vorlane

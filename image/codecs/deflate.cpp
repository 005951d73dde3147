// Reads untrusted input: zlib streams taken from PAK files.
#include "image/codecs/deflate.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/system/memory.h"

namespace vorlane {

namespace {

constexpr std::size_t kMaxChunk = std::numeric_limits<uInt>::max();
constexpr std::size_t kDeflateGrowth = 256;
constexpr std::size_t kScratchBytes = 32 * 1024;
// Output counted past the caller's buffer stops here: 16 MiB is forty logos, far past any image a
// stream of ours holds, and inflating it takes a few hundredths of a second.
constexpr std::uint64_t kMaxCountedOutput = std::uint64_t{16} << 20;


uInt chunk(std::size_t bytes)
{
    return static_cast<uInt>(std::min(bytes, kMaxChunk));
}

// Ends the stream on every path; the normal path ends it itself to see the result.
class InflateStream {
public:
    InflateStream()
    {
        stream_.zalloc = zlibZeroedAlloc;
        stream_.zfree = zlibRelease;
        int result = inflateInit2(&stream_, 15);
        if (result == Z_MEM_ERROR)
            throw EOutOfMemory(kMsgOutOfMemory);
        if (result != Z_OK)
            throw EDecompressionError(kMsgZlibError);
    }
    ~InflateStream()
    {
        if (open_)
            inflateEnd(&stream_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream& operator*() { return stream_; }

    void end()
    {
        open_ = false;
        if (inflateEnd(&stream_) != Z_OK)
            throw EDecompressionError(kMsgZlibError);
    }

private:
    z_stream stream_{};
    bool open_ = true;
};

} // namespace

voidpf zlibZeroedAlloc(voidpf, uInt items, uInt size)
{
    return std::calloc(items, size);
}

void zlibRelease(voidpf, voidpf address)
{
    std::free(address);
}

DeflateStream::DeflateStream(int level, int strategy)
{
    stream_.zalloc = zlibZeroedAlloc;
    stream_.zfree = zlibRelease;
    int result = deflateInit2(&stream_, level, Z_DEFLATED, 15, 8, strategy);
    if (result == Z_MEM_ERROR)
        throw EOutOfMemory(kMsgOutOfMemory);
    if (result != Z_OK)
        throw ECompressionError(kMsgZlibError);
}

DeflateStream::~DeflateStream()
{
    if (open_)
        deflateEnd(&stream_);
}

void DeflateStream::end()
{
    open_ = false;
    if (deflateEnd(&stream_) < 0)
        throw ECompressionError(kMsgZlibError);
}

std::vector<std::uint8_t> DeflateBuffer(const std::uint8_t* input, std::size_t inputSize)
{
    // One deflate call takes the whole input; a payload beyond zlib's counter is not ours to make.
    if (inputSize > kMaxChunk)
        throw ECompressionError(kMsgZlibError);

    // A tenth over the input, in whole 256-byte steps: more than deflate needs even for data that
    // does not compress, so the growth below rarely runs.
    std::uint64_t initialSize = (std::uint64_t{inputSize} + inputSize / 10 + 12 + 255) & ~std::uint64_t{255};
    std::vector<std::uint8_t> output;
    withMemory([&] { output.resize(initialSize); });

    DeflateStream deflater(9, Z_DEFAULT_STRATEGY);
    z_stream& stream = *deflater;
    static const std::uint8_t noInput = 0;
    stream.next_in = const_cast<Bytef*>(inputSize ? input : &noInput);
    stream.avail_in = static_cast<uInt>(inputSize);
    stream.next_out = output.data();
    stream.avail_out = chunk(output.size());

    for (;;) {
        int result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_END)
            break;
        if (result < 0)
            throw ECompressionError(kMsgZlibError);
        if (stream.avail_out == 0) {
            // Full: grow in small steps, keeping what was written, and go on where zlib stopped.
            std::size_t used = stream.total_out;
            if (used == output.size()) {
                withMemory([&] { output.resize(output.size() + kDeflateGrowth); });
            }
            stream.next_out = output.data() + used;
            stream.avail_out = chunk(output.size() - used);
        }
    }
    deflater.end();

    output.resize(stream.total_out);
    output.shrink_to_fit();
    return output;
}

std::uint64_t inflateBounded(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                             std::size_t outputSize, std::uint64_t limit)
{
    limit = std::max<std::uint64_t>(limit, outputSize);
    // A stream still going at the counting cap is refused as a bomb, whatever `limit` allows.
    const std::uint64_t cap = std::max<std::uint64_t>(outputSize, kMaxCountedOutput);
    const bool capped = limit > cap;
    limit = std::min(limit, cap);

    InflateStream inflater;
    z_stream& stream = *inflater;
    std::uint8_t spare = 0;  // zlib wants an output address even when there is no room
    std::vector<std::uint8_t> scratch;

    std::size_t inputLeft = inputSize;      // not yet handed to zlib
    std::size_t outputLeft = outputSize;    // room in `output` not yet handed to zlib
    std::uint64_t produced = 0;             // bytes the stream has produced so far
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = 0;
    stream.next_out = outputSize ? output : &spare;
    stream.avail_out = 0;

    for (;;) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.avail_in = chunk(inputLeft);
            inputLeft -= stream.avail_in;
        }
        if (stream.avail_out == 0) {
            if (outputLeft > 0) {
                stream.avail_out = chunk(outputLeft);
                outputLeft -= stream.avail_out;
            } else if (produced < limit) {
                // Past the caller's buffer: count what the stream makes, keep none of it.
                if (scratch.empty())
                    scratch.resize(kScratchBytes);
                stream.next_out = scratch.data();
                stream.avail_out = static_cast<uInt>(std::min<std::uint64_t>(kScratchBytes, limit - produced));
            }
        }

        uInt inBefore = stream.avail_in;
        uInt outBefore = stream.avail_out;
        int result = inflate(&stream, Z_FINISH);
        produced += outBefore - stream.avail_out;
        bool progress = stream.avail_in != inBefore || stream.avail_out != outBefore;

        if (result == Z_STREAM_END)
            break;
        if (result == Z_MEM_ERROR)
            throw EOutOfMemory(kMsgOutOfMemory);
        // Corrupt data, and a stream that asks for a preset dictionary, which no PAK can supply.
        if (result != Z_OK && result != Z_BUF_ERROR)
            throw EDecompressionError(kMsgZlibError);
        if (stream.total_in == 0 && produced == 0)
            throw EDecompressionError(kMsgZlibError);
        // The input ran out, or the stream wants more room than it may have, before it ended.
        bool atLimit = stream.avail_out == 0 && outputLeft == 0 && produced >= limit;
        if (!progress || (atLimit && inputLeft == 0)) {
            if (atLimit && capped)
                throw EDecompressionError("The compressed data expands without bound: it goes on past " +
                                          std::to_string(kMaxCountedOutput >> 20) +
                                          " MiB, far more than any image it can hold.");
            throw EZlibError(kMsgZlibBufferTooSmall);
        }
    }
    inflater.end();
    return produced;
}

std::size_t InflateToBuffer(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                            std::size_t outputSize)
{
    return static_cast<std::size_t>(inflateBounded(input, inputSize, output, outputSize, outputSize));
}

} // namespace vorlane

// The deflate engine over zlib, for builds without libdeflate: the same streams, more slowly.
#include "image/codecs/deflate_engine.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/codecs/deflate.h"

namespace vorlane {

namespace {

constexpr std::size_t kMaxStep = std::numeric_limits<uInt>::max();

uInt step(std::size_t bytes)
{
    return uInt(std::min(bytes, kMaxStep));
}

} // namespace

const char* deflateEngineName()
{
    return "zlib";
}

int deflateEngineMaxLevel()
{
    return 9;
}

struct WholeDeflater::State {
    z_stream stream{};
    ~State() { deflateEnd(&stream); }
};

WholeDeflater::WholeDeflater(int level) : state_(std::make_unique<State>())
{
    z_stream& z = state_->stream;
    z.zalloc = zlibZeroedAlloc;
    z.zfree = zlibRelease;
    // Raw deflate: the PNG writer puts the zlib header and checksum around the stream itself. PNG
    // image data is filtered rows, for which zlib has a strategy of its own.
    const int result = deflateInit2(&z, std::clamp(level, 1, 9), Z_DEFLATED, -15, 8, Z_FILTERED);
    if (result == Z_MEM_ERROR)
        throw EOutOfMemory(kMsgOutOfMemory);
    if (result != Z_OK)
        throw ECompressionError(kMsgZlibError);
}

WholeDeflater::~WholeDeflater() = default;

std::size_t WholeDeflater::bound(std::size_t size) const
{
    // deflateBound's own figure, with room for the steps a buffer past 4 GiB is handed over in.
    return std::size_t(deflateBound(&state_->stream, uLong(std::min(size, kMaxStep)))) + size / 1000 + 64;
}

std::size_t WholeDeflater::compress(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity)
{
    z_stream& z = state_->stream;
    if (deflateReset(&z) != Z_OK)
        throw ECompressionError(kMsgZlibError);
    std::size_t inLeft = size, outLeft = capacity;
    z.next_in = const_cast<Bytef*>(in);
    z.next_out = out;
    for (;;) {
        z.avail_in = step(inLeft);
        z.avail_out = step(outLeft);
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        const int result = deflate(&z, inLeft == z.avail_in ? Z_FINISH : Z_NO_FLUSH);
        inLeft -= inBefore - z.avail_in;
        outLeft -= outBefore - z.avail_out;
        if (result == Z_STREAM_END)
            return capacity - outLeft;
        if (result == Z_MEM_ERROR)
            throw EOutOfMemory(kMsgOutOfMemory);
        if ((result != Z_OK && result != Z_BUF_ERROR) || outLeft == 0)
            throw ECompressionError(kMsgZlibError);
    }
}

std::optional<std::size_t> inflateWhole(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                        std::size_t outSize)
{
    z_stream z{};
    z.zalloc = zlibZeroedAlloc;
    z.zfree = zlibRelease;
    const int started = inflateInit2(&z, -15);
    if (started == Z_MEM_ERROR)
        throw EOutOfMemory(kMsgOutOfMemory);
    if (started != Z_OK)
        return std::nullopt;
    std::size_t inLeft = size, outLeft = outSize;
    z.next_in = const_cast<Bytef*>(in);
    z.next_out = out;
    std::optional<std::size_t> used;
    for (;;) {
        z.avail_in = step(inLeft);
        z.avail_out = step(outLeft);
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        const int result = inflate(&z, Z_NO_FLUSH);
        inLeft -= inBefore - z.avail_in;
        outLeft -= outBefore - z.avail_out;
        const bool progress = z.avail_in != inBefore || z.avail_out != outBefore;
        if (result == Z_STREAM_END) {
            if (outLeft == 0)
                used = size - inLeft;
            break;
        }
        if (result == Z_MEM_ERROR) {
            inflateEnd(&z);
            throw EOutOfMemory(kMsgOutOfMemory);
        }
        // Damaged, cut short (no input left), or more bytes than the room allows.
        if ((result != Z_OK && result != Z_BUF_ERROR) || !progress)
            break;
    }
    inflateEnd(&z);
    return used;
}

namespace {

// A zlib checksum carried on over `size` bytes, handed over in steps zlib's counter takes. zlib
// takes a null buffer to ask for the starting value, so nothing to add leaves `value` as it is.
template <typename Checksum>
std::uint32_t inSteps(Checksum checksum, std::uint32_t value, const std::uint8_t* data, std::size_t size)
{
    uLong v = value;
    for (std::size_t done = 0; done < size;) {
        const uInt n = step(size - done);
        v = checksum(v, data + done, n);
        done += n;
    }
    return std::uint32_t(v);
}

} // namespace

std::uint32_t adler32Of(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
    return inSteps(adler32, adler, data, size);
}

std::uint32_t crc32Of(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    return inSteps(crc32, crc, data, size);
}

} // namespace vorlane

// The deflate engine over libdeflate: whole buffers only, which is all PNG image data needs here.
#include "image/codecs/deflate_engine.h"

#include <algorithm>

#include <libdeflate.h>

#include "image/system/errors.h"

namespace vorlane {

namespace {

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One decompressor a thread, made on first use: making one costs more than inflating a small image.
libdeflate_decompressor* threadDecompressor()
{
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor;
    if (!decompressor) {
        decompressor.reset(libdeflate_alloc_decompressor());
        if (!decompressor)
            throw EOutOfMemory(kMsgOutOfMemory);
    }
    return decompressor.get();
}

} // namespace

const char* deflateEngineName()
{
    return "libdeflate";
}

int deflateEngineMaxLevel()
{
    return 12;
}

struct WholeDeflater::State {
    libdeflate_compressor* compressor = nullptr;
    ~State() { libdeflate_free_compressor(compressor); }
};

WholeDeflater::WholeDeflater(int level) : state_(std::make_unique<State>())
{
    state_->compressor = libdeflate_alloc_compressor(std::clamp(level, 1, 12));
    if (!state_->compressor)
        throw EOutOfMemory(kMsgOutOfMemory);
}

WholeDeflater::~WholeDeflater() = default;

std::size_t WholeDeflater::bound(std::size_t size) const
{
    return libdeflate_deflate_compress_bound(state_->compressor, size);
}

std::size_t WholeDeflater::compress(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity)
{
    const std::size_t written = libdeflate_deflate_compress(state_->compressor, in, size, out, capacity);
    if (written == 0)
        throw ECompressionError(kMsgZlibError);
    return written;
}

std::optional<std::size_t> inflateWhole(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                        std::size_t outSize)
{
    std::size_t used = 0;
    // Without a place for the length produced, libdeflate holds the stream to exactly outSize.
    const libdeflate_result result =
        libdeflate_deflate_decompress_ex(threadDecompressor(), in, size, out, outSize, &used, nullptr);
    if (result != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    return used;
}

std::uint32_t adler32Of(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
    // Both libraries take a null buffer to ask for the starting value.
    if (size == 0)
        return adler;
    return libdeflate_adler32(adler, data, size);
}

std::uint32_t crc32Of(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return crc;
    return libdeflate_crc32(crc, data, size);
}

} // namespace vorlane

// Whole-buffer deflate and inflate of PNG image data, and the checksums around them: libdeflate
// where the build has it (about three times zlib's speed at the same size), zlib otherwise (the
// mingw build, which has no libdeflate). PAK files never come here: their stream is zlib's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace vorlane {

// "libdeflate" or "zlib": the library behind this interface in this build.
const char* deflateEngineName();

// The highest level the engine has: 12 for libdeflate, 9 for zlib. Levels above it act as it.
int deflateEngineMaxLevel();

// Compresses whole buffers into raw deflate streams, each ending in a final block. One deflater
// serves one thread at a time; it keeps its working memory from one buffer to the next.
class WholeDeflater {
public:
    // `level` 1 (fastest) up to deflateEngineMaxLevel() (smallest).
    explicit WholeDeflater(int level);
    ~WholeDeflater();
    WholeDeflater(const WholeDeflater&) = delete;
    WholeDeflater& operator=(const WholeDeflater&) = delete;

    // Room enough for the stream of any `size` bytes.
    std::size_t bound(std::size_t size) const;
    // Compresses `size` bytes into `out` (at least bound(size) bytes); returns the stream's length.
    // Fails with EOutOfMemory or ECompressionError.
    std::size_t compress(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t capacity);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Inflates one raw deflate stream that must give exactly `outSize` bytes into `out`. Returns the
// stream's length in bytes (the bytes of `in` it used, its last byte included), or nothing when
// the stream is damaged, ends before `in` does not hold all of it, or gives more or fewer bytes.
// Fails only with EOutOfMemory.
std::optional<std::size_t> inflateWhole(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                        std::size_t outSize);

// Adler-32 and CRC-32 of `size` bytes, carried on from an earlier value (1 and 0 to start).
std::uint32_t adler32Of(std::uint32_t adler, const std::uint8_t* data, std::size_t size);
std::uint32_t crc32Of(std::uint32_t crc, const std::uint8_t* data, std::size_t size);
// The Adler-32 of two runs of bytes one after the other, from each run's own and the second's
// length.
std::uint32_t adler32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize);

} // namespace vorlane

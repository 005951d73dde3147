// zlib compression of the PAK payload and of PNG image data.
#pragma once

#include <cstdint>
#include <vector>

#include <zlib.h>

namespace vorlane {

// zlib's allocation functions for every stream the program opens: its work areas come from the
// heap zero-filled, so no state it reads is ever uninitialised.
voidpf zlibZeroedAlloc(voidpf opaque, uInt items, uInt size);
void zlibRelease(voidpf opaque, voidpf address);

// One zlib stream being compressed (window bits 15, memory level 8), ended on every path; the
// normal path ends it itself to see the result. Fails with EOutOfMemory or ECompressionError
// "Error" when zlib cannot start it.
class DeflateStream {
public:
    DeflateStream(int level, int strategy);
    ~DeflateStream();
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    z_stream& operator*() { return stream_; }
    void end();

private:
    z_stream stream_{};
    bool open_ = true;
};

// Compresses `inputSize` bytes into one complete zlib stream (level 9, window bits 15, memory
// level 8, default strategy). Fails with ECompressionError "Error" (also for more than 4 GiB - 1
// bytes of input), and with EOutOfMemory when memory runs out.
std::vector<std::uint8_t> DeflateBuffer(const std::uint8_t* input, std::size_t inputSize);

// Inflates one zlib stream into `output`, which has room for `outputSize` bytes; bytes past what
// the stream produces are left as they were. Returns the number of bytes produced.
// Fails with EDecompressionError "Error" for a corrupt stream (a preset dictionary included) or no
// progress, with EZlibError "ZLib error: target buffer may be too small" when the stream does not
// end within `outputSize` bytes or within the input, and with EOutOfMemory when memory runs out.
// Bytes after the end of the stream are not looked at.
std::size_t InflateToBuffer(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                            std::size_t outputSize);

// InflateToBuffer for a stream that may produce up to `limit` bytes (never less than outputSize):
// the first outputSize go into `output`, the rest are counted through a small scratch area and
// dropped, so a large limit costs no memory. Returns the number of bytes produced. Fails as
// InflateToBuffer does, with "target buffer may be too small" judged against `limit`. Counting
// stops at 16 MiB (or outputSize, if larger): a stream that goes on past that while `limit` allows
// more fails with EDecompressionError "The compressed data expands without bound: ...".
std::uint64_t inflateBounded(const std::uint8_t* input, std::size_t inputSize, std::uint8_t* output,
                             std::size_t outputSize, std::uint64_t limit);

} // namespace vorlane

// Feeds arbitrary bytes to the zlib inflate of PAK streams, with output room and limit from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "image/system/errors.h"
#include "image/codecs/deflate.h"

using namespace vorlane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Two bytes of room (up to 64 KB) and two of extra limit (shifted, up to 4 GB past the room).
    std::size_t room = std::size_t(data[0]) | std::size_t(data[1]) << 8;
    std::uint64_t extra = (std::uint64_t(data[2]) | std::uint64_t(data[3]) << 8) << 16;
    const std::uint8_t* input = data + 4;
    std::size_t inputSize = size - 4;

    // Exactly the room, so any write past it is caught.
    std::vector<std::uint8_t> output(room, 0xA5);
    try {
        std::size_t produced = InflateToBuffer(input, inputSize, output.data(), room);
        if (produced > room)
            __builtin_trap();
    } catch (const EZlibError&) {
    }
    try {
        std::uint64_t produced = inflateBounded(input, inputSize, output.data(), room, room + extra);
        if (produced > room + extra)
            __builtin_trap();
    } catch (const EZlibError&) {
    }
    return 0;
}

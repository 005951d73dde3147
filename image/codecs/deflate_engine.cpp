// What both engines share.
#include "image/codecs/deflate_engine.h"

#include <zlib.h>

namespace vorlane {

std::uint32_t adler32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize)
{
    // zlib is in every build (the PAK stream is its own), so both engines join checksums alike.
    return std::uint32_t(adler32_combine64(first, second, z_off64_t(secondSize)));
}

} // namespace vorlane

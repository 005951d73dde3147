// What both engines share.
#include "image/codecs/deflate_engine.h"

namespace vorlane {

std::uint32_t adler32Joined(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize)
{
    // Adler-32 is two sums modulo 65521: A, one more than the sum of the bytes, and B, the sum of
    // the A after each byte. Behind `first`'s bytes, each A of the second run grows by A1 - 1, so
    // its B by secondSize of that.
    constexpr std::uint64_t kBase = 65521;
    const std::uint64_t a1 = first & 0xFFFF, b1 = first >> 16;
    const std::uint64_t a2 = second & 0xFFFF, b2 = second >> 16;
    const std::uint64_t a = (a1 + a2 + kBase - 1) % kBase;
    const std::uint64_t b = (b1 + b2 + (secondSize % kBase) * ((a1 + kBase - 1) % kBase)) % kBase;
    return std::uint32_t((b << 16) | a);
}

} // namespace vorlane

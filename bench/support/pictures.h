// Pixels for the benchmarks that look like pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorlane::bench {

// Smooth gradients with some detail, which compress as real artwork does (random bytes would not
// compress at all, flat ones too well).
inline std::vector<std::uint8_t> pictureBytes(int width, int height, int bytesPerPixel)
{
    std::vector<std::uint8_t> bytes(std::size_t(width) * height * bytesPerPixel);
    std::uint32_t noise = 12345;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c) {
                noise = noise * 1103515245u + 12345u;
                const int detail = ((x / 8 + y / 8) % 5 == 0) ? int(noise >> 28) : 0;
                bytes[i++] = static_cast<std::uint8_t>((x * (c + 1) + y * (3 - c)) / 4 + detail);
            }
    return bytes;
}

} // namespace vorlane::bench

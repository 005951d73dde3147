// Byte patterns the tests build their files from.
#pragma once

#include <cstdint>
#include <vector>

// Deterministic noise, so every byte value (and bit 15 of screen words) turns up.
inline std::vector<std::uint8_t> noise(std::size_t size, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// A logo RAW of noise with runs of the two key colours and their nearest neighbours: black,
// magenta, (1,1,1) and (254,0,254), 24 pixels each from the first pixel on, then 72 of noise.
inline std::vector<std::uint8_t> logoWithKeyRuns(std::uint32_t seed)
{
    std::vector<std::uint8_t> raw = noise(512 * 256 * 3, seed);
    static constexpr std::uint8_t kRuns[][3] = {{0, 0, 0}, {255, 0, 255}, {1, 1, 1}, {254, 0, 254}};
    for (std::size_t p = 0; p < 512 * 256; ++p) {
        const std::size_t run = (p / 24) % 7;
        if (run < 4)
            for (std::size_t c = 0; c < 3; ++c)
                raw[3 * p + c] = kRuns[run][c];
    }
    return raw;
}

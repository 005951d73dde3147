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

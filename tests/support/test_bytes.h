// Byte patterns the tests build their files from, and the game files made of them.
#pragma once

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

namespace test {

// The first `count` bytes (all of them when there are fewer).
inline std::vector<std::uint8_t> head(const std::vector<std::uint8_t>& bytes, std::size_t count)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(count, bytes.size())));
}

// The file order of 24-bit game pixels (red, green, blue) from a bitmap's blue, green, red, and back.
inline std::vector<std::uint8_t> swapped(std::vector<std::uint8_t> bytes)
{
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        std::swap(bytes[i], bytes[i + 2]);
    return bytes;
}

// zlib's own one-shot compressor, so the readers are checked against streams they did not write.
inline std::vector<std::uint8_t> zlibStream(const std::vector<std::uint8_t>& payload, int level = 9)
{
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    std::vector<std::uint8_t> stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, payload.data(), static_cast<uLong>(payload.size()), level), Z_OK);
    stream.resize(size);
    return stream;
}

// What zlib's own one-shot reader unpacks from `stream`, which should be `expected` bytes.
inline std::vector<std::uint8_t> zlibInflated(const std::vector<std::uint8_t>& stream, std::size_t expected)
{
    std::vector<std::uint8_t> out(expected + 16);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    out.resize(size);
    return out;
}

// A PAK as it lies: the little-endian size field, then the stream.
inline std::vector<std::uint8_t> pakFile(std::uint32_t sizeField, const std::vector<std::uint8_t>& stream)
{
    std::vector<std::uint8_t> file(4 + stream.size());
    for (std::size_t i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(sizeField >> (8 * i));
    std::copy(stream.begin(), stream.end(), file.begin() + 4);
    return file;
}

} // namespace test

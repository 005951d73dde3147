// Builds BMP files byte by byte for tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The fields mirror the BMP info header and default to a one-pixel 24-bit picture. build writes
// them little-endian after the 14-byte file header, followed by the masks, palette, gap and the
// pixels exactly as given.
struct BmpBuilder {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;        // written after the header, or inside a long header
    std::vector<std::array<std::uint8_t, 4>> palette;  // blue, green, red, reserved
    std::vector<std::uint8_t> pixels;
    std::optional<std::uint32_t> offBits;    // default: right after the table
    std::size_t gap = 0;                     // bytes between the table and the pixels

    // Writes little-endian, low byte first, keeping only the low 16 bits of v.
    static void put16(std::vector<std::uint8_t>& o, std::uint32_t v)
    {
        o.push_back(std::uint8_t(v));
        o.push_back(std::uint8_t(v >> 8));
    }
    static void put32(std::vector<std::uint8_t>& o, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            o.push_back(std::uint8_t(v >> (8 * i)));
    }

    std::vector<std::uint8_t> build() const
    {
        std::vector<std::uint8_t> h;
        put32(h, headerSize);
        // A 12-byte header holds width and height in 16 bits and has no compression or size
        // fields; its palette entries then drop the reserved byte.
        if (headerSize == 12) {
            put16(h, std::uint32_t(width));
            put16(h, std::uint32_t(height));
            put16(h, planes);
            put16(h, bitCount);
        } else {
            put32(h, std::uint32_t(width));
            put32(h, std::uint32_t(height));
            put16(h, planes);
            put16(h, bitCount);
            put32(h, compression);
            // The image-size field is the length of the pixel bytes as given, and 2835 fills both
            // resolution fields, in pixels per metre.
            put32(h, std::uint32_t(pixels.size()));
            put32(h, 2835);
            put32(h, 2835);
            put32(h, colorsUsed);
            put32(h, 0);
            // Longer headers carry the masks inside and are zero-padded to headerSize. A 40-byte
            // header gets them right after it instead.
            if (headerSize > 40)
                for (std::uint32_t m : masks)
                    put32(h, m);
            h.resize(headerSize, 0);
        }
        if (headerSize == 40)
            for (std::uint32_t m : masks)
                put32(h, m);
        for (const auto& e : palette)
            h.insert(h.end(), e.begin(), e.begin() + (headerSize == 12 ? 3 : 4));
        // The gap bytes are 0xCC and count toward the default pixel offset.
        h.resize(h.size() + gap, 0xCC);
        std::vector<std::uint8_t> f = {'B', 'M'};
        // File size is 14 plus the header, masks, palette and gap, plus the pixels; the defaults
        // with three pixel bytes give 14 + 40 + 3 = 57.
        put32(f, std::uint32_t(14 + h.size() + pixels.size()));
        put32(f, 0);
        // An explicit offBits replaces the computed offset without moving any bytes.
        put32(f, offBits.value_or(std::uint32_t(14 + h.size())));
        f.insert(f.end(), h.begin(), h.end());
        f.insert(f.end(), pixels.begin(), pixels.end());
        return f;
    }
};

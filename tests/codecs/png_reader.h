// A small reader for the 8-bit RGB and RGBA non-interlaced PNGs the conformance suite ships.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

struct PngImage {
    int width = 0;
    int height = 0;
    // Each pixel packs alpha in the top byte, then red, green and blue; RGB files get alpha 255.
    std::vector<std::uint32_t> argb;  // top row first
};

// Returns nullopt on a file under 33 bytes, an unsupported header, a chunk running past the end,
// or image data that does not inflate to exactly the expected size.
inline std::optional<PngImage> readPng(const std::vector<std::uint8_t>& f)
{
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(f[at]) << 24) | (f[at + 1] << 16) | (f[at + 2] << 8) | f[at + 3];
    };
    // 33 bytes is the 8-byte signature plus a 25-byte header chunk; the fields below are read at
    // fixed offsets, taking that chunk as the first.
    if (f.size() < 33)
        return std::nullopt;
    PngImage img;
    img.width = int(be32(16));
    img.height = int(be32(20));
    const int depth = f[24], type = f[25], interlace = f[28];
    if (depth != 8 || (type != 2 && type != 6) || interlace != 0)
        return std::nullopt;
    const int channels = type == 6 ? 4 : 3;
    std::vector<std::uint8_t> z;
    // The data of every IDAT chunk is joined in order into one zlib stream; the walk stops once
    // fewer than 8 bytes remain.
    for (std::size_t p = 8; p + 8 <= f.size();) {
        const std::uint32_t len = be32(p);
        if (p + 12 + len > f.size())
            return std::nullopt;
        if (f[p + 4] == 'I' && f[p + 5] == 'D' && f[p + 6] == 'A' && f[p + 7] == 'T')
            z.insert(z.end(), f.begin() + std::ptrdiff_t(p + 8), f.begin() + std::ptrdiff_t(p + 8 + len));
        p += 12 + len;
    }
    const std::size_t rowBytes = std::size_t(img.width) * channels;
    // Each row carries one filter byte before its samples; for example, 640 RGB pixels give 1921
    // bytes a row.
    std::vector<std::uint8_t> raw((rowBytes + 1) * std::size_t(img.height));
    uLongf rawSize = uLongf(raw.size());
    if (uncompress(raw.data(), &rawSize, z.data(), uLong(z.size())) != Z_OK || rawSize != raw.size())
        return std::nullopt;
    // prev starts as zeros, so the first row predicts from a zero row above.
    std::vector<std::uint8_t> prev(rowBytes, 0), cur(rowBytes);
    img.argb.resize(std::size_t(img.width) * std::size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
        const std::uint8_t* line = raw.data() + std::size_t(y) * (rowBytes + 1);
        const int filter = line[0];
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // a is the same channel one pixel left, b the byte above, c above-left; bytes before
            // the first pixel count as 0.
            const int a = i >= std::size_t(channels) ? cur[i - channels] : 0;
            const int b = prev[i];
            const int c = i >= std::size_t(channels) ? prev[i - channels] : 0;
            int pred = 0;
            switch (filter) {
            case 1: pred = a; break;
            case 2: pred = b; break;
            case 3: pred = (a + b) / 2; break;
            case 4: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default: break;
            }
            // The cast makes the addition wrap modulo 256.
            cur[i] = std::uint8_t(line[1 + i] + pred);
        }
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* px = cur.data() + std::size_t(x) * channels;
            const std::uint32_t alpha = channels == 4 ? px[3] : 255;
            img.argb[std::size_t(y) * img.width + x] = (alpha << 24) | (px[0] << 16) | (px[1] << 8) | px[2];
        }
        prev.swap(cur);
    }
    return img;
}

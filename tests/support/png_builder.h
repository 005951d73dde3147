// PNG files built by hand, so every field and every byte of image data is the test's choice: the
// chunks, rows behind filter bytes (plain or in Adam7's passes), and image data deflated by zlib.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <cstring>
#include <vector>

#include "image/codecs/png_chunks.h"
#include "image/codecs/png_decoder.h"

namespace test {

using PngBytes = std::vector<std::uint8_t>;

inline void put32(PngBytes& out, std::uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(std::uint8_t(v >> s));
}

inline PngBytes chunk(const char* type, const PngBytes& data)
{
    // Sized first, then filled, which g++ 12 follows without false warnings of overflow.
    PngBytes out(data.size() + 12);
    const auto at = [&out](std::size_t offset, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            out[offset + std::size_t(k)] = std::uint8_t(v >> (24 - 8 * k));
    };
    at(0, std::uint32_t(data.size()));
    std::memcpy(out.data() + 4, type, 4);
    if (!data.empty())
        std::memcpy(out.data() + 8, data.data(), data.size());
    at(8 + data.size(), std::uint32_t(crc32(0, out.data() + 4, uInt(data.size() + 4))));
    return out;
}

inline PngBytes ihdr(std::uint32_t width, std::uint32_t height, int depth, int colourType, int interlace = 0)
{
    PngBytes d;
    put32(d, width);
    put32(d, height);
    d.insert(d.end(), {std::uint8_t(depth), std::uint8_t(colourType), 0, 0, std::uint8_t(interlace)});
    return chunk("IHDR", d);
}

inline PngBytes zlibOf(const PngBytes& data)
{
    uLongf size = compressBound(uLong(data.size()));
    PngBytes out(size);
    compress2(out.data(), &size, data.data(), uLong(data.size()), 6);
    out.resize(size);
    return out;
}

// Rows of filter byte 0 followed by the row's bytes.
inline PngBytes unfilteredRows(const PngBytes& samples, std::size_t rowBytes)
{
    PngBytes raw;
    for (std::size_t at = 0; at < samples.size(); at += rowBytes) {
        raw.push_back(0);
        raw.insert(raw.end(), samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + rowBytes));
    }
    return raw;
}

// The same rows in Adam7 order: seven passes of sub-images, each row with filter byte 0.
inline PngBytes adam7Rows(const PngBytes& samples, int width, int height, int pixelBytes)
{
    static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    PngBytes raw;
    for (const auto& p : pass) {
        if (p[0] >= width)
            continue;
        for (int y = p[1]; y < height; y += p[3]) {
            raw.push_back(0);
            for (int x = p[0]; x < width; x += p[2]) {
                const auto at = samples.begin() + std::ptrdiff_t((std::size_t(y) * width + x) * pixelBytes);
                raw.insert(raw.end(), at, at + pixelBytes);
            }
        }
    }
    return raw;
}

inline PngBytes pngOf(std::initializer_list<PngBytes> chunks)
{
    PngBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const PngBytes& c : chunks)
        out.insert(out.end(), c.begin(), c.end());
    const PngBytes end = chunk("IEND", {});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// The image data of `stream` in chunks of `size` bytes (the last shorter), as other writers
// split theirs.
inline PngBytes imageDataChunks(const PngBytes& stream, std::size_t size)
{
    PngBytes out;
    for (std::size_t at = 0; at < stream.size(); at += size) {
        const PngBytes part(stream.begin() + std::ptrdiff_t(at),
                            stream.begin() + std::ptrdiff_t(std::min(stream.size(), at + size)));
        const PngBytes c = chunk("IDAT", part);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// A PNG read at offsets, as a file on disk is: nothing of it is in memory.
class FileLikeSource final : public vorlane::PngSource {
public:
    explicit FileLikeSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    void read(std::uint64_t offset, std::uint8_t* out, std::size_t size) override
    {
        std::memcpy(out, bytes_.data() + offset, size);
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// Every row a decoder gives, one after the other.
inline PngBytes decodedRows(vorlane::PngSource& source, vorlane::PngHolding holding)
{
    vorlane::PngRowDecoder decoder(source, holding);
    PngBytes out;
    for (std::uint32_t r = 0; r < decoder.layout().height; ++r) {
        const std::uint8_t* row = decoder.nextRow();
        out.insert(out.end(), row, row + decoder.rowBytes());
    }
    decoder.finish();
    return out;
}

} // namespace test

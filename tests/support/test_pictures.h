// Pictures the tests draw pixel by pixel, and their pixels read back, for the resampler and fitting.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "image/core/bitmap.h"

namespace test {

// Blue, green, red and alpha: the order of the bitmap's 32-bit pixels.
using Bgra = std::array<std::uint8_t, 4>;

// A plain 24- or 32-bit picture whose pixel (x, y) is `colour(x, y)` (24 bits leave out the alpha).
inline vorlane::TBitmap picture(int width, int height, int bits, const std::function<Bgra(int, int)>& colour)
{
    const std::size_t bytes = std::size_t(bits / 8);
    const std::size_t stride = std::size_t(vorlane::TBitmap::StrideFor(std::uint64_t(width), bits));
    std::vector<std::uint8_t> pixels(stride * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgra c = colour(x, y);
            for (std::size_t k = 0; k < bytes; ++k)
                pixels[std::size_t(y) * stride + std::size_t(x) * bytes + k] = c[k];
        }
    vorlane::BitmapFormat format;
    format.bitsPerPixel = bits;
    vorlane::TBitmap image;
    image.Assign(width, height, format, std::move(pixels));
    return image;
}

// Pixel (x, y) of a plain 24- or 32-bit picture; 24 bits read as opaque.
inline Bgra pixelAt(const vorlane::TBitmap& image, int x, int y)
{
    const std::size_t bytes = std::size_t(image.BitsPerPixel() / 8);
    const std::uint8_t* p = image.Pixels() + std::size_t(y) * image.Stride() + std::size_t(x) * bytes;
    return {p[0], p[1], p[2], bytes == 4 ? p[3] : std::uint8_t(255)};
}

} // namespace test

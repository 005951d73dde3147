/*
 * fittedSize picks a size that fits inside a square, and downscaled averages blocks of the source
 * into that size. First, each source column is mapped to its target column. Then, for each target
 * row, every source row in its block is added into sums and pixel counts kept per target column,
 * and these are divided with rounding into the output row. Opaque shrinking reads rows through
 * TBitmap::RowToArgb32, so it accepts every depth, and writes 24-bit pixels. Alpha shrinking reads
 * the bytes of a plain 32-bit source directly and keeps all four channels. The result is a new
 * bitmap filled by Assign with default details.
 */
#include "image/core/downscale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/resample.h"

namespace vorlane {

namespace {

// The first source index of block `i` of `count` blocks over `extent` source pixels; blocks
// never come out empty, since count <= extent.
std::uint64_t blockStart(std::uint64_t i, std::uint64_t extent, std::uint64_t count)
{
    // Example: 5 pixels in 2 blocks start at 0 and 2, giving blocks 0–1 and 2–4. The product is
    // formed in 64 bits.
    return i * extent / count;
}

// No masks, palette or device flag, so the result reports bd24Bit or bd32Bit.
BitmapFormat plainFormat(int bitsPerPixel)
{
    BitmapFormat format;
    format.bitsPerPixel = bitsPerPixel;
    return format;
}

// Halves round up: a sum of 5 over 2 gives 3. count is never 0 here, since every block holds at
// least one pixel.
std::uint8_t rounded(std::uint64_t sum, std::uint64_t count)
{
    return static_cast<std::uint8_t>((sum + count / 2) / count);
}

} // namespace

// A non-positive input gives 0 x 0, an image that fits keeps its size, and only larger ones are
// handed to scaledInside.
FittedSize fittedSize(int width, int height, int side)
{
    if (width <= 0 || height <= 0 || side <= 0)
        return {};
    if (width <= side && height <= side)
        return {width, height};
    return scaledInside(width, height, side, side);
}

TBitmap downscaled(const TBitmap& source, FittedSize size, AlphaUse alpha)
{
    const int sourceWidth = source.Width();
    const int sourceHeight = source.Height();
    if (size.width <= 0 || size.height <= 0 || size.width > sourceWidth || size.height > sourceHeight)
        throw EInvalidGraphic("Cannot shrink a " + std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                              " image to " + std::to_string(size.width) + " x " + std::to_string(size.height) + ".");
    const BitmapFormat& from = source.Format();
    const bool withAlpha = alpha == AlphaUse::FourthByte;
    // Only an unmasked, non-device 32-bit layout has its fourth byte read as alpha.
    if (withAlpha && (from.bitsPerPixel != 32 || from.hasMasks || from.device))
        throw EInvalidGraphic(kMsgInvalidPixelFormat);

    const int bits = withAlpha ? 32 : 24;
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(size.width), bits));
    // Zeroed, so the result's row padding stays 0.
    std::vector<std::uint8_t> pixels = allocateZeroed(std::uint64_t(stride) * std::uint64_t(size.height));
    const std::size_t bytesPerPixel = std::size_t(bits / 8);

    // Which target column each source column falls in.
    std::vector<int> column = withMemory([&] { return std::vector<int>(std::size_t(sourceWidth)); });
    // The blocks partition the columns, so each source column gets exactly one target column.
    for (int tx = 0; tx < size.width; ++tx) {
        const std::uint64_t end = blockStart(std::uint64_t(tx) + 1, std::uint64_t(sourceWidth), std::uint64_t(size.width));
        for (std::uint64_t sx = blockStart(std::uint64_t(tx), std::uint64_t(sourceWidth), std::uint64_t(size.width));
             sx < end; ++sx)
            column[sx] = tx;
    }
    // Per target pixel of the row being made: blue, green, red, and for alpha the alpha, then the
    // colours weighted by alpha.
    const std::size_t sums = withAlpha ? 7 : 3;
    std::vector<std::uint64_t> sum = withMemory([&] { return std::vector<std::uint64_t>(std::size_t(size.width) * sums); });
    std::vector<std::uint64_t> count = withMemory([&] { return std::vector<std::uint64_t>(std::size_t(size.width)); });
    std::vector<std::uint32_t> words = withMemory([&] { return std::vector<std::uint32_t>(std::size_t(sourceWidth)); });

    for (int ty = 0; ty < size.height; ++ty) {
        // Sums restart for each target row. Each count ends as its block's area, since it is
        // bumped once per source pixel.
        std::fill(sum.begin(), sum.end(), 0);
        std::fill(count.begin(), count.end(), 0);
        const std::uint64_t rowEnd =
            blockStart(std::uint64_t(ty) + 1, std::uint64_t(sourceHeight), std::uint64_t(size.height));
        for (std::uint64_t sy = blockStart(std::uint64_t(ty), std::uint64_t(sourceHeight), std::uint64_t(size.height));
             sy < rowEnd; ++sy) {
            const std::uint8_t* quads = source.Pixels() + std::size_t(sy) * source.Stride();
            // Only the opaque path decodes; the alpha path reads the quads bytes as stored.
            if (!withAlpha)
                source.RowToArgb32(int(sy), words.data());
            for (int sx = 0; sx < sourceWidth; ++sx) {
                std::uint64_t* s = sum.data() + std::size_t(column[std::size_t(sx)]) * sums;
                ++count[std::size_t(column[std::size_t(sx)])];
                if (withAlpha) {
                    const std::uint8_t* p = quads + 4 * std::size_t(sx);
                    const std::uint64_t a = p[3];
                    s[0] += p[0];
                    s[1] += p[1];
                    s[2] += p[2];
                    s[3] += a;
                    s[4] += p[0] * a;
                    s[5] += p[1] * a;
                    s[6] += p[2] * a;
                } else {
                    const std::uint32_t w = words[std::size_t(sx)];
                    s[0] += w & 0xFF;
                    s[1] += (w >> 8) & 0xFF;
                    s[2] += (w >> 16) & 0xFF;
                }
            }
        }
        std::uint8_t* out = pixels.data() + std::size_t(ty) * stride;
        for (int tx = 0; tx < size.width; ++tx, out += bytesPerPixel) {
            const std::uint64_t* s = sum.data() + std::size_t(tx) * sums;
            const std::uint64_t n = count[std::size_t(tx)];
            // Example: an opaque red pixel beside a transparent blue one gives red (65025 + 127) /
            // 255 = 255, blue 0 and alpha (255 + 1) / 2 = 128. At equal sizes each block is one
            // pixel, and (p * a + a / 2) / a is p, so pixels pass through unchanged.
            if (withAlpha && s[3] > 0) {
                // Weighted by alpha: a transparent neighbour lends no colour.
                for (int c = 0; c < 3; ++c)
                    out[c] = rounded(s[4 + c], s[3]);
            } else {
                // Opaque, or wholly transparent, where the colours have no weight.
                for (int c = 0; c < 3; ++c)
                    out[c] = rounded(s[c], n);
            }
            if (withAlpha)
                out[3] = rounded(s[3], n);
        }
    }
    TBitmap result;
    result.Assign(size.width, size.height, plainFormat(bits), std::move(pixels));
    return result;
}

} // namespace vorlane

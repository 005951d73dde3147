// Game files and pictures for the desktop tests, made of noise the tests can tell apart.
#pragma once

#include <cstdint>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/kind.h"
#include "tests/support/test_bytes.h"

namespace vorlane::test {

using Bytes = std::vector<std::uint8_t>;
using ::test::head;
using ::test::pakFile;
using ::test::swapped;
using ::test::zlibInflated;
using ::test::zlibStream;

// Noise, with the top-left pixel pure red so a swapped channel shows at once.
inline Bytes logoRaw()
{
    Bytes bytes = noise(kLogoPayloadBytes, 1);
    bytes[0] = 0xFF;
    bytes[1] = 0x00;
    bytes[2] = 0x00;
    return bytes;
}
inline Bytes skyRaw() { return noise(kSkyPayloadBytes, 2); }
inline Bytes fontPc() { return noise(kFontPayloadBytes, 3); }  // alpha bytes of every value
// A font as a builder might leave it: every glyph cell filled in one grey but `A`'s, which is
// empty, and one white pixel drawn one right of the widest button glyph's cell (0, 0, 41 x 13), in
// the gap before the next, where the game never reads. Nothing else is drawn.
inline constexpr int kStrayX = 41;
inline constexpr int kStrayY = 5;
inline constexpr std::uint32_t kCellGrey = 0xFFC8BEB4u;  // as the view shows it: 0xAARRGGBB
inline Bytes cellsFont()
{
    Bytes bytes(kFontPayloadBytes, 0);
    auto put = [&](int x, int y, std::uint32_t argb) {
        std::uint8_t* p = bytes.data() + (std::size_t(y) * 256 + std::size_t(x)) * 4;
        p[0] = std::uint8_t(argb);
        p[1] = std::uint8_t(argb >> 8);
        p[2] = std::uint8_t(argb >> 16);
        p[3] = std::uint8_t(argb >> 24);
    };
    const int a = *cellOfByte('A');
    for (int i = 0; i < kGlyphCellCount; ++i) {
        const GlyphCell& c = glyphCells()[std::size_t(i)];
        if (i != a)
            for (int y = c.y; y < c.y + c.height; ++y)
                for (int x = c.x; x < c.x + c.width; ++x)
                    put(x, y, kCellGrey);
    }
    put(kStrayX, kStrayY, 0xFFFFFFFFu);
    return bytes;
}
// Screens whose words use bit 15 too.
inline Bytes screenStr(int screens) { return noise(std::size_t{kScreenRowBytes} * 480 * screens, 4); }
// A logo PAK: the size field of a whole logo, then `payload` compressed.
inline Bytes logoPak(const Bytes& payload) { return pakFile(kLogoPayloadBytes, zlibStream(payload)); }

// A picture of the given size and depth, pixels of noise, as BMP bytes.
inline Bytes bmp(int width, int height, int bits, std::uint32_t seed)
{
    BitmapFormat format;
    format.bitsPerPixel = bits;
    TBitmap bitmap;
    bitmap.Assign(width, height, format, noise(TBitmap::StrideFor(width, bits) * height, seed));
    return bitmap.SaveToBmpBytes();
}
inline Bytes bmp24(int width, int height, std::uint32_t seed) { return bmp(width, height, 24, seed); }

// The packed rows of a bitmap (no row fill), as a game file of its depth holds them.
inline Bytes packedRows(const TBitmap& bitmap)
{
    const std::size_t row = std::size_t(bitmap.Width()) * BytesPerPixel(bitmap.BitDepth());
    Bytes bytes;
    for (int r = 0; r < bitmap.Height(); ++r)
        bytes.insert(bytes.end(), bitmap.Pixels() + std::size_t(r) * bitmap.Stride(),
                     bitmap.Pixels() + std::size_t(r) * bitmap.Stride() + row);
    return bytes;
}

} // namespace vorlane::test

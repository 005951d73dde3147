// The bitmap's pixel formats: the rules for one pixel, the conversions between depths built on
// them, and rows drawn as 32-bit words. TBitmap keeps the storage and calls these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/core/bitmap.h"

namespace vorlane {

// The pixel rules. Every conversion path, fast or general, takes its values from these.

// An n-bit channel value (0 to max) widened to 8 bits by rounding, so that max becomes 255
// (5-bit 31 gives 255, not the 248 of a plain shift).
constexpr std::uint8_t widenChannel(std::uint32_t value, std::uint32_t max)
{
    return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + max / 2) / max);
}

// An 8-bit channel narrowed to `bits` bits (5, or 6 for the green of 5-6-5) by dropping its low bits.
constexpr unsigned narrowChannel(std::uint8_t value, unsigned bits)
{
    return unsigned{value} >> (8 - bits);
}

// The fourth byte of a pixel widened to 32 bits from a form without an alpha channel: 0 for pure
// black, 255 for everything else. A form with an alpha mask gives its alpha, widened, instead.
constexpr std::uint8_t fourthByte(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return (blue | green | red) ? 255 : 0;
}

// widenChannel for 5-bit channels, looked up by the 15-bit paths.
inline constexpr std::array<std::uint8_t, 32> kWiden5 = [] {
    std::array<std::uint8_t, 32> table{};
    for (std::uint32_t v = 0; v < 32; ++v)
        table[v] = widenChannel(v, 31);
    return table;
}();

// The channel at bit `shift` of a 15-bit 5-5-5 word (0 blue, 5 green, 10 red), widened to 8 bits.
constexpr std::uint8_t widen555(unsigned word, unsigned shift)
{
    return kWiden5[(word >> shift) & 31];
}

// A 15-bit 5-5-5 word, and a 16-bit 5-6-5 word, of 8-bit channels.
constexpr unsigned pack555(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return narrowChannel(blue, 5) | (narrowChannel(green, 5) << 5) | (narrowChannel(red, 5) << 10);
}
constexpr unsigned pack565(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return narrowChannel(blue, 5) | (narrowChannel(green, 6) << 5) | (narrowChannel(red, 5) << 11);
}

// The 0xAARRGGBB word a pixel is drawn with; drawing does not interpret alpha.
constexpr std::uint32_t displayWord(std::uint8_t blue, std::uint8_t green, std::uint8_t red)
{
    return 0xFF000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

// The stored form of a depth: bit count, masks, palette. bdCustom fails with EInvalidGraphic.
BitmapFormat formatFor(TBitDepth depth);

// Converts `height` rows of `width` pixels held in form `from` into `target`, the form of depth
// `to` (from formatFor).
void convertRows(const BitmapFormat& from, const std::uint8_t* source, std::size_t sourceStride,
                 TBitDepth to, const BitmapFormat& target, std::uint8_t* dest, std::size_t destStride,
                 int width, int height);

// One row of `width` pixels held in `format` as display words.
void rowToArgb32(const BitmapFormat& format, const std::uint8_t* row, int width, std::uint32_t* out);

// Fills pixels [from, to) of a row held in `format` with white.
void fillWhite(const BitmapFormat& format, std::uint8_t* row, int from, int to);

} // namespace vorlane

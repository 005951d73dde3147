// The TRLE font: 256 x 256 pixels of blue, green, red and a mask byte, the bitmap's 32-bit rows as
// they lie in memory.
#pragma once

#include "image/kinds/registry.h"

namespace vorlane {

// A file shorter than the font's 262144 bytes is taken with the missing bytes black, and says so;
// only its first 262144 bytes are ever read.
std::optional<Shortfall> decodePc(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                  const ProgressCallback& progress);
std::vector<std::uint8_t> encodePc(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress);

// Paint programs drop the font's fourth byte, which the game uses as the letters' mask: converts
// `image` to 32 bits and takes each pixel's fourth byte from `font` instead of rebuilding it from
// the colours. Both must be the font's 256 x 256; fails with EInvalidGraphic otherwise, leaving
// `image` as it was.
void transplantAlpha(TBitmap& font, TBitmap& image);

} // namespace vorlane

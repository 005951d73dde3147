// The font's mask kept through a paint program, which drops the font's fourth byte.
#pragma once

#include "image/core/bitmap.h"

namespace vorlane {

// Paint programs drop the font's fourth byte, which the game uses as the letters' mask: converts
// `image` to 32 bits and takes each pixel's fourth byte from `font` instead of rebuilding it from
// the colours. Both must be the font's 256 x 256; fails with EInvalidGraphic otherwise, leaving
// `image` as it was.
void transplantAlpha(TBitmap& font, TBitmap& image);

} // namespace vorlane

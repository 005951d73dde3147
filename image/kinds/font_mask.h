// The font's mask kept through a paint program, which drops the font's fourth byte.
#pragma once

#include <string>
#include <string_view>

#include "image/core/bitmap.h"
#include "image/kinds/registry.h"

namespace vorlane {

// Paint programs drop the font's fourth byte, which the game uses as the letters' mask: converts
// `image` to 32 bits and takes each pixel's fourth byte from `font` instead of rebuilding it from
// the colours. Both must be the font's 256 x 256; fails with EInvalidGraphic otherwise, leaving
// `image` as it was.
void transplantAlpha(const TBitmap& font, TBitmap& image);

// Whether a picture read from a file of `source` kind gets its mask from its colours when it is
// written as a font: it has no alpha that means something (none, or 0 or 255 everywhere, which a
// paint program leaves on a flattened picture). A font's own fourth byte is the game's mask
// whatever its values, so a font read from a PC file never does.
bool fontMaskFromColours(TImageKind source, const TBitmap& image);

// Gives the image the mask a picture without alpha gets, whatever its fourth byte held: 32 bits,
// the fourth byte 0 where the pixel is pure black and 255 elsewhere.
void setMaskFromColours(TBitmap& image);

// What both front ends say once a font's mask was made from the colours of the picture saved as
// `fontName`.
std::string maskFromColoursNote(std::string_view fontName);

} // namespace vorlane

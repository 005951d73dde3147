// Reading and writing PNG files in memory, through libspng where the build has it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

// Replaces `bitmap` by the image in `bytes`; on failure the bitmap keeps its previous image.
// The result is 24-bit, or 32-bit with the fourth byte as alpha when the file has transparency.
void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap);

// The PNG file of the image (an empty vector for an image without pixels): 8-bit RGB, or RGBA
// from a 32-bit image whose fourth byte is alpha.
std::vector<std::uint8_t> writePng(const TBitmap& bitmap);

// True when this build has PNG support (libspng found at configure time).
bool pngSupported();

} // namespace vorlane

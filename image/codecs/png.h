// Reading and writing PNG files in memory, through our own reader (png_decoder.h) and writer
// (png_writer.h), the same in every build.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

// Replaces `bitmap` by the image in `bytes`; on failure the bitmap keeps its previous image.
// The result is 24-bit, or 32-bit with the fourth byte as alpha when the file has transparency.
void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap);

// The PNG file of the image for editing (an empty vector for an image without pixels): 8-bit
// truecolour (png_writer.h). Read back, it gives the same pixels, 32-bit with alpha where the
// fourth byte of a 32-bit image is alpha, else 24-bit.
std::vector<std::uint8_t> writePng(const TBitmap& bitmap);

// The same for a thumbnail, in the smallest lossless form (grey, a palette, colour).
std::vector<std::uint8_t> writeThumbnailPng(const TBitmap& bitmap);

// True when this build has PNG support (VORLANE_WITH_PNG, on unless turned off).
bool pngSupported();

} // namespace vorlane

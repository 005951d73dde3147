// Reading and writing PNG files in memory: reading through libspng or, on Windows, the system's
// codec; writing through our own writer over zlib.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

// Replaces `bitmap` by the image in `bytes`; on failure the bitmap keeps its previous image.
// The result is 24-bit, or 32-bit with the fourth byte as alpha when the file has transparency.
void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap);

// The PNG file of the image (an empty vector for an image without pixels), in the smallest
// lossless form (png_writer.h): read back, it gives the same pixels, 32-bit with alpha where the
// fourth byte of a 32-bit image is alpha, else 24-bit. The same bytes in every build.
std::vector<std::uint8_t> writePng(const TBitmap& bitmap);

// True when this build has PNG support (libspng found at configure time, or the Windows Imaging
// Component).
bool pngSupported();

} // namespace vorlane

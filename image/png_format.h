// PNG files.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/bitmap.h"

namespace vorlane {

// Replaces `bitmap` by the image in `bytes`; on failure the bitmap keeps its previous image.
void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap);
// The PNG file of the image (an empty vector for an image without pixels).
std::vector<std::uint8_t> writePng(const TBitmap& bitmap);
// True when this build has PNG support.
bool pngSupported();

} // namespace vorlane

// Reading and writing BMP files in memory; TBitmap::LoadFromBmpBytes and SaveToBmpBytes use these.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image/bitmap.h"

namespace vorlane {

struct BmpReadLimits {
    std::uint64_t maxPixelBytes = kMaxPixelBytes;
};

// Replaces `bitmap` by the image in `bytes`; on failure the bitmap keeps its previous image.
void readBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap, const BmpReadLimits& limits = {});

// The BMP file of the image (empty for an image without pixels).
std::vector<std::uint8_t> writeBmp(const TBitmap& bitmap);

} // namespace vorlane

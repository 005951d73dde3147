// The TRLE font: 256 x 256 pixels of blue, green, red and a mask byte, the bitmap's 32-bit rows as
// they lie in memory.
#pragma once

#include "image/kinds/kind.h"

namespace vorlane {

// A file shorter than the font's 262144 bytes is taken with the missing bytes black, and says so;
// only its first 262144 bytes are ever read.
std::optional<Shortfall> decodePc(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                  const ProgressCallback& progress);
std::vector<std::uint8_t> encodePc(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress);

} // namespace vorlane

// What the game kinds without a header share: their files are the bitmap's rows as they lie in
// memory (red and blue exchanged for the RAW logo and sky).
#pragma once

#include <cstdint>
#include <vector>

#include "image/kinds/registry.h"

namespace vorlane {

enum class SwapRedBlueBytes { Yes, No };

// Gives the bitmap the kind's width, `height` rows and the kind's depth, with `pixels` (packed rows,
// whose length is a multiple of 4 bytes for every game kind) as its pixel store as they are.
void assignPacked(const ImageKindInfo& info, int height, std::vector<std::uint8_t> pixels, TBitmap& bitmap,
                  const ProgressCallback& progress);

// Converts the bitmap to the kind's depth (which stays) and copies its rows out into a payload of
// `payloadBytes`, zero where the image does not reach. Never copies past the payload.
std::vector<std::uint8_t> packImage(const ImageKindInfo& info, TBitmap& bitmap, std::uint64_t payloadBytes,
                                    SwapRedBlueBytes swap, const ProgressCallback& progress);

} // namespace vorlane

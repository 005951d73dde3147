// Shrinking an image to fit a square, for pictures smaller than the image (thumbnails): the size
// it takes and the pixels, each the average of the image's pixels it covers.
#pragma once

#include "image/core/bitmap.h"

namespace vorlane {

struct FittedSize {
    int width = 0;
    int height = 0;
    bool operator==(const FittedSize&) const = default;
};

// The size of a `width` x `height` image fitted into a square of `side` pixels, aspect kept: the
// longer side becomes `side` and the shorter its share of it, rounded, at least 1. An image that
// fits already keeps its size: it is never enlarged.
FittedSize fittedSize(int width, int height, int side);

// Whether the image's fourth byte is alpha to carry through the shrinking.
enum class AlphaUse { Opaque, FourthByte };

// `source` shrunk to `size` (at most its own), each pixel the average of the block of source
// pixels it covers (a box filter), in the colours the bitmap's own widening gives for every depth.
// Opaque: a 24-bit image. FourthByte (a plain 32-bit source only): a 32-bit image whose fourth byte
// is the average alpha, its colours weighted by alpha so transparent pixels leave no fringe. A
// size equal to the source's gives its pixels as they are.
TBitmap downscaled(const TBitmap& source, FittedSize size, AlphaUse alpha);

} // namespace vorlane

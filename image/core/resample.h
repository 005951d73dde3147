// The program's one resampler: a picture scaled to another size in linear light, its colours
// weighted by its alpha, over stb_image_resize; and the sizes a picture takes when scaled to fit
// inside a box or to cover it.
#pragma once

#include "image/core/bitmap.h"
#include "image/core/downscale.h"

namespace vorlane {

// The size of a `width` x `height` picture scaled, aspect kept, to fit inside a `boxWidth` x
// `boxHeight` box (one side as long as the box's, the other its share, rounded, at least 1), or to
// cover it (one side as long as the box's, the other its share, rounded, at least the box's). The
// rounded side is within half a pixel of the exact share. Larger or smaller pictures alike.
FittedSize scaledInside(int width, int height, int boxWidth, int boxHeight);
FittedSize scaledCovering(int width, int height, int boxWidth, int boxHeight);

// The part of a picture scaled to `scaledWidth` x `scaledHeight` that a resampling gives: `width`
// x `height` pixels from column `left` and row `top` of the scaled picture. Source pixel x covers
// scaled columns [x * scaledWidth / sourceWidth, (x + 1) * scaledWidth / sourceWidth), rows alike.
struct ScaledWindow {
    int scaledWidth = 0;
    int scaledHeight = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// What lies beyond the picture's edges when the filter reaches past them: the edge pixels again,
// or, across its left and right edges, the other side (a picture that wraps around, as the game's
// sky does, so the seam stays invisible).
enum class ResampleEdges { Extend, WrapLeftRight };

// Whether the work may be split over two threads. The output is the same bytes either way: the
// rows are always made in the same two bands.
enum class ResampleThreads { One, Two };

// The window of `source` scaled. Opaque: the colours of any depth, giving a 24-bit image.
// FourthByte (a plain 32-bit source only): a 32-bit image whose fourth byte is alpha, the colours
// weighted by it, so a transparent pixel lends its neighbours no colour and a soft edge over
// transparency gets no dark fringe. A window of a picture scaled to its own size is its pixels as
// they are; any other is filtered, channels in linear light (sRGB in and out), alpha linear. Fails
// with EInvalidGraphic for a window outside the scaled picture, EOutOfMemory where the filter would
// need more than 1 GiB (a picture thousands of times taller than the window, for a window that wide).
TBitmap resampled(const TBitmap& source, const ScaledWindow& window, AlphaUse alpha,
                  ResampleEdges edges = ResampleEdges::Extend, ResampleThreads threads = ResampleThreads::Two);

} // namespace vorlane

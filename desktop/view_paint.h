// The pixels of the view: any part of the image area, at every zoom, tiled or not, with game
// transparency, the font's mask and the logo's ring, as 0xAARRGGBB words a front end puts on the
// screen one to one. Only the part asked for is converted, so a tall pack costs no more to show
// than what is in view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "desktop/document.h"
#include "desktop/view_controller.h"

namespace vorlane {

// A part of the view in device pixels: `width` x `height` from (x, y).
struct ViewPart {
    std::int64_t x = 0;
    std::int64_t y = 0;
    int width = 0;
    int height = 0;
};

// The view's part `part`, clipped to the view, on a display of `ratio` device pixels to a logical
// one: row r of it goes to `out + r * stride` (words). Returns the part actually composed (none
// off the view or without a picture: width or height 0).
ViewPart composeView(const Document& document, const ViewController& view, double ratio, ViewPart part,
                     std::uint32_t* out, std::size_t stride);

// The part of the view a front end needs for a logical rectangle of the image area, rounded out
// to whole device pixels and clipped to the view.
ViewPart viewPartFor(const ViewController& view, double ratio, int left, int top, int width, int height);

} // namespace vorlane

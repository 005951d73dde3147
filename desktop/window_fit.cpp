#include "desktop/window_fit.h"

#include <algorithm>
#include <cstdint>

namespace vorlane {

namespace {

int clampToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

Size fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight, int scrollBarExtent)
{
    // 28 and 87: a 4-pixel frame each side and a 27-pixel caption, the scroll box's margins
    // (16 across, 56 down) and its 2-pixel sunken border, so the image fits without scrolling.
    const std::int64_t widthCap = std::int64_t{9} * screenWidth / 10;
    const std::int64_t heightCap = std::int64_t{9} * screenHeight / 10;
    const std::int64_t bar = std::max(0, scrollBarExtent);
    std::int64_t wantedWidth = std::int64_t{imageWidth} + 28;
    std::int64_t wantedHeight = std::int64_t{imageHeight} + 87;
    // A capped side scrolls, and its scroll bar takes room from the other side: a tall strip's
    // vertical bar from the width, a wide picture's horizontal bar from the height. Room made for
    // one bar can cap the other side too, which then gets its bar as well.
    const bool vertical = wantedHeight > heightCap;
    if (vertical)
        wantedWidth += bar;
    if (wantedWidth > widthCap) {
        wantedHeight += bar;
        if (!vertical && wantedHeight > heightCap)
            wantedWidth += bar;
    }
    return {clampToInt(std::min(wantedWidth, widthCap)), clampToInt(std::min(wantedHeight, heightCap))};
}

int centredEdge(int screenExtent, int windowExtent)
{
    return clampToInt((std::int64_t{screenExtent} - windowExtent) / 2);
}

Rect fitAndCentre(Size image, Size screen, Size minimumOuter, int scrollBarExtent)
{
    const Size request = fitRequest(image.width, image.height, screen.width, screen.height, scrollBarExtent);
    const int width = std::max(request.width, minimumOuter.width);
    const int height = std::max(request.height, minimumOuter.height);
    return {centredEdge(screen.width, width), centredEdge(screen.height, height), width, height};
}

Rect resizeNRecenter(Size image, const Rect& screen, const Rect& available, Size minimumOuter, int scrollBarExtent)
{
    Rect outer = fitAndCentre(image, screen.size(), minimumOuter, scrollBarExtent);
    outer.left += screen.left;
    outer.top += screen.top;
    return keepWithin(outer, available);
}

Point centreOver(const Rect& owner, Size outer)
{
    const int left = owner.left + (owner.width - outer.width) / 2;
    const int top = owner.top + (owner.height - outer.height) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

Rect keepWithin(const Rect& outer, const Rect& available)
{
    if (available.empty())
        return outer;
    auto place = [](int edge, int extent, int areaEdge, int areaExtent) {
        const std::int64_t last = std::int64_t{areaEdge} + areaExtent - extent;  // edge that ends at the area's end
        return clampToInt(std::max<std::int64_t>(areaEdge, std::min<std::int64_t>(edge, last)));
    };
    return {place(outer.left, outer.width, available.left, available.width),
            place(outer.top, outer.height, available.top, available.height), outer.width, outer.height};
}

Rect shrinkWithin(const Rect& outer, const Rect& available, Size least)
{
    if (available.width <= 0 || available.height <= 0)
        return outer;
    Rect fitted = outer;
    fitted.width = std::max(std::min(outer.width, available.width), least.width);
    fitted.height = std::max(std::min(outer.height, available.height), least.height);
    return keepWithin(fitted, available);
}

Margins trustedFrame(const Margins& reported, const Margins& lastTrusted)
{
    auto plausible = [](int side) { return side >= 0 && side <= kLargestFrameSide; };
    // No frame at all is what a window reports before the window manager has framed it.
    if (reported.null())
        return lastTrusted;
    return plausible(reported.left) && plausible(reported.top) && plausible(reported.right) &&
                   plausible(reported.bottom)
               ? reported
               : lastTrusted;
}

ClientLimits clientLimits(Size minimumOuter, Size maximumOuter, const Margins& frame)
{
    const Size extent = frame.extent();
    auto inner = [](int outer, int frameExtent) { return std::max(0, outer - frameExtent); };
    const Size minimum{inner(minimumOuter.width, extent.width), inner(minimumOuter.height, extent.height)};
    // An unbounded side stays unbounded; a bounded one never goes below the minimum.
    auto bound = [&](int outer, int frameExtent, int least) {
        return outer >= kUnbounded ? kUnbounded : std::max(inner(outer, frameExtent), least);
    };
    return {minimum, Size{bound(maximumOuter.width, extent.width, minimum.width),
                          bound(maximumOuter.height, extent.height, minimum.height)}};
}

} // namespace vorlane

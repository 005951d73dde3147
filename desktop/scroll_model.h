// How the image area scrolls, the same in every front end: a page is nine tenths of what the
// viewport shows and a line a tenth of a page; a position stays between the start and the maximum
// (the content less what shows); and lengths pass between the display's device pixels and the
// layout's logical ones by one rounding rule each.
#pragma once

#include <cstdint>
#include <optional>

#include "desktop/geometry.h"

namespace vorlane {

// The steps of an axis whose viewport shows `visible` logical pixels.
struct ScrollSteps {
    int page = 0;
    int line = 1;
    bool operator==(const ScrollSteps&) const = default;
};
ScrollSteps scrollSteps(int visible);

// Device pixels and the layout's logical ones, on a display of `ratio` device pixels to a logical one.
class DeviceScale {
public:
    explicit DeviceScale(double ratio = 1.0) : ratio_(ratio > 0 ? ratio : 1.0) {}
    double ratio() const { return ratio_; }

    // A device length or place in logical pixels, to the nearest.
    int toLogical(int device) const;
    Size toLogical(Size device) const;
    // Each edge to the nearest, so rectangles that touch still touch.
    Rect toLogical(const Rect& device) const;
    // The whole logical pixels a device length holds, or the logical pixel a device place lies in.
    int floorLogical(int device) const;
    Size floorLogical(Size device) const;
    Point floorLogical(Point device) const;
    // A logical length or place in device pixels, to the nearest.
    std::int64_t toDevice(int logical) const;
    Size toDevice(Size logical) const;
    Rect toDevice(const Rect& logical) const;

private:
    double ratio_;
};

enum class Orientation { Horizontal, Vertical };
enum class ScrollMove { LineBack, LineForward, PageBack, PageForward, Start, End };

// One axis as its scroll bar shows it, in logical pixels.
struct ScrollAxis {
    int extent = 0;    // the content's length
    int visible = 0;   // how much of it the viewport shows
    int position = 0;  // the content's first pixel in view

    // The furthest the position goes: the content less what shows, never below the start.
    int maximum() const { return extent > visible ? extent - visible : 0; }
    int clamped(int value) const;
    ScrollSteps steps() const { return scrollSteps(visible); }
    // Where a move goes from the position, within the range.
    int moved(ScrollMove move) const;
};

// The scrolled view of an image area: the content (the view at its size) and the viewport in
// device pixels as the window system measures them, the position in logical pixels as the scroll
// bars hold it. The position is kept in range whenever the viewport is set or the view scrolls; a
// new content or scale is settled by the viewport that follows it, as a window lays itself out.
class ScrollModel {
public:
    explicit ScrollModel(double ratio = 1.0) : scale_(ratio) {}

    const DeviceScale& scale() const { return scale_; }
    // A new display scale: the position keeps its place in the content.
    void rescale(double ratio);

    void setContent(Size device) { content_ = device; }
    Size content() const { return content_; }
    // The content in logical pixels, to the nearest.
    Size contentLogical() const { return scale_.toLogical(content_); }
    void setViewport(Size device);
    // The viewport in whole logical pixels.
    Size viewportLogical() const { return scale_.floorLogical(viewport_); }

    ScrollAxis axis(Orientation orientation) const;
    Point position() const { return position_; }
    Point maximum() const;
    // The position in device pixels, where the viewport's first device pixel lies in the content.
    std::int64_t deviceOffset(Orientation orientation) const;

    // Moves to `to`, each coordinate held in range; true when the position changed.
    bool scrollTo(Point to);
    // The position a move along `orientation` goes to.
    Point moved(Orientation orientation, ScrollMove move) const;
    // The wheel without Ctrl turned by `angleDelta` (120 a notch; finer wheels add up): a line a
    // notch, up being back. The position it goes to; none until a whole notch has gathered.
    std::optional<Point> wheeled(int angleDelta);
    // Back to the start, as for a new picture.
    void reset() { position_ = {}; }

    // The point of the content under device point `at` of the viewport, in logical pixels.
    double contentX(int at) const;
    double contentY(int at) const;

private:
    DeviceScale scale_;
    Size content_;
    Size viewport_;
    Point position_;
    int wheelAngle_ = 0;
};

} // namespace vorlane

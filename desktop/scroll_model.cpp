/*
 * Keeps a scroll position in logical units and converts between logical and device pixels through
 * DeviceScale's ratio. ScrollModel builds a ScrollAxis per orientation from its content and
 * viewport sizes and clamps every stored position against it. It turns key moves and wheel deltas
 * into target points, and scrollTo is what stores a target.
 */
#include "desktop/scroll_model.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// Wheel angle per notch; smaller deltas build up until a whole notch has gathered.
constexpr int kWheelNotch = 120;

} // namespace

ScrollSteps scrollSteps(int visible)
{
    const int page = std::max(0, visible) * 9 / 10;
    return {page, std::max(1, page / 10)};
}

int DeviceScale::toLogical(int device) const
{
    return int(std::lround(device / ratio_));
}

Size DeviceScale::toLogical(Size device) const
{
    return {toLogical(device.width), toLogical(device.height)};
}

Rect DeviceScale::toLogical(const Rect& device) const
{
    const int left = toLogical(device.left);
    const int top = toLogical(device.top);
    // Rounds the edges, not the size, so rectangles that touch in device pixels still touch after
    // conversion.
    return {left, top, toLogical(device.right()) - left, toLogical(device.bottom()) - top};
}

int DeviceScale::floorLogical(int device) const
{
    // Floors instead of rounding, so a device pixel maps to the logical pixel that covers it: at
    // ratio 2, device 3 gives 1 and device -1 gives -1.
    return int(std::floor(device / ratio_));
}

Size DeviceScale::floorLogical(Size device) const
{
    return {floorLogical(device.width), floorLogical(device.height)};
}

Point DeviceScale::floorLogical(Point device) const
{
    return {floorLogical(device.x), floorLogical(device.y)};
}

std::int64_t DeviceScale::toDevice(int logical) const
{
    // Uses 64 bits because a large logical value times the ratio can pass the int range; the Size
    // and Rect overloads narrow the result back to int.
    return std::llround(logical * ratio_);
}

Size DeviceScale::toDevice(Size logical) const
{
    return {int(toDevice(logical.width)), int(toDevice(logical.height))};
}

Rect DeviceScale::toDevice(const Rect& logical) const
{
    const int left = int(toDevice(logical.left));
    const int top = int(toDevice(logical.top));
    return {left, top, int(toDevice(logical.right())) - left, int(toDevice(logical.bottom())) - top};
}

int ScrollAxis::clamped(int value) const
{
    return std::clamp(value, 0, maximum());
}

int ScrollAxis::moved(ScrollMove move) const
{
    const ScrollSteps step = steps();
    switch (move) {
    case ScrollMove::LineBack: return clamped(position - step.line);
    case ScrollMove::LineForward: return clamped(position + step.line);
    case ScrollMove::PageBack: return clamped(position - step.page);
    case ScrollMove::PageForward: return clamped(position + step.page);
    case ScrollMove::Start: return 0;
    case ScrollMove::End: return maximum();
    }
    // Reached only for a value outside the listed moves; the position then stays as it is.
    return position;
}

void ScrollModel::rescale(double ratio)
{
    const double before = scale_.ratio();
    scale_ = DeviceScale(ratio);
    // Keeps the same device offset across the ratio change: logical 100 at ratio 1 becomes 50 at
    // ratio 2, still 100 device pixels. The result is not clamped here.
    position_ = {int(std::lround(position_.x * before / scale_.ratio())),
                 int(std::lround(position_.y * before / scale_.ratio()))};
}

void ScrollModel::setViewport(Size device)
{
    viewport_ = device;
    // A new viewport changes each axis's maximum, so the stored position is clamped again against
    // it.
    position_ = {axis(Orientation::Horizontal).clamped(position_.x), axis(Orientation::Vertical).clamped(position_.y)};
}

ScrollAxis ScrollModel::axis(Orientation orientation) const
{
    const Size content = contentLogical();
    const Size viewport = viewportLogical();
    if (orientation == Orientation::Horizontal)
        return {content.width, viewport.width, position_.x};
    return {content.height, viewport.height, position_.y};
}

Point ScrollModel::maximum() const
{
    return {axis(Orientation::Horizontal).maximum(), axis(Orientation::Vertical).maximum()};
}

std::int64_t ScrollModel::deviceOffset(Orientation orientation) const
{
    return scale_.toDevice(orientation == Orientation::Horizontal ? position_.x : position_.y);
}

bool ScrollModel::scrollTo(Point to)
{
    const Point held{axis(Orientation::Horizontal).clamped(to.x), axis(Orientation::Vertical).clamped(to.y)};
    // False when the clamped target equals the current position, meaning nothing changed.
    if (held == position_)
        return false;
    position_ = held;
    return true;
}

Point ScrollModel::moved(Orientation orientation, ScrollMove move) const
{
    const int to = axis(orientation).moved(move);
    return orientation == Orientation::Horizontal ? Point{to, position_.y} : Point{position_.x, to};
}

std::optional<Point> ScrollModel::wheeled(int angleDelta)
{
    wheelAngle_ += angleDelta;
    // Integer division truncates toward zero, so a partial notch in either direction stays in
    // wheelAngle_. Deltas of 60 then 60 return nothing and then one notch, and a delta of 200
    // moves one notch and keeps 80.
    const int notches = wheelAngle_ / kWheelNotch;
    if (notches == 0)
        return std::nullopt;
    wheelAngle_ -= notches * kWheelNotch;
    const ScrollAxis vertical = axis(Orientation::Vertical);
    // A positive angle scrolls back toward the start by one line per notch. The sum is formed in
    // 64 bits and brought into int range before the axis clamp. Only wheelAngle_ changes here; the
    // point is returned, not stored.
    const std::int64_t to = std::int64_t(vertical.position) - std::int64_t(notches) * vertical.steps().line;
    return Point{position_.x, vertical.clamped(int(std::clamp<std::int64_t>(to, INT32_MIN, INT32_MAX)))};
}

double ScrollModel::contentX(int at) const
{
    // Maps a viewport pixel to content coordinates: at ratio 2 with position 50 (device offset
    // 100), pixel 10 gives (10 + 100) / 2 = 55.
    return (at + deviceOffset(Orientation::Horizontal)) / scale_.ratio();
}

double ScrollModel::contentY(int at) const
{
    return (at + deviceOffset(Orientation::Vertical)) / scale_.ratio();
}

} // namespace vorlane

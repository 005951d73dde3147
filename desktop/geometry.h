// Plain geometry for the window arithmetic both front ends share, in the window system's pixels.
#pragma once

namespace vorlane {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle by its top-left corner and its size; right() and bottom() are just past it.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool empty() const { return width <= 0 || height <= 0; }
    Point topLeft() const { return {left, top}; }
    Size size() const { return {width, height}; }
    bool contains(Point p) const { return p.x >= left && p.x < right() && p.y >= top && p.y < bottom(); }
    bool operator==(const Rect&) const = default;
};

// Room around a rectangle, such as a window's frame around its client area.
struct Margins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Size extent() const { return {left + right, top + bottom}; }
    bool null() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool operator==(const Margins&) const = default;
};

// The outer rectangle around `inner` with `m` added on each side, and back.
inline Rect grown(const Rect& inner, const Margins& m)
{
    return {inner.left - m.left, inner.top - m.top, inner.width + m.left + m.right, inner.height + m.top + m.bottom};
}
inline Rect shrunk(const Rect& outer, const Margins& m)
{
    return {outer.left + m.left, outer.top + m.top, outer.width - m.left - m.right, outer.height - m.top - m.bottom};
}

// As large as a window's side may be asked to be: no limit.
inline constexpr int kUnbounded = 16777215;

} // namespace vorlane

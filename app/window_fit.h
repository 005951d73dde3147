// The window-fitting arithmetic of the two windows, kept free of widgets so it can be tested alone.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vorlane {

// Outer size the main window asks for around an image control of imageWidth x imageHeight on a
// screen of screenWidth x screenHeight: the image plus the frame, the scroll box's margins and
// border, capped at nine tenths of the screen. When the height is capped a vertical scroll bar
// appears, so the width leaves room for it (still within the cap): `scrollBarExtent` is its width.
QSize fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight, int scrollBarExtent);

// Edge that centres a window extent on a screen extent; the division truncates toward zero.
int centredEdge(int screenExtent, int windowExtent);

// The whole fitting rule as the main window applies it: the request, then the minimum outer
// size, then centring on the whole screen. Returns the outer rectangle.
QRect fitAndCentre(QSize image, QSize screen, QSize minimumOuter, int scrollBarExtent);

// Where a window of outer size `outer` goes to be centred over `owner` (outer rectangle); a
// negative coordinate becomes 0.
QPoint centreOver(const QRect& owner, QSize outer);

// The outer rectangle moved, as little as it takes, so that it lies within `available` (the
// screen less its panels). A window larger than the area keeps its top-left corner, with the
// caption, inside it.
QRect keepWithin(const QRect& outer, const QRect& available);

// Frame sizes as window managers report them: nothing before the window is first mapped, then
// the real frame, which may change later (a new theme), and for a moment while the window is
// reparented sometimes a size that cannot be a frame (negative, or most of the window). A
// reported size is taken only when each side is plausible; otherwise the last one taken stays.
QSize trustedFrame(QSize reported, QSize lastTrusted);
inline constexpr int kLargestFrame = 200;  // caption and borders together, in pixels

// Size limits of a top-level window's client area, from its outer limits and its frame. They
// depend on those alone, never on the limits the window has now, so a frame that arrives late
// or changes cannot ratchet them. QWIDGETSIZE_MAX leaves a side unbounded; a bounded maximum
// never goes below the minimum.
struct ClientLimits {
    QSize minimum;
    QSize maximum;
    bool operator==(const ClientLimits&) const = default;
};
ClientLimits clientLimits(QSize minimumOuter, QSize maximumOuter, QSize frame);

// The frame of a top-level window as the window system reports it now.
QSize frameExtra(const QWidget* window);

// Applies limits to a window, touching only those that change.
void applyClientLimits(QWidget* window, const ClientLimits& limits);

// Sets a top-level window's outer width or height around `frame`; its size limits still apply.
void setOuterWidth(QWidget* window, int width, QSize frame);
void setOuterHeight(QWidget* window, int height, QSize frame);

// The width of the current style's vertical scroll bar.
int scrollBarExtent(const QWidget* widget);

} // namespace vorlane

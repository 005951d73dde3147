// The window-fitting arithmetic of the two windows, on plain geometry: how the main window fits
// itself around the image and centres itself, where the help window first shows, how a window
// stays on the screen, and which frames a window manager reports can be trusted.
#pragma once

#include "desktop/geometry.h"

namespace vorlane {

// Outer size the main window asks for around an image control of imageWidth x imageHeight on a
// screen of screenWidth x screenHeight: the image plus the frame, the scroll box's margins and
// border, capped at nine tenths of the screen. A capped side gets a scroll bar, so the other side
// leaves room for it (still within its cap): `scrollBarExtent` is a scroll bar's thickness.
Size fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight, int scrollBarExtent);

// Edge that centres a window extent on a screen extent; the division truncates toward zero.
int centredEdge(int screenExtent, int windowExtent);

// The whole fitting rule as the main window applies it: the request, then the minimum outer
// size, then centring on the whole screen. Returns the outer rectangle on a screen at (0, 0).
Rect fitAndCentre(Size image, Size screen, Size minimumOuter, int scrollBarExtent);

// Where ResizeNRecenter puts the main window: fitAndCentre on `screen` (the whole primary screen,
// wherever it lies), then moved as little as it takes to lie within `available` (the screen less
// the panels the desktop keeps on it), so no panel covers the caption or the status bar.
Rect resizeNRecenter(Size image, const Rect& screen, const Rect& available, Size minimumOuter, int scrollBarExtent);

// Where a window of outer size `outer` goes to be centred over `owner` (outer rectangle); a
// negative coordinate becomes 0.
Point centreOver(const Rect& owner, Size outer);

// The outer rectangle moved, as little as it takes, so that it lies within `available`. A window
// larger than the area keeps its top-left corner, with the caption, inside it. An empty area
// (unknown) moves nothing.
Rect keepWithin(const Rect& outer, const Rect& available);

// The outer rectangle made to fit `available`: a side longer than the area's shrinks to it (never
// below `least`), then the rectangle moves as keepWithin moves it. The help window's described
// size, scaled for a display, can be taller than the screen; its memo scrolls.
Rect shrinkWithin(const Rect& outer, const Rect& available, Size least);

// Frames as window managers report them: nothing before the window is first mapped, then the
// real frame, which may change later (a new theme), and for a moment while the window is
// reparented sometimes margins that cannot be a frame (negative, or most of a window). A
// reported frame is taken only when each side is plausible and it is not empty (an empty one
// is what a window reports before it is framed); otherwise the last one taken stays.
Margins trustedFrame(const Margins& reported, const Margins& lastTrusted);
inline constexpr int kLargestFrameSide = 100;  // a caption with its border, in pixels

// Size limits of a top-level window's client area, from its outer limits and its frame. They
// depend on those alone, never on the limits the window has now, so a frame that arrives late
// or changes cannot ratchet them. kUnbounded leaves a side unbounded; a bounded maximum never
// goes below the minimum.
struct ClientLimits {
    Size minimum;
    Size maximum;
    bool operator==(const ClientLimits&) const = default;
};
ClientLimits clientLimits(Size minimumOuter, Size maximumOuter, const Margins& frame);

} // namespace vorlane

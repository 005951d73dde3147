// The display's scale, as the Windows API gives it to a window, and the frame Windows draws
// around it, as far as it is visible.
#pragma once

#include <windows.h>

#include "desktop/geometry.h"

namespace vorlane::win32 {

// Dots per inch of the monitor a window is on (96 at 100 %), or the system's where the system
// has no per-window scale.
int windowDpi(HWND window);
// A length at 96 dots per inch, at `dpi`.
inline int scaled(int length, int dpi) { return MulDiv(length, dpi, 96); }
// Device pixels to one of the layout's 96-dpi pixels.
inline double ratioOf(int dpi) { return dpi / 96.0; }

// The borders Windows 10 and later draw around a window but do not show (its shadow's room): the
// window rectangle less the visible frame. None where the system shows the whole frame.
Margins invisibleBorders(HWND window);
// The window's visible outer rectangle.
Rect visibleOuter(HWND window);
// Moves and sizes a window so its visible outer rectangle is `outer`.
void placeVisible(HWND window, const Rect& outer);

// The primary monitor's whole rectangle and its work area (less the taskbar and other panels).
Rect primaryScreen();
Rect primaryWorkArea();
// The work area of the monitor that shows most of the window (the primary's when it shows on none).
Rect workAreaOf(HWND window);

} // namespace vorlane::win32

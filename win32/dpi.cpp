/*
 * Answers scale and monitor questions for a window, falling back to system-wide values where no
 * per-window or per-monitor answer is available. invisibleBorders feeds visibleOuter and
 * placeVisible, which convert between the rectangle Windows positions and the frame the user sees;
 * the work-area functions give the rectangle a window may fill.
 */
#include "win32/dpi.h"

#include <algorithm>

#include <dwmapi.h>

namespace vorlane::win32 {

int windowDpi(HWND window)
{
    // GetDpiForWindow came with Windows 10; looked up, so the program starts on older systems.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    // Looked up once, as a function-local static, and null when user32 has no such export.
    static const auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    // A null window or a zero answer falls back to the screen's LOGPIXELSX, and a non-positive
    // value from that to 96.
    if (getDpiForWindow && window)
        if (const UINT dpi = getDpiForWindow(window))
            return int(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

Margins invisibleBorders(HWND window)
{
    RECT whole{};
    RECT visible{};
    // If either query fails or the visible frame is empty, no borders are reported, so callers use
    // the window rectangle as it is.
    if (!GetWindowRect(window, &whole) ||
        FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible, sizeof visible)) ||
        visible.right <= visible.left)
        return {};
    // Example: a window rectangle whose left edge is 100, with its visible frame starting at 107,
    // gives a left border of 7.
    const Margins borders{int(visible.left - whole.left), int(visible.top - whole.top), int(whole.right - visible.right),
                          int(whole.bottom - visible.bottom)};
    // Only a border the system keeps out of sight, never one that cuts into the window.
    if (borders.left < 0 || borders.top < 0 || borders.right < 0 || borders.bottom < 0)
        return {};
    return borders;
}

Rect visibleOuter(HWND window)
{
    RECT whole{};
    GetWindowRect(window, &whole);
    return shrunk(Rect{int(whole.left), int(whole.top), int(whole.right - whole.left), int(whole.bottom - whole.top)},
                  invisibleBorders(window));
}

void placeVisible(HWND window, const Rect& outer)
{
    // Grows the target by the hidden borders, so after SetWindowPos the visible frame lands
    // exactly on outer.
    const Rect whole = grown(outer, invisibleBorders(window));
    SetWindowPos(window, nullptr, whole.left, whole.top, whole.width, whole.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

Rect primaryScreen()
{
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Rect primaryWorkArea()
{
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        return primaryScreen();
    return {int(area.left), int(area.top), int(area.right - area.left), int(area.bottom - area.top)};
}

Rect workAreaOf(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return primaryWorkArea();
    const RECT& area = info.rcWork;
    // A panel the system knows of only through its own work area (set, say, by a dock) counts too.
    const Rect monitorArea{int(area.left), int(area.top), int(area.right - area.left), int(area.bottom - area.top)};
    // Only the primary monitor, the one holding the point 0,0, is intersected with
    // SPI_GETWORKAREA; other monitors use rcWork alone, and an empty intersection leaves the
    // monitor's own area.
    if (monitor == MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)) {
        const Rect primary = primaryWorkArea();
        const int left = std::max(monitorArea.left, primary.left);
        const int top = std::max(monitorArea.top, primary.top);
        const int right = std::min(monitorArea.right(), primary.right());
        const int bottom = std::min(monitorArea.bottom(), primary.bottom());
        if (right > left && bottom > top)
            return {left, top, right - left, bottom - top};
    }
    return monitorArea;
}

} // namespace vorlane::win32

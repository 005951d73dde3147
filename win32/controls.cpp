/*
 * Implements the gauge's and the speed button's window procedures and registers both classes. Each
 * window keeps its state in its own extra bytes, read and written with GetWindowLongPtrW, so
 * several instances never share state; the gauge's font is kept as a window property instead. The
 * speed button captures the mouse while held and reports a click to its parent as a standard
 * button does. registerControls must run before either class is used, since it reserves the extra
 * bytes both procedures read.
 */
#include "win32/controls.h"

#include "win32/dpi.h"
#include "win32/window.h"

#include <algorithm>
#include <cwchar>

namespace vorlane::win32 {

namespace {

// The progress lives in extra slot 0, reserved at registration; Windows zeroes extra bytes, so a
// new gauge starts at 0 %.
LRESULT CALLBACK gaugeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kGaugeSetProgress: {
        // Out-of-range values are clamped, not rejected: 150 stores 100 and -5 stores 0. Only a
        // changed value repaints, and UpdateWindow paints it synchronously instead of waiting for
        // a queued WM_PAINT.
        const int value = std::clamp(int(wParam), 0, 100);
        if (value != int(GetWindowLongPtrW(window, 0))) {
            SetWindowLongPtrW(window, 0, value);
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        }
        return 0;
    }
    case kGaugeGetProgress: return GetWindowLongPtrW(window, 0);
    // The frame, the fill and the rest cover every client pixel, so skipping the erase only avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // WM_PRINTCLIENT brings its own DC in wParam, so BeginPaint and EndPaint are paired only
        // for WM_PAINT.
        HDC dc = message == WM_PAINT ? BeginPaint(window, &paint) : reinterpret_cast<HDC>(wParam);
        RECT all{};
        GetClientRect(window, &all);
        const int progress = int(GetWindowLongPtrW(window, 0));
        // A one-pixel black frame; inside it black from the left as far as the progress, white after.
        FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        RECT inside = all;
        InflateRect(&inside, -1, -1);
        RECT filled = inside;
        // Worked example: a 202-pixel client gives 200 pixels inside the frame; at 37 % the fill
        // ends 200 * 37 / 100 = 74 pixels from the inner left edge.
        filled.right = inside.left + (inside.right - inside.left) * progress / 100;
        RECT empty = inside;
        empty.left = filled.right;
        FillRect(dc, &filled, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &empty, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // The percentage, centred, drawn inverted against what lies beneath it.
        wchar_t text[8];
        std::swprintf(text, 8, L"%d%%", progress);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        // The text is drawn twice, each pass clipped to one part: white over the black fill and
        // black over the white rest, so a digit straddling the edge contrasts on both sides. A
        // part of zero width, at 0 % or 100 %, is skipped.
        for (const auto& [part, colour] : {std::pair{filled, RGB(255, 255, 255)}, std::pair{empty, RGB(0, 0, 0)}}) {
            if (part.right <= part.left)
                continue;
            // SaveDC and RestoreDC undo the clip and the text colour, so the second pass starts
            // from the unclipped DC.
            const int saved = SaveDC(dc);
            IntersectClipRect(dc, part.left, part.top, part.right, part.bottom);
            SetTextColor(dc, colour);
            RECT textRect = inside;
            DrawTextW(dc, text, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            RestoreDC(dc, saved);
        }
        SelectObject(dc, oldFont);
        if (message == WM_PAINT)
            EndPaint(window, &paint);
        return 0;
    }
    case WM_SETFONT:
        // The handle is only stored: the property is removed on WM_NCDESTROY and the font itself
        // is never deleted here.
        SetPropW(window, L"font", reinterpret_cast<HANDLE>(wParam));
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(window, L"font"));
    case WM_NCDESTROY: RemovePropW(window, L"font"); break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Speed button state, in the window's extra bytes: its glyph, and whether it shows pressed and
// has the mouse captured.
enum SpeedSlot { kGlyph = 0, kPressed = sizeof(LONG_PTR), kTracking = 2 * sizeof(LONG_PTR) };

// Sends the parent the same WM_COMMAND a standard push button sends, with the control's own ID, so
// the parent needs no special case.
void clicked(HWND window)
{
    SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                 reinterpret_cast<LPARAM>(window));
}

bool under(HWND window, LPARAM lParam)
{
    RECT r{};
    GetClientRect(window, &r);
    // Casting through short keeps the sign, so a captured pointer left of or above the button
    // gives negative coordinates and falls outside.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return PtInRect(&r, p) != FALSE;
}

LRESULT CALLBACK speedButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Repaints only on a real change, so moves inside a held button cause no repaint.
    auto setPressed = [window](bool pressed) {
        if (bool(GetWindowLongPtrW(window, kPressed)) != pressed) {
            SetWindowLongPtrW(window, kPressed, pressed);
            InvalidateRect(window, nullptr, FALSE);
        }
    };
    switch (message) {
    case STM_SETIMAGE:
        // Only the handle is kept; the button never deletes the bitmap, so it must outlive its use
        // here.
        SetWindowLongPtrW(window, kGlyph, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case BM_CLICK: clicked(window); return 0;
    case WM_LBUTTONDOWN:
        // Capture keeps mouse messages coming after the pointer leaves, so dragging off shows the
        // button raised and releasing outside gives no click.
        SetCapture(window);
        SetWindowLongPtrW(window, kTracking, 1);
        setPressed(true);
        return 0;
    case WM_MOUSEMOVE:
        if (GetWindowLongPtrW(window, kTracking))
            setPressed(under(window, lParam));
        return 0;
    case WM_LBUTTONUP:
        if (GetWindowLongPtrW(window, kTracking)) {
            SetWindowLongPtrW(window, kTracking, 0);
            ReleaseCapture();
            const bool inside = under(window, lParam);
            setPressed(false);
            // A click counts only when the button is released over it.
            if (inside)
                clicked(window);
        }
        return 0;
    // Losing capture by any route, including the ReleaseCapture above, ends tracking and raises
    // the button without a click.
    case WM_CAPTURECHANGED:
        SetWindowLongPtrW(window, kTracking, 0);
        setPressed(false);
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT:
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = message == WM_PAINT ? BeginPaint(window, &paint) : reinterpret_cast<HDC>(wParam);
        RECT r{};
        GetClientRect(window, &r);
        const bool pressed = GetWindowLongPtrW(window, kPressed) != 0;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
        if (auto glyph = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(window, kGlyph))) {
            BITMAP info{};
            GetObjectW(glyph, sizeof info, &info);
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, glyph);
            // The bottom-left pixel's colour counts as transparent. On a scaled display each glyph
            // pixel is a whole block of device pixels, so it stays crisp.
            const COLORREF clear = GetPixel(source, 0, info.bmHeight - 1);
            // Blocks are whole multiples only: 144 dpi gives 144 / 96 = 1 in integer division, 192
            // dpi gives 2.
            const int block = std::max(1, windowDpi(window) / 96);
            // A pressed glyph moves right and down by one block, following the sunken face.
            const int shift = pressed ? block : 0;
            // Example: a 16-pixel glyph at block 2 in a 40-pixel client starts at (40 - 32) / 2 =
            // 4.
            const int left = (r.right - info.bmWidth * block) / 2 + shift;
            const int top = (r.bottom - info.bmHeight * block) / 2 + shift;
            for (int y = 0; y < info.bmHeight; ++y)
                for (int x = 0; x < info.bmWidth; ++x) {
                    const COLORREF c = GetPixel(source, x, y);
                    if (c == clear)
                        continue;
                    HBRUSH brush = CreateSolidBrush(c);
                    const RECT cell{left + x * block, top + y * block, left + (x + 1) * block, top + (y + 1) * block};
                    FillRect(dc, &cell, brush);
                    DeleteObject(brush);
                }
            SelectObject(source, old);
            DeleteDC(source);
        }
        if (message == WM_PAINT)
            EndPaint(window, &paint);
        return 0;
    }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

void registerControls(HINSTANCE instance)
{
    // The extra bytes match the slots each procedure uses: one LONG_PTR for the gauge's progress,
    // three for the button's glyph, pressed flag and tracking flag.
    registerClass(instance, {.name = kGaugeClass, .proc = gaugeProc, .extraBytes = sizeof(LONG_PTR)});
    registerClass(instance, {.name = kSpeedButtonClass, .proc = speedButtonProc, .extraBytes = 3 * sizeof(LONG_PTR)});
}

} // namespace vorlane::win32

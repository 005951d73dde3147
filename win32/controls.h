// The main window's two controls of its own: the gauge (a framed bar from 0 to 100 with its
// percentage written across it, inverted) and the speed button (raised, with a glyph, never
// taking the focus).
#pragma once

#include <windows.h>

namespace vorlane::win32 {

inline constexpr const wchar_t* kGaugeClass = L"VorlaneGauge";
inline constexpr const wchar_t* kSpeedButtonClass = L"VorlaneSpeedButton";

// Gauge messages: set the progress (wParam, clamped to 0..100; a changed value is painted at
// once, since commands block the message loop while they run), and read it back.
inline constexpr UINT kGaugeSetProgress = WM_USER + 1;
inline constexpr UINT kGaugeGetProgress = WM_USER + 2;

// A speed button is given its glyph (an HBITMAP whose bottom-left pixel's colour is transparent)
// with STM_SETIMAGE; a click, or BM_CLICK, sends the parent WM_COMMAND with BN_CLICKED.

// Registers both classes.
void registerControls(HINSTANCE instance);

} // namespace vorlane::win32

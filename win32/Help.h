// The help window as a native Windows window: a fixed text about the game's special screen files,
// in an editable memo, and a Close button that hides the window.
#pragma once

#include <windows.h>

#include "win32/window.h"

namespace vorlane {

class TFormHelp : public win32::Window<TFormHelp> {
public:
    // Creates the window hidden.
    TFormHelp();
    ~TFormHelp();

    HWND MemoHelp = nullptr;
    HWND ButtonClose = nullptr;
    void ButtonCloseClick();

    // Shows the window and brings it to the front. The first time, it is centred over `owner`.
    void showOver(HWND owner);
    // Lets the window take its dialog keys (Tab, Escape) before they are dispatched.
    bool preTranslate(MSG& message);

private:
    friend class win32::Window<TFormHelp>;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK memoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    void OnCreate();
    void layout();
    void makeFonts();

    HFONT formFont_ = nullptr;
    HFONT memoFont_ = nullptr;
    HBRUSH memoBrush_ = nullptr;
    int dpi_ = 96;
    bool shownBefore_ = false;
};

// The one help window, from program start to program end.
extern TFormHelp* FormHelp;

} // namespace vorlane

// The help window as a native Windows window: a fixed text about the game's special screen files,
// in an editable memo, and a Close button that hides the window.
#pragma once

#include <windows.h>

namespace vorlane {

class TFormHelp {
public:
    // Creates the window hidden.
    TFormHelp();
    ~TFormHelp();
    TFormHelp(const TFormHelp&) = delete;
    TFormHelp& operator=(const TFormHelp&) = delete;

    HWND Handle() const { return window_; }
    HWND MemoHelp = nullptr;
    HWND ButtonClose = nullptr;
    void ButtonCloseClick();

    // Shows the window and brings it to the front. The first time, it is centred over `owner`.
    void showOver(HWND owner);
    // Lets the window take its dialog keys (Tab, Escape) before they are dispatched.
    bool preTranslate(MSG& message);

private:
    static LRESULT CALLBACK helpProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK memoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void layout();
    void makeFonts();

    HWND window_ = nullptr;
    HFONT formFont_ = nullptr;
    HFONT memoFont_ = nullptr;
    HBRUSH memoBrush_ = nullptr;
    int dpi_ = 96;
    bool shownBefore_ = false;
};

// The one help window, from program start to program end.
extern TFormHelp* FormHelp;

} // namespace vorlane

// The status bar (StatusBar1): the system's status bar control as a class of our own built on it,
// with the file's path, the view panel and the logo key's panel shared out by the core's rule
// (layoutStatusPanels), each panel's whole text in its tooltip, the system's status-bar font at the
// window's scale, and a click on the key panel offering the key's menu.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "desktop/session.h"
#include "desktop/view_aids.h"
#include "win32/tooltips.h"
#include "win32/window.h"

namespace vorlane::win32 {

class StatusBar : public Window<StatusBar> {
public:
    enum Panel { kPathPanel = 0, kViewPanel = 1, kKeyPanel = 2, kPanels = 3 };

    explicit StatusBar(DesktopSession& session);
    ~StatusBar();

    // Creates the bar as child `id` of `parent`, on a display of `dpi`; the parent places it.
    void create(HWND parent, int id, int dpi);
    // The window moved to a display of `dpi`.
    void setDpi(int dpi);

    // Shows what the core says now, the view panel for the pixel under the pointer and the screen
    // of a pack in view.
    void show(std::optional<Point> hoverPixel, std::optional<ScreenPlace> screen);
    // The text a panel shows now, and its tooltip.
    std::wstring panelText(int panel) const;
    std::wstring panelTip(int panel) const;

private:
    friend class Window<StatusBar>;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // What the system's control does with what this class leaves.
    LRESULT defaultMessage(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT unboundMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void makeFont();
    void layoutPanels();
    void OnClick(POINT at);

    DesktopSession& session_;
    Tooltips tips_;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    // The view panel's whole text, kept for layouts between changes.
    std::string viewText_;
    std::wstring panels_[kPanels];
    std::wstring tipTexts_[kPanels];
};

} // namespace vorlane::win32

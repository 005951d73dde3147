/*
 * Runs the status bar as a superclass of the system's status bar control. Messages reach
 * handleMessage first, and whatever it leaves goes to the control's own procedure. create
 * registers the class, builds the font and window, and adds one tooltip region per panel.
 * layoutPanels recomputes every panel's width, text and tooltip from the session's document and
 * view; it runs on show, on each resize and on each DPI change. A click on the key panel opens the
 * key's menu and passes a chosen key to the session's commands.
 */
#include "win32/status_bar.h"

#include <commctrl.h>
#include <windowsx.h>

#include "desktop/layout.h"
#include "desktop/status_text.h"
#include "desktop/view_controller.h"
#include "win32/dpi.h"
#include "win32/keys_menus.h"
#include "win32/wide.h"

namespace vorlane::win32 {

namespace {

constexpr const wchar_t* kStatusBarClass = L"VorlaneStatusBar";

// The system control's own procedure, under our class.
WNDPROC controlProc = nullptr;

// Our class is the system's status bar with our procedure in front of the control's.
void registerStatusBar(HINSTANCE instance)
{
    // A stored procedure marks the class as registered. If the system class cannot be read, it
    // stays null, a later call tries again, and messages go to DefWindowProcW.
    if (controlProc)
        return;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    if (!GetClassInfoExW(nullptr, STATUSCLASSNAMEW, &c))
        return;
    controlProc = c.lpfnWndProc;
    c.lpfnWndProc = &StatusBar::windowProc;
    c.hInstance = instance;
    // The copy is registered as this module's own class, not a global one.
    c.style &= ~UINT(CS_GLOBALCLASS);
    c.lpszClassName = kStatusBarClass;
    RegisterClassExW(&c);
}

} // namespace

StatusBar::StatusBar(DesktopSession& session) : session_(session) {}

StatusBar::~StatusBar()
{
    // The window goes before the font, which the control was given by WM_SETFONT.
    destroyWindow();
    if (font_)
        DeleteObject(font_);
}

LRESULT StatusBar::unboundMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return controlProc ? CallWindowProcW(controlProc, window, message, wParam, lParam)
                       : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT StatusBar::defaultMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return unboundMessage(window_, message, wParam, lParam);
}

void StatusBar::create(HWND parent, int id, int dpi)
{
    registerStatusBar(GetModuleHandleW(nullptr));
    dpi_ = dpi;
    makeFont();
    Window::create(0, kStatusBarClass, L"",
                   WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER, 0, 0,
                   0, 0, parent, id);
    if (!window_)
        return;
    tips_.create(window_);
    for (int part = 0; part < kPanels; ++part)
        tips_.addPart(UINT_PTR(part));
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

void StatusBar::makeFont()
{
    if (font_)
        DeleteObject(font_);
    // The system's status-bar font, at this window's scale.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        LOGFONTW status = metrics.lfStatusFont;
        // Scales the height from the DPI windowDpi gives for no window to this bar's DPI: a height
        // of -12 at 96 becomes -18 at 144.
        status.lfHeight = MulDiv(status.lfHeight, dpi_, windowDpi(nullptr));
        font_ = CreateFontIndirectW(&status);
    } else {
        // Without the metrics, a 12-unit Segoe UI is created at this DPI. The negative height asks
        // for character height.
        font_ = CreateFontW(-scaled(12, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                            L"Segoe UI");
    }
}

void StatusBar::setDpi(int dpi)
{
    dpi_ = dpi;
    makeFont();
    // TRUE has the control redraw in the new font. The panels are laid out again because text
    // widths change with it.
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    layoutPanels();
}

LRESULT StatusBar::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        // The control sizes itself first, so layoutPanels reads the new client width.
        const LRESULT result = defaultMessage(message, wParam, lParam);
        layoutPanels();
        return result;
    }
    case WM_LBUTTONUP: {
        // The control tells its parent of the click; the click is this bar's to answer.
        const LRESULT result = defaultMessage(message, wParam, lParam);
        OnClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return result;
    }
    // The tooltips go with the window, and the control then gets WM_DESTROY as well.
    case WM_DESTROY: tips_.destroy(); break;
    }
    return defaultMessage(message, wParam, lParam);
}

void StatusBar::show(std::optional<Point> hoverPixel, std::optional<ScreenPlace> screen)
{
    viewText_ = session_.view.panelText(hoverPixel, screen);
    layoutPanels();
}

std::wstring StatusBar::panelText(int panel) const
{
    // A panel out of range has empty text, and panelTip likewise gives an empty tip.
    return panel >= 0 && panel < kPanels ? panels_[panel] : std::wstring();
}

std::wstring StatusBar::panelTip(int panel) const
{
    return panel >= 0 && panel < kPanels ? tipTexts_[panel] : std::wstring();
}

void StatusBar::layoutPanels()
{
    if (!window_)
        return;
    const Document& document = session_.document;
    HDC dc = GetDC(window_);
    // Widths are measured in the bar's own font. The old font is put back before the DC is
    // released.
    HGDIOBJ old = SelectObject(dc, font_);
    const TextWidth width = [dc](const std::string& text) {
        const std::wstring w = wide(text);
        SIZE extent{};
        GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &extent);
        return int(extent.cx);
    };
    RECT bar{};
    GetClientRect(window_, &bar);
    const KeyPanel key = document.keyPanel();
    // The core's rule fits the path and view texts into the bar's width, measuring with `width`,
    // and gives each panel's width and shown text.
    const StatusPanels shared = layoutStatusPanels(
        int(bar.right), GetSystemMetrics(SM_CXVSCROLL), scaled(10, dpi_), scaled(layout::kStatusPanelWidth, dpi_),
        document.FCurrentFile, document.pathNote(), viewText_, key.visible ? key.text : std::string(), width);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    panels_[kPathPanel] = wide(shared.path);
    panels_[kViewPanel] = wide(shared.view);
    panels_[kKeyPanel] = key.visible ? wide(key.text) : std::wstring();
    tipTexts_[kPathPanel] = wide(document.pathStatus());
    tipTexts_[kViewPanel] = wide(session_.view.panelToolTip());
    tipTexts_[kKeyPanel] = key.visible ? wide(key.toolTip) : std::wstring();

    // SB_SETPARTS takes each part's right edge, with -1 running to the bar's end. Widths 300 and
    // 200 give {300, 500, -1}. Without the key panel, the view part takes the rest, as {300, -1}
    // with 2 parts.
    int edges[kPanels] = {shared.pathWidth, shared.pathWidth + shared.viewWidth, -1};
    const int parts = key.visible ? 3 : 2;
    if (!key.visible)
        edges[1] = -1;
    SendMessageW(window_, SB_SETPARTS, WPARAM(parts), reinterpret_cast<LPARAM>(edges));
    // Each shown part gets its text, and its tooltip region is moved onto the part's rectangle.
    for (int part = 0; part < parts; ++part) {
        SendMessageW(window_, SB_SETTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(panels_[part].c_str()));
        RECT rect{};
        SendMessageW(window_, SB_GETRECT, WPARAM(part), reinterpret_cast<LPARAM>(&rect));
        tips_.place(UINT_PTR(part), rect);
        tips_.setPartText(UINT_PTR(part), tipTexts_[part]);
    }
}

void StatusBar::OnClick(POINT at)
{
    // The key panel offers the key's menu.
    if (!session_.document.keyPanel().visible)
        return;
    RECT r{};
    SendMessageW(window_, SB_GETRECT, WPARAM(kKeyPanel), reinterpret_cast<LPARAM>(&r));
    if (!PtInRect(&r, at))
        return;
    // The menu opens at the key panel's top-left corner, in screen coordinates.
    POINT corner{r.left, r.top};
    ClientToScreen(window_, &corner);
    const std::optional<MenuItem> item = trackMenu(keyMenu(session_.document), window_, corner);
    // Only a ChooseKey entry acts; a dismissal or any other entry does nothing.
    if (item && item->command == MenuCommand::ChooseKey)
        session_.commands.chooseLogoKey(item->key);
}

} // namespace vorlane::win32

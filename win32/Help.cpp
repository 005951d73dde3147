/*
 * Shows the help text in a resizable window. The constructor registers the class and creates the
 * window, and WM_CREATE then runs OnCreate, which reads the window's DPI, makes the fonts, places
 * the window and creates the memo and the Close button. handleMessage lays the controls out again
 * on each size or DPI change, colours the memo, and turns Close, Escape and the caption's close
 * into hiding. The fonts and the memo's brush belong to the object; makeFonts remakes the fonts at
 * a new DPI and the destructor frees all three.
 */
#include "win32/Help.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "desktop/help_text.h"
#include "desktop/layout.h"
#include "desktop/window_fit.h"
#include "win32/controls.h"
#include "win32/dpi.h"
#include "win32/wide.h"

namespace vorlane {

// While this stays null, the main window's help command shows nothing.
TFormHelp* FormHelp = nullptr;

namespace {

using win32::scaled;

constexpr const wchar_t* kHelpClass = L"VorlaneHelp";
// Child ids; WM_COMMAND recognises Close by kCloseId together with BN_CLICKED.
constexpr int kMemoId = 301;
constexpr int kCloseId = 302;

// The memo takes line breaks as Windows writes them.
std::wstring memoText()
{
    // Each "\n" becomes "\r\n", so "a\nb" turns into "a\r\nb", the form the edit control shows as
    // a line break.
    std::wstring text;
    for (wchar_t c : win32::wide(helpText())) {
        if (c == L'\n')
            text += L'\r';
        text += c;
    }
    return text;
}

} // namespace

TFormHelp::TFormHelp()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The class must be registered before create names it.
    win32::registerClass(instance, {.name = kHelpClass, .proc = &windowProc, .appIcon = true, .buttonFace = true});
    // The memo and the button come with the window, in WM_CREATE.
    create(WS_EX_CONTROLPARENT, kHelpClass, win32::wide(layout::kHelpCaption).c_str(),
           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, layout::kHelpOuter.width,
           layout::kHelpOuter.height, nullptr, 0);
}

void TFormHelp::OnCreate()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // Read first, because makeFonts and every scaled size below use it.
    dpi_ = win32::windowDpi(window_);
    makeFonts();
    const Rect start{layout::kHelpStart.x, layout::kHelpStart.y, layout::kHelpOuter.width, layout::kHelpOuter.height};
    win32::placeVisible(window_, Rect{scaled(start.left, dpi_), scaled(start.top, dpi_), scaled(start.width, dpi_),
                                      scaled(start.height, dpi_)});
    // Editable, wrapping its lines, with a vertical scroll bar only; Enter breaks a line.
    MemoHelp = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, memoText().c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                   ES_WANTRETURN | ES_NOHIDESEL,
                               0, 0, 0, 0, window_, reinterpret_cast<HMENU>(kMemoId), instance, nullptr);
    SendMessageW(MemoHelp, EM_SETLIMITTEXT, 0, 0);  // no length limit
    // Subclassed so memoProc can leave Tab and Escape to the dialog handling instead of the edit
    // control.
    SetWindowSubclass(MemoHelp, memoProc, 1, 0);
    ButtonClose = CreateWindowExW(0, WC_BUTTONW, win32::wide(layout::kButtonCloseCaption).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                                  reinterpret_cast<HMENU>(kCloseId), instance, nullptr);
    // Set without a redraw, since layout() sizes and repaints the controls next; both were created
    // with zero size.
    SendMessageW(MemoHelp, WM_SETFONT, reinterpret_cast<WPARAM>(memoFont_), FALSE);
    SendMessageW(ButtonClose, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
    layout();
}

TFormHelp::~TFormHelp()
{
    // The window and its controls go before the fonts and brush they use are deleted.
    destroyWindow();
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(formFont_), static_cast<HGDIOBJ>(memoFont_),
                           static_cast<HGDIOBJ>(memoBrush_)})
        if (object)
            DeleteObject(object);
}

void TFormHelp::makeFonts()
{
    // Earlier fonts are freed before the new ones replace them; on the first call both are null.
    for (HFONT* font : {&formFont_, &memoFont_})
        if (*font)
            DeleteObject(*font);
    // A negative height asks for a character height in pixels.
    formFont_ = CreateFontW(-scaled(layout::kFormFontPixels, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    // "Default": the platform's default face, 8 pixels high.
    memoFont_ = CreateFontW(-scaled(layout::kMemoFontPixels, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    // The brush's colour does not depend on DPI, so it is made once and kept across DPI changes.
    if (!memoBrush_)
        memoBrush_ = CreateSolidBrush(RGB(layout::kMemoColour.red, layout::kMemoColour.green, layout::kMemoColour.blue));
}

void TFormHelp::layout()
{
    RECT client{};
    GetClientRect(window_, &client);
    // The memo follows all four edges, keeping a strip free at the bottom; Close keeps its place
    // across and its distance from the bottom edge.
    MoveWindow(MemoHelp, 0, 0, client.right, std::max(0, int(client.bottom) - scaled(layout::kMemoBottomStrip, dpi_)),
               TRUE);
    // The button's top is counted up from the client's bottom, so it moves with the bottom edge.
    MoveWindow(ButtonClose, scaled(layout::kButtonClose.left, dpi_),
               int(client.bottom) - scaled(layout::kButtonCloseFromBottom, dpi_), scaled(layout::kButtonClose.width, dpi_),
               scaled(layout::kButtonClose.height, dpi_), TRUE);
}

void TFormHelp::ButtonCloseClick()
{
    // Closing only hides it: the window and everything in it stay as they are.
    ShowWindow(window_, SW_HIDE);
}

void TFormHelp::showOver(HWND owner)
{
    // Without an owner, the window keeps the place OnCreate gave it.
    if (!shownBefore_ && owner) {
        // The described size, scaled, centred over the owner, within its monitor's work area.
        const Size outer{scaled(layout::kHelpOuter.width, dpi_), scaled(layout::kHelpOuter.height, dpi_)};
        const Point at = centreOver(win32::visibleOuter(owner), outer);
        // Fitted to the work area, keeping the width and shrinking the height no further than the
        // minimum.
        win32::placeVisible(window_, shrinkWithin(Rect{at.x, at.y, outer.width, outer.height}, win32::workAreaOf(owner),
                                                  {outer.width, scaled(layout::kHelpMinimumOuterHeight, dpi_)}));
    }
    // Set even without an owner, so later shows keep wherever the user left the window.
    shownBefore_ = true;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    BringWindowToTop(window_);
}

bool TFormHelp::preTranslate(MSG& message)
{
    // Messages for other windows are left for their own preTranslate.
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
        return false;
    // Tab moves the focus, and Escape comes back as WM_COMMAND with IDCANCEL, which hides the
    // window.
    return IsDialogMessageW(window_, &message) != FALSE;
}

LRESULT CALLBACK TFormHelp::memoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // Enter breaks a line; Tab and Escape go to the window (focus on, close).
    if (message == WM_GETDLGCODE && lParam) {
        const MSG* key = reinterpret_cast<const MSG*>(lParam);
        // Returning 0 claims nothing, so the dialog handling gets these keys; ES_WANTRETURN keeps
        // Enter in the memo.
        if (key->message == WM_KEYDOWN && (key->wParam == VK_TAB || key->wParam == VK_ESCAPE))
            return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT TFormHelp::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: OnCreate(); return 0;
    case WM_SIZE: layout(); return 0;
    case WM_GETMINMAXINFO: {
        // Only the height can change, down to its least.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Windows counts the invisible borders in the track size, so they are added to the scaled
        // outer size.
        const Margins borders = win32::invisibleBorders(window_);
        const int width = scaled(layout::kHelpOuter.width, dpi_) + borders.left + borders.right;
        // Equal minimum and maximum widths keep the width fixed.
        info->ptMinTrackSize.x = width;
        info->ptMaxTrackSize.x = width;
        info->ptMinTrackSize.y = scaled(layout::kHelpMinimumOuterHeight, dpi_) + borders.top + borders.bottom;
        return 0;
    }
    case WM_CTLCOLOREDIT:
        if (reinterpret_cast<HWND>(lParam) == MemoHelp) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, RGB(0, 0, 0));
            // The text's background matches the returned brush, so drawn text and empty space
            // share one colour.
            SetBkColor(dc, RGB(layout::kMemoColour.red, layout::kMemoColour.green, layout::kMemoColour.blue));
            return reinterpret_cast<LRESULT>(memoBrush_);
        }
        break;
    case WM_COMMAND:
        if ((LOWORD(wParam) == kCloseId && HIWORD(wParam) == BN_CLICKED) || LOWORD(wParam) == IDCANCEL) {
            ButtonCloseClick();
            return 0;
        }
        break;
    // Hidden rather than destroyed, so the text and any edits to it remain for the next show.
    case WM_CLOSE: ButtonCloseClick(); return 0;
    case 0x02E0: {  // WM_DPICHANGED
        // The low word carries the new DPI, and lParam points at the rectangle Windows suggests.
        dpi_ = LOWORD(wParam);
        makeFonts();
        SendMessageW(MemoHelp, WM_SETFONT, reinterpret_cast<WPARAM>(memoFont_), TRUE);
        SendMessageW(ButtonClose, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), TRUE);
        const RECT* r = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        layout();
        return 0;
    }
    }
    return defaultMessage(message, wParam, lParam);
}

} // namespace vorlane

#include "win32/Main.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

#include "desktop/layout.h"
#include "desktop/scroll_model.h"
#include "desktop/window_fit.h"
#include "win32/Help.h"
#include "win32/controls.h"
#include "win32/dpi.h"
#include "win32/keys_menus.h"
#include "win32/system_prompts.h"
#include "win32/wide.h"

namespace vorlane {

TMainForm* MainForm = nullptr;

namespace {

using win32::scaled;
using win32::wide;

constexpr const wchar_t* kMainClass = L"VorlaneMain";

enum ControlId : int {
    kOpenId = 101,
    kSaveAsId,
    kHelpId,
    kGaugeId,
    kSourceBoxId,
    kStatusId,
    // The window's own keys: kWindowCommand + WindowCommand.
    kWindowCommand = 200,
};

// A file handed in from outside, opened once the message loop runs again.
constexpr UINT kOpenPending = WM_APP + 1;

Rect scaledRect(const Rect& r, int dpi)
{
    return {scaled(r.left, dpi), scaled(r.top, dpi), scaled(r.width, dpi), scaled(r.height, dpi)};
}

void place(HWND control, const Rect& r)
{
    MoveWindow(control, r.left, r.top, r.width, r.height, TRUE);
}

} // namespace

TMainForm::TMainForm(UserPrompts* prompts)
    : ownPrompts_(prompts ? nullptr : std::make_unique<win32::Win32Prompts>()),
      session_(prompts ? *prompts : *ownPrompts_, *this),
      OpenDialog(session_.commands.OpenDialog),
      SaveDialog(session_.commands.SaveDialog),
      SourceBox(session_, *this),
      StatusBar1(session_)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    win32::registerControls(instance);
    win32::registerClass(instance, {.name = kMainClass, .proc = &windowProc, .appIcon = true, .buttonFace = true});
    // The window's controls come with it, in WM_CREATE.
    create(WS_EX_ACCEPTFILES | WS_EX_CONTROLPARENT, kMainClass, wide(layout::kMainCaption).c_str(),
           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, layout::kMainOuter.width,
           layout::kMainOuter.height, nullptr, 0);
}

TMainForm::~TMainForm()
{
    destroyWindow();
    if (accelerators_)
        DestroyAcceleratorTable(accelerators_);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(formFont_), static_cast<HGDIOBJ>(glyph_)})
        if (object)
            DeleteObject(object);
}

double TMainForm::ratio() const
{
    return win32::ratioOf(dpi_);
}

LRESULT TMainForm::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: OnCreate(); return 0;
    case WM_SIZE: layoutControls(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case 0x02E0:  // WM_DPICHANGED
        OnDpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_MOUSEWHEEL:
        // The wheel over the image area turns it, wherever the focus is.
        return SendMessageW(SourceBox.Handle(), message, wParam, lParam);
    case kOpenPending: {
        std::unique_ptr<std::wstring> name(reinterpret_cast<std::wstring*>(lParam));
        session_.commands.openFile(win32::narrow(*name));
        return 0;
    }
    case WM_CLOSE:
        if (OnClose())
            DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        if (MainForm == this)
            PostQuitMessage(0);
        return 0;
    }
    return defaultMessage(message, wParam, lParam);
}

void TMainForm::OnCreate()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (auto* own = dynamic_cast<win32::Win32Prompts*>(ownPrompts_.get()))
        own->setOwner(window_);
    dpi_ = win32::windowDpi(window_);
    makeFont();
    // The start place: the described outer rectangle, as far as it is visible.
    win32::placeVisible(window_, scaledRect(Rect{layout::kMainStart.x, layout::kMainStart.y,
                                                 layout::kMainOuter.width, layout::kMainOuter.height},
                                            dpi_));

    Gauge = CreateWindowExW(0, win32::kGaugeClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                            reinterpret_cast<HMENU>(kGaugeId), instance, nullptr);
    SpeedButtonHelp = CreateWindowExW(0, win32::kSpeedButtonClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_,
                                      reinterpret_cast<HMENU>(kHelpId), instance, nullptr);
    glyph_ = static_cast<HBITMAP>(LoadImageW(instance, L"HELPGLYPH", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    SendMessageW(SpeedButtonHelp, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(glyph_));
    SourceBox.create(window_, kSourceBoxId, dpi_);
    btnOpen = CreateWindowExW(0, WC_BUTTONW, wide(layout::kBtnOpenCaption).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(kOpenId), instance, nullptr);
    btnSaveAs = CreateWindowExW(0, WC_BUTTONW, wide(layout::kBtnSaveAsCaption).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                                reinterpret_cast<HMENU>(kSaveAsId), instance, nullptr);
    StatusBar1.create(window_, kStatusId, dpi_);
    for (HWND control : {Gauge, btnOpen, btnSaveAs})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
    accelerators_ = win32::windowAccelerators(kWindowCommand);
    layoutControls();
    FormCreate();
    showStatus();
}

void TMainForm::makeFont()
{
    if (formFont_)
        DeleteObject(formFont_);
    formFont_ = CreateFontW(-scaled(layout::kFormFontPixels, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

void TMainForm::FormCreate()
{
    session_.commands.FormCreate();
}

void TMainForm::layoutControls()
{
    // Moving the window to its start place sizes it before its controls are made.
    if (!StatusBar1.Handle())
        return;
    RECT client{};
    GetClientRect(window_, &client);
    const Size size{int(client.right), int(client.bottom)};
    place(Gauge, scaledRect(layout::kGauge, dpi_));
    place(SpeedButtonHelp, scaledRect(layout::kSpeedButtonHelp, dpi_));
    place(btnOpen, scaledRect(layout::kBtnOpen, dpi_));
    place(btnSaveAs, scaledRect(layout::kBtnSaveAs, dpi_));
    // The scroll box follows all four edges; the status bar spans the bottom.
    const Margins& m = layout::kSourceBoxMargins;
    place(SourceBox.Handle(), Rect{scaled(m.left, dpi_), scaled(m.top, dpi_),
                                   std::max(0, size.width - scaled(m.left + m.right, dpi_)),
                                   std::max(0, size.height - scaled(m.top + m.bottom, dpi_))});
    const int statusHeight = scaled(layout::kStatusBarHeight, dpi_);
    place(StatusBar1.Handle(), Rect{0, size.height - statusHeight, size.width, statusHeight});
    // The screen of a pack in view follows the box's new size.
    showStatus();
}

void TMainForm::OnCommand(int id, int code)
{
    if (id >= kWindowCommand && id < kWindowCommand + 16) {
        switch (WindowCommand(id - kWindowCommand)) {
        case WindowCommand::Open: SendMessageW(btnOpen, BM_CLICK, 0, 0); break;
        case WindowCommand::SaveAs: SendMessageW(btnSaveAs, BM_CLICK, 0, 0); break;
        case WindowCommand::Help: SpeedButtonHelpClick(); break;
        case WindowCommand::Top: SourceBox.scrollBy(Orientation::Vertical, ScrollMove::Start); break;
        case WindowCommand::Bottom: SourceBox.scrollBy(Orientation::Vertical, ScrollMove::End); break;
        }
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kOpenId: btnOpenClick(); break;
    case kSaveAsId: btnSaveAsClick(); break;
    case kHelpId: SpeedButtonHelpClick(); break;
    }
}

void TMainForm::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // The described minimum is of the visible frame; Windows also counts the invisible borders.
    const Margins borders = win32::invisibleBorders(window_);
    info->ptMinTrackSize.x = scaled(layout::kMainMinimumOuter.width, dpi_) + borders.left + borders.right;
    info->ptMinTrackSize.y = scaled(layout::kMainMinimumOuter.height, dpi_) + borders.top + borders.bottom;
}

void TMainForm::OnDpiChanged(int dpi, const RECT* suggested)
{
    dpi_ = dpi;
    makeFont();
    for (HWND control : {Gauge, btnOpen, btnSaveAs})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), TRUE);
    StatusBar1.setDpi(dpi);
    // Measured at the new scale before the window takes its new size, so the layout that follows
    // holds the view's place against the view's new size.
    SourceBox.setDpi(dpi);
    SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    layoutControls();
    SourceBox.measure();
    InvalidateRect(window_, nullptr, TRUE);
}

void TMainForm::OnDropFiles(HDROP drop)
{
    wchar_t name[32768];
    const bool got = DragQueryFileW(drop, 0, name, UINT(std::size(name))) > 0;
    DragFinish(drop);
    // Opened once the drop is over: the drag source is not kept waiting through the load, and a
    // message box does not run inside the drag.
    if (got)
        openChosenFile(name);
}

void TMainForm::openChosenFile(const std::wstring& name)
{
    if (!name.empty())
        PostMessageW(window_, kOpenPending, 0, reinterpret_cast<LPARAM>(new std::wstring(name)));
}

bool TMainForm::OnClose()
{
    // A change Vorlane made (a screen replaced) is not lost without a question.
    return session_.commands.mayClose();
}

void TMainForm::SourceBoxResize()
{
    SetFocus(SourceBox.Handle());
}

void TMainForm::SpeedButtonHelpClick()
{
    if (FormHelp)
        FormHelp->showOver(window_);
}

void TMainForm::btnOpenClick()
{
    session_.commands.open();
}

void TMainForm::btnSaveAsClick()
{
    session_.commands.saveAs();
}

void TMainForm::ResizeNRecenter()
{
    // The rule is in the layout's pixels; this monitor's scale turns them into device pixels.
    const DeviceScale scale(ratio());
    const Rect outer = resizeNRecenter(scale.toLogical(SourceBox.SourceImage()), scale.toLogical(win32::primaryScreen()),
                                       scale.toLogical(win32::primaryWorkArea()), layout::kMainMinimumOuter,
                                       scale.toLogical(GetSystemMetrics(SM_CXVSCROLL)));
    win32::placeVisible(window_, scale.toDevice(outer));
    // The image shown now starts at its top-left corner, wherever the last one was scrolled to.
    SourceBox.scrollTo({0, 0});
}

bool TMainForm::preTranslate(MSG& message)
{
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
        return false;
    if (accelerators_ && TranslateAcceleratorW(window_, accelerators_, &message))
        return true;
    return IsDialogMessageW(window_, &message) != FALSE;
}

void TMainForm::showStatus()
{
    StatusBar1.show(SourceBox.hoverPixel(), SourceBox.screenInView());
    SourceBox.showTip();
}

// What the commands tell the window.

void TMainForm::refresh()
{
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TMainForm::repaintImage()
{
    SourceBox.repaintNow();
}

void TMainForm::progress(int percent)
{
    SendMessageW(Gauge, win32::kGaugeSetProgress, WPARAM(std::clamp(percent, 0, 100)), 0);
}

void TMainForm::pictureChanged(PictureChange change)
{
    SourceBox.pictureChanged(change);
}

void TMainForm::fitWindow()
{
    SourceBox.measure();
    ResizeNRecenter();
}

void TMainForm::statusChanged()
{
    showStatus();
}

void TMainForm::viewChanged()
{
    showStatus();
}

} // namespace vorlane

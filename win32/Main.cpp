#include "win32/Main.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "desktop/layout.h"
#include "desktop/status_text.h"
#include "desktop/view_paint.h"
#include "desktop/window_fit.h"
#include "win32/Help.h"
#include "win32/controls.h"
#include "win32/dib.h"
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
constexpr const wchar_t* kSourceBoxClass = L"VorlaneSourceBox";

enum ControlId : int {
    kOpenId = 101,
    kSaveAsId,
    kHelpId,
    kGaugeId,
    kSourceBoxId,
    kStatusId,
    // The window's own keys: kWindowCommand + WindowCommand.
    kWindowCommand = 200,
    // Popup menu entries.
    kMenuEntry = 1000,
};

// A file handed in from outside, opened once the message loop runs again.
constexpr UINT kOpenPending = WM_APP + 1;

// Status-bar panels.
enum Panel { kPathPanel = 0, kViewPanel = 1, kKeyPanel = 2 };

Rect scaledRect(const Rect& r, int dpi)
{
    return {scaled(r.left, dpi), scaled(r.top, dpi), scaled(r.width, dpi), scaled(r.height, dpi)};
}

// A rectangle in device pixels as the layout's (logical) pixels, and back.
Rect toLogical(const Rect& r, double ratio)
{
    const int left = int(std::lround(r.left / ratio));
    const int top = int(std::lround(r.top / ratio));
    return {left, top, int(std::lround(r.right() / ratio)) - left, int(std::lround(r.bottom() / ratio)) - top};
}
Rect toDevice(const Rect& r, double ratio)
{
    const int left = int(std::lround(r.left * ratio));
    const int top = int(std::lround(r.top * ratio));
    return {left, top, int(std::lround(r.right() * ratio)) - left, int(std::lround(r.bottom() * ratio)) - top};
}

void place(HWND control, const Rect& r)
{
    MoveWindow(control, r.left, r.top, r.width, r.height, TRUE);
}

// Runs a message handler; nothing escapes a window procedure. The core shows its commands' own
// failures; anything else (no memory to paint, say) is shown here and the window goes on.
template <typename Handler>
LRESULT guarded(HWND window, Handler&& handler)
{
    try {
        return handler();
    } catch (const std::bad_alloc&) {
        MessageBoxW(window, L"Out of memory", wide(layout::kMessageTitle).c_str(), MB_OK | MB_ICONERROR);
    } catch (const std::exception& error) {
        MessageBoxW(window, wide(error.what()).c_str(), wide(layout::kMessageTitle).c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {
        MessageBoxW(window, L"An unexpected error occurred.", wide(layout::kMessageTitle).c_str(),
                    MB_OK | MB_ICONERROR);
    }
    return 0;
}

void registerClasses(HINSTANCE instance)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    win32::registerControls(instance);
    win32::registerClass(instance, {.name = kMainClass, .appIcon = true, .buttonFace = true});
    win32::registerClass(instance, {.name = kSourceBoxClass, .cursor = IDC_CROSS, .style = CS_DBLCLKS});
}

} // namespace

TMainForm::TMainForm(UserPrompts* prompts)
    : ownPrompts_(prompts ? nullptr : std::make_unique<win32::Win32Prompts>()),
      prompts_(prompts ? *prompts : *ownPrompts_),
      commands_(document_, view_, prompts_, *this),
      OpenDialog(commands_.OpenDialog),
      SaveDialog(commands_.SaveDialog)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    registerClasses(instance);
    window_ = CreateWindowExW(WS_EX_ACCEPTFILES | WS_EX_CONTROLPARENT, kMainClass, wide(layout::kMainCaption).c_str(),
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                              layout::kMainOuter.width, layout::kMainOuter.height, nullptr, nullptr, instance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc<&TMainForm::handle>));
    if (auto* own = dynamic_cast<win32::Win32Prompts*>(ownPrompts_.get()))
        own->setOwner(window_);
    OnCreate();
}

TMainForm::~TMainForm()
{
    if (window_ && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (accelerators_)
        DestroyAcceleratorTable(accelerators_);
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(formFont_), static_cast<HGDIOBJ>(statusFont_),
                           static_cast<HGDIOBJ>(glyph_)})
        if (object)
            DeleteObject(object);
}

double TMainForm::ratio() const
{
    return win32::ratioOf(dpi_);
}

void TMainForm::OnCreate()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    dpi_ = win32::windowDpi(window_);
    makeFonts();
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
    // Not a tab stop: it takes the focus when resized, and then scrolls by keyboard.
    SourceBox = CreateWindowExW(WS_EX_CLIENTEDGE, kSourceBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                0, 0, 0, 0, window_, reinterpret_cast<HMENU>(kSourceBoxId), instance, nullptr);
    SetWindowLongPtrW(SourceBox, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(SourceBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc<&TMainForm::handleSourceBox>));
    SourceImage = {scaled(layout::kSourceImage.width, dpi_), scaled(layout::kSourceImage.height, dpi_)};
    btnOpen = CreateWindowExW(0, WC_BUTTONW, wide(layout::kBtnOpenCaption).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(kOpenId), instance, nullptr);
    btnSaveAs = CreateWindowExW(0, WC_BUTTONW, wide(layout::kBtnSaveAsCaption).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                                reinterpret_cast<HMENU>(kSaveAsId), instance, nullptr);
    // Placed by the window itself, at the described height.
    StatusBar1 = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE |
                                                               CCS_NOPARENTALIGN | CCS_NODIVIDER,
                                 0, 0, 0, 0, window_, reinterpret_cast<HMENU>(kStatusId), instance, nullptr);
    statusTips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                  0, 0, 0, 0, window_, nullptr, instance, nullptr);
    for (int part = 0; part < 3; ++part) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = StatusBar1;
        tool.uId = UINT_PTR(part);
        tool.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(statusTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The image area's tooltip: the glyph cell under the pointer; no text, no tip.
    TOOLINFOW imageTool{};
    imageTool.cbSize = sizeof imageTool;
    imageTool.uFlags = TTF_SUBCLASS | TTF_IDISHWND;
    imageTool.hwnd = window_;
    imageTool.uId = reinterpret_cast<UINT_PTR>(SourceBox);
    imageTool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(statusTips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&imageTool));
    for (HWND control : {Gauge, btnOpen, btnSaveAs})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), FALSE);
    SendMessageW(StatusBar1, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont_), FALSE);
    accelerators_ = win32::windowAccelerators(kWindowCommand);
    layoutControls();
    FormCreate();
    showStatus();
}

void TMainForm::makeFonts()
{
    for (HFONT* font : {&formFont_, &statusFont_})
        if (*font) {
            DeleteObject(*font);
            *font = nullptr;
        }
    formFont_ = CreateFontW(-scaled(layout::kFormFontPixels, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    // The system's status-bar font, at this window's scale.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        LOGFONTW status = metrics.lfStatusFont;
        status.lfHeight = MulDiv(status.lfHeight, dpi_, win32::windowDpi(nullptr));
        statusFont_ = CreateFontIndirectW(&status);
    } else {
        statusFont_ = CreateFontW(-scaled(12, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                                  L"Segoe UI");
    }
}

void TMainForm::FormCreate()
{
    commands_.FormCreate();
}

void TMainForm::layoutControls()
{
    RECT client{};
    GetClientRect(window_, &client);
    const Size size{int(client.right), int(client.bottom)};
    place(Gauge, scaledRect(layout::kGauge, dpi_));
    place(SpeedButtonHelp, scaledRect(layout::kSpeedButtonHelp, dpi_));
    place(btnOpen, scaledRect(layout::kBtnOpen, dpi_));
    place(btnSaveAs, scaledRect(layout::kBtnSaveAs, dpi_));
    // The scroll box follows all four edges; the status bar spans the bottom.
    const Margins& m = layout::kSourceBoxMargins;
    place(SourceBox, Rect{scaled(m.left, dpi_), scaled(m.top, dpi_),
                          std::max(0, size.width - scaled(m.left + m.right, dpi_)),
                          std::max(0, size.height - scaled(m.top + m.bottom, dpi_))});
    const int statusHeight = scaled(layout::kStatusBarHeight, dpi_);
    place(StatusBar1, Rect{0, size.height - statusHeight, size.width, statusHeight});
    layoutStatus();
}

template <LRESULT (TMainForm::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK TMainForm::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* form = reinterpret_cast<TMainForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    return guarded(window, [&] { return (form->*Handler)(message, wParam, lParam); });
}

LRESULT TMainForm::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: OnSize(); return 0;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam)); return 0;
    case 0x02E0:  // WM_DPICHANGED
        OnDpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == StatusBar1 && header->code == NM_CLICK)
            OnStatusClick(int(reinterpret_cast<const NMMOUSE*>(lParam)->dwItemSpec));
        return 0;
    }
    case WM_MOUSEWHEEL:
        // The wheel over the image area turns it, wherever the focus is.
        return SendMessageW(SourceBox, message, wParam, lParam);
    case kOpenPending: {
        std::wstring* name = reinterpret_cast<std::wstring*>(lParam);
        const std::string utf8 = win32::narrow(*name);
        delete name;
        commands_.openFile(utf8);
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
    return DefWindowProcW(window_, message, wParam, lParam);
}

void TMainForm::OnSize()
{
    layoutControls();
}

void TMainForm::OnCommand(int id, int code)
{
    if (id >= kWindowCommand && id < kWindowCommand + 16) {
        switch (WindowCommand(id - kWindowCommand)) {
        case WindowCommand::Open: SendMessageW(btnOpen, BM_CLICK, 0, 0); break;
        case WindowCommand::SaveAs: SendMessageW(btnSaveAs, BM_CLICK, 0, 0); break;
        case WindowCommand::Help: SpeedButtonHelpClick(); break;
        case WindowCommand::Top: scrollTo(scroll_.x, 0); break;
        case WindowCommand::Bottom: scrollTo(scroll_.x, INT32_MAX / 2); break;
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
    const double before = ratio();
    dpi_ = dpi;
    makeFonts();
    for (HWND control : {Gauge, btnOpen, btnSaveAs})
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(formFont_), TRUE);
    SendMessageW(StatusBar1, WM_SETFONT, reinterpret_cast<WPARAM>(statusFont_), TRUE);
    scroll_ = {int(std::lround(scroll_.x * before / ratio())), int(std::lround(scroll_.y * before / ratio()))};
    SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    const Size view = view_.viewSize(ratio());
    SourceImage = {int(std::lround(view.width * ratio())), int(std::lround(view.height * ratio()))};
    layoutControls();
    updateScrollBars();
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
    return commands_.mayClose();
}

void TMainForm::SourceBoxResize()
{
    SetFocus(SourceBox);
}

void TMainForm::SpeedButtonHelpClick()
{
    if (FormHelp)
        FormHelp->showOver(window_);
}

void TMainForm::btnOpenClick()
{
    commands_.open();
}

void TMainForm::btnSaveAsClick()
{
    commands_.saveAs();
}

void TMainForm::ResizeNRecenter()
{
    // The rule is in the layout's pixels; this monitor's scale turns them into device pixels.
    const double r = ratio();
    RECT box{};
    GetClientRect(SourceBox, &box);
    const Size image{int(std::lround(SourceImage.width / r)), int(std::lround(SourceImage.height / r))};
    const int bar = int(std::lround(GetSystemMetrics(SM_CXVSCROLL) / r));
    const Rect outer = resizeNRecenter(image, toLogical(win32::primaryScreen(), r), toLogical(win32::primaryWorkArea(), r),
                                       layout::kMainMinimumOuter, bar);
    win32::placeVisible(window_, toDevice(outer, r));
    // The image shown now starts at its top-left corner, wherever the last one was scrolled to.
    scrollTo(0, 0);
}

bool TMainForm::preTranslate(MSG& message)
{
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
        return false;
    if (accelerators_ && TranslateAcceleratorW(window_, accelerators_, &message))
        return true;
    return IsDialogMessageW(window_, &message) != FALSE;
}

// What the commands tell the window.

void TMainForm::refresh()
{
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TMainForm::repaintImage()
{
    InvalidateRect(SourceBox, nullptr, FALSE);
    UpdateWindow(SourceBox);
}

void TMainForm::progress(int percent)
{
    SendMessageW(Gauge, win32::kGaugeSetProgress, WPARAM(std::clamp(percent, 0, 100)), 0);
}

// The shown image's size in device pixels, as the view draws it at this display scale.
void TMainForm::measureImage()
{
    const double r = ratio();
    const Size view = view_.viewSize(r);
    SourceImage = {int(std::lround(view.width * r)), int(std::lround(view.height * r))};
}

void TMainForm::pictureChanged(PictureChange change)
{
    measureImage();
    if (change == PictureChange::Loaded)
        scroll_ = {};
    updateScrollBars();
    InvalidateRect(SourceBox, nullptr, FALSE);
    followStillPointer();
}

void TMainForm::fitWindow()
{
    measureImage();
    updateScrollBars();
    ResizeNRecenter();
}

void TMainForm::statusChanged()
{
    showStatus();
}

// The status bar.

std::wstring TMainForm::panelText(int panel) const
{
    return panel >= 0 && panel < 3 ? panels_[panel] : std::wstring();
}

std::wstring TMainForm::panelTip(int panel) const
{
    return panel >= 0 && panel < 3 ? tips_[panel] : std::wstring();
}

void TMainForm::showStatus()
{
    layoutStatus();
    // The image area's tooltip follows the pointer from cell to cell while it shows.
    std::wstring tip = wide(view_.imageToolTip(hoverPixel_));
    if (tip != imageTip_ && statusTips_) {
        imageTip_ = std::move(tip);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(SourceBox);
        tool.lpszText = imageTip_.data();
        SendMessageW(statusTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

std::wstring TMainForm::imageTip() const
{
    return imageTip_;
}

void TMainForm::layoutStatus()
{
    if (!StatusBar1)
        return;
    HDC dc = GetDC(StatusBar1);
    HGDIOBJ old = SelectObject(dc, statusFont_);
    const TextWidth width = [dc](const std::string& text) {
        const std::wstring w = wide(text);
        SIZE extent{};
        GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &extent);
        return int(extent.cx);
    };
    RECT bar{};
    GetClientRect(StatusBar1, &bar);
    const KeyPanel key = document_.keyPanel();
    const StatusPanels shared = layoutStatusPanels(
        int(bar.right), GetSystemMetrics(SM_CXVSCROLL), scaled(10, dpi_), scaled(layout::kStatusPanelWidth, dpi_),
        document_.FCurrentFile, document_.pathNote(), view_.panelText(hoverPixel_, screenInView()),
        key.visible ? key.text : std::string(), width);
    const int pathWidth = shared.pathWidth;
    const int viewWidth = shared.viewWidth;
    panels_[kPathPanel] = wide(shared.path);
    panels_[kViewPanel] = wide(shared.view);
    panels_[kKeyPanel] = key.visible ? wide(key.text) : std::wstring();
    tips_[kPathPanel] = wide(document_.pathStatus());
    tips_[kViewPanel] = wide(view_.panelToolTip());
    tips_[kKeyPanel] = key.visible ? wide(key.toolTip) : std::wstring();
    SelectObject(dc, old);
    ReleaseDC(StatusBar1, dc);

    int edges[3] = {pathWidth, pathWidth + viewWidth, -1};
    const int parts = key.visible ? 3 : 2;
    if (!key.visible)
        edges[1] = -1;
    SendMessageW(StatusBar1, SB_SETPARTS, WPARAM(parts), reinterpret_cast<LPARAM>(edges));
    for (int part = 0; part < parts; ++part) {
        SendMessageW(StatusBar1, SB_SETTEXTW, WPARAM(part), reinterpret_cast<LPARAM>(panels_[part].c_str()));
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = StatusBar1;
        tool.uId = UINT_PTR(part);
        SendMessageW(StatusBar1, SB_GETRECT, WPARAM(part), reinterpret_cast<LPARAM>(&tool.rect));
        SendMessageW(statusTips_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
        tool.lpszText = tips_[part].data();
        SendMessageW(statusTips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TMainForm::OnStatusClick(int part)
{
    // The key panel offers the key's menu.
    if (part != kKeyPanel || !document_.keyPanel().visible)
        return;
    RECT r{};
    SendMessageW(StatusBar1, SB_GETRECT, WPARAM(part), reinterpret_cast<LPARAM>(&r));
    POINT at{r.left, r.top};
    ClientToScreen(StatusBar1, &at);
    std::vector<MenuItem> chosen;
    showMenu(win32::buildMenu(keyMenu(document_), kMenuEntry, chosen), at, chosen);
}

void TMainForm::showMenu(HMENU menu, POINT screen, std::vector<MenuItem>& chosen)
{
    const UINT picked = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y,
                                            0, window_, nullptr));
    DestroyMenu(menu);
    if (picked >= kMenuEntry && picked - kMenuEntry < chosen.size())
        chooseMenuEntry(chosen[picked - kMenuEntry]);
}

void TMainForm::chooseMenuEntry(const MenuItem& item)
{
    if (item.type == MenuItem::Type::Action) {
        runAction(item.action, !item.checked);
        return;
    }
    switch (item.command) {
    case MenuCommand::ZoomTo: setAids(view_.aidsWithZoom(item.zoomPercent), std::nullopt); break;
    case MenuCommand::ChooseKey: commands_.chooseLogoKey(item.key); break;
    case MenuCommand::SaveScreen: commands_.saveScreen(item.screen); break;
    case MenuCommand::ReplaceScreen: commands_.replaceScreen(item.screen); break;
    case MenuCommand::SaveCellGuide: commands_.saveCellGuide(); break;
    case MenuCommand::None: break;
    }
}

// The image area.

LRESULT TMainForm::handleSourceBox(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(SourceBox, &paint);
        paintSourceBox(dc, paint.rcPaint);
        EndPaint(SourceBox, &paint);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT all{};
        GetClientRect(SourceBox, &all);
        paintSourceBox(reinterpret_cast<HDC>(wParam), all);
        return 0;
    }
    case WM_SIZE: {
        updateScrollBars();
        RECT whole{};
        GetWindowRect(SourceBox, &whole);
        const Size size{int(whole.right - whole.left), int(whole.bottom - whole.top)};
        // Scroll bars coming and going change the client, not the box: only the box counts.
        if (size != lastSourceBoxSize_) {
            lastSourceBoxSize_ = size;
            SourceBoxResize();
        }
        return 0;
    }
    case WM_HSCROLL: scrollBy(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_VSCROLL: scrollBy(SB_VERT, LOWORD(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: SetFocus(SourceBox); return 0;
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (sourceBoxKey(wParam))
            return 0;
        break;
    case WM_MOUSEMOVE: {
        if (!tracking_) {
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, SourceBox, 0};
            tracking_ = TrackMouseEvent(&track) != FALSE;
        }
        hover(pixelUnder(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking_ = false;
        hover(std::nullopt);
        return 0;
    case WM_MOUSEWHEEL: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(SourceBox, &at);
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
        if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
            if (const std::optional<int> percent = view_.wheelZoom(delta, ratio()))
                setAids(view_.aidsWithZoom(*percent), at);
            return 0;
        }
        // Without Ctrl the wheel scrolls, a line a notch, finer wheels adding up.
        wheelRest_ += delta;
        for (; wheelRest_ >= WHEEL_DELTA; wheelRest_ -= WHEEL_DELTA)
            scrollBy(SB_VERT, SB_LINEUP);
        for (; wheelRest_ <= -WHEEL_DELTA; wheelRest_ += WHEEL_DELTA)
            scrollBy(SB_VERT, SB_LINEDOWN);
        return 0;
    }
    case WM_CONTEXTMENU: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT client = at;
        if (lParam == -1) {
            // From the keyboard: the menu of the image area's top-left corner.
            client = {0, 0};
            at = client;
            ClientToScreen(SourceBox, &at);
        } else {
            ScreenToClient(SourceBox, &client);
        }
        std::vector<MenuItem> chosen;
        const std::vector<MenuItem> items = view_.imageMenu(pixelUnder(client), ratio());
        if (!items.empty())
            showMenu(win32::buildMenu(items, kMenuEntry, chosen), at, chosen);
        return 0;
    }
    }
    return DefWindowProcW(SourceBox, message, wParam, lParam);
}

void TMainForm::paintImageArea(HDC dc, const RECT& area) const
{
    paintSourceBox(dc, area);
}

void TMainForm::paintSourceBox(HDC dc, const RECT& area) const
{
    // Beyond the picture: the image control's own background.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    if (document_.WorkingBitmap().Empty() || area.right <= area.left || area.bottom <= area.top)
        return;
    // The exposed part, in the view's device pixels, composed a band at a time and put on the
    // screen one device pixel for one: no stretching.
    const double r = ratio();
    const std::int64_t scrollX = std::llround(scroll_.x * r);
    const std::int64_t scrollY = std::llround(scroll_.y * r);
    const ViewAxis ax = view_.axisX(r);
    const ViewAxis ay = view_.axisY(r);
    const std::int64_t x0 = std::max<std::int64_t>(0, area.left + scrollX);
    const std::int64_t x1 = std::min<std::int64_t>(ax.extent(), area.right + scrollX);
    const std::int64_t y0 = std::max<std::int64_t>(0, area.top + scrollY);
    const std::int64_t y1 = std::min<std::int64_t>(ay.extent(), area.bottom + scrollY);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int width = int(x1 - x0);
    constexpr int kBandRows = 64;
    std::vector<std::uint32_t> band(std::size_t(width) * kBandRows);
    for (std::int64_t top = y0; top < y1; top += kBandRows) {
        const int rows = int(std::min<std::int64_t>(kBandRows, y1 - top));
        composeView(document_, view_, r, {x0, top, width, rows}, band.data(), std::size_t(width));
        const BITMAPINFO info = win32::topDownInfo(width, rows);
        SetDIBitsToDevice(dc, int(x0 - scrollX), int(top - scrollY), DWORD(width), DWORD(rows), 0, 0, 0, UINT(rows),
                          band.data(), &info, DIB_RGB_COLORS);
    }
}

void TMainForm::updateScrollBars()
{
    // Both steps are the client's own, in the layout's pixels: a page is nine tenths of what
    // shows, a line a tenth of that. Showing one bar may call for the other; two rounds settle it.
    const double r = ratio();
    const Size view{int(std::lround(SourceImage.width / r)), int(std::lround(SourceImage.height / r))};
    for (int round = 0; round < 2; ++round) {
        RECT client{};
        GetClientRect(SourceBox, &client);
        const int visibleX = int(std::floor(client.right / r));
        const int visibleY = int(std::floor(client.bottom / r));
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = std::max(0, view.width - 1);
        info.nPage = UINT(std::max(0, visibleX));
        scroll_.x = std::clamp(scroll_.x, 0, std::max(0, view.width - visibleX));
        info.nPos = scroll_.x;
        SetScrollInfo(SourceBox, SB_HORZ, &info, TRUE);
        info.nMax = std::max(0, view.height - 1);
        info.nPage = UINT(std::max(0, visibleY));
        scroll_.y = std::clamp(scroll_.y, 0, std::max(0, view.height - visibleY));
        info.nPos = scroll_.y;
        SetScrollInfo(SourceBox, SB_VERT, &info, TRUE);
    }
    InvalidateRect(SourceBox, nullptr, FALSE);
}

void TMainForm::scrollTo(int x, int y)
{
    const double r = ratio();
    RECT client{};
    GetClientRect(SourceBox, &client);
    const int maxX = std::max(0, int(std::lround(SourceImage.width / r)) - int(std::floor(client.right / r)));
    const int maxY = std::max(0, int(std::lround(SourceImage.height / r)) - int(std::floor(client.bottom / r)));
    const Point to{std::clamp(x, 0, maxX), std::clamp(y, 0, maxY)};
    if (to == scroll_)
        return;
    scroll_ = to;
    SetScrollPos(SourceBox, SB_HORZ, scroll_.x, TRUE);
    SetScrollPos(SourceBox, SB_VERT, scroll_.y, TRUE);
    InvalidateRect(SourceBox, nullptr, FALSE);
    // A pack's "Screen n of k" follows the view as it scrolls, and the pixel under a still pointer.
    followStillPointer();
}

void TMainForm::scrollBy(int bar, int code)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(SourceBox, bar, &info);
    const int page = int(info.nPage) * 9 / 10;
    const int line = std::max(1, page / 10);
    int position = info.nPos;
    switch (code) {
    case SB_LINEUP: position -= line; break;
    case SB_LINEDOWN: position += line; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:  // the view follows the thumb as it is dragged
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
    }
    if (bar == SB_HORZ)
        scrollTo(position, scroll_.y);
    else
        scrollTo(scroll_.x, position);
}

std::optional<Point> TMainForm::pixelUnder(POINT client) const
{
    RECT r{};
    GetClientRect(SourceBox, &r);
    if (!PtInRect(&r, client))
        return std::nullopt;
    const double ratio = this->ratio();
    return view_.pixelAt((client.x + std::llround(scroll_.x * ratio)) / ratio,
                         (client.y + std::llround(scroll_.y * ratio)) / ratio, ratio);
}

// After the view moved under a still pointer, the readout names the pixel now under it.
void TMainForm::followStillPointer()
{
    if (hoverPixel_) {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(SourceBox, &at);
        hoverPixel_ = pixelUnder(at);
    }
    showStatus();
}

void TMainForm::hover(std::optional<Point> pixel)
{
    if (pixel == hoverPixel_)
        return;
    hoverPixel_ = pixel;
    showStatus();
}

std::optional<ScreenPlace> TMainForm::screenInView() const
{
    const double r = ratio();
    RECT client{};
    GetClientRect(SourceBox, &client);
    const int maxY = std::max(0, int(std::lround(SourceImage.height / r)) - int(std::floor(client.bottom / r)));
    return view_.screenInView(scroll_.y, maxY, r);
}

void TMainForm::setAids(const ViewAids& aids, std::optional<POINT> anchor)
{
    const ViewAids before = view_.aids();
    if (aids == before)
        return;
    const double r = ratio();
    RECT client{};
    GetClientRect(SourceBox, &client);
    const POINT at = anchor.value_or(POINT{client.right / 2, client.bottom / 2});
    const Point atLogical{int(std::floor(at.x / r)), int(std::floor(at.y / r))};
    const Point inView{atLogical.x + scroll_.x, atLogical.y + scroll_.y};
    view_.setAids(aids);
    const Size view = view_.viewSize(r);
    SourceImage = {int(std::lround(view.width * r)), int(std::lround(view.height * r))};
    if (view_.refitsWindow(before))
        ResizeNRecenter();
    // The scroll bars come and go with the new size; the view is placed in the viewport it will have.
    updateScrollBars();
    GetClientRect(SourceBox, &client);
    if (const std::optional<Point> to = view_.scrollAfter(
            before, atLogical, inView, {int(std::floor(client.right / r)), int(std::floor(client.bottom / r))}, r))
        scrollTo(to->x, to->y);
    InvalidateRect(SourceBox, nullptr, FALSE);
    showStatus();
}

void TMainForm::runAction(ViewAction action, bool checked)
{
    if (!view_.state(action, ratio()).enabled)
        return;
    switch (action) {
    case ViewAction::NextScreen: stepScreen(ScreenStep::Next); return;
    case ViewAction::PreviousScreen: stepScreen(ScreenStep::Previous); return;
    default: setAids(view_.aidsFor(action, checked), std::nullopt); return;
    }
}

void TMainForm::stepScreen(ScreenStep step)
{
    const double r = ratio();
    RECT client{};
    GetClientRect(SourceBox, &client);
    const int maxY = std::max(0, int(std::lround(SourceImage.height / r)) - int(std::floor(client.bottom / r)));
    if (const std::optional<int> to = view_.screenStep(step, scroll_.y, maxY, r))
        scrollTo(scroll_.x, *to);
    showStatus();
}

bool TMainForm::sourceBoxKey(WPARAM key)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    for (const ActionInfo& info : viewActions())
        for (const KeyChord& chord : info.chords())
            if (win32::isChord(chord, key, ctrl, shift)) {
                // On a picture that is no pack, the page keys scroll by a page as before.
                if ((info.action == ViewAction::NextScreen || info.action == ViewAction::PreviousScreen) &&
                    !view_.state(info.action, ratio()).enabled)
                    break;
                runAction(info.action, !view_.state(info.action, ratio()).checked);
                return true;
            }
    switch (key) {
    case VK_LEFT: scrollBy(SB_HORZ, SB_LINEUP); return true;
    case VK_RIGHT: scrollBy(SB_HORZ, SB_LINEDOWN); return true;
    case VK_UP: scrollBy(SB_VERT, SB_LINEUP); return true;
    case VK_DOWN: scrollBy(SB_VERT, SB_LINEDOWN); return true;
    case VK_PRIOR: scrollBy(SB_VERT, SB_PAGEUP); return true;
    case VK_NEXT: scrollBy(SB_VERT, SB_PAGEDOWN); return true;
    }
    return false;
}

} // namespace vorlane

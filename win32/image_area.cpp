/*
 * Runs the image area's child window: Windows scroll, mouse, key and menu messages become calls on
 * the core's ScrollModel and ViewController, painting comes from composeView, and news goes back
 * through ImageAreaHost. The scroll model is the single source of position and sizes; the native
 * bars are rewritten from it after each change, never read back except for a dragged thumb.
 * Whenever the content size changes, measureImage must run before updateScrollBars so ranges and
 * pages match the new extent. Every move of the view ends in followStillPointer, which refreshes
 * the hovered pixel and tells the host.
 */
#include "win32/image_area.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "desktop/layout.h"
#include "desktop/view_paint.h"
#include "win32/dib.h"
#include "win32/dpi.h"
#include "win32/keys_menus.h"
#include "win32/wide.h"

namespace vorlane::win32 {

namespace {

constexpr const wchar_t* kSourceBoxClass = L"VorlaneSourceBox";

int barOf(Orientation orientation)
{
    return orientation == Orientation::Horizontal ? SB_HORZ : SB_VERT;
}

} // namespace

ImageArea::ImageArea(DesktopSession& session, ImageAreaHost& host) : session_(session), host_(host) {}

ImageArea::~ImageArea()
{
    destroyWindow();
}

void ImageArea::create(HWND parent, int id, int dpi)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The cross cursor suits pixel picking; CS_DBLCLKS lets the window receive double-click
    // messages.
    registerClass(instance, {.name = kSourceBoxClass, .proc = &windowProc, .cursor = IDC_CROSS, .style = CS_DBLCLKS});
    // The model is rebuilt with this display's ratio before any size is given to it.
    scroll_ = ScrollModel(ratioOf(dpi));
    // Until a picture is measured, the image control's described size.
    scroll_.setContent({scaled(layout::kSourceImage.width, dpi), scaled(layout::kSourceImage.height, dpi)});
    Window::create(WS_EX_CLIENTEDGE, kSourceBoxClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0,
                   0, parent, id);
    if (!window_)
        return;
    // The glyph cell under the pointer; no text, no tip.
    tips_.create(window_);
    tips_.addWindow();
}

void ImageArea::showTip()
{
    // It follows the pointer from cell to cell while it shows.
    std::wstring text = wide(session_.view.imageToolTip(hoverPixel_));
    // An unchanged text is not set again, so moves within one cell leave the tooltip alone.
    if (text == tipText_)
        return;
    tipText_ = std::move(text);
    tips_.setWindowText(tipText_);
}

LRESULT ImageArea::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // paint fills every pixel it is asked for, so no erase is needed.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(window_, &ps);
        paint(dc, ps.rcPaint);
        EndPaint(window_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        RECT all{};
        GetClientRect(window_, &all);
        // WM_PRINTCLIENT has no update region, so the whole client is painted.
        paint(reinterpret_cast<HDC>(wParam), all);
        return 0;
    }
    case WM_SIZE: OnSize(); return 0;
    case WM_HSCROLL: OnScroll(Orientation::Horizontal, LOWORD(wParam)); return 0;
    case WM_VSCROLL: OnScroll(Orientation::Vertical, LOWORD(wParam)); return 0;
    case WM_LBUTTONDOWN:
    // A click only takes the focus, so the view's keys and arrow scrolling work afterwards.
    case WM_RBUTTONDOWN: SetFocus(window_); return 0;
    // Asking for all keys keeps dialog-style navigation from taking Tab, arrows and characters
    // before OnKeyDown sees them.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (OnKeyDown(wParam))
            return 0;
        // Keys the area does not use go on to default handling.
        break;
    case WM_MOUSEMOVE: OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_MOUSELEAVE:
        // A leave notification ends tracking, so the next OnMouseMove asks for one again.
        tracking_ = false;
        hover(std::nullopt);
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, GET_WHEEL_DELTA_WPARAM(wParam),
                     (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0);
        return 0;
    case WM_CONTEXTMENU: OnContextMenu(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, lParam == -1); return 0;
    // The tooltip goes with the area, and default handling still runs.
    case WM_DESTROY: tips_.destroy(); break;
    }
    return defaultMessage(message, wParam, lParam);
}

void ImageArea::OnSize()
{
    updateScrollBars();
    RECT whole{};
    GetWindowRect(window_, &whole);
    const Size size{int(whole.right - whole.left), int(whole.bottom - whole.top)};
    // Scroll bars coming and going change the client, not the box: only the box counts.
    if (size != lastBoxSize_) {
        lastBoxSize_ = size;
        host_.SourceBoxResize();
    }
}

void ImageArea::OnScroll(Orientation orientation, int code)
{
    switch (code) {
    case SB_LINEUP: scrollBy(orientation, ScrollMove::LineBack); return;
    case SB_LINEDOWN: scrollBy(orientation, ScrollMove::LineForward); return;
    case SB_PAGEUP: scrollBy(orientation, ScrollMove::PageBack); return;
    case SB_PAGEDOWN: scrollBy(orientation, ScrollMove::PageForward); return;
    case SB_TOP: scrollBy(orientation, ScrollMove::Start); return;
    case SB_BOTTOM: scrollBy(orientation, ScrollMove::End); return;
    case SB_THUMBTRACK:  // the view follows the thumb as it is dragged
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        // SIF_TRACKPOS gives the thumb's live position during a drag; only the dragged axis moves,
        // the other keeps its place.
        GetScrollInfo(window_, barOf(orientation), &info);
        const Point at = scroll_.position();
        scrollTo(orientation == Orientation::Horizontal ? Point{info.nTrackPos, at.y} : Point{at.x, info.nTrackPos});
        return;
    }
    }
}

void ImageArea::OnMouseMove(POINT at)
{
    if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window_, 0};
        // If the request fails, tracking_ stays false and the next move asks again.
        tracking_ = TrackMouseEvent(&track) != FALSE;
    }
    hover(pixelUnder(at));
}

void ImageArea::OnMouseWheel(POINT screen, int delta, bool ctrl)
{
    if (ctrl) {
        POINT at = screen;
        ScreenToClient(window_, &at);
        // Ctrl and the wheel zoom about the pointer, whose client point is the anchor; when
        // wheelZoom gives no percent the view stays as it is.
        if (const std::optional<int> percent = session_.view.wheelZoom(delta, ratio()))
            setAids(session_.view.aidsWithZoom(*percent), at);
        return;
    }
    // A plain wheel scrolls; no target means the model has nothing to move.
    if (const std::optional<Point> to = scroll_.wheeled(delta))
        scrollTo(*to);
}

void ImageArea::OnContextMenu(POINT screen, bool fromKeyboard)
{
    POINT client = screen;
    if (fromKeyboard) {
        // The menu of the image area's top-left corner.
        client = {0, 0};
        screen = client;
        ClientToScreen(window_, &screen);
    } else {
        ScreenToClient(window_, &client);
    }
    // An empty item list shows no menu at all.
    const std::vector<MenuItem> items = session_.view.imageMenu(pixelUnder(client), ratio());
    if (items.empty())
        return;
    if (const std::optional<MenuItem> item = trackMenu(items, window_, screen))
        chooseMenuEntry(*item);
}

bool ImageArea::OnKeyDown(WPARAM key)
{
    // A negative GetKeyState value means the key was down when this message was posted.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    ViewController& view = session_.view;
    // The view's key chords are tried first; a match runs its action with the checked state
    // flipped, so a toggle key switches its aid.
    for (const ActionInfo& info : viewActions())
        for (const KeyChord& chord : info.chords())
            if (isChord(chord, key, ctrl, shift)) {
                // On a picture that is no pack, the page keys scroll by a page as before.
                if ((info.action == ViewAction::NextScreen || info.action == ViewAction::PreviousScreen) &&
                    !view.state(info.action, ratio()).enabled)
                    break;
                runAction(info.action, !view.state(info.action, ratio()).checked);
                return true;
            }
    switch (key) {
    case VK_LEFT: scrollBy(Orientation::Horizontal, ScrollMove::LineBack); return true;
    case VK_RIGHT: scrollBy(Orientation::Horizontal, ScrollMove::LineForward); return true;
    case VK_UP: scrollBy(Orientation::Vertical, ScrollMove::LineBack); return true;
    case VK_DOWN: scrollBy(Orientation::Vertical, ScrollMove::LineForward); return true;
    case VK_PRIOR: scrollBy(Orientation::Vertical, ScrollMove::PageBack); return true;
    case VK_NEXT: scrollBy(Orientation::Vertical, ScrollMove::PageForward); return true;
    }
    return false;
}

void ImageArea::paint(HDC dc, const RECT& area) const
{
    // Beyond the picture: the image control's own background.
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    const Document& document = session_.document;
    const ViewController& view = session_.view;
    // With no picture or an empty region, only the background is painted.
    if (document.WorkingBitmap().Empty() || area.right <= area.left || area.bottom <= area.top)
        return;
    // The exposed part, in the view's device pixels, composed a band at a time and put on the
    // screen one device pixel for one: no stretching.
    const double r = ratio();
    const std::int64_t scrollX = scroll_.deviceOffset(Orientation::Horizontal);
    const std::int64_t scrollY = scroll_.deviceOffset(Orientation::Vertical);
    // The region is shifted by the scroll offset into view coordinates and clipped to the view's
    // extent. Example: client x 0 to 500, scrolled 300, view 600 wide gives view columns 300 to
    // 600, drawn back at client x 0.
    const std::int64_t x0 = std::max<std::int64_t>(0, area.left + scrollX);
    const std::int64_t x1 = std::min<std::int64_t>(view.axisX(r).extent(), area.right + scrollX);
    const std::int64_t y0 = std::max<std::int64_t>(0, area.top + scrollY);
    const std::int64_t y1 = std::min<std::int64_t>(view.axisY(r).extent(), area.bottom + scrollY);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int width = int(x1 - x0);
    // Bands of at most 64 rows hold the buffer to width * 64 pixels however tall the region; it is
    // reused per band, and the last may be shorter: 150 rows go as 64, 64 and 22.
    constexpr int kBandRows = 64;
    std::vector<std::uint32_t> band(std::size_t(width) * kBandRows);
    for (std::int64_t top = y0; top < y1; top += kBandRows) {
        const int rows = int(std::min<std::int64_t>(kBandRows, y1 - top));
        // The band's stride is its width, so rows lie back to back as the top-down DIB expects.
        composeView(document, view, r, {x0, top, width, rows}, band.data(), std::size_t(width));
        const BITMAPINFO info = topDownInfo(width, rows);
        // Each band goes to its client position, undoing the scroll offset.
        SetDIBitsToDevice(dc, int(x0 - scrollX), int(top - scrollY), DWORD(width), DWORD(rows), 0, 0, 0, UINT(rows),
                          band.data(), &info, DIB_RGB_COLORS);
    }
}

Size ImageArea::clientSize() const
{
    RECT client{};
    GetClientRect(window_, &client);
    // A client rectangle always starts at 0,0, so right and bottom are its size.
    return {int(client.right), int(client.bottom)};
}

// The shown image's size in device pixels, as the view draws it at this display scale.
void ImageArea::measureImage()
{
    // viewSize is in logical pixels; the model's scale turns it into the device-pixel content
    // size.
    scroll_.setContent(scroll_.scale().toDevice(session_.view.viewSize(ratio())));
}

void ImageArea::updateScrollBars()
{
    // Showing one bar may call for the other; two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        scroll_.setViewport(clientSize());
        for (Orientation orientation : {Orientation::Horizontal, Orientation::Vertical}) {
            const ScrollAxis axis = scroll_.axis(orientation);
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMin = 0;
            // Windows' range is inclusive, so an extent of 500 gives nMax 499; with nPage covering
            // the whole range Windows hides the bar.
            info.nMax = std::max(0, axis.extent - 1);
            info.nPage = UINT(std::max(0, axis.visible));
            info.nPos = axis.position;
            SetScrollInfo(window_, barOf(orientation), &info, TRUE);
        }
    }
    // The viewport may have changed, so the whole client is repainted.
    InvalidateRect(window_, nullptr, FALSE);
}

void ImageArea::scrollTo(Point to)
{
    // A false result means the held-in-range position is unchanged; nothing is redrawn and the
    // host is not told.
    if (!scroll_.scrollTo(to))
        return;
    // Both bars are rewritten from the model, since the clamped position may differ from what was
    // asked on either axis.
    SetScrollPos(window_, SB_HORZ, scroll_.position().x, TRUE);
    SetScrollPos(window_, SB_VERT, scroll_.position().y, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
    // A pack's "Screen n of k" follows the view as it scrolls, and the pixel under a still pointer.
    followStillPointer();
}

void ImageArea::scrollBy(Orientation orientation, ScrollMove move)
{
    scrollTo(scroll_.moved(orientation, move));
}

std::optional<ScreenPlace> ImageArea::screenInView() const
{
    // Only the vertical position and its maximum decide which screen is in view.
    return session_.view.screenInView(scroll_.position().y, scroll_.maximum().y, ratio());
}

void ImageArea::setDpi(int dpi)
{
    // The model is rescaled first, since measureImage converts through the model's current scale.
    scroll_.rescale(ratioOf(dpi));
    measureImage();
}

void ImageArea::pictureChanged(PictureChange change)
{
    measureImage();
    // Only a newly loaded picture returns to the top-left corner; other changes keep the scroll
    // position.
    if (change == PictureChange::Loaded)
        scroll_.reset();
    updateScrollBars();
    InvalidateRect(window_, nullptr, FALSE);
    followStillPointer();
}

void ImageArea::measure()
{
    measureImage();
    updateScrollBars();
}

void ImageArea::repaintNow()
{
    // Invalidating the whole client first makes UpdateWindow repaint everything, not just a stale
    // region.
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
}

std::optional<Point> ImageArea::pixelUnder(POINT client) const
{
    const Size size = clientSize();
    // The client excludes the border and scroll bars, so a point over them gives no pixel.
    if (client.x < 0 || client.y < 0 || client.x >= size.width || client.y >= size.height)
        return std::nullopt;
    return session_.view.pixelAt(scroll_.contentX(client.x), scroll_.contentY(client.y), ratio());
}

// After the view moved under a still pointer, the readout names the pixel now under it.
void ImageArea::followStillPointer()
{
    // Only a hovered pixel is refreshed: a pointer already off the picture stays at none until the
    // next mouse move.
    if (hoverPixel_) {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(window_, &at);
        hoverPixel_ = pixelUnder(at);
    }
    host_.viewChanged();
}

void ImageArea::hover(std::optional<Point> pixel)
{
    if (pixel == hoverPixel_)
        return;
    hoverPixel_ = pixel;
    host_.viewChanged();
}

void ImageArea::setAids(const ViewAids& aids, std::optional<POINT> anchor)
{
    ViewController& view = session_.view;
    const ViewAids before = view.aids();
    // Unchanged aids do nothing, so repeating a zoom at the same level costs no layout.
    if (aids == before)
        return;
    const Size client = clientSize();
    // Without an anchor the client's centre stays in place: a 400 by 300 client anchors at 200,
    // 150.
    const POINT at = anchor.value_or(POINT{client.width / 2, client.height / 2});
    // The anchor in logical pixels and its place in the whole view are both taken before the aids
    // change, so scrollAfter can keep it under the same point.
    const Point atLogical = scroll_.scale().floorLogical(Point{int(at.x), int(at.y)});
    const Point inView{atLogical.x + scroll_.position().x, atLogical.y + scroll_.position().y};
    view.setAids(aids);
    measureImage();
    // refitsWindow compares against the old aids; the host may resize the window, and with it this
    // box, before the bars are laid out.
    if (view.refitsWindow(before))
        host_.ResizeNRecenter();
    // The scroll bars come and go with the new size; the view is placed in the viewport it will have.
    updateScrollBars();
    // No target from scrollAfter leaves the scroll position alone.
    if (const std::optional<Point> to = view.scrollAfter(before, atLogical, inView, scroll_.viewportLogical(), ratio()))
        scrollTo(*to);
    InvalidateRect(window_, nullptr, FALSE);
    host_.viewChanged();
}

void ImageArea::runAction(ViewAction action, bool checked)
{
    ViewController& view = session_.view;
    // Disabled actions are ignored, whether they come from a key or the menu.
    if (!view.state(action, ratio()).enabled)
        return;
    switch (action) {
    case ViewAction::NextScreen: stepScreen(ScreenStep::Next); return;
    case ViewAction::PreviousScreen: stepScreen(ScreenStep::Previous); return;
    // Every other action is a change of the view's aids, with the client's centre as anchor.
    default: setAids(view.aidsFor(action, checked), std::nullopt); return;
    }
}

void ImageArea::stepScreen(ScreenStep step)
{
    if (const std::optional<int> to =
            session_.view.screenStep(step, scroll_.position().y, scroll_.maximum().y, ratio()))
        scrollTo({scroll_.position().x, *to});
    host_.viewChanged();
}

void ImageArea::chooseMenuEntry(const MenuItem& item)
{
    if (item.type == MenuItem::Type::Action) {
        // Action entries flip their checked state, as their keys do.
        runAction(item.action, !item.checked);
        return;
    }
    DesktopCommands& commands = session_.commands;
    switch (item.command) {
    case MenuCommand::ZoomTo: setAids(session_.view.aidsWithZoom(item.zoomPercent), std::nullopt); break;
    case MenuCommand::ChooseKey: commands.chooseLogoKey(item.key); break;
    case MenuCommand::SaveScreen: commands.saveScreen(item.screen); break;
    case MenuCommand::ReplaceScreen: commands.replaceScreen(item.screen); break;
    case MenuCommand::SaveCellGuide: commands.saveCellGuide(); break;
    case MenuCommand::None: break;
    }
}

} // namespace vorlane::win32

// The image area (SourceBox, with the image control SourceImage inside it): it scrolls the view by
// the core's scroll model, paints the exposed part from the core's composed pixels one device pixel
// for one, reads the pixel under the pointer, zooms with Ctrl and the wheel, takes the view's keys
// while it has the focus and offers the image's menu. What only the window it lies in can do, it
// asks of it through ImageAreaHost.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "desktop/scroll_model.h"
#include "desktop/session.h"
#include "desktop/view_controller.h"
#include "win32/tooltips.h"
#include "win32/window.h"

namespace vorlane::win32 {

// What the image area asks of the window it lies in.
class ImageAreaHost {
public:
    // The box's own size changed, not just its client as scroll bars come and go.
    virtual void SourceBoxResize() = 0;
    // The view wants the window fitted to it again (the tiled view turned on or off).
    virtual void ResizeNRecenter() = 0;
    // What the status bar says of the view may have changed: the pixel under the pointer, the
    // screen of a pack in view, the zoom.
    virtual void viewChanged() = 0;

protected:
    ~ImageAreaHost() = default;
};

class ImageArea : public Window<ImageArea> {
public:
    ImageArea(DesktopSession& session, ImageAreaHost& host);
    ~ImageArea();

    // Creates the window as child `id` of `parent`, on a display of `dpi`; not a tab stop (it
    // takes the focus when resized, and then scrolls by keyboard).
    void create(HWND parent, int id, int dpi);

    // The image control's size: the view's, in device pixels.
    Size SourceImage() const { return scroll_.content(); }
    // The scroll position (logical pixels) and the display's device pixels per logical one.
    Point scroll() const { return scroll_.position(); }
    double ratio() const { return scroll_.scale().ratio(); }
    // The picture's pixel under the pointer; none while it is off the picture or the area.
    std::optional<Point> hoverPixel() const { return hoverPixel_; }
    // The screen of a pack the status bar names; none unless the picture is a pack.
    std::optional<ScreenPlace> screenInView() const;
    // The tooltip the area shows now (the glyph cell under the pointer), empty for none, and
    // bringing it in line with the view and the pixel under the pointer.
    std::wstring imageTip() const { return tipText_; }
    void showTip();

    // The window moved to a display of `dpi`: the view keeps its place and is measured again.
    void setDpi(int dpi);
    // The picture changed (a new one starts at its top-left corner).
    void pictureChanged(PictureChange change);
    // Measures the view again and lays out the scroll bars, as before the window fits it.
    void measure();
    // Scrolls to `to` (logical pixels), held in range, or by a move along one axis.
    void scrollTo(Point to);
    void scrollBy(Orientation orientation, ScrollMove move);
    // Paints the area now: commands block the message loop while they run.
    void repaintNow();
    // Paints the part `area` (client pixels) into `dc`, as WM_PAINT paints what it must.
    void paint(HDC dc, const RECT& area) const;

private:
    friend class Window<ImageArea>;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void OnSize();
    void OnScroll(Orientation orientation, int code);
    void OnMouseMove(POINT at);
    void OnMouseWheel(POINT screen, int delta, bool ctrl);
    void OnContextMenu(POINT screen, bool fromKeyboard);
    bool OnKeyDown(WPARAM key);

    void measureImage();
    void updateScrollBars();
    void setAids(const ViewAids& aids, std::optional<POINT> anchor);
    void runAction(ViewAction action, bool checked);
    void stepScreen(ScreenStep step);
    void chooseMenuEntry(const MenuItem& item);
    void hover(std::optional<Point> pixel);
    void followStillPointer();
    std::optional<Point> pixelUnder(POINT client) const;
    Size clientSize() const;

    DesktopSession& session_;
    ImageAreaHost& host_;
    ScrollModel scroll_;
    Size lastBoxSize_;
    bool tracking_ = false;
    std::optional<Point> hoverPixel_;
    Tooltips tips_;
    std::wstring tipText_;
};

} // namespace vorlane::win32

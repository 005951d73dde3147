// The view of the picture as the user steers it: the view aids in force, the view's size and the
// image pixel under a point, where to scroll after a zoom or a screen step, which actions apply,
// what the image's context menu holds and what the view panel says. A front end keeps the scroll
// bars and the widgets; every decision about them is made here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/kinds/logo_key.h"
#include "desktop/actions.h"
#include "desktop/document.h"
#include "desktop/geometry.h"
#include "desktop/view_aids.h"

namespace vorlane {

// Whether an action applies now and whether it shows as checked.
struct ActionState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const ActionState&) const = default;
};

// What a menu entry does beyond a view action.
enum class MenuCommand { None, ZoomTo, ChooseKey, SaveScreen, ReplaceScreen, SaveCellGuide };

// One entry of the image's context menu.
struct MenuItem {
    enum class Type { Section, Separator, Action, Command, Submenu };
    Type type = Type::Separator;
    std::string text;
    ViewAction action = ViewAction::ZoomIn;  // Type::Action
    MenuCommand command = MenuCommand::None; // Type::Command; ChooseKey on the key's submenu too
    int zoomPercent = 0;                     // MenuCommand::ZoomTo
    std::optional<LogoKey> key;              // MenuCommand::ChooseKey; none: by name
    int screen = 0;                          // MenuCommand::SaveScreen, ReplaceScreen: from 0
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    std::vector<MenuItem> items;             // Type::Submenu
};

// The view's largest side in logical pixels; a zoom that would pass it is not offered.
inline constexpr std::int64_t kLargestView = 16777215;

class ViewController {
public:
    explicit ViewController(const Document& document) : document_(document) {}

    const ViewAids& aids() const { return aids_; }
    // Takes new aids; the front end then sizes the image area to viewSize() and scrolls as
    // scrollAfter() says.
    void setAids(const ViewAids& aids);
    // What every Open shows: 100 %, one copy; transparency and mask stay as the user left them.
    void startView();
    // The aids an action asks for from the current ones; `checked` is a checkable action's new state.
    ViewAids aidsFor(ViewAction action, bool checked) const;
    ViewAids aidsWithZoom(int percent) const;

    // The view along each axis in device pixels, on a display of `ratio` device pixels to a logical one.
    ViewAxis axisX(double ratio) const;
    ViewAxis axisY(double ratio) const;
    // The image area's size in logical pixels.
    Size viewSize(double ratio) const;
    // The picture's pixel under a point of the image area (logical pixels); none off the picture.
    std::optional<Point> pixelAt(double x, double y, double ratio) const;

    // Where to scroll once the aids have changed from `before` and the view has its new size:
    // the same image point under `anchorInViewport` (a point of the viewport, `anchorInView` the
    // same point in the image area before the change); the tiled view opens centred on its middle
    // copy. None when the view's scale and copies did not change: the scroll stays.
    std::optional<Point> scrollAfter(const ViewAids& before, Point anchorInViewport, Point anchorInView,
                                     Size viewport, double ratio) const;
    // Whether the window fits itself to the view again once the aids have changed from `before`
    // (ResizeNRecenter, as after Open): the tiled view turned on or off, so its copies show whole
    // where the screen has room, and the single picture again after it. The front end fits the
    // window first, then scrolls as scrollAfter says.
    bool refitsWindow(const ViewAids& before) const { return before.tiled != aids_.tiled; }

    // The screen of a pack the status bar names for a view scrolled to `scrollY` of at most
    // `maxScrollY`: the one at the top of the view, or the last one it shows once the view can go
    // no further down. None unless the picture is a pack.
    std::optional<ScreenPlace> screenInView(int scrollY, int maxScrollY, double ratio) const;
    // The scroll value a step to the next or previous screen goes to, within the scroll range;
    // none unless the picture is a pack.
    std::optional<int> screenStep(ScreenStep step, int scrollY, int maxScrollY, double ratio);

    // Ctrl+wheel: turns of `angleDelta` (120 a notch, finer wheels add up) give the zoom to go to,
    // when it changes.
    std::optional<int> wheelZoom(int angleDelta, double ratio);

    ActionState state(ViewAction action, double ratio) const;
    ActionState zoomStepState(int percent, double ratio) const;

    // The rules the picture is drawn by under the aids in force, or under others.
    ShowRules showRules() const { return showRules(aids_); }
    ShowRules showRules(const ViewAids& aids) const;

    // The view panel: the zoom when not 100 %, the screen of a pack, and the pixel under the
    // pointer (with its glyph cell while the cells show) or else what the file is; its tooltip
    // adds what vorlane-convert's info says.
    std::string panelText(std::optional<Point> hoverPixel, std::optional<ScreenPlace> screen) const;
    std::string panelToolTip() const { return document_.fileInfo(); }
    // The image area's tooltip at a pixel: while the glyph cells show, the cell under it, or that
    // a drawn pixel lies in none; empty otherwise.
    std::string imageToolTip(std::optional<Point> pixel) const;

    // The image's context menu for a click on `pixel` (none: off the picture): the readout, the
    // aids with their zoom steps, the logo key's menu where the key panel shows, and for a pack
    // the screen steps and the one-screen commands. Empty without a picture.
    std::vector<MenuItem> imageMenu(std::optional<Point> pixel, double ratio) const;

private:
    std::int64_t deviceTop(int scrollY, double ratio) const;
    bool showsPack() const;
    // What the readout says of the glyph cell under a pixel, while the cells show.
    std::optional<std::string> cellReadout(Point pixel) const;

    const Document& document_;
    ViewAids aids_;
    int wheelAngle_ = 0;
    // The device row the last screen step went to and the scroll value it gave, since at a
    // fractional display scale the value alone cannot say it.
    struct StepMark {
        int value = -1;
        std::int64_t device = 0;
    } stepMark_;
};

// The logo key's menu: one entry a key, the chosen one checked ("by name" when none is).
std::vector<MenuItem> keyMenu(const Document& document);

} // namespace vorlane

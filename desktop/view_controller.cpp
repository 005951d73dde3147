/*
 * Turns the document's working bitmap and the current view aids into what a window shows and
 * offers: view sizes, scroll positions, screen steps, action states, status text and the image's
 * context menu. The window works in logical pixels; each method converts to device pixels by the
 * display ratio, asks the ViewAxis functions and converts back. scrollAfter reads aids_ as the
 * aids after a change, so the new aids are stored with setAids before it is asked. stepMark_ ties
 * screenStep's result to later deviceTop calls, and wheelAngle_ gathers wheel turns between calls.
 */
#include "desktop/view_controller.h"

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// A scroll value in the view's own (logical) pixels for a device pixel offset.
int logicalScroll(std::int64_t device, double ratio)
{
    // Nearest logical pixel, while devicePixels rounds down: at ratio 1.5, logical 7 becomes
    // device 10 and comes back as 7.
    return int(std::llround(double(device) / ratio));
}

std::int64_t devicePixels(int logical, double ratio)
{
    return std::int64_t(std::floor(logical * ratio));
}

std::string percentText(int percent)
{
    return std::to_string(percent) + " %";
}

MenuItem separator()
{
    return MenuItem{};
}

constexpr const char* kDrawnOutside = "drawn outside every glyph cell: the game never shows it";

// Whether `pixel` is one of the survey's drawn pixels outside the cells, which lie row by row.
bool drawnOutside(const FontCellSurvey& cells, Point pixel)
{
    // binary_search needs outside sorted by row, then by column, the order this comparator states.
    return std::binary_search(cells.outside.begin(), cells.outside.end(), PagePixel{pixel.x, pixel.y},
                              [](const PagePixel& a, const PagePixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
}

} // namespace

void ViewController::setAids(const ViewAids& aids)
{
    // Stored as given, with no scroll worked out; scrollAfter compares these with the aids from
    // before.
    aids_ = aids;
}

void ViewController::startView()
{
    // A new view returns to 100 % without tiling and forgets the last screen step; transparency,
    // mask and glyph cells stay as they were.
    aids_.zoomPercent = kNaturalZoom;
    aids_.tiled = false;
    stepMark_ = {};
}

ViewAids ViewController::aidsFor(ViewAction action, bool checked) const
{
    // A copy as the action would leave the aids, aids_ untouched; the screen steps change no aid.
    ViewAids aids = aids_;
    switch (action) {
    case ViewAction::ZoomIn: aids.zoomPercent = zoomIn(aids.zoomPercent); break;
    case ViewAction::ZoomOut: aids.zoomPercent = zoomOut(aids.zoomPercent); break;
    case ViewAction::ZoomNatural: aids.zoomPercent = kNaturalZoom; break;
    case ViewAction::Tiled: aids.tiled = checked; break;
    case ViewAction::Transparency: aids.transparency = checked; break;
    case ViewAction::Mask: aids.mask = checked; break;
    case ViewAction::GlyphCells: aids.glyphCells = checked; break;
    case ViewAction::NextScreen:
    case ViewAction::PreviousScreen: break;
    }
    return aids;
}

ViewAids ViewController::aidsWithZoom(int percent) const
{
    ViewAids aids = aids_;
    aids.zoomPercent = percent;
    return aids;
}

ViewAxis ViewController::axisX(double ratio) const
{
    const TBitmap& picture = document_.WorkingBitmap();
    return viewAxis(picture.Width(), aids_.zoomPercent, devicePixelsPerImagePixel(ratio), aids_.tiled);
}

ViewAxis ViewController::axisY(double ratio) const
{
    const TBitmap& picture = document_.WorkingBitmap();
    return viewAxis(picture.Height(), aids_.zoomPercent, devicePixelsPerImagePixel(ratio), aids_.tiled);
}

Size ViewController::viewSize(double ratio) const
{
    auto logical = [ratio](std::int64_t device) {
        // Rounded up so the last device pixel lies inside the widget, less 1e-9 so a quotient a
        // hair above a whole number stays on it, then capped at kLargestView: extent 1001 at ratio
        // 2 gives 501.
        return int(std::min<double>(double(kLargestView), std::ceil(double(device) / ratio - 1e-9)));
    };
    return {logical(axisX(ratio).extent()), logical(axisY(ratio).extent())};
}

std::optional<Point> ViewController::pixelAt(double x, double y, double ratio) const
{
    // The pointer's logical place is floored to the device pixel under it before the axis maps it;
    // off either axis there is no pixel.
    const std::optional<int> px = axisX(ratio).imageAt(std::int64_t(std::floor(x * ratio)));
    const std::optional<int> py = axisY(ratio).imageAt(std::int64_t(std::floor(y * ratio)));
    if (!px || !py)
        return std::nullopt;
    return Point{*px, *py};
}

std::optional<Point> ViewController::scrollAfter(const ViewAids& before, Point anchorInViewport, Point anchorInView,
                                                 Size viewport, double ratio) const
{
    const TBitmap& picture = document_.WorkingBitmap();
    const int perPixel = devicePixelsPerImagePixel(ratio);
    const ViewAxis beforeX = viewAxis(picture.Width(), before.zoomPercent, perPixel, before.tiled);
    const ViewAxis beforeY = viewAxis(picture.Height(), before.zoomPercent, perPixel, before.tiled);
    const ViewAxis afterX = axisX(ratio);
    const ViewAxis afterY = axisY(ratio);
    // scaleDen is always kNaturalZoom, so equal scaleNum and copies mean the view's size did not
    // change (only transparency, mask or cells did) and the scroll stays.
    if (beforeX.scaleNum == afterX.scaleNum && beforeX.tiles == afterX.tiles)
        return std::nullopt;
    std::int64_t x = 0;
    std::int64_t y = 0;
    // Only turning tiling on centres; turning it off, or zooming while tiled, keeps the anchor's
    // place.
    if (aids_.tiled && !before.tiled) {
        // The tiled view opens on the middle copy, where a seam shows on every side.
        x = middleCopyScroll(afterX, devicePixels(viewport.width, ratio));
        y = middleCopyScroll(afterY, devicePixels(viewport.height, ratio));
    } else {
        // Anchors are logical and floored to device pixels for the axis arithmetic; the scroll
        // comes back rounded to the nearest logical pixel.
        x = anchoredScroll(beforeX, afterX, devicePixels(anchorInView.x, ratio), devicePixels(anchorInViewport.x, ratio));
        y = anchoredScroll(beforeY, afterY, devicePixels(anchorInView.y, ratio), devicePixels(anchorInViewport.y, ratio));
    }
    return Point{logicalScroll(x, ratio), logicalScroll(y, ratio)};
}

bool ViewController::showsPack() const
{
    const TBitmap& picture = document_.WorkingBitmap();
    return isScreenStrip(picture.Width(), picture.Height());
}

std::int64_t ViewController::deviceTop(int scrollY, double ratio) const
{
    // screenStep rounds its device target up to a logical value, and flooring that value back may
    // overshoot: at ratio 1.5, target 1001 gives 668, which floors to 1002. The mark returns the
    // exact target while the scroll still holds that value.
    if (scrollY == stepMark_.value)
        return stepMark_.device;
    return devicePixels(scrollY, ratio);
}

std::optional<ScreenPlace> ViewController::screenInView(int scrollY, int maxScrollY, double ratio) const
{
    if (!showsPack())
        return std::nullopt;
    const ViewAxis vertical = axisY(ratio);
    // Once the view can go no further, the screens below its top screen are all in view: the
    // last of them is the one the view has reached.
    if (maxScrollY > 0 && scrollY >= maxScrollY)
        return screenAtTop(vertical, vertical.extent() - 1);
    return screenAtTop(vertical, deviceTop(scrollY, ratio));
}

std::optional<int> ViewController::screenStep(ScreenStep step, int scrollY, int maxScrollY, double ratio)
{
    if (!showsPack())
        return std::nullopt;
    const ViewAxis vertical = axisY(ratio);
    // At the end of the range the last screen shown is the one stepped from, as the panel says.
    const bool atEnd = maxScrollY > 0 && scrollY >= maxScrollY;
    std::int64_t from = deviceTop(scrollY, ratio);
    // Previous from the end starts at the last copy's last screen: (side - 1) / screen * screen is
    // the first row of the screen holding the last row, so the step lands on the screen before it.
    if (atEnd && step == ScreenStep::Previous)
        from = vertical.startOf((vertical.imageSide - 1) / kScreenHeight * kScreenHeight, vertical.tiles - 1);
    const std::int64_t target = screenStepScroll(vertical, from, step);
    // Rounded up so the floored device top is not above the target; 1e-9 keeps an exact quotient
    // from rounding past it.
    const int value = int(std::ceil(double(target) / ratio - 1e-9));
    if (value > maxScrollY) {
        // The last screens end the scroll range before their tops reach the view's top.
        stepMark_ = {};
        return maxScrollY;
    }
    stepMark_ = {value, target};
    return value;
}

std::optional<int> ViewController::wheelZoom(int angleDelta, double ratio)
{
    // Turns add up across calls; each whole 120 is spent below and a remainder waits for the next
    // turn.
    wheelAngle_ += angleDelta;
    int percent = aids_.zoomPercent;
    const bool canZoomIn = state(ViewAction::ZoomIn, ratio).enabled;
    // Whether a step in is offered is judged once, at the present zoom; steps out stop at the
    // first step by zoomOut itself.
    for (; wheelAngle_ >= 120; wheelAngle_ -= 120)
        percent = canZoomIn ? zoomIn(percent) : percent;
    for (; wheelAngle_ <= -120; wheelAngle_ += 120)
        percent = zoomOut(percent);
    // No change, or no picture, gives nothing, the notches being spent all the same.
    if (percent == aids_.zoomPercent || document_.WorkingBitmap().Empty())
        return std::nullopt;
    return percent;
}

ActionState ViewController::state(ViewAction action, double ratio) const
{
    const TBitmap& picture = document_.WorkingBitmap();
    const bool shown = !picture.Empty();
    switch (action) {
    case ViewAction::ZoomIn: {
        // A step in is offered only while the view still fits a widget.
        const int next = zoomIn(aids_.zoomPercent);
        const int perPixel = devicePixelsPerImagePixel(ratio);
        // A step in is offered only when the next step's whole view, in device pixels, is no
        // larger than kLargestView logical pixels at this ratio on both axes, the cap viewSize
        // applies.
        const double limit = double(kLargestView) * ratio;
        const bool fits = double(viewAxis(picture.Width(), next, perPixel, aids_.tiled).extent()) <= limit &&
                          double(viewAxis(picture.Height(), next, perPixel, aids_.tiled).extent()) <= limit;
        return {shown && next != aids_.zoomPercent && fits, false};
    }
    case ViewAction::ZoomOut: return {shown && zoomOut(aids_.zoomPercent) != aids_.zoomPercent, false};
    case ViewAction::ZoomNatural: return {shown, false};
    case ViewAction::Tiled: return {shown, aids_.tiled};
    case ViewAction::Transparency: {
        // Game transparency applies where the picture has pixels the game leaves out or a logo's ring.
        ViewAids on = aids_;
        on.transparency = true;
        const ShowRules rules = showRules(on);
        return {shown && (rules.hidden != HiddenBy::Nothing || rules.ring), aids_.transparency};
    }
    case ViewAction::Mask: return {shown && document_.alphaMeans(), aids_.mask};
    // Glyph cells depend only on the document's cell survey, not on a picture being shown.
    case ViewAction::GlyphCells: return {document_.fontCells() != nullptr, aids_.glyphCells};
    case ViewAction::NextScreen:
    case ViewAction::PreviousScreen: return {shown && showsPack(), false};
    }
    return {};
}

ActionState ViewController::zoomStepState(int percent, double ratio) const
{
    const bool shown = !document_.WorkingBitmap().Empty();
    // Steps at or below the present zoom are offered with any picture; higher ones only while a
    // step in is offered, which is judged by the next step alone.
    return {shown && (percent <= aids_.zoomPercent || state(ViewAction::ZoomIn, ratio).enabled),
            percent == aids_.zoomPercent};
}

ShowRules ViewController::showRules(const ViewAids& aids) const
{
    const TBitmap& picture = document_.WorkingBitmap();
    ShowRules rules = vorlane::showRules(aids, picture.Width(), picture.Height(), document_.logoKey(),
                                         document_.alphaMeans(), document_.gameAlpha());
    // The free showRules knows nothing of fonts, so cell marking and the way drawn pixels are
    // found come from the document's survey here.
    if (aids.glyphCells && document_.fontCells()) {
        rules.outsideCells = true;
        rules.drawnBy = document_.fontMaskFrom();
    }
    return rules;
}

std::optional<std::string> ViewController::cellReadout(Point pixel) const
{
    const FontCellSurvey* cells = aids_.glyphCells ? document_.fontCells() : nullptr;
    if (!cells)
        return std::nullopt;
    // A pixel in a cell is told by its cell; off the cells, the survey tells a drawn pixel the
    // game drops from any other.
    if (const std::optional<int> cell = cellAt(pixel.x, pixel.y))
        return cellText(*cell, cells->empty[std::size_t(*cell)]);
    return drawnOutside(*cells, pixel) ? kDrawnOutside : "in no glyph cell";
}

std::string ViewController::imageToolTip(std::optional<Point> pixel) const
{
    const FontCellSurvey* cells = aids_.glyphCells ? document_.fontCells() : nullptr;
    // No tooltip without a pixel or with glyph cells off; in a cell, cellReadout is sure to give
    // text, as it tests the same things.
    if (!pixel || !cells)
        return {};
    if (cellAt(pixel->x, pixel->y))
        return *cellReadout(*pixel);
    // Off the cells, only what the game would lose is worth a tooltip.
    if (drawnOutside(*cells, *pixel))
        return "x " + std::to_string(pixel->x) + ", y " + std::to_string(pixel->y) + ": " + kDrawnOutside;
    return {};
}

std::string ViewController::panelText(std::optional<Point> hoverPixel, std::optional<ScreenPlace> screen) const
{
    // What the pointer is on comes first, so a narrow window cuts the zoom and the screen before it.
    std::vector<std::string> parts;
    std::optional<std::string> readout;
    if (hoverPixel)
        readout = pixelReadout(document_.WorkingBitmap(), hoverPixel->x, hoverPixel->y);
    // A pixel off the image gives no readout, and the file's facts take its place where the
    // document has any.
    if (readout) {
        parts.push_back(*readout);
        if (const std::optional<std::string> cell = cellReadout(*hoverPixel))
            parts.push_back(*cell);
    } else if (!document_.facts().empty())
        parts.push_back(document_.facts());
    if (screen)
        parts.push_back(screenText(*screen));
    if (aids_.zoomPercent != kNaturalZoom)
        parts.push_back(percentText(aids_.zoomPercent));
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "  |  ") + part;
    return text;
}

std::vector<MenuItem> keyMenu(const Document& document)
{
    std::vector<MenuItem> items;
    MenuItem section;
    section.type = MenuItem::Type::Section;
    section.text = kKeyMenuTitle;
    items.push_back(section);
    const std::optional<LogoKey> chosen = document.chosenKey();
    for (const KeyMenuEntry& entry : keyMenuEntries()) {
        MenuItem item;
        item.type = MenuItem::Type::Command;
        item.command = MenuCommand::ChooseKey;
        item.text = entry.text;
        item.key = entry.key;
        item.checkable = true;
        // chosenKey is optional: with no key chosen, no entry is checked.
        item.checked = entry.key == chosen;
        items.push_back(item);
    }
    return items;
}

std::vector<MenuItem> ViewController::imageMenu(std::optional<Point> pixel, double ratio) const
{
    std::vector<MenuItem> menu;
    const TBitmap& picture = document_.WorkingBitmap();
    if (picture.Empty())
        return menu;
    // Each action item takes its text and checkability from actionInfo and its enabled and checked
    // marks from state at this ratio.
    auto action = [&](ViewAction a) {
        const ActionInfo& info = actionInfo(a);
        const ActionState s = state(a, ratio);
        MenuItem item;
        item.type = MenuItem::Type::Action;
        item.action = a;
        item.text = info.text;
        item.enabled = s.enabled;
        item.checkable = info.checkable;
        item.checked = s.checked;
        return item;
    };
    auto section = [&](const std::string& text) {
        MenuItem item;
        item.type = MenuItem::Type::Section;
        item.text = text;
        menu.push_back(item);
    };
    // The readout and the cell, where the pixel lies on the image, head the menu as section
    // titles.
    if (pixel)
        if (const std::optional<std::string> readout = pixelReadout(picture, pixel->x, pixel->y)) {
            section(*readout);
            if (const std::optional<std::string> cell = cellReadout(*pixel))
                section(*cell);
        }
    menu.push_back(action(ViewAction::ZoomIn));
    menu.push_back(action(ViewAction::ZoomOut));
    menu.push_back(action(ViewAction::ZoomNatural));
    MenuItem steps;
    steps.type = MenuItem::Type::Submenu;
    steps.text = "Zoom (" + percentText(aids_.zoomPercent) + ")";
    // One checkable item for each of the eight steps, enabled as zoomStepState allows and checked
    // at the present zoom.
    for (int percent : kZoomSteps) {
        const ActionState s = zoomStepState(percent, ratio);
        MenuItem item;
        item.type = MenuItem::Type::Command;
        item.command = MenuCommand::ZoomTo;
        item.zoomPercent = percent;
        item.text = percentText(percent);
        item.enabled = s.enabled;
        item.checkable = true;
        item.checked = s.checked;
        steps.items.push_back(item);
    }
    menu.push_back(steps);
    menu.push_back(separator());
    menu.push_back(action(ViewAction::Tiled));
    menu.push_back(action(ViewAction::Transparency));
    menu.push_back(action(ViewAction::Mask));
    menu.push_back(action(ViewAction::GlyphCells));
    // The guide is offered only for a document with a cell survey, and where kindSupported accepts
    // the transparent picture kind.
    if (document_.fontCells() && kindSupported(transparentPictureKind().kind)) {
        menu.push_back(separator());
        MenuItem guide;
        guide.type = MenuItem::Type::Command;
        guide.command = MenuCommand::SaveCellGuide;
        guide.text = "Save the glyph cell guide as PNG...";
        menu.push_back(guide);
    }
    if (document_.keyPanel().visible) {
        menu.push_back(separator());
        MenuItem key;
        key.type = MenuItem::Type::Submenu;
        key.command = MenuCommand::ChooseKey;
        key.text = kKeyMenuTitle;
        key.items = keyMenu(document_);
        menu.push_back(key);
    }
    if (pixel && showsPack()) {
        // pixel is in image rows, so the screen is counted within the image whatever the copy; the
        // items show it counted from 1.
        const int index = pixel->y / kScreenHeight;
        menu.push_back(separator());
        menu.push_back(action(ViewAction::NextScreen));
        menu.push_back(action(ViewAction::PreviousScreen));
        for (MenuCommand command : {MenuCommand::SaveScreen, MenuCommand::ReplaceScreen}) {
            MenuItem item;
            item.type = MenuItem::Type::Command;
            item.command = command;
            item.screen = index;
            item.text = (command == MenuCommand::SaveScreen ? "Save screen " : "Replace screen ") +
                        std::to_string(index + 1) +
                        (command == MenuCommand::SaveScreen ? " as BMP or PNG..." : " from a picture...");
            menu.push_back(item);
        }
    }
    return menu;
}

} // namespace vorlane

#include "app/window_fit.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace vorlane {

namespace {

int clampToInt(std::int64_t v)
{
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

QSize frameExtra(const QWidget* window)
{
    return window->frameGeometry().size() - window->size();
}

QSize fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight, int scrollBarExtent)
{
    // 28 and 87: a 4-pixel frame each side and a 27-pixel caption, the scroll box's margins
    // (16 across, 56 down) and its 2-pixel sunken border, so the image fits without scrolling.
    const std::int64_t widthCap = std::int64_t{9} * screenWidth / 10;
    const std::int64_t heightCap = std::int64_t{9} * screenHeight / 10;
    const std::int64_t wantedHeight = std::int64_t{imageHeight} + 87;
    std::int64_t wantedWidth = std::int64_t{imageWidth} + 28;
    if (wantedHeight > heightCap)
        wantedWidth += std::max(0, scrollBarExtent);
    return {clampToInt(std::min(wantedWidth, widthCap)), clampToInt(std::min(wantedHeight, heightCap))};
}

int centredEdge(int screenExtent, int windowExtent)
{
    return clampToInt((std::int64_t{screenExtent} - windowExtent) / 2);
}

QRect fitAndCentre(QSize image, QSize screen, QSize minimumOuter, int scrollBarExtent)
{
    const QSize request = fitRequest(image.width(), image.height(), screen.width(), screen.height(), scrollBarExtent);
    const int width = std::max(request.width(), minimumOuter.width());
    const int height = std::max(request.height(), minimumOuter.height());
    return {centredEdge(screen.width(), width), centredEdge(screen.height(), height), width, height};
}

QPoint centreOver(const QRect& owner, QSize outer)
{
    const int left = owner.left() + (owner.width() - outer.width()) / 2;
    const int top = owner.top() + (owner.height() - outer.height()) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

QRect keepWithin(const QRect& outer, const QRect& available)
{
    if (available.isEmpty())
        return outer;
    auto place = [](int edge, int extent, int areaEdge, int areaExtent) {
        const std::int64_t last = std::int64_t{areaEdge} + areaExtent - extent;  // edge that ends at the area's end
        return clampToInt(std::max<std::int64_t>(areaEdge, std::min<std::int64_t>(edge, last)));
    };
    return {place(outer.left(), outer.width(), available.left(), available.width()),
            place(outer.top(), outer.height(), available.top(), available.height()), outer.width(), outer.height()};
}

QSize trustedFrame(QSize reported, QSize lastTrusted)
{
    auto plausible = [](int extent) { return extent >= 0 && extent <= kLargestFrame; };
    return plausible(reported.width()) && plausible(reported.height()) ? reported : lastTrusted;
}

ClientLimits clientLimits(QSize minimumOuter, QSize maximumOuter, QSize frame)
{
    auto inner = [](int outer, int frameExtent) { return std::max(0, outer - frameExtent); };
    const QSize minimum(inner(minimumOuter.width(), frame.width()), inner(minimumOuter.height(), frame.height()));
    // An unbounded side stays unbounded; a bounded one never goes below the minimum.
    auto bound = [&](int outer, int frameExtent, int least) {
        return outer >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : std::max(inner(outer, frameExtent), least);
    };
    return {minimum, QSize(bound(maximumOuter.width(), frame.width(), minimum.width()),
                           bound(maximumOuter.height(), frame.height(), minimum.height()))};
}

void applyClientLimits(QWidget* window, const ClientLimits& limits)
{
    if (window->minimumSize() != limits.minimum)
        window->setMinimumSize(limits.minimum);
    if (window->maximumSize() != limits.maximum)
        window->setMaximumSize(limits.maximum);
}

void setOuterWidth(QWidget* window, int width, QSize frame)
{
    window->resize(std::max(0, width - frame.width()), window->height());
}

void setOuterHeight(QWidget* window, int height, QSize frame)
{
    window->resize(window->width(), std::max(0, height - frame.height()));
}

int scrollBarExtent(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

} // namespace vorlane

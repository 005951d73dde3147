#include "app/window_fit.h"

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

QSize fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight)
{
    // 28 and 87: a 4-pixel frame each side and a 27-pixel caption, the scroll box's margins
    // (16 across, 56 down) and its 2-pixel sunken border, so the image fits without scrolling.
    const std::int64_t width = std::min<std::int64_t>(std::int64_t{imageWidth} + 28,
                                                      std::int64_t{9} * screenWidth / 10);
    const std::int64_t height = std::min<std::int64_t>(std::int64_t{imageHeight} + 87,
                                                       std::int64_t{9} * screenHeight / 10);
    return {clampToInt(width), clampToInt(height)};
}

int centredEdge(int screenExtent, int windowExtent)
{
    return clampToInt((std::int64_t{screenExtent} - windowExtent) / 2);
}

QRect fitAndCentre(QSize image, QSize screen, QSize minimumOuter)
{
    const QSize request = fitRequest(image.width(), image.height(), screen.width(), screen.height());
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

void applyOuterLimits(QWidget* window, QSize minimumOuter, QSize maximumOuter, QSize extra)
{
    const QSize minimum = (minimumOuter - extra).expandedTo(QSize(0, 0));
    // An unbounded side stays unbounded.
    const QSize maximum(maximumOuter.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX
                                                                : std::max(0, maximumOuter.width() - extra.width()),
                        maximumOuter.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX
                                                                 : std::max(0, maximumOuter.height() - extra.height()));
    if (window->minimumSize() != minimum)
        window->setMinimumSize(minimum);
    if (window->maximumSize() != maximum)
        window->setMaximumSize(maximum);
}

void setOuterWidth(QWidget* window, int width)
{
    window->resize(std::max(0, width - frameExtra(window).width()), window->height());
}

void setOuterHeight(QWidget* window, int height)
{
    window->resize(window->width(), std::max(0, height - frameExtra(window).height()));
}

} // namespace vorlane

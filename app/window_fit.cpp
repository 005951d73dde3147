#include "app/window_fit.h"

#include <QStyle>
#include <QTimer>
#include <QWindow>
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

QSize fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight, int scrollBarExtent)
{
    // 28 and 87: a 4-pixel frame each side and a 27-pixel caption, the scroll box's margins
    // (16 across, 56 down) and its 2-pixel sunken border, so the image fits without scrolling.
    const std::int64_t widthCap = std::int64_t{9} * screenWidth / 10;
    const std::int64_t heightCap = std::int64_t{9} * screenHeight / 10;
    const std::int64_t bar = std::max(0, scrollBarExtent);
    std::int64_t wantedWidth = std::int64_t{imageWidth} + 28;
    std::int64_t wantedHeight = std::int64_t{imageHeight} + 87;
    // A capped side scrolls, and its scroll bar takes room from the other side: a tall strip's
    // vertical bar from the width, a wide picture's horizontal bar from the height. Room made for
    // one bar can cap the other side too, which then gets its bar as well.
    const bool vertical = wantedHeight > heightCap;
    if (vertical)
        wantedWidth += bar;
    if (wantedWidth > widthCap) {
        wantedHeight += bar;
        if (!vertical && wantedHeight > heightCap)
            wantedWidth += bar;
    }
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

QMargins trustedFrame(const QMargins& reported, const QMargins& lastTrusted)
{
    auto plausible = [](int side) { return side >= 0 && side <= kLargestFrameSide; };
    // No frame at all is what a window reports before the window manager has framed it.
    if (reported.isNull())
        return lastTrusted;
    return plausible(reported.left()) && plausible(reported.top()) && plausible(reported.right()) &&
                   plausible(reported.bottom())
               ? reported
               : lastTrusted;
}

ClientLimits clientLimits(QSize minimumOuter, QSize maximumOuter, const QMargins& frame)
{
    const QSize extent(frame.left() + frame.right(), frame.top() + frame.bottom());
    auto inner = [](int outer, int frameExtent) { return std::max(0, outer - frameExtent); };
    const QSize minimum(inner(minimumOuter.width(), extent.width()), inner(minimumOuter.height(), extent.height()));
    // An unbounded side stays unbounded; a bounded one never goes below the minimum.
    auto bound = [&](int outer, int frameExtent, int least) {
        return outer >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : std::max(inner(outer, frameExtent), least);
    };
    return {minimum, QSize(bound(maximumOuter.width(), extent.width(), minimum.width()),
                           bound(maximumOuter.height(), extent.height(), minimum.height()))};
}

QMargins frameMargins(const QWidget* window)
{
    // The platform window asks the window system; the widget's own frame geometry is brought up
    // to date only by move and resize events, which may never come.
    if (const QWindow* handle = window->windowHandle())
        return handle->frameMargins();
    const QRect outer = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
            outer.bottom() - client.bottom()};
}

void WindowFrame::setOuterLimits(QSize minimumOuter, QSize maximumOuter)
{
    minimumOuter_ = minimumOuter;
    maximumOuter_ = maximumOuter;
}

void WindowFrame::applyLimits(QWidget* window) const
{
    const ClientLimits limits = clientLimits(minimumOuter_, maximumOuter_, frame_);
    if (window->minimumSize() != limits.minimum)
        window->setMinimumSize(limits.minimum);
    if (window->maximumSize() != limits.maximum)
        window->setMaximumSize(limits.maximum);
}

void WindowFrame::update(QWidget* window, const QRect& available)
{
    update(window, frameMargins(window), available);
}

void WindowFrame::update(QWidget* window, const QMargins& reported, const QRect& available)
{
    const QMargins frame = trustedFrame(reported, frame_);
    if (frame != frame_ && placed_)
        replacePending_ = true;
    frame_ = frame;
    applyLimits(window);
    // Configure events that lag behind the program's own resize can report an old size for a
    // moment, so the new frame is applied once the window is back at the size it was placed
    // at, or at the size the new frame's limits made of it (a fixed width narrows the client
    // as soon as a frame arrives); a window at another size after that has been resized by the
    // user.
    const ClientLimits limits = clientLimits(minimumOuter_, maximumOuter_, frame_);
    const QSize placedWithinLimits = placedClientSize_.expandedTo(limits.minimum).boundedTo(limits.maximum);
    if (replacePending_ && (window->size() == placedClientSize_ || window->size() == placedWithinLimits)) {
        replacePending_ = false;
        place(window, keepWithin(placedOuter_, available));
    }
}

void WindowFrame::watchAfterShow(QWidget* window, std::function<QRect()> available)
{
    constexpr int kTicks = 50;
    constexpr int kIntervalMs = 100;
    if (!watch_) {
        watch_ = new QTimer(window);
        watch_->setInterval(kIntervalMs);
        QObject::connect(watch_, &QTimer::timeout, window, [this, window, available = std::move(available)] {
            if (window->isVisible())
                update(window, available());
            if (--watchTicks_ <= 0) {
                watch_->stop();
                replacePending_ = false;
            }
        });
    }
    watchTicks_ = kTicks;
    watch_->start();
}

void WindowFrame::place(QWidget* window, const QRect& outer)
{
    window->setGeometry(outer.marginsRemoved(frame_));
    adopt(window, outer);
}

void WindowFrame::adopt(const QWidget* window, const QRect& outer)
{
    placed_ = true;
    placedOuter_ = outer;
    placedClientSize_ = window->size();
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

#include "app/window_frame.h"

#include "app/qt_geometry.h"

#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace vorlane {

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
    const ClientLimits limits = clientLimits(fromQt(minimumOuter_), fromQt(maximumOuter_), fromQt(frame_));
    if (window->minimumSize() != toQt(limits.minimum))
        window->setMinimumSize(toQt(limits.minimum));
    if (window->maximumSize() != toQt(limits.maximum))
        window->setMaximumSize(toQt(limits.maximum));
}

void WindowFrame::update(QWidget* window, const QRect& available)
{
    update(window, frameMargins(window), available);
}

void WindowFrame::update(QWidget* window, const QMargins& reported, const QRect& available)
{
    const QMargins frame = toQt(trustedFrame(fromQt(reported), fromQt(frame_)));
    if (frame != frame_ && placed_)
        replacePending_ = true;
    frame_ = frame;
    applyLimits(window);
    // Configure events that lag behind the program's own resize can report an old size for a
    // moment, so the new frame is applied once the window is back at the size it was placed
    // at, or at the size the new frame's limits made of it (a fixed width narrows the client
    // as soon as a frame arrives); a window at another size after that has been resized by the
    // user.
    const ClientLimits limits = clientLimits(fromQt(minimumOuter_), fromQt(maximumOuter_), fromQt(frame_));
    const QSize placedWithinLimits =
        placedClientSize_.expandedTo(toQt(limits.minimum)).boundedTo(toQt(limits.maximum));
    if (replacePending_ && (window->size() == placedClientSize_ || window->size() == placedWithinLimits)) {
        replacePending_ = false;
        place(window, toQt(keepWithin(fromQt(placedOuter_), fromQt(available))));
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

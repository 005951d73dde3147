// A top-level window's frame as the window manager gives it, late or changing, and the size
// limits and places the program sets around it; the arithmetic is the core's (desktop/window_fit).
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

#include "desktop/window_fit.h"

class QTimer;
class QWidget;

namespace vorlane {

// The frame of a top-level window as the window system reports it now (zero before it is
// first shown, and where no window manager runs).
QMargins frameMargins(const QWidget* window);

// Keeps a top-level window's size limits, and the outer rectangle the program last gave it,
// right while the window manager's frame arrives late or changes. Positions are set for the
// client area, computed from the frame taken, since a frame-inclusive move of a window whose
// frame is not known yet lands wherever the window manager guesses.
class WindowFrame {
public:
    WindowFrame(QSize minimumOuter, QSize maximumOuter) : minimumOuter_(minimumOuter), maximumOuter_(maximumOuter) {}

    const QMargins& margins() const { return frame_; }
    QSize extent() const { return {frame_.left() + frame_.right(), frame_.top() + frame_.bottom()}; }

    // The outer size limits; they take effect on the next update() or applyLimits().
    void setOuterLimits(QSize minimumOuter, QSize maximumOuter);
    // Takes a frame the window is expected to get (another window's) until it reports its own.
    void assume(const QMargins& frame) { frame_ = frame; }
    // Sets the window's client limits for the frame taken.
    void applyLimits(QWidget* window) const;

    // Takes the frame the window reports now and applies the limits. When the frame has changed
    // since the window was placed, the window is placed again at the same outer rectangle,
    // kept within `available`, as soon as it has the size it was placed at (while a watch runs).
    void update(QWidget* window, const QRect& available);
    // The same with the frame the window system reports given.
    void update(QWidget* window, const QMargins& reported, const QRect& available);

    // Window managers add the frame a while after the window is shown, often without an event
    // the toolkit passes on: after each showing, update() runs ten times a second for five seconds.
    void watchAfterShow(QWidget* window, std::function<QRect()> available);

    // Sets the window's outer rectangle and remembers it.
    void place(QWidget* window, const QRect& outer);
    // Remembers `outer` as the window's place without moving it: the window is there already,
    // as far as the frame known now tells.
    void adopt(const QWidget* window, const QRect& outer);

private:
    QSize minimumOuter_;
    QSize maximumOuter_;
    QMargins frame_;
    bool placed_ = false;
    QRect placedOuter_;
    QSize placedClientSize_;
    bool replacePending_ = false;
    QTimer* watch_ = nullptr;
    int watchTicks_ = 0;
};

// Sets a top-level window's outer width or height around `frame`; its size limits still apply.
void setOuterWidth(QWidget* window, int width, QSize frame);
void setOuterHeight(QWidget* window, int height, QSize frame);

// The width of the current style's vertical scroll bar.
int scrollBarExtent(const QWidget* widget);

} // namespace vorlane

// The window-fitting arithmetic of the two windows, kept free of widgets so it can be tested alone.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QTimer;
class QWidget;

namespace vorlane {

// Outer size the main window asks for around an image control of imageWidth x imageHeight on a
// screen of screenWidth x screenHeight: the image plus the frame, the scroll box's margins and
// border, capped at nine tenths of the screen. A capped side gets a scroll bar, so the other side
// leaves room for it (still within its cap): `scrollBarExtent` is a scroll bar's thickness.
QSize fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight, int scrollBarExtent);

// Edge that centres a window extent on a screen extent; the division truncates toward zero.
int centredEdge(int screenExtent, int windowExtent);

// The whole fitting rule as the main window applies it: the request, then the minimum outer
// size, then centring on the whole screen. Returns the outer rectangle.
QRect fitAndCentre(QSize image, QSize screen, QSize minimumOuter, int scrollBarExtent);

// Where a window of outer size `outer` goes to be centred over `owner` (outer rectangle); a
// negative coordinate becomes 0.
QPoint centreOver(const QRect& owner, QSize outer);

// The outer rectangle moved, as little as it takes, so that it lies within `available` (the
// screen less its panels). A window larger than the area keeps its top-left corner, with the
// caption, inside it.
QRect keepWithin(const QRect& outer, const QRect& available);

// Frames as window managers report them: nothing before the window is first mapped, then the
// real frame, which may change later (a new theme), and for a moment while the window is
// reparented sometimes margins that cannot be a frame (negative, or most of a window). A
// reported frame is taken only when each side is plausible and it is not empty (an empty one
// is what a window reports before it is framed); otherwise the last one taken stays.
QMargins trustedFrame(const QMargins& reported, const QMargins& lastTrusted);
inline constexpr int kLargestFrameSide = 100;  // a caption with its border, in pixels

// Size limits of a top-level window's client area, from its outer limits and its frame. They
// depend on those alone, never on the limits the window has now, so a frame that arrives late
// or changes cannot ratchet them. QWIDGETSIZE_MAX leaves a side unbounded; a bounded maximum
// never goes below the minimum.
struct ClientLimits {
    QSize minimum;
    QSize maximum;
    bool operator==(const ClientLimits&) const = default;
};
ClientLimits clientLimits(QSize minimumOuter, QSize maximumOuter, const QMargins& frame);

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

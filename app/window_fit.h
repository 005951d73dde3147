// The window-fitting arithmetic of the two windows, kept free of widgets so it can be tested alone.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vorlane {

// Outer size the main window asks for around an image control of imageWidth x imageHeight on a
// screen of screenWidth x screenHeight: the image plus the frame, the scroll box's margins and
// border, capped at nine tenths of the screen.
QSize fitRequest(int imageWidth, int imageHeight, int screenWidth, int screenHeight);

// Edge that centres a window extent on a screen extent; the division truncates toward zero.
int centredEdge(int screenExtent, int windowExtent);

// The whole fitting rule as the main window applies it: the request, then the minimum outer
// size, then centring. Returns the outer rectangle.
QRect fitAndCentre(QSize image, QSize screen, QSize minimumOuter);

// Where a window of outer size `outer` goes to be centred over `owner` (outer rectangle); a
// negative coordinate becomes 0.
QPoint centreOver(const QRect& owner, QSize outer);

// Outer (frame) size minus client size of a top-level window, as the window system reports it
// now: nothing before the window is first shown, nothing where no window manager runs.
QSize frameExtra(const QWidget* window);

// Keeps a top-level window's outer size within the given bounds, around a frame of `frame`.
// Call it whenever the frame may have changed: on show, move and resize.
void applyOuterLimits(QWidget* window, QSize minimumOuter, QSize maximumOuter, QSize frame);

// Sets a top-level window's outer width or height; its size limits still apply.
void setOuterWidth(QWidget* window, int width);
void setOuterHeight(QWidget* window, int height);

} // namespace vorlane

// The image area: a scroll box around the image control, which draws the document's picture as
// the view controller says (zoom, tiling, transparency, mask), only the exposed part at a time.
#pragma once

#include <QPointF>
#include <QScrollArea>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

#include "desktop/document.h"
#include "desktop/view_controller.h"

namespace vorlane {

// Draws the picture from its top-left corner. Only the exposed part is composed for the screen,
// a band at a time, so a tall screen strip costs no more to show than what is visible, at every
// zoom. The aids change the drawing only, never the picture.
class TImage : public QWidget {
public:
    TImage(const Document& document, const ViewController& view, QWidget* parent = nullptr);

    double deviceRatio() const { return devicePixelRatioF(); }
    // The control's size for the view in force.
    QSize viewSize() const;
    // The picture's pixel under a point of the control; none off the picture.
    std::optional<QPoint> pixelAt(QPointF at) const;

    // Runs as the pointer moves over the control, with the pixel under it, and with none as it leaves.
    std::function<void(std::optional<QPoint>)> OnHover;
    // What the control's tooltip says at a point of it; empty: none.
    QString toolTipAt(QPointF at) const;

protected:
    // Its tooltip is the core's for the pixel under the pointer (the glyph cell there).
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const Document& document_;
    const ViewController& view_;
};

// Scroll area whose scroll bars track the thumb and step as the core's scroll model says (a page
// and a line of the visible extent). `OnResize` runs whenever the box's own size changes.
class TScrollBox : public QScrollArea {
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    std::function<void()> OnResize;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The base class resets the steps whenever it lays out the scroll bars.
    void applySteps();

    QSize lastSize_;
};

} // namespace vorlane

/*
 * Draws the progress gauge: setProgress clamps a percentage to 0..100 and repaints only when it
 * changes, and paintEvent fills that share of the framed interior black and the rest white,
 * writing the figure across both.
 */
#include "app/gauge.h"

#include <QPainter>

#include <algorithm>

namespace vorlane {

TGauge::TGauge(QWidget* parent) : QWidget(parent)
{
}

void TGauge::setProgress(int value)
{
    value = std::clamp(value, 0, 100);
    if (value == progress_)
        return;
    progress_ = value;
    repaint();
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect outer = rect();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // The one-pixel pen draws past the rectangle's right and bottom edges, so those are pulled in
    // to keep the frame inside the widget.
    painter.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inner = outer.adjusted(1, 1, -1, -1);
    // Integer division rounds down: an inner width of 98 at 50 percent fills 49 pixels.
    const int filledWidth = inner.width() * progress_ / 100;
    const QRect filled(inner.left(), inner.top(), filledWidth, inner.height());
    const QRect rest(inner.left() + filledWidth, inner.top(), inner.width() - filledWidth, inner.height());
    painter.fillRect(filled, Qt::black);
    painter.fillRect(rest, Qt::white);

    // The text is drawn twice, each time clipped to one part, so it reads inverted against
    // whatever lies beneath it.
    const QString text = QString("%1%").arg(progress_);
    painter.setFont(font());
    painter.setClipRect(filled);
    painter.setPen(Qt::white);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.setClipRect(rest);
    painter.setPen(Qt::black);
    painter.drawText(inner, Qt::AlignCenter, text);
}

} // namespace vorlane

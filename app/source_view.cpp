/*
 * Draws the picture and handles the image area's pointer and scroll events. TImage asks the view
 * controller for its size, the pixel under a point and the tooltip text. It paints only the
 * exposed rectangle, composing it into one reused band of at most 64 rows at a time. OnHover
 * reports the pixel under the pointer, or none when the pointer leaves. TScrollBox reapplies the
 * scroll model's page and line steps after every event and every viewport resize, and calls
 * OnResize only when its own size changes.
 */
#include "app/source_view.h"

#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "desktop/scroll_model.h"
#include "desktop/view_paint.h"

namespace vorlane {

TImage::TImage(const Document& document, const ViewController& view, QWidget* parent)
    : QWidget(parent), document_(document), view_(view)
{
    setAutoFillBackground(true);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

QSize TImage::viewSize() const
{
    const Size size = view_.viewSize(deviceRatio());
    return {size.width, size.height};
}

std::optional<QPoint> TImage::pixelAt(QPointF at) const
{
    const std::optional<Point> pixel = view_.pixelAt(at.x(), at.y(), deviceRatio());
    if (!pixel)
        return std::nullopt;
    return QPoint(pixel->x, pixel->y);
}

QString TImage::toolTipAt(QPointF at) const
{
    const std::optional<QPoint> pixel = pixelAt(at);
    // A point off the picture passes none, and the controller chooses the text for that case.
    return QString::fromStdString(
        view_.imageToolTip(pixel ? std::optional<Point>(Point{pixel->x(), pixel->y()}) : std::nullopt));
}

bool TImage::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = toolTipAt(help->pos());
    // An empty tip hides any tip already shown and ignores the event, yet the handler still
    // returns true, so the base class shows nothing either.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // A tooltip showing follows the pointer from cell to cell.
    if (QToolTip::isVisible()) {
        const QString tip = toolTipAt(event->position());
        if (tip.isEmpty())
            QToolTip::hideText();
        else if (tip != QToolTip::text())
            QToolTip::showText(event->globalPosition().toPoint(), tip, this);
    }
    if (OnHover)
        OnHover(pixelAt(event->position()));
}

void TImage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The tip names what is under the pointer; off the picture it names nothing.
    if (QToolTip::isVisible())
        QToolTip::hideText();
    if (OnHover)
        OnHover(std::nullopt);
}

void TImage::paintEvent(QPaintEvent* event)
{
    // Composed in device pixels, so a fractional display scale draws each image pixel on whole
    // device pixels.
    const double ratio = deviceRatio();
    const QRect exposed = event->rect();
    const ViewPart part = viewPartFor(view_, ratio, exposed.left(), exposed.top(), exposed.width(), exposed.height());
    // Nothing is composed when the exposed part has no area or the working bitmap is empty; the
    // widget's filled background remains.
    if (part.width <= 0 || part.height <= 0 || document_.WorkingBitmap().Empty())
        return;
    constexpr int kBandRows = 64;
    // The band is allocated once, at the smaller of 64 rows and the part's height, and reused for
    // every band.
    QImage band(part.width, std::min(kBandRows, part.height), QImage::Format_RGB32);
    band.setDevicePixelRatio(ratio);
    QPainter painter(this);
    // A part 150 rows high is drawn as bands of 64, 64 and 22 rows; the last band draws only its
    // first 22 rows.
    for (int top = 0; top < part.height; top += kBandRows) {
        const int rows = std::min(kBandRows, part.height - top);
        // The row stride passed is bytesPerLine divided by 4, counted in 32-bit pixels rather than
        // bytes.
        composeView(document_, view_, ratio, {part.x, part.y + top, part.width, rows},
                    reinterpret_cast<std::uint32_t*>(band.bits()), std::size_t(band.bytesPerLine()) / 4);
        // The part is in device pixels, so its place is divided by the ratio to get widget
        // coordinates; x 300 at ratio 1.5 draws at 200.
        painter.drawImage(QPointF(double(part.x) / ratio, double(part.y + top) / ratio), band,
                          QRectF(0, 0, part.width, rows));
    }
}

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent)
{
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

bool TScrollBox::event(QEvent* event)
{
    // The steps are applied after the base class has handled the event, since that handling can
    // reset them.
    const bool result = QScrollArea::event(event);
    applySteps();
    return result;
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool result = QScrollArea::eventFilter(watched, event);
    // Resizes of watched widgets such as the viewport change the visible extent, so the steps are
    // worked out again.
    if (event->type() == QEvent::Resize)
        applySteps();
    return result;
}

void TScrollBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    applySteps();
    // Viewport resizes arrive here too; only a change of the box itself counts.
    if (size() != lastSize_) {
        lastSize_ = size();
        if (OnResize)
            OnResize();
    }
}

void TScrollBox::applySteps()
{
    const QSize visible = viewport()->size();
    const ScrollSteps across = scrollSteps(visible.width());
    const ScrollSteps down = scrollSteps(visible.height());
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Each step is set only when it differs, which avoids setter calls for unchanged values.
    if (h->pageStep() != across.page)
        h->setPageStep(across.page);
    if (h->singleStep() != across.line)
        h->setSingleStep(across.line);
    if (v->pageStep() != down.page)
        v->setPageStep(down.page);
    if (v->singleStep() != down.line)
        v->setSingleStep(down.line);
}

} // namespace vorlane

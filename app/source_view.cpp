#include "app/source_view.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorlane {

TBitmap& TPicture::Bitmap()
{
    if (!bitmap_) {
        bitmap_ = std::make_unique<TBitmap>();
        bitmap_->OnChange = onChange_;
        if (onChange_)
            onChange_();
    }
    return *bitmap_;
}

TImage::TImage(QWidget* parent)
    : QWidget(parent), picture_([this] { update(); })
{
    setAutoFillBackground(true);
    setCursor(Qt::CrossCursor);
}

void TImage::paintEvent(QPaintEvent* event)
{
    const TBitmap* bitmap = picture_.Graphic();
    if (!bitmap)
        return;
    const QRect area = event->rect() & QRect(0, 0, bitmap->Width(), bitmap->Height());
    if (area.isEmpty())
        return;

    constexpr int kBandRows = 64;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(bitmap->Width()));
    QImage band(area.width(), std::min(kBandRows, area.height()), QImage::Format_RGB32);
    QPainter painter(this);
    for (int top = area.top(); top <= area.bottom(); top += kBandRows) {
        const int rows = std::min(kBandRows, area.bottom() + 1 - top);
        for (int i = 0; i < rows; ++i) {
            bitmap->RowToArgb32(top + i, row.data());
            std::memcpy(band.scanLine(i), row.data() + area.left(),
                        static_cast<std::size_t>(area.width()) * sizeof(std::uint32_t));
        }
        painter.drawImage(QPoint(area.left(), top), band, QRect(0, 0, area.width(), rows));
    }
}

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent)
{
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

bool TScrollBox::event(QEvent* event)
{
    const bool result = QScrollArea::event(event);
    applySteps();
    return result;
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool result = QScrollArea::eventFilter(watched, event);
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
    const int pageX = visible.width() * 9 / 10;
    const int pageY = visible.height() * 9 / 10;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    if (h->pageStep() != pageX)
        h->setPageStep(pageX);
    if (h->singleStep() != std::max(1, pageX / 10))
        h->setSingleStep(std::max(1, pageX / 10));
    if (v->pageStep() != pageY)
        v->setPageStep(pageY);
    if (v->singleStep() != std::max(1, pageY / 10))
        v->setSingleStep(std::max(1, pageY / 10));
}

} // namespace vorlane

#include "app/source_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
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
    : QWidget(parent), picture_([this] { pictureChanged(); })
{
    setAutoFillBackground(true);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

void TImage::pictureChanged()
{
    alphaMeans_.reset();
    alphaCopy_.reset();
    update();
    if (OnPictureChange)
        OnPictureChange();
}

void TImage::setAids(const ViewAids& aids)
{
    if (aids == aids_)
        return;
    aids_ = aids;
    resize(viewSize());
    update();
}

void TImage::startView()
{
    ViewAids aids = aids_;
    aids.zoomPercent = kNaturalZoom;
    aids.tiled = false;
    aids_ = aids;
    resize(viewSize());
    update();
}

void TImage::setPictureFacts(std::optional<LogoKey> logoKey, bool gameAlpha)
{
    logoKey_ = logoKey;
    gameAlpha_ = gameAlpha;
    pictureChanged();
}

bool TImage::alphaMeans() const
{
    const TBitmap* bitmap = picture_.Graphic();
    if (!bitmap || !carriesAlpha(bitmap->Format()))
        return false;
    if (gameAlpha_)
        return true;
    if (!alphaMeans_)
        alphaMeans_ = hasMeaningfulAlpha(*bitmap);
    return *alphaMeans_;
}

ShowRules TImage::showRules(const ViewAids& aids) const
{
    const TBitmap* bitmap = picture_.Graphic();
    if (!bitmap)
        return {};
    return vorlane::showRules(aids, bitmap->Width(), bitmap->Height(), logoKey_, alphaMeans());
}

const TBitmap* TImage::alphaSource() const
{
    const TBitmap* bitmap = picture_.Graphic();
    if (!bitmap || !carriesAlpha(bitmap->Format()))
        return nullptr;
    if (bitmap->BitDepth() == bd32Bit)
        return bitmap;
    // Alpha in bit fields: read from a copy converted by the bitmap's own rule, made once.
    if (!alphaCopy_) {
        alphaCopy_ = std::make_unique<TBitmap>();
        alphaCopy_->Assign(*bitmap);
        alphaCopy_->SetBitDepth(bd32Bit);
    }
    return alphaCopy_.get();
}

double TImage::deviceRatio() const
{
    return devicePixelRatioF();
}

ViewAxis TImage::axisX() const
{
    const TBitmap* bitmap = picture_.Graphic();
    return viewAxis(bitmap ? bitmap->Width() : 0, aids_.zoomPercent, devicePixelsPerImagePixel(deviceRatio()),
                    aids_.tiled);
}

ViewAxis TImage::axisY() const
{
    const TBitmap* bitmap = picture_.Graphic();
    return viewAxis(bitmap ? bitmap->Height() : 0, aids_.zoomPercent, devicePixelsPerImagePixel(deviceRatio()),
                    aids_.tiled);
}

QSize TImage::viewSize() const
{
    const double ratio = deviceRatio();
    auto logical = [ratio](std::int64_t device) {
        return int(std::min<double>(QWIDGETSIZE_MAX, std::ceil(double(device) / ratio - 1e-9)));
    };
    return QSize(logical(axisX().extent()), logical(axisY().extent()));
}

std::optional<QPoint> TImage::pixelAt(QPointF at) const
{
    const double ratio = deviceRatio();
    const std::optional<int> x = axisX().imageAt(std::int64_t(std::floor(at.x() * ratio)));
    const std::optional<int> y = axisY().imageAt(std::int64_t(std::floor(at.y() * ratio)));
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

void TImage::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (OnHover)
        OnHover(pixelAt(event->position()));
}

void TImage::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (OnHover)
        OnHover(std::nullopt);
}

void TImage::paintEvent(QPaintEvent* event)
{
    const TBitmap* bitmap = picture_.Graphic();
    if (!bitmap || bitmap->Empty())
        return;
    // Everything below is in device pixels, so a fractional display scale draws each image pixel
    // on whole device pixels.
    const double ratio = deviceRatio();
    const ViewAxis ax = axisX();
    const ViewAxis ay = axisY();
    const QRect exposed = event->rect();
    const std::int64_t x0 = std::max<std::int64_t>(0, std::int64_t(std::floor(exposed.left() * ratio)));
    const std::int64_t x1 = std::min(ax.extent(), std::int64_t(std::ceil((exposed.right() + 1) * ratio)));
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t(std::floor(exposed.top() * ratio)));
    const std::int64_t y1 = std::min(ay.extent(), std::int64_t(std::ceil((exposed.bottom() + 1) * ratio)));
    if (x0 >= x1 || y0 >= y1)
        return;
    const int width = int(x1 - x0);

    // The image column of each exposed view column, and the span of them to convert.
    std::vector<int> columns(static_cast<std::size_t>(width));
    int from = bitmap->Width();
    int to = 0;
    for (int i = 0; i < width; ++i) {
        columns[std::size_t(i)] = *ax.imageAt(x0 + i);
        from = std::min(from, columns[std::size_t(i)]);
        to = std::max(to, columns[std::size_t(i)] + 1);
    }
    const bool identity = ax.tiles == 1 && ax.scaleNum == ax.scaleDen;
    const ShowRules rules = showRules();
    const bool plain = rules.hidden == HiddenBy::Nothing && !rules.mask && !rules.ring;
    const TBitmap* alpha = plain ? nullptr : alphaSource();

    constexpr int kBandRows = 64;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(bitmap->Width()));
    QImage band(width, int(std::min<std::int64_t>(kBandRows, y1 - y0)), QImage::Format_RGB32);
    band.setDevicePixelRatio(ratio);
    QPainter painter(this);
    int lastRow = -1;
    for (std::int64_t top = y0; top < y1; top += kBandRows) {
        const int rows = int(std::min<std::int64_t>(kBandRows, y1 - top));
        for (int i = 0; i < rows; ++i) {
            auto* line = reinterpret_cast<std::uint32_t*>(band.scanLine(i));
            const int y = *ay.imageAt(top + i);
            if (y == lastRow && i > 0) {
                // Zoomed in, a run of view rows shows the same image row.
                std::memcpy(line, band.scanLine(i - 1), std::size_t(width) * sizeof(std::uint32_t));
                continue;
            }
            if (y != lastRow) {
                bitmap->RowToArgb32(y, row.data());
                if (!plain)
                    showRow(rules, y, row, alpha ? alpha->Pixels() + std::size_t(y) * alpha->Stride() + 3 : nullptr,
                            from, to);
                lastRow = y;
            }
            if (identity)
                std::memcpy(line, row.data() + x0, std::size_t(width) * sizeof(std::uint32_t));
            else
                for (int x = 0; x < width; ++x)
                    line[x] = row[std::size_t(columns[std::size_t(x)])];
        }
        painter.drawImage(QPointF(double(x0) / ratio, double(top) / ratio), band, QRectF(0, 0, width, rows));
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

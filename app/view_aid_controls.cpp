#include "app/view_aid_controls.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QMenu>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vorlane {

namespace {

// A scroll value in the view's own (logical) pixels for a device pixel offset.
int logicalScroll(std::int64_t device, double ratio)
{
    return int(std::llround(double(device) / ratio));
}

QString percentText(int percent)
{
    return QString("%1 %").arg(percent);
}

} // namespace

TViewAidControls::TViewAidControls(TScrollBox* box, TImage* image) : QObject(box), box_(box), image_(image)
{
    ZoomIn = makeAction("Zoom in", {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                        false);
    ZoomOut = makeAction("Zoom out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, false);
    ZoomNatural = makeAction("Zoom to 100 %", {QKeySequence(Qt::CTRL | Qt::Key_0)}, false);
    zoomGroup_ = new QActionGroup(this);
    for (int percent : kZoomSteps) {
        QAction* action = makeAction(percentText(percent), {}, true);
        zoomGroup_->addAction(action);
        ZoomSteps.push_back(action);
        connect(action, &QAction::triggered, this, [this, percent] { setZoom(percent); });
    }
    Tiled = makeAction("Tiled view (3 x 3)", {QKeySequence(Qt::Key_T)}, true);
    Transparency = makeAction("Game transparency", {QKeySequence(Qt::Key_A)}, true);
    Mask = makeAction("Font mask", {QKeySequence(Qt::Key_M)}, true);
    NextScreen = makeAction("Next screen", {QKeySequence(Qt::Key_PageDown)}, false);
    PreviousScreen = makeAction("Previous screen", {QKeySequence(Qt::Key_PageUp)}, false);

    connect(ZoomIn, &QAction::triggered, this, [this] { setZoom(vorlane::zoomIn(image_->Aids().zoomPercent)); });
    connect(ZoomOut, &QAction::triggered, this, [this] { setZoom(vorlane::zoomOut(image_->Aids().zoomPercent)); });
    connect(ZoomNatural, &QAction::triggered, this, [this] { setZoom(kNaturalZoom); });
    connect(Tiled, &QAction::triggered, this, [this](bool on) { setTiled(on); });
    connect(Transparency, &QAction::triggered, this, [this](bool on) { setTransparency(on); });
    connect(Mask, &QAction::triggered, this, [this](bool on) { setMask(on); });
    connect(NextScreen, &QAction::triggered, this, [this] { step(ScreenStep::Next); });
    connect(PreviousScreen, &QAction::triggered, this, [this] { step(ScreenStep::Previous); });
    // A pack's "Screen n of k" follows the view as it scrolls.
    connect(box_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnViewChanged)
            OnViewChanged();
    });
    box_->viewport()->installEventFilter(this);
    image_->OnPictureChange = [this] { sync(); };
    sync();
}

QAction* TViewAidControls::makeAction(const QString& text, std::initializer_list<QKeySequence> keys, bool checkable)
{
    auto* action = new QAction(text, this);
    action->setCheckable(checkable);
    action->setShortcuts(QList<QKeySequence>(keys));
    // The keys work while the image area has the focus, and leave every other control its own.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    box_->addAction(action);
    return action;
}

void TViewAidControls::setZoom(int percent, std::optional<QPoint> anchor)
{
    ViewAids aids = image_->Aids();
    aids.zoomPercent = percent;
    setAids(aids, anchor);
}

void TViewAidControls::setTiled(bool tiled)
{
    ViewAids aids = image_->Aids();
    aids.tiled = tiled;
    setAids(aids, std::nullopt);
}

void TViewAidControls::setTransparency(bool on)
{
    ViewAids aids = image_->Aids();
    aids.transparency = on;
    setAids(aids, std::nullopt);
}

void TViewAidControls::setMask(bool on)
{
    ViewAids aids = image_->Aids();
    aids.mask = on;
    setAids(aids, std::nullopt);
}

void TViewAidControls::setAids(const ViewAids& aids, std::optional<QPoint> anchor)
{
    const ViewAids before = image_->Aids();
    if (aids == before) {
        sync();
        return;
    }
    QWidget* viewport = box_->viewport();
    const QPoint at = anchor.value_or(viewport->rect().center());
    const double ratio = image_->deviceRatio();
    const QPoint inImage = image_->mapFrom(viewport, at);
    const ViewAxis beforeX = image_->axisX();
    const ViewAxis beforeY = image_->axisY();
    image_->setAids(aids);
    // The scroll bars come and go with the new size; the viewport takes its new size now, so the
    // view is placed in the viewport it will have.
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(box_, &layout);
    const ViewAxis afterX = image_->axisX();
    const ViewAxis afterY = image_->axisY();
    if (beforeX.scaleNum != afterX.scaleNum || beforeX.tiles != afterX.tiles) {
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (aids.tiled && !before.tiled) {
            // The tiled view opens on the middle copy, where a seam shows on every side.
            x = middleCopyScroll(afterX, std::int64_t(viewport->width() * ratio));
            y = middleCopyScroll(afterY, std::int64_t(viewport->height() * ratio));
        } else {
            auto device = [ratio](int logical) { return std::int64_t(std::floor(logical * ratio)); };
            x = anchoredScroll(beforeX, afterX, device(inImage.x()), device(at.x()));
            y = anchoredScroll(beforeY, afterY, device(inImage.y()), device(at.y()));
        }
        box_->horizontalScrollBar()->setValue(logicalScroll(x, ratio));
        box_->verticalScrollBar()->setValue(logicalScroll(y, ratio));
    }
    changed();
}

std::int64_t TViewAidControls::deviceTop() const
{
    const int value = box_->verticalScrollBar()->value();
    if (value == stepMark_.value)
        return stepMark_.device;
    return std::int64_t(std::floor(value * image_->deviceRatio()));
}

std::optional<ScreenPlace> TViewAidControls::screenAtTop() const
{
    const TBitmap* bitmap = image_->Picture().Graphic();
    if (!bitmap || !isScreenStrip(bitmap->Width(), bitmap->Height()))
        return std::nullopt;
    return vorlane::screenAtTop(image_->axisY(), deviceTop());
}

void TViewAidControls::step(ScreenStep direction)
{
    if (!screenAtTop())
        return;
    const std::int64_t target = screenStepScroll(image_->axisY(), deviceTop(), direction);
    const int value = int(std::ceil(double(target) / image_->deviceRatio() - 1e-9));
    stepMark_ = {value, target};
    QScrollBar* bar = box_->verticalScrollBar();
    bar->setValue(value);
    // The last screens of a pack end the scroll range before their tops reach the view's top.
    if (bar->value() != value)
        stepMark_ = {};
    changed();
}

void TViewAidControls::changed()
{
    sync();
    if (OnViewChanged)
        OnViewChanged();
}

void TViewAidControls::sync()
{
    const TBitmap* bitmap = image_->Picture().Graphic();
    const bool shown = bitmap && !bitmap->Empty();
    const ViewAids& aids = image_->Aids();
    // A step in is offered only while the view still fits a widget.
    const ViewAxis x = viewAxis(shown ? bitmap->Width() : 0, vorlane::zoomIn(aids.zoomPercent),
                                devicePixelsPerImagePixel(image_->deviceRatio()), aids.tiled);
    const ViewAxis y = viewAxis(shown ? bitmap->Height() : 0, vorlane::zoomIn(aids.zoomPercent),
                                devicePixelsPerImagePixel(image_->deviceRatio()), aids.tiled);
    const double limit = double(QWIDGETSIZE_MAX) * image_->deviceRatio();
    ZoomIn->setEnabled(shown && vorlane::zoomIn(aids.zoomPercent) != aids.zoomPercent && double(x.extent()) <= limit &&
                       double(y.extent()) <= limit);
    ZoomOut->setEnabled(shown && vorlane::zoomOut(aids.zoomPercent) != aids.zoomPercent);
    ZoomNatural->setEnabled(shown);
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) {
        ZoomSteps[i]->setChecked(kZoomSteps[i] == aids.zoomPercent);
        ZoomSteps[i]->setEnabled(shown && (kZoomSteps[i] <= aids.zoomPercent || ZoomIn->isEnabled()));
    }
    Tiled->setChecked(aids.tiled);
    Tiled->setEnabled(shown);
    Transparency->setChecked(aids.transparency);
    // Game transparency applies where the picture has pixels the game leaves out or a logo's ring.
    ViewAids on = aids;
    on.transparency = true;
    const ShowRules rules = image_->showRules(on);
    Transparency->setEnabled(shown && (rules.hidden != HiddenBy::Nothing || rules.ring));
    Mask->setChecked(aids.mask);
    Mask->setEnabled(shown && image_->alphaMeans());
    const bool strip = shown && isScreenStrip(bitmap->Width(), bitmap->Height());
    NextScreen->setEnabled(strip);
    PreviousScreen->setEnabled(strip);
}

void TViewAidControls::addAidsTo(QMenu& menu) const
{
    menu.addAction(ZoomIn);
    menu.addAction(ZoomOut);
    menu.addAction(ZoomNatural);
    QMenu* steps = menu.addMenu(QString("Zoom (%1)").arg(percentText(image_->Aids().zoomPercent)));
    for (QAction* action : ZoomSteps)
        steps->addAction(action);
    menu.addSeparator();
    menu.addAction(Tiled);
    menu.addAction(Transparency);
    menu.addAction(Mask);
}

void TViewAidControls::addScreensTo(QMenu& menu) const
{
    menu.addAction(NextScreen);
    menu.addAction(PreviousScreen);
}

bool TViewAidControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // A notch is 120; finer wheels add up to one.
            wheelAngle_ += wheel->angleDelta().y();
            int percent = image_->Aids().zoomPercent;
            for (; wheelAngle_ >= 120; wheelAngle_ -= 120)
                percent = ZoomIn->isEnabled() ? vorlane::zoomIn(percent) : percent;
            for (; wheelAngle_ <= -120; wheelAngle_ += 120)
                percent = vorlane::zoomOut(percent);
            if (percent != image_->Aids().zoomPercent && image_->Picture().Graphic())
                setZoom(percent, wheel->position().toPoint());
            wheel->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

TViewPanel::TViewPanel(QWidget* parent) : QLabel(parent)
{
    setMinimumWidth(0);
    if (parent)
        parent->installEventFilter(this);
}

bool TViewPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The room left to the panel follows the bar's width; the bar's own layout resizes it in
    // other ways, which must not lay it out again.
    if (watched == parentWidget() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->oldSize().width() != parentWidget()->width())
        updateGeometry();
    return QLabel::eventFilter(watched, event);
}

int TViewPanel::roomLeft() const
{
    const QWidget* bar = parentWidget();
    if (!bar)
        return QWIDGETSIZE_MAX;
    // What the bar's other panels want, with the gaps between them and the size grip.
    constexpr int kGap = 8;
    int room = bar->width() - 2 * kGap;
    for (const QObject* child : bar->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (widget && widget != this && !widget->isHidden())
            room -= widget->sizeHint().width() + kGap;
    }
    return std::max(0, room);
}

void TViewPanel::setPanelText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    elide();
    updateGeometry();
}

QSize TViewPanel::sizeHint() const
{
    // The whole text where the other panels leave room for it: the file's path comes first.
    const QMargins m = contentsMargins();
    // A pixel or two beyond the rounded advance, which the eliding measures more finely.
    const int whole = fontMetrics().horizontalAdvance(text_) + m.left() + m.right() + 2 * margin() + 3;
    return QSize(std::min(whole, roomLeft()), QLabel::sizeHint().height());
}

QSize TViewPanel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

bool TViewPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && OnToolTip) {
        const QString tip = OnToolTip();
        auto* help = static_cast<QHelpEvent*>(event);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QLabel::event(event);
}

void TViewPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void TViewPanel::elide()
{
    setText(fontMetrics().elidedText(text_, Qt::ElideRight, contentsRect().width()));
}

} // namespace vorlane

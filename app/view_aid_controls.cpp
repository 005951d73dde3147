/*
 * Connects the core's view actions and zoom steps to Qt. The constructor makes one action per
 * entry of viewActions with its key chords, plus one checkable action per zoom step in a group. A
 * trigger goes through trigger or setZoom to setAids, which applies the controller's new aids,
 * resizes the image, lays out the scroll box and scrolls where the controller says. sync copies
 * the enabled and checked states back to the actions, and OnViewChanged tells the status bar. The
 * viewport's event filter turns Ctrl+wheel into zoom around the pointer, and TViewPanel asks
 * OnToolTip for its tooltip text.
 */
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

QString percentText(int percent)
{
    return QString("%1 %").arg(percent);
}

// A value the switch does not cover gives Qt::Key_unknown.
Qt::Key qtKey(Key key)
{
    switch (key) {
    case Key::Plus: return Qt::Key_Plus;
    case Key::Equal: return Qt::Key_Equal;
    case Key::Minus: return Qt::Key_Minus;
    case Key::Zero: return Qt::Key_0;
    case Key::T: return Qt::Key_T;
    case Key::A: return Qt::Key_A;
    case Key::M: return Qt::Key_M;
    case Key::G: return Qt::Key_G;
    case Key::PageDown: return Qt::Key_PageDown;
    case Key::PageUp: return Qt::Key_PageUp;
    case Key::O: return Qt::Key_O;
    case Key::S: return Qt::Key_S;
    case Key::F1: return Qt::Key_F1;
    case Key::Home: return Qt::Key_Home;
    case Key::End: return Qt::Key_End;
    }
    return Qt::Key_unknown;
}

} // namespace

// Only the Ctrl and Shift bits are carried over; any other modifier bits of the chord are dropped.
QKeySequence toQt(const KeyChord& chord)
{
    Qt::KeyboardModifiers modifiers;
    if (chord.modifiers & kCtrl)
        modifiers |= Qt::ControlModifier;
    if (chord.modifiers & kShift)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, qtKey(chord.key)));
}

TViewAidControls::TViewAidControls(TScrollBox* box, TImage* image, ViewController& view)
    : QObject(box), box_(box), image_(image), view_(view)
{
    for (const ActionInfo& info : viewActions()) {
        auto* action = new QAction(info.text, this);
        action->setCheckable(info.checkable);
        QList<QKeySequence> keys;
        for (const KeyChord& chord : info.chords())
            keys << toQt(chord);
        action->setShortcuts(keys);
        // The keys work while the image area has the focus, and leave every other control its own.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        box_->addAction(action);
        const ViewAction id = info.action;
        connect(action, &QAction::triggered, this, [this, id](bool checked) { trigger(id, checked); });
        // Each action is stored at its ViewAction's index, which action() reads back; an index no
        // entry fills stays null.
        actions_[static_cast<std::size_t>(id)] = action;
    }
    zoomGroup_ = new QActionGroup(this);
    // ZoomSteps is filled in kZoomSteps order, so sync can pair ZoomSteps[i] with kZoomSteps[i].
    for (int percent : kZoomSteps) {
        auto* action = new QAction(percentText(percent), this);
        action->setCheckable(true);
        zoomGroup_->addAction(action);
        ZoomSteps.push_back(action);
        connect(action, &QAction::triggered, this, [this, percent] { setZoom(percent); });
    }
    // A pack's "Screen n of k" follows the view as it scrolls.
    connect(box_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnViewChanged)
            OnViewChanged();
    });
    // The filter sits on the viewport so that Ctrl+wheel is seen before the scroll area scrolls
    // with it.
    box_->viewport()->installEventFilter(this);
    // Running sync once here gives the actions the controller's states from the start.
    sync();
}

void TViewAidControls::trigger(ViewAction action, bool checked)
{
    switch (action) {
    // The screen steps only scroll and return; they change no aids.
    case ViewAction::NextScreen: step(ScreenStep::Next); return;
    case ViewAction::PreviousScreen: step(ScreenStep::Previous); return;
    default: break;
    }
    // ZoomIn is dropped when the controller says it does not apply, even though its shortcut
    // fired.
    if (action == ViewAction::ZoomIn && !view_.state(action, image_->deviceRatio()).enabled)
        return;
    setAids(view_.aidsFor(action, checked));
}

void TViewAidControls::setZoom(int percent, std::optional<QPoint> anchor)
{
    setAids(view_.aidsWithZoom(percent), anchor);
}

void TViewAidControls::setAids(const ViewAids& aids, std::optional<QPoint> anchor)
{
    const ViewAids before = view_.aids();
    // Unchanged aids only resync the actions, for example to restore checks after a click. Nothing
    // is resized or scrolled, and OnViewChanged does not run.
    if (aids == before) {
        sync();
        return;
    }
    QWidget* viewport = box_->viewport();
    // The anchor and its place on the image are taken before the aids change, so scrollAfter can
    // bring the same image point back under the anchor.
    const QPoint at = anchor.value_or(viewport->rect().center());
    const QPoint inView = image_->mapFrom(viewport, at);
    view_.setAids(aids);
    image_->resize(image_->viewSize());
    image_->update();
    // Whether to refit the window is judged against the aids before the change.
    if (view_.refitsWindow(before) && OnFitWindow)
        OnFitWindow();
    // The scroll bars come and go with the new size; the viewport takes its new size now, so the
    // view is placed in the viewport it will have.
    QEvent layout(QEvent::LayoutRequest);
    // Sending the layout request directly makes the scroll area place its scroll bars and size its
    // viewport now, before the scroll position is worked out.
    QCoreApplication::sendEvent(box_, &layout);
    // When the controller gives no position, the scroll bars keep the values the new layout left
    // them.
    if (const std::optional<Point> scroll = view_.scrollAfter(before, {at.x(), at.y()}, {inView.x(), inView.y()},
                                                              {viewport->width(), viewport->height()},
                                                              image_->deviceRatio())) {
        box_->horizontalScrollBar()->setValue(scroll->x);
        box_->verticalScrollBar()->setValue(scroll->y);
    }
    changed();
}

void TViewAidControls::startView()
{
    image_->resize(image_->viewSize());
    image_->update();
    sync();
}

std::optional<ScreenPlace> TViewAidControls::screenInView() const
{
    const QScrollBar* bar = box_->verticalScrollBar();
    return view_.screenInView(bar->value(), bar->maximum(), image_->deviceRatio());
}

void TViewAidControls::step(ScreenStep direction)
{
    QScrollBar* bar = box_->verticalScrollBar();
    // Without a step value the bar stays where it is, but changed still resyncs and notifies.
    if (const std::optional<int> value = view_.screenStep(direction, bar->value(), bar->maximum(), image_->deviceRatio()))
        bar->setValue(*value);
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
    const double ratio = image_->deviceRatio();
    for (const ActionInfo& info : viewActions()) {
        const ActionState state = view_.state(info.action, ratio);
        QAction* a = action(info.action);
        a->setEnabled(state.enabled);
        if (info.checkable)
            a->setChecked(state.checked);
    }
    for (std::size_t i = 0; i < ZoomSteps.size(); ++i) {
        // Each zoom step's state comes from the controller at the current device ratio, so a step
        // can be disabled on one display and enabled on another.
        const ActionState state = view_.zoomStepState(kZoomSteps[i], ratio);
        ZoomSteps[i]->setChecked(state.checked);
        ZoomSteps[i]->setEnabled(state.enabled);
    }
}

bool TViewAidControls::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == box_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Ctrl+wheel is accepted and consumed even when the controller gives no zoom, so it never
        // scrolls; other wheel events pass on.
        if (wheel->modifiers() & Qt::ControlModifier) {
            if (const std::optional<int> percent = view_.wheelZoom(wheel->angleDelta().y(), image_->deviceRatio()))
                setZoom(*percent, wheel->position().toPoint());
            wheel->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool TViewPanel::event(QEvent* event)
{
    // Without OnToolTip the label's own tooltip handling runs.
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

} // namespace vorlane

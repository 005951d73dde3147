#include "app/Help.h"

#include <QFont>
#include <QPalette>
#include <QScreen>

#include <algorithm>

#include "desktop/help_text.h"
#include "desktop/layout.h"
#include "app/form_font.h"
#include "app/qt_geometry.h"

namespace vorlane {

TFormHelp* FormHelp = nullptr;

namespace {

constexpr QSize kOuterSize = toQt(layout::kHelpOuter);
constexpr int kMinimumOuterHeight = layout::kHelpMinimumOuterHeight;

} // namespace

TFormHelp::TFormHelp(QWidget* parent)
    : QWidget(parent, Qt::Window), frame_(QSize(kOuterSize.width(), kMinimumOuterHeight), QSize(kOuterSize.width(), QWIDGETSIZE_MAX))
{
    setWindowTitle(layout::kHelpCaption);
    // Closing the help window only hides it, and it never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(formFont(layout::kFormFontPixels));
    move(toQt(layout::kHelpStart));
    resize(toQt(layout::kHelpClient));

    MemoHelp = new QPlainTextEdit(this);
    MemoHelp->setGeometry(toQt(layout::kMemoHelp));
    QPalette memoPal = MemoHelp->palette();
    memoPal.setColor(QPalette::Base,
                     QColor(layout::kMemoColour.red, layout::kMemoColour.green, layout::kMemoColour.blue));
    memoPal.setColor(QPalette::Text, Qt::black);
    MemoHelp->setPalette(memoPal);
    MemoHelp->setFont(formFont(layout::kMemoFontPixels));
    MemoHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoHelp->setReadOnly(false);
    MemoHelp->setTabChangesFocus(true);
    MemoHelp->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    MemoHelp->setPlainText(QString::fromStdString(helpText()));

    ButtonClose = new QPushButton(layout::kButtonCloseCaption, this);
    ButtonClose->setGeometry(toQt(layout::kButtonClose));
    ButtonClose->setAutoDefault(false);
    ButtonClose->setDefault(false);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormHelp::ButtonCloseClick);

    setTabOrder(MemoHelp, ButtonClose);
}

void TFormHelp::ButtonCloseClick()
{
    close();
}

void TFormHelp::showOver(QWidget* owner, const QMargins& ownerFrame)
{
    if (owner)
        owner_ = owner;
    if (!shownBefore_ && owner) {
        // Its own frame is unknown until the window system has shown it once; it will get the
        // same frame as its owner.
        frame_.assume(ownerFrame);
        setLimits();
        frame_.applyLimits(this);
        // The described outer size, as the main window has its own: where no window manager
        // draws a frame the whole of it is client area.
        resize(kOuterSize - frame_.extent());
        const QSize outer = size() + frame_.extent();
        const Point at = centreOver(fromQt(owner->geometry().marginsAdded(ownerFrame)), fromQt(outer));
        const Rect centred{at.x, at.y, outer.width(), outer.height()};
        frame_.place(this, toQt(shrinkWithin(centred, fromQt(availableArea()), {outer.width(), kMinimumOuterHeight})));
    }
    shownBefore_ = true;
    show();
    raise();
    activateWindow();
}

QRect TFormHelp::availableArea() const
{
    const QScreen* screen = owner_ ? owner_->screen() : this->screen();
    return screen ? screen->availableGeometry() : QRect();
}

void TFormHelp::setLimits()
{
    // No maximum height of its own; only the screen's available height, so Close stays reachable.
    const QRect available = availableArea();
    const int maximumHeight = available.isEmpty() ? QWIDGETSIZE_MAX : available.height();
    frame_.setOuterLimits(QSize(kOuterSize.width(), kMinimumOuterHeight), QSize(kOuterSize.width(), maximumHeight));
}

void TFormHelp::updateFrame()
{
    setLimits();
    frame_.update(this, availableArea());
}

void TFormHelp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The memo follows all four edges, keeping a 40-pixel strip at the bottom; the button
    // keeps its place across and its 7 pixels above the bottom edge.
    MemoHelp->setGeometry(toQt(layout::memoIn(fromQt(size()))));
    ButtonClose->setGeometry(toQt(layout::closeButtonIn(fromQt(size()))));
    if (isVisible())
        updateFrame();
}

void TFormHelp::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        updateFrame();
}

void TFormHelp::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateFrame();
    frame_.watchAfterShow(this, [this] {
        setLimits();
        return availableArea();
    });
}

} // namespace vorlane

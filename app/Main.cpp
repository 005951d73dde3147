#include "app/Main.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "desktop/layout.h"
#include "desktop/window_fit.h"
#include "app/Help.h"
#include "app/form_font.h"
#include "app/outside_files.h"
#include "app/qt_geometry.h"
#include "app/qt_prompts.h"

namespace vorlane {

TMainForm* MainForm = nullptr;

namespace {

constexpr QSize kUnboundedSize(kUnbounded, kUnbounded);

// The help glyph, with every pixel of its bottom-left pixel's colour left transparent.
QIcon helpGlyph()
{
    const QImage image(":/HELPGLYPH");
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!image.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    return QIcon(pixmap);
}

QRect primaryAvailable()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

TMainForm::TMainForm(UserPrompts* prompts, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ownPrompts_(prompts ? nullptr : std::make_unique<QtPrompts>(this)),
      session_(prompts ? *prompts : *ownPrompts_, *this),
      OpenDialog(session_.commands.OpenDialog),
      SaveDialog(session_.commands.SaveDialog),
      frame_(toQt(layout::kMainMinimumOuter), kUnboundedSize)
{
    setWindowTitle(layout::kMainCaption);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(formFont(layout::kFormFontPixels));
    move(toQt(layout::kMainStart));
    resize(toQt(layout::kMainClient));

    Gauge = new TGauge(this);
    Gauge->setGeometry(toQt(layout::kGauge));

    SpeedButtonHelp = new QToolButton(this);
    SpeedButtonHelp->setGeometry(toQt(layout::kSpeedButtonHelp));
    SpeedButtonHelp->setIcon(helpGlyph());
    SpeedButtonHelp->setIconSize(toQt(layout::kHelpGlyph));
    SpeedButtonHelp->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SpeedButtonHelp->setAutoRaise(false);
    SpeedButtonHelp->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButtonHelp, &QToolButton::clicked, this, &TMainForm::SpeedButtonHelpClick);

    SourceBox = new TScrollBox(this);
    SourceBox->setGeometry(toQt(layout::kSourceBox));
    SourceBox->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    SourceBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SourceBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SourceBox->setWidgetResizable(false);
    // Not reached with Tab, but it takes the focus when resized and then scrolls by keyboard.
    SourceBox->setFocusPolicy(Qt::ClickFocus);

    SourceImage = new TImage(session_.document, session_.view);
    SourceImage->setGeometry(toQt(layout::kSourceImage));
    SourceBox->setWidget(SourceImage);

    btnOpen = new QPushButton(layout::kBtnOpenCaption, this);
    btnOpen->setGeometry(toQt(layout::kBtnOpen));
    btnOpen->setAutoDefault(false);
    connect(btnOpen, &QPushButton::clicked, this, &TMainForm::btnOpenClick);

    btnSaveAs = new QPushButton(layout::kBtnSaveAsCaption, this);
    btnSaveAs->setGeometry(toQt(layout::kBtnSaveAs));
    btnSaveAs->setAutoDefault(false);
    connect(btnSaveAs, &QPushButton::clicked, this, &TMainForm::btnSaveAsClick);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setGeometry(toQt(layout::statusBarIn(layout::kMainClient)));
    LogoKeyPanel = new TLogoKeyPanel(StatusBar1);
    LogoKeyPanel->OnChoose = [this](std::optional<LogoKey> key) { session_.commands.chooseLogoKey(key); };
    addViewAids();
    LogoKeyPanel->setPanel(session_.document.keyPanel());

    setTabOrder(btnOpen, btnSaveAs);
    addShortcuts();
    setAcceptDrops(true);
    // Set only now, so the first layout does not count as a resize of the box.
    SourceBox->OnResize = [this] { SourceBoxResize(); };

    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    session_.commands.FormCreate();
}

void TMainForm::SourceBoxResize()
{
    SourceBox->setFocus();
}

void TMainForm::SpeedButtonHelpClick()
{
    if (FormHelp)
        FormHelp->showOver(this, takenFrame());
}

void TMainForm::btnOpenClick()
{
    session_.commands.open();
}

void TMainForm::btnSaveAsClick()
{
    session_.commands.saveAs();
}

void TMainForm::openChosenFile(const QString& name)
{
    session_.commands.openFile(QDir::toNativeSeparators(name).toStdString());
}

void openAtStart(TMainForm& form, const QString& name)
{
    if (name.isEmpty())
        return;
    // The form is the timer's context: were it gone first, nothing would run.
    QTimer::singleShot(0, &form, [&form, name] { form.openChosenFile(name); });
}

void TMainForm::ResizeNRecenter()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    const Rect outer = resizeNRecenter(fromQt(SourceImage->size()), fromQt(screenRect), fromQt(primaryAvailable()),
                                       layout::kMainMinimumOuter, scrollBarExtent(SourceBox));
    frame_.place(this, toQt(outer));
    // The image shown now starts at its top-left corner, wherever the last one was scrolled to.
    SourceBox->horizontalScrollBar()->setValue(0);
    SourceBox->verticalScrollBar()->setValue(0);
}

void TMainForm::Refresh()
{
    repaint();
}

void TMainForm::repaintImage()
{
    SourceImage->repaint();
}

void TMainForm::progress(int percent)
{
    Gauge->setProgress(percent);
}

void TMainForm::pictureChanged(PictureChange change)
{
    if (change == PictureChange::Loaded)
        AidControls->startView();
    else {
        // Edited or converted in place: the same view, drawn anew.
        SourceImage->resize(SourceImage->viewSize());
        SourceImage->update();
        AidControls->sync();
    }
    followPointer();
    showViewStatus();
}

void TMainForm::fitWindow()
{
    SourceImage->resize(SourceImage->viewSize());
    AidControls->sync();
    ResizeNRecenter();
}

void TMainForm::statusChanged()
{
    StatusBar1->setPanelText(QString::fromStdString(session_.document.FCurrentFile),
                             QString::fromStdString(session_.document.pathNote()));
    LogoKeyPanel->setPanel(session_.document.keyPanel());
    showViewStatus();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll box follows all four edges; the status bar spans the bottom.
    SourceBox->setGeometry(toQt(layout::sourceBoxIn(fromQt(size()))));
    StatusBar1->setGeometry(toQt(layout::statusBarIn(fromQt(size()))));
    applyWindowLimits();
}

void TMainForm::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    applyWindowLimits();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWindowLimits();
    if (!shownBefore_) {
        // The start place, held while the window manager's frame arrives.
        frame_.adopt(this, QRect(toQt(layout::kMainStart), toQt(layout::kMainOuter)));
        shownBefore_ = true;
    }
    frame_.watchAfterShow(this, primaryAvailable);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A change Vorlane made (a screen replaced) is not lost without a question.
    if (session_.commands.mayClose())
        event->accept();
    else
        event->ignore();
}

void TMainForm::applyWindowLimits()
{
    // The frame is known only once the window system shows the window.
    if (!isVisible())
        return;
    frame_.update(this, primaryAvailable());
}

void TMainForm::addShortcuts()
{
    // Window-wide keys that press the buttons the user sees, so they run exactly what a click runs.
    for (const WindowKey& key : windowKeys()) {
        auto* shortcut = new QShortcut(toQt(key.chord), this);
        const WindowCommand command = key.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            switch (command) {
            case WindowCommand::Open: btnOpen->click(); break;
            case WindowCommand::SaveAs: btnSaveAs->click(); break;
            case WindowCommand::Help: SpeedButtonHelpClick(); break;
            case WindowCommand::Top:
                SourceBox->verticalScrollBar()->triggerAction(QScrollBar::SliderToMinimum);
                break;
            case WindowCommand::Bottom:
                SourceBox->verticalScrollBar()->triggerAction(QScrollBar::SliderToMaximum);
                break;
            }
        });
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const QString name = droppedFile(event->mimeData());
    if (name.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: the drag source is not kept waiting through the load, and
    // a message box does not run inside the drag.
    QTimer::singleShot(0, this, [this, name] { openChosenFile(name); });
}

} // namespace vorlane

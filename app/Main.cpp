#include "app/Main.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "app/Help.h"
#include "app/form_font.h"
#include "app/outside_files.h"
#include "app/window_fit.h"

namespace vorlane {

TMainForm* MainForm = nullptr;

namespace {

constexpr QPoint kStartPosition(247, 176);
constexpr QSize kMinimumOuter(366, 366);
constexpr QSize kUnbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
constexpr QSize kClientSize(358, 339);
constexpr int kStatusBarHeight = 19;

// The help glyph, with every pixel of its bottom-left pixel's colour left transparent.
QIcon helpGlyph()
{
    const QImage image(":/HELPGLYPH");
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!image.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    return QIcon(pixmap);
}

} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      OpenDialog(std::make_unique<TOpenDialog>(this)),
      SaveDialog(std::make_unique<TSaveDialog>(this)),
      frame_(kMinimumOuter, kUnbounded)
{
    setWindowTitle("   Vorlane v2.0");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(formFont(11));
    move(kStartPosition);
    resize(kClientSize);

    Gauge = new TGauge(this);
    Gauge->setGeometry(164, 4, 141, 21);

    SpeedButtonHelp = new QToolButton(this);
    SpeedButtonHelp->setGeometry(312, 4, 17, 22);
    SpeedButtonHelp->setIcon(helpGlyph());
    SpeedButtonHelp->setIconSize(QSize(13, 17));
    SpeedButtonHelp->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SpeedButtonHelp->setAutoRaise(false);
    SpeedButtonHelp->setFocusPolicy(Qt::NoFocus);
    connect(SpeedButtonHelp, &QToolButton::clicked, this, &TMainForm::SpeedButtonHelpClick);

    SourceBox = new TScrollBox(this);
    SourceBox->setGeometry(6, 32, 342, 283);
    SourceBox->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    SourceBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SourceBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SourceBox->setWidgetResizable(false);
    // Not reached with Tab, but it takes the focus when resized and then scrolls by keyboard.
    SourceBox->setFocusPolicy(Qt::ClickFocus);

    SourceImage = new TImage;
    SourceImage->setGeometry(0, 0, 256, 256);
    SourceBox->setWidget(SourceImage);

    btnOpen = new QPushButton("Open...", this);
    btnOpen->setGeometry(8, 4, 65, 25);
    btnOpen->setAutoDefault(false);
    connect(btnOpen, &QPushButton::clicked, this, &TMainForm::btnOpenClick);

    btnSaveAs = new QPushButton("Save as...", this);
    btnSaveAs->setGeometry(80, 4, 75, 25);
    btnSaveAs->setAutoDefault(false);
    connect(btnSaveAs, &QPushButton::clicked, this, &TMainForm::btnSaveAsClick);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setGeometry(0, kClientSize.height() - kStatusBarHeight, kClientSize.width(), kStatusBarHeight);
    LogoKeyPanel = new TLogoKeyPanel(StatusBar1);
    LogoKeyPanel->OnChoose = [this](LogoKey key) { setLogoKey(key); };
    StatusBar1->addPermanentWidget(LogoKeyPanel);
    LogoKeyPanel->hide();
    addViewAids();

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
    OpenDialog->Title = "   --- Load Tomb Raider Special Image Files ---";
    OpenDialog->Filter = QString::fromStdString(filterString());
    OpenDialog->DefaultExt = "BMP";
    OpenDialog->Options = ofFileMustExist;
    SaveDialog->Title = "   --- Save Tomb Raider Special Image Files ---";
    SaveDialog->Filter = OpenDialog->Filter;
    SaveDialog->DefaultExt = "BMP";
}

void TMainForm::SourceBoxResize()
{
    SourceBox->setFocus();
}

void TMainForm::SpeedButtonHelpClick()
{
    if (FormHelp)
        FormHelp->showOver(this);
}

void TMainForm::ResizeNRecenter()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize request = fitRequest(SourceImage->width(), SourceImage->height(), screenRect.width(),
                                     screenRect.height(), scrollBarExtent(SourceBox));
    setOuterWidth(this, request.width(), frame_.extent());
    setOuterHeight(this, request.height(), frame_.extent());
    // What the window really got, after its minimum size.
    const QSize outer = size() + frame_.extent();
    const QRect centred(screenRect.left() + centredEdge(screenRect.width(), outer.width()),
                        screenRect.top() + centredEdge(screenRect.height(), outer.height()), outer.width(),
                        outer.height());
    // Panels the desktop keeps on the screen must not cover the caption or the status bar.
    frame_.place(this, keepWithin(centred, available));
    // The image shown now starts at its top-left corner, wherever the last one was scrolled to.
    SourceBox->horizontalScrollBar()->setValue(0);
    SourceBox->verticalScrollBar()->setValue(0);
}

void TMainForm::setLogoKey(std::optional<LogoKey> key)
{
    FLogoKey = key;
    LogoKeyPanel->setKey(key);
    SourceImage->setPictureFacts(key, shownFile_ && shownFile_->kind == ikFontPc);
    // Only a picture of the logo's size can be saved as a logo, so only then is the key worth showing.
    const TBitmap& image = WorkingBitmap();
    const ImageKindInfo& logo = imageKindInfo(ikLogoPak);
    LogoKeyPanel->setVisible(key || (image.Width() == logo.width && image.Height() == logo.height));
    showViewStatus();
}

void TMainForm::Refresh()
{
    repaint();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The scroll box follows all four edges; the status bar spans the bottom.
    SourceBox->setGeometry(6, 32, std::max(0, width() - 16), std::max(0, height() - 56));
    StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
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
        frame_.adopt(this, QRect(kStartPosition, kMinimumOuter));
        shownBefore_ = true;
    }
    frame_.watchAfterShow(this, [] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    });
}

void TMainForm::applyWindowLimits()
{
    // The frame is known only once the window system shows the window.
    if (!isVisible())
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    frame_.update(this, screen ? screen->availableGeometry() : QRect());
}

void TMainForm::addShortcuts()
{
    // Window-wide keys that press the buttons the user sees, so they run exactly what a click runs.
    auto bind = [this](const QKeySequence& keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { btnOpen->click(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { btnSaveAs->click(); });
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { btnSaveAs->click(); });
    bind(QKeySequence(Qt::Key_F1), [this] { SpeedButtonHelpClick(); });
    bind(QKeySequence(Qt::Key_Home), [this] { SourceBox->verticalScrollBar()->triggerAction(QScrollBar::SliderToMinimum); });
    bind(QKeySequence(Qt::Key_End), [this] { SourceBox->verticalScrollBar()->triggerAction(QScrollBar::SliderToMaximum); });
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

#include "app/Help.h"

#include <QFont>
#include <QPalette>
#include <QScreen>

#include <algorithm>

#include "app/Main.h"
#include "app/form_font.h"
#include "app/window_fit.h"

namespace vorlane {

TFormHelp* FormHelp = nullptr;

namespace {

constexpr QSize kOuterSize(344, 524);
constexpr QSize kClientSize(336, 497);
constexpr int kMinimumOuterHeight = 300;

} // namespace

QString helpText()
{
    const QString rule(52, '=');
    const QString in(12, ' ');
    QStringList t;
    t << rule << QString(20, ' ') + "Vorlane v2.0" << rule;
    t << "" << "";
    t << "This tool helps to make the special screens (logos,"
      << "title and level screens) for custom levels, played"
      << "with the demo versions of the game's engines, with"
      << "the game installed on hard disk from your own discs.";
    t << "" << rule << "" << "";
    t << "Tomb Raider special screen files:" << "";

    const QString paint = in + "These can be handled with a Paint software.";
    const QStringList vorlane = {in + "These can be handled with Vorlane and",
                                 in + "modified with a Paint software."};

    t << "TR1:    Title and credits screens." << in + "PCX image files." << in + "640x480, 8bits (256 colours)"
      << in + "Inside DATA folder." << paint << "";
    t << "TR2:    Title and credits screens." << in + "PCX image files." << in + "640x480, 8bits (256 colours)"
      << in + "Inside DATA folder." << paint << "";
    t << "TR3:    Title, level screens and credits." << in + "BMP image files." << in + "640x480, 24bits (888)"
      << in + "Inside PIX folder." << paint << "";
    t << "TR4:    Logos." << in + "PAK files, zlib-compressed RAW image files." << in + "512x256, 15+1bits (1555)"
      << in + "Black background." << in + "Inside DATA folder." << vorlane << "";
    t << "TR5:    Logos." << in + "PAK files, zlib-compressed RAW image files." << in + "512x256, 15+1bits (1555)"
      << in + "Magenta background." << in + "Inside DATA folder." << vorlane << "";
    t << in + "Level separator screens." << in + "STR file, a RAW file packed with screens."
      << in + "Each screen 640x480, 15+1bits (1555)" << in + "Inside SCREENS folder." << vorlane << "";
    t << "TRLE:  Title screen." << in + "BMP image files." << in + "640x480, 24bits (888)"
      << in + "Inside TRLE folder." << paint << "";
    t << in + "Logo." << in + "PAK file, a zlib-compressed RAW image file." << in + "512x256, 15+1bits (1555)"
      << in + "Black background." << in + "Inside DATA folder." << vorlane << "";
    t << in + "Logos." << in + "BMP image file, 512x256, 15+1bits (1555)"
      << in + "RAW image file, 512x256, 15+1bits (1555)" << in + "Black background."
      << in + "Inside LOGO folder." << vorlane << "";
    t << in + "Font." << in + "PC file, a RAW image file." << in + "256x256, 32bits (8888)"
      << in + "Black background, with b&w alpha channel." << in + "Inside GRAPHICS\\WADS folder." << vorlane
      << "";
    t << in + "SkyGraphics." << in + "RAW image file." << in + "256x256, 24bits (888)"
      << in + "Inside GRAPHICS\\WADS folder." << vorlane << in + "Must be able to wrap-around.";

    t << "" << rule << "" << "";
    t << "Use this tool to read the *.PAK logos found on the"
      << "TR4 and TR5 discs, or the level screens packed"
      << "inside SCREEN.STR on the TR5 disc." << "";
    t << "Then save the image as *.BMP and change it with a"
      << "Paint software. Keep your artwork safe in a working"
      << "area of your own, and load the final artwork into"
      << "Vorlane" << "(BMP files only). " << "";
    t << "Save a logo straight into the DATA folder of the"
      << "TR4/TR5 game: no separate batch file or packing"
      << "tool is needed any more." << "";
    t << "Save TR5 packed level screens to the SCREENS folder."
      << "Back up the game's files before you overwrite them.";
    t << "" << rule << "" << "";
    return t.join('\n');
}

TFormHelp::TFormHelp(QWidget* parent)
    : QWidget(parent, Qt::Window), frame_(QSize(kOuterSize.width(), kMinimumOuterHeight), QSize(kOuterSize.width(), QWIDGETSIZE_MAX))
{
    setWindowTitle("   Help");
    // Closing the help window only hides it, and it never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(formFont(11));
    move(221, 210);
    resize(kClientSize);

    MemoHelp = new QPlainTextEdit(this);
    MemoHelp->setGeometry(0, 0, 336, 457);
    QPalette memoPal = MemoHelp->palette();
    memoPal.setColor(QPalette::Base, QColor(185, 211, 244));
    memoPal.setColor(QPalette::Text, Qt::black);
    MemoHelp->setPalette(memoPal);
    MemoHelp->setFont(formFont(8));
    MemoHelp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoHelp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoHelp->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoHelp->setReadOnly(false);
    MemoHelp->setTabChangesFocus(true);
    MemoHelp->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    MemoHelp->setPlainText(helpText());

    ButtonClose = new QPushButton("Close", this);
    ButtonClose->setGeometry(129, 465, 75, 25);
    ButtonClose->setAutoDefault(false);
    ButtonClose->setDefault(false);
    connect(ButtonClose, &QPushButton::clicked, this, &TFormHelp::ButtonCloseClick);

    setTabOrder(MemoHelp, ButtonClose);
}

void TFormHelp::ButtonCloseClick()
{
    close();
}

void TFormHelp::showOver(QWidget* owner)
{
    if (!shownBefore_ && owner) {
        // Its own frame is unknown until the window system has shown it once; it will get the
        // same frame as the main window.
        const auto* mainForm = qobject_cast<const TMainForm*>(owner);
        const QMargins ownerFrame = mainForm ? mainForm->takenFrame() : trustedFrame(frameMargins(owner), QMargins());
        frame_.assume(ownerFrame);
        setLimits();
        frame_.applyLimits(this);
        // The described outer size, as the main window has its own: where no window manager
        // draws a frame the whole of it is client area.
        resize(kOuterSize - frame_.extent());
        const QSize outer = size() + frame_.extent();
        const QRect centred(centreOver(owner->geometry().marginsAdded(ownerFrame), outer), outer);
        frame_.place(this, keepWithin(centred, availableArea()));
    }
    shownBefore_ = true;
    show();
    raise();
    activateWindow();
}

QRect TFormHelp::availableArea() const
{
    const QScreen* screen = MainForm ? MainForm->screen() : this->screen();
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
    MemoHelp->setGeometry(0, 0, width(), std::max(0, height() - 40));
    ButtonClose->move(129, height() - 32);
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

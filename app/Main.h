// The main window: the Open and Save-as buttons, the gauge, the help button, the image area and
// the status bar, over the desktop core that holds the picture, the commands and the view.
#pragma once

#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <optional>

#include "image/kinds/registry.h"
#include "desktop/commands.h"
#include "desktop/document.h"
#include "desktop/session.h"
#include "desktop/view_controller.h"
#include "app/gauge.h"
#include "app/logo_key_panel.h"
#include "app/source_view.h"
#include "app/status_bar.h"
#include "app/view_aid_controls.h"
#include "app/window_frame.h"

namespace vorlane {

// File name extensions of the kinds, lower case with the dot; compared ignoring letter case. The
// registry's rows hold the same (a test says so).
inline const char* const ExtBmp = ".bmp";
inline const char* const ExtRaw = ".raw";
inline const char* const ExtPak = ".pak";
inline const char* const ExtStr = ".str";
inline const char* const ExtPc = ".pc";

class TMainForm : public QWidget, private WindowSink {
    Q_OBJECT

    // The core first, so the controls and the dialogs below can refer to it.
    std::unique_ptr<UserPrompts> ownPrompts_;
    DesktopSession session_;

public:
    // The window asks the user through `prompts` (none: Qt's own dialogs and message boxes).
    explicit TMainForm(UserPrompts* prompts = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    Document& document() { return session_.document; }
    const Document& document() const { return session_.document; }
    DesktopCommands& commands() { return session_.commands; }
    ViewController& view() { return session_.view; }

    TOpenDialog& OpenDialog;
    TSaveDialog& SaveDialog;
    TScrollBox* SourceBox;
    TImage* SourceImage;
    TGauge* Gauge;
    QToolButton* SpeedButtonHelp;
    QPushButton* btnOpen;
    QPushButton* btnSaveAs;
    TStatusBar* StatusBar1;
    // The shown logo's key, in the status bar, right of the file's path.
    TLogoKeyPanel* LogoKeyPanel;
    // The view aids, their panel in the status bar (the pixel under the cursor, the screen of a
    // pack, what the file is) and the image's context menu.
    TViewAidControls* AidControls;
    TViewPanel* ViewPanel;
    QMenu* ImageMenu;
    void FormCreate();
    void SourceBoxResize();
    void SpeedButtonHelpClick();
    void btnOpenClick();
    void btnSaveAsClick();
    void ResizeNRecenter();
    // Opens a file chosen outside the command's dialog (start-up, a drop) as if chosen in it.
    void openChosenFile(const QString& name);

    // Fills the image's context menu for a click at `at` (a point of SourceImage) with what the
    // core puts in it.
    void fillImageMenu(QMenu& menu, QPoint at);

    // The window manager's frame around the window, as far as it is known.
    const QMargins& takenFrame() const { return frame_.margins(); }

    // Paints the whole window now: commands block the event loop, so nothing else would.
    void Refresh();
    // The one image the program holds.
    TBitmap& WorkingBitmap() { return session_.document.WorkingBitmap(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What the commands tell the window.
    void refresh() override { Refresh(); }
    void repaintImage() override;
    void progress(int percent) override;
    void pictureChanged(PictureChange change) override;
    void fitWindow() override;
    void statusChanged() override;

    void applyWindowLimits();
    void addShortcuts();
    void addViewAids();
    // The view panel's text, from the view and the pixel under the cursor.
    void showViewStatus();
    // The pixel under a pointer that stays where it is while the view under it moves.
    void followPointer();

    WindowFrame frame_;
    bool shownBefore_ = false;
    std::optional<QPoint> hoverPixel_;
};

// The one main window, from program start to program end.
extern TMainForm* MainForm;

// Opens `name` in the main window once the event loop runs, so the window is shown and any
// message has a window to stand over. Nothing happens for an empty name.
void openAtStart(TMainForm& form, const QString& name);

} // namespace vorlane

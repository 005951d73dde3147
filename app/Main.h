// The main window: the Open and Save-as buttons, the gauge, the help button, the image area and
// the status bar, the two file dialogs, and the state the two commands keep between runs.
#pragma once

#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <optional>

#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"
#include "app/file_dialogs.h"
#include "app/gauge.h"
#include "app/logo_key_panel.h"
#include "app/source_view.h"
#include "app/status_bar.h"
#include "app/view_aid_controls.h"
#include "app/window_fit.h"

namespace vorlane {

// File name extensions of the kinds, lower case with the dot; compared ignoring letter case. The
// registry holds them; these are its rows' own strings.
inline const char* const ExtBmp = imageKindInfo(ikBmp).extension;
inline const char* const ExtRaw = imageKindInfo(ikLogoRaw).extension;
inline const char* const ExtPak = imageKindInfo(ikLogoPak).extension;
inline const char* const ExtStr = imageKindInfo(ikScreenStr).extension;
inline const char* const ExtPc = imageKindInfo(ikFontPc).extension;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    std::unique_ptr<TOpenDialog> OpenDialog;
    std::unique_ptr<TSaveDialog> SaveDialog;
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
    // pack, what the file is), the image's context menu, the dialog that saves one screen and the
    // one that chooses a picture to put in place of a screen.
    TViewAidControls* AidControls;
    TViewPanel* ViewPanel;
    QMenu* ImageMenu;
    std::unique_ptr<TSaveDialog> ScreenSaveDialog;
    std::unique_ptr<TOpenDialog> ScreenPictureDialog;
    void FormCreate();
    void SourceBoxResize();
    void SpeedButtonHelpClick();
    void btnOpenClick();
    void btnSaveAsClick();
    void ResizeNRecenter();
    // Opens a file chosen outside the command's dialog (start-up, a drop) as if chosen in it.
    void openChosenFile(const QString& name);

    // Fills the image's context menu for a click at `at` (a point of SourceImage): the pixel there,
    // the view aids, and what the shown kind adds (a logo's key, a pack's screens).
    void fillImageMenu(QMenu& menu, QPoint at);
    // Saves screen `index` (from 0) of the shown pack on its own, as BMP or PNG, through the
    // Save-as command's writer.
    void SaveScreenAs(int index);
    // Puts a 640 x 480 picture the user chooses in place of screen `index` (from 0) of the shown
    // pack, in the pack's colours; the other screens stay as they are, and Save as writes the
    // whole pack as usual.
    void ReplaceScreenFromPicture(int index);

    // The window manager's frame around the window, as far as it is known.
    const QMargins& takenFrame() const { return frame_.margins(); }

    // Paints the whole window now: commands block the event loop, so nothing else would.
    void Refresh();
    // The one image the program holds, the picture of SourceImage.
    TBitmap& WorkingBitmap() { return SourceImage->Picture().Bitmap(); }

    // The key the shown image carries as a logo: set from the name of a logo file opened, by the
    // user, and by saving a logo; none while the image is no logo (a logo saved from it then takes
    // the key of the name it is saved to).
    std::optional<LogoKey> logoKey() const { return FLogoKey; }
    void setLogoKey(std::optional<LogoKey> key);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString FCurrentFile;
    QString FLoadPath[kImageKindCount];
    QString FLastSaveName;
    QString FSavePath[kImageKindCount];
    std::optional<LogoKey> FLogoKey;

    void LoadBmp();
    void LoadLogoRaw();
    void LoadLogoPak();
    void LoadScreenStr();
    void LoadFontPc();
    void LoadSkyRaw();
    void LoadPng();

    void SaveBmp();
    void SaveLogoRaw();
    void SaveLogoPak();
    void SaveScreenStr();
    void SaveFontPc();
    void SaveSkyRaw();
    void SavePng();


    // A loader or writer; each kind has one of each, looked up by kind.
    using Command = void (TMainForm::*)();
    static Command loaderOf(TImageKind kind);
    static Command writerOf(TImageKind kind);

    // A gauge value to show once the codec has passed a step.
    struct GaugeStage {
        CodecStep step;
        int percent;
    };
    enum class ImageRepaint { Now, WithWindow };
    void runLoader(TImageKind kind, int firstPercent, std::initializer_list<GaugeStage> stages,
                   ImageRepaint repaint);
    void runWriter(TImageKind kind, int firstPercent, std::initializer_list<GaugeStage> stages);
    // What runWriter does, for any picture and name.
    void writeImage(TImageKind kind, TBitmap& picture, const QString& path, int firstPercent,
                    std::initializer_list<GaugeStage> stages);
    // The length of the file last opened, when it can still be measured.
    std::optional<std::uint64_t> lastOpenedLength() const;

    void applyWindowLimits();
    void addShortcuts();
    void addViewAids();
    // The pack entries of the image's menu, for screen `index` (from 0) under the cursor.
    void fillPackMenu(QMenu& menu, int index);
    // The view panel's text and tooltip, from the view and the pixel under the cursor.
    void showViewStatus();
    QString viewToolTip() const;

    WindowFrame frame_;
    bool shownBefore_ = false;
    // What the last load lacked of its image, for the status bar.
    std::optional<Shortfall> loadShortfall_;
    // The current file's path, and what the picture from it lacks.
    QString currentFileStatus() const;
    // The file the shown picture was last loaded from, and what the load learnt of it.
    struct ShownFile {
        TImageKind kind;
        LoadedFile file;
        QString facts;
    };
    std::optional<ShownFile> shownFile_;
    std::optional<QPoint> hoverPixel_;

    friend struct MainFormTestAccess;
};

// The one main window, from program start to program end.
extern TMainForm* MainForm;

} // namespace vorlane

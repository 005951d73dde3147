// The main window's view aids: their actions and keys, the image's context menu and the status
// panel that shows the pixel under the cursor, the screen of a pack and what the file is.
#include <QCursor>
#include <QStringList>

#include "image/files/load_save.h"
#include "app/Main.h"

namespace vorlane {

void TMainForm::addViewAids()
{
    AidControls = new TViewAidControls(SourceBox, SourceImage);
    AidControls->OnViewChanged = [this] {
        // A zoom or a scroll moves the picture under a pointer that stays where it is.
        if (hoverPixel_) {
            const QPoint at = SourceImage->mapFromGlobal(QCursor::pos());
            hoverPixel_ = SourceImage->rect().contains(at) ? SourceImage->pixelAt(at) : std::nullopt;
        }
        showViewStatus();
    };
    ViewPanel = new TViewPanel(StatusBar1);
    ViewPanel->OnToolTip = [this] { return viewToolTip(); };
    // Between the file's path, which keeps the first panel, and the logo key at the right end.
    StatusBar1->removeWidget(LogoKeyPanel);
    StatusBar1->addPermanentWidget(ViewPanel);
    StatusBar1->addPermanentWidget(LogoKeyPanel);
    ViewPanel->hide();
    SourceImage->OnHover = [this](std::optional<QPoint> pixel) {
        hoverPixel_ = pixel;
        showViewStatus();
    };

    ImageMenu = new QMenu(this);
    LogoKeyPanel->keyMenu()->setTitle("Logo key");
    SourceImage->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SourceImage, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ImageMenu->clear();
        fillImageMenu(*ImageMenu, at);
        if (!ImageMenu->isEmpty())
            ImageMenu->popup(SourceImage->mapToGlobal(at));
    });

    ScreenSaveDialog = std::make_unique<TSaveDialog>(this);
    ScreenSaveDialog->Title = "   --- Save One Screen of the Pack ---";
    // One entry: the dialog's entries after the first are the registry's kinds in its order, and a
    // name typed without an extension takes BMP; PNG is chosen by typing .png.
    QStringList patterns;
    for (TImageKind kind : {ikBmp, ikPng})
        if (kindSupported(kind))
            patterns << imageKindInfo(kind).filterPattern;
    ScreenSaveDialog->Filter = QString("Screen as BMP or PNG (%1)|%2").arg(patterns.join(", "), patterns.join(';'));
    ScreenSaveDialog->DefaultExt = "BMP";

    ScreenPictureDialog = std::make_unique<TOpenDialog>(this);
    ScreenPictureDialog->Title = "   --- Replace One Screen of the Pack ---";
    // Any kind the window opens: the picture's size, not its kind, decides.
    ScreenPictureDialog->Filter = QString::fromStdString(filterString());
    ScreenPictureDialog->Options = ofFileMustExist;
}

void TMainForm::fillImageMenu(QMenu& menu, QPoint at)
{
    const TBitmap& image = WorkingBitmap();
    if (image.Empty())
        return;
    AidControls->sync();
    const std::optional<QPoint> pixel = SourceImage->pixelAt(at);
    if (pixel)
        if (const std::optional<std::string> readout = pixelReadout(image, pixel->x(), pixel->y()))
            menu.addSection(QString::fromStdString(*readout));
    AidControls->addAidsTo(menu);
    if (LogoKeyPanel->isVisibleTo(this)) {
        menu.addSeparator();
        menu.addMenu(LogoKeyPanel->keyMenu());
    }
    if (pixel && isScreenStrip(image.Width(), image.Height()))
        fillPackMenu(menu, pixel->y() / kScreenHeight);
}

void TMainForm::fillPackMenu(QMenu& menu, int index)
{
    menu.addSeparator();
    AidControls->addScreensTo(menu);
    QAction* save = menu.addAction(QString("Save screen %1 as BMP or PNG...").arg(index + 1));
    connect(save, &QAction::triggered, this, [this, index] { SaveScreenAs(index); });
    QAction* replace = menu.addAction(QString("Replace screen %1 from a picture...").arg(index + 1));
    connect(replace, &QAction::triggered, this, [this, index] { ReplaceScreenFromPicture(index); });
}

void TMainForm::showViewStatus()
{
    QStringList parts;
    const int zoom = SourceImage->Aids().zoomPercent;
    if (zoom != kNaturalZoom)
        parts << QString("%1 %").arg(zoom);
    if (const std::optional<ScreenPlace> screen = AidControls->screenAtTop())
        parts << QString::fromStdString(screenText(*screen));
    std::optional<std::string> readout;
    if (hoverPixel_)
        readout = pixelReadout(WorkingBitmap(), hoverPixel_->x(), hoverPixel_->y());
    if (readout)
        parts << QString::fromStdString(*readout);
    else if (shownFile_)
        parts << shownFile_->facts;
    const QString text = parts.join("  |  ");
    ViewPanel->setPanelText(text);
    ViewPanel->setVisible(!text.isEmpty());
}

QString TMainForm::viewToolTip() const
{
    if (!shownFile_)
        return {};
    // What vorlane-convert's info says of the file, under the panel's short form.
    return shownFile_->facts + "\n" +
           QString::fromStdString(describeImageFile(shownFile_->kind, shownFile_->file,
                                                    SourceImage->Picture().Bitmap()));
}

} // namespace vorlane

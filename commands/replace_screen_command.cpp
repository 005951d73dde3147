// Putting a picture in place of one screen of the shown pack, as vorlane-convert replace does to
// a pack file: the same checks, the same conversion to the pack's colours, the same messages.
#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/kinds/rules.h"
#include "image/files/load_save.h"
#include "image/files/screen_pack.h"
#include "app/Main.h"
#include "app/message_box.h"
#include "commands/command_support.h"

namespace vorlane {

void TMainForm::ReplaceScreenFromPicture(int index)
{
    TBitmap& strip = WorkingBitmap();
    if (!isScreenStrip(strip.Width(), strip.Height()))
        return;
    if (!ScreenPictureDialog->Execute())
        return;
    const QString source = ScreenPictureDialog->FileName;
    const QString packName = FCurrentFile.isEmpty() ? QString("the pack") : shownName(FCurrentFile);
    std::uint64_t length = 0;
    const KindChoice choice = kindForOpening(source.toStdString(), [&] {
        return length = probeFileSize(fileSystemPath(source));
    });
    if (!choice.kind) {
        const QString why = choice.raw ? QString::fromStdString(rawLengthReason(length))
                                       : QString("Vorlane cannot open this kind of file. It opens %1 files.")
                                             .arg(QString::fromStdString(writableExtensions()));
        showInformation(this, QString("Screen %1 of \"%2\" stays as it was: cannot open \"%3\".\n%4")
                                  .arg(index + 1)
                                  .arg(packName, shownName(source), why));
        return;
    }
    try {
        // Read whole before the strip is touched; a picture that fails to load or has the wrong
        // size leaves every screen as it was.
        TBitmap picture;
        loadImageFile(*choice.kind, fileSystemPath(source), picture);
        replaceStripScreen(strip, index + 1, picture, packName.toStdString(), shownName(source).toStdString());
    } catch (const Exception& error) {
        showError(this, QString::fromStdString(error.Message()));
        return;
    }
    SourceImage->update();
    showViewStatus();
}

} // namespace vorlane

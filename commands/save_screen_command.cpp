// Saving one screen of the shown pack on its own, as BMP or PNG, through the Save-as writer.
#include <QFileInfo>

#include "image/kinds/rules.h"
#include "image/kinds/screens.h"
#include "app/Main.h"
#include "app/message_box.h"
#include "commands/command_support.h"

namespace vorlane {

void TMainForm::SaveScreenAs(int index)
{
    TBitmap& strip = WorkingBitmap();
    if (!isScreenStrip(strip.Width(), strip.Height()))
        return;
    const int count = strip.Height() / kScreenHeight;
    // Named as vorlane-convert split names it, beside the pack.
    const QString name = QString::fromStdString(screenFileName(index + 1, count));
    ScreenSaveDialog->FileName =
        FCurrentFile.isEmpty() ? name : QFileInfo(FCurrentFile).absoluteDir().filePath(name);
    ScreenSaveDialog->FilterIndex = 1;
    if (!ScreenSaveDialog->Execute())
        return;
    const QString target = ScreenSaveDialog->FileName;
    const std::optional<TImageKind> kind = kindFromExtension(extensionOf(target.toStdString()));
    if (!kind || (*kind != ikBmp && *kind != ikPng) || !kindSupported(*kind)) {
        showInformation(this, QString("Nothing was saved: a screen is saved on its own as a BMP or PNG file. Give "
                                      "\"%1\" the extension .bmp or .png.")
                                  .arg(shownName(target)));
        return;
    }
    TBitmap screen = screenOf(strip, index);
    writeImage(*kind, screen, target, 60, {});
}

} // namespace vorlane

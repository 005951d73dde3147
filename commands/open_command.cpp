// The Open command and its six loaders.
#include "app/Main.h"
#include "app/message_box.h"
#include "commands/command_support.h"
#include "image/file_io.h"

namespace vorlane {

void TMainForm::btnOpenClick()
{
    OpenDialog->FileName = FCurrentFile;
    // ".raw" presets the logo entry: the name alone cannot tell logo from sky.
    if (const std::optional<TImageKind> kind = kindFromExtension(extensionOf(FCurrentFile.toStdString())))
        OpenDialog->FilterIndex = imageKindInfo(*kind).filterIndex;

    if (OpenDialog->Execute()) {
        openChosenFile(OpenDialog->FileName);
        return;
    }
    StatusBar1->setPanelText(FCurrentFile);
    ResizeNRecenter();
}

void TMainForm::openChosenFile(const QString& name)
{
    // The current file changes before it is examined: the Save command measures it even
    // when it is refused or fails to load.
    FCurrentFile = name;
    if (std::optional<TImageKind> kind = kindFromExtension(extensionOf(FCurrentFile.toStdString()))) {
        if (*kind == ikLogoRaw) {
            // The probe only asks the file system, so read-only and shared files open too.
            kind = rawKindFromLength(probeFileSize(fileSystemName(FCurrentFile)));
            if (!kind) {
                showInformation(this, "Error opening the RAW file: wrong size.");
                return;
            }
        }
        FLoadPath[*kind] = FCurrentFile;
        switch (*kind) {
        case ikBmp: LoadBmp(); break;
        case ikLogoRaw: LoadLogoRaw(); break;
        case ikLogoPak: LoadLogoPak(); break;
        case ikScreenStr: LoadScreenStr(); break;
        case ikFontPc: LoadFontPc(); break;
        case ikSkyRaw: LoadSkyRaw(); break;
        }
    }
    StatusBar1->setPanelText(FCurrentFile);
    ResizeNRecenter();
}

void TMainForm::runLoader(TImageKind kind, int firstPercent, std::initializer_list<TGaugeStage> stages,
                          TImageRepaint repaint)
{
    Refresh();
    Gauge->setProgress(firstPercent);
    // The file is read whole and decoded before the bitmap is touched, so a file that cannot be
    // opened, reads short or does not decode leaves the shown image as it was.
    TBitmap& bitmap = WorkingBitmap();
    loadImageFile(kind, fileSystemName(FLoadPath[kind]), bitmap, gaugeProgress(Gauge, stages));
    SourceImage->resize(bitmap.Width(), bitmap.Height());
    if (repaint == TImageRepaint::Now)
        SourceImage->repaint();
    Gauge->setProgress(100);
}

void TMainForm::LoadBmp()
{
    runLoader(ikBmp, 60, {}, TImageRepaint::WithWindow);
}

void TMainForm::LoadLogoRaw()
{
    runLoader(ikLogoRaw, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 50}}, TImageRepaint::Now);
}

void TMainForm::LoadLogoPak()
{
    runLoader(ikLogoPak, 10,
              {{CodecStep::Inflated, 20}, {CodecStep::Swapped, 40}, {CodecStep::Shaped, 60}},
              TImageRepaint::Now);
}

void TMainForm::LoadScreenStr()
{
    runLoader(ikScreenStr, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 60}}, TImageRepaint::WithWindow);
}

void TMainForm::LoadFontPc()
{
    runLoader(ikFontPc, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 50}}, TImageRepaint::Now);
}

void TMainForm::LoadSkyRaw()
{
    runLoader(ikSkyRaw, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 50}}, TImageRepaint::Now);
}

} // namespace vorlane

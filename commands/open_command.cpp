// The Open command and its loaders.
#include "image/system/file_io.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/rules.h"
#include "app/Main.h"
#include "app/message_box.h"
#include "commands/command_support.h"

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
    StatusBar1->setPanelText(currentFileStatus());
    // Every Open starts at the natural size, so the window fits the picture itself.
    SourceImage->startView();
    ResizeNRecenter();
}

void TMainForm::openChosenFile(const QString& name)
{
    // The current file changes before it is examined: the Save command measures it even when it
    // is refused or fails to load.
    FCurrentFile = name;
    loadShortfall_.reset();
    // As the dialog holds it after a choice, so the Save command presets from it.
    OpenDialog->FileName = name;
    std::uint64_t length = 0;
    const KindChoice choice = kindForOpening(FCurrentFile.toStdString(), [&] {
        // The probe only asks the file system, so read-only and shared files open too.
        return length = probeFileSize(fileSystemPath(FCurrentFile));
    });
    if (choice.raw && !choice.kind) {
        // A refused file ends the command without touching the status bar or the window.
        showInformation(this, QString("Cannot open \"%1\".\nError opening the RAW file: wrong size. %2")
                                  .arg(shownName(FCurrentFile), QString::fromStdString(rawLengthReason(length))));
        return;
    }
    if (!choice.kind) {
        // A name of no kind is refused the same way, so the status bar never names a file whose
        // picture is not the one shown.
        showInformation(this, QString("Cannot open \"%1\".\nVorlane cannot open this kind of file. It opens %2 files.")
                                  .arg(shownName(FCurrentFile), QString::fromStdString(writableExtensions())));
        return;
    }
    FLoadPath[*choice.kind] = FCurrentFile;
    (this->*loaderOf(*choice.kind))();
    // The image shown now is a logo with the key of its file's name, or no logo at all.
    setLogoKey(carriedLogoKey(*choice.kind, FCurrentFile.toStdString()));
    StatusBar1->setPanelText(currentFileStatus());
    ResizeNRecenter();
}

QString TMainForm::currentFileStatus() const
{
    // A file that ends early is shown with the rest black; after its path, the panel says so.
    if (!loadShortfall_)
        return FCurrentFile;
    return FCurrentFile + " " + QString::fromStdString(shortfallText(*loadShortfall_));
}

TMainForm::Command TMainForm::loaderOf(TImageKind kind)
{
    // In TImageKind order.
    static constexpr Command kLoaders[] = {&TMainForm::LoadBmp,    &TMainForm::LoadLogoRaw, &TMainForm::LoadLogoPak,
                                           &TMainForm::LoadScreenStr, &TMainForm::LoadFontPc, &TMainForm::LoadSkyRaw,
                                           &TMainForm::LoadPng};
    static_assert(std::size(kLoaders) == kImageKindCount, "one loader per kind");
    return kLoaders[kind];
}

void TMainForm::runLoader(TImageKind kind, int firstPercent, std::initializer_list<GaugeStage> stages,
                          ImageRepaint repaint)
{
    Refresh();
    Gauge->setProgress(firstPercent);
    // The file is read and decoded before the bitmap is touched, so a file that cannot be opened,
    // reads short or does not decode leaves the shown image as it was.
    TBitmap& bitmap = WorkingBitmap();
    LoadedFile file = loadImageFile(kind, fileSystemPath(FLoadPath[kind]), bitmap, gaugeProgress(Gauge, stages));
    loadShortfall_ = file.shortfall;
    const QString facts = QString::fromStdString(fileFacts(kind, bitmap, file.length));
    shownFile_ = ShownFile{kind, std::move(file), facts};
    // At its natural size and in one copy, whatever the last picture was shown at.
    SourceImage->startView();
    if (repaint == ImageRepaint::Now)
        SourceImage->repaint();
    Gauge->setProgress(100);
}

void TMainForm::LoadBmp()
{
    runLoader(ikBmp, 60, {}, ImageRepaint::WithWindow);
}

void TMainForm::LoadLogoRaw()
{
    runLoader(ikLogoRaw, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 50}}, ImageRepaint::Now);
}

void TMainForm::LoadLogoPak()
{
    runLoader(ikLogoPak, 10, {{CodecStep::Inflated, 20}, {CodecStep::Swapped, 40}, {CodecStep::Shaped, 60}},
              ImageRepaint::Now);
}

void TMainForm::LoadScreenStr()
{
    runLoader(ikScreenStr, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 60}}, ImageRepaint::WithWindow);
}

void TMainForm::LoadFontPc()
{
    runLoader(ikFontPc, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 50}}, ImageRepaint::Now);
}

void TMainForm::LoadSkyRaw()
{
    runLoader(ikSkyRaw, 10, {{CodecStep::FileRead, 25}, {CodecStep::Shaped, 50}}, ImageRepaint::Now);
}

void TMainForm::LoadPng()
{
    runLoader(ikPng, 60, {}, ImageRepaint::WithWindow);
}

} // namespace vorlane

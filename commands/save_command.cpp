// The Save-as command and its six writers.
#include <QString>

#include <filesystem>
#include <system_error>

#include "app/Main.h"
#include "app/message_box.h"
#include "commands/command_support.h"
#include "image/errors.h"
#include "image/file_io.h"

namespace vorlane {

namespace {

QString withoutExtension(const QString& name)
{
    return QString::fromStdString(replaceExtension(name.toStdString(), ""));
}

// True when `target` exists and is not the file the dialog confirmed, which happens where the
// file system tells letter case apart and only the extension's case differs.
bool replacesUnconfirmedFile(const QString& target, const QString& confirmed)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path targetPath(fileSystemName(target));
    if (!fs::exists(targetPath, error))
        return false;
    return !fs::equivalent(targetPath, fs::path(fileSystemName(confirmed)), error);
}

} // namespace

void TMainForm::btnSaveAsClick()
{
    SaveDialog->FilterIndex = 1;
    if (FLastSaveName.isEmpty()) {
        // Kept even if the user cancels.
        SaveDialog->FileName = withoutExtension(OpenDialog->FileName);
        FLastSaveName = SaveDialog->FileName;
    } else {
        SaveDialog->FileName = withoutExtension(FLastSaveName);
    }
    if (!SaveDialog->Execute())
        return;
    FLastSaveName = SaveDialog->FileName;

    const std::string name = FLastSaveName.toStdString();
    std::optional<TImageKind> kind = kindFromExtension(extensionOf(name));
    if (!kind)
        return;
    if (*kind == ikLogoRaw) {
        kind = rawKindForSave();
        if (!kind) {
            showInformation(this, "Error saving the RAW file: wrong size.");
            return;
        }
    }
    // Refused before anything is converted or written.
    if (const std::optional<std::string> mismatch = sizeMismatch(*kind, WorkingBitmap())) {
        showInformation(this, QString::fromStdString(*mismatch));
        return;
    }
    const QString target = QString::fromStdString(replaceExtension(name, imageKindInfo(*kind).extension));
    if (target != FLastSaveName && replacesUnconfirmedFile(target, FLastSaveName) &&
        !askYesNo(this, QString("%1 already exists.\nDo you want to replace it?").arg(target)))
        return;

    FLastSaveName = target;
    FSavePath[*kind] = FLastSaveName;
    switch (*kind) {
    case ikBmp: SaveBmp(); break;
    case ikLogoRaw: SaveLogoRaw(); break;
    case ikLogoPak: SaveLogoPak(); break;
    case ikScreenStr: SaveScreenStr(); break;
    case ikFontPc: SaveFontPc(); break;
    case ikSkyRaw: SaveSkyRaw(); break;
    }
}

std::optional<TImageKind> TMainForm::rawKindForSave()
{
    // The length of the file last opened decides first, as it always has; when that says
    // nothing, the image's own size does, so an edited sky saved back from a BMP stays a sky.
    if (!FCurrentFile.isEmpty()) {
        try {
            if (const std::optional<TImageKind> kind = rawKindFromLength(probeFileSize(fileSystemName(FCurrentFile))))
                return kind;
        } catch (const EInOutError&) {
            // Gone or unreadable: the image decides.
        }
    }
    const TBitmap& bitmap = WorkingBitmap();
    return rawKindFromImage(bitmap.Width(), bitmap.Height());
}

void TMainForm::runWriter(TImageKind kind, int firstPercent, std::initializer_list<TGaugeStage> stages)
{
    Refresh();
    Gauge->setProgress(firstPercent);
    // Converts the image to the kind's depth (which stays) and replaces the file only once the
    // new one is completely written.
    saveImageFile(kind, fileSystemName(FSavePath[kind]), WorkingBitmap(), gaugeProgress(Gauge, stages));
    Gauge->setProgress(100);
}

void TMainForm::SaveBmp()
{
    runWriter(ikBmp, 60, {});
}

void TMainForm::SaveLogoRaw()
{
    runWriter(ikLogoRaw, 30, {{CodecStep::Packed, 60}});
}

void TMainForm::SaveLogoPak()
{
    runWriter(ikLogoPak, 30, {{CodecStep::Packed, 60}});
}

void TMainForm::SaveScreenStr()
{
    runWriter(ikScreenStr, 30, {{CodecStep::Packed, 60}});
}

void TMainForm::SaveFontPc()
{
    runWriter(ikFontPc, 30, {{CodecStep::Packed, 60}});
}

void TMainForm::SaveSkyRaw()
{
    runWriter(ikSkyRaw, 30, {{CodecStep::Packed, 60}});
}

} // namespace vorlane

// The Save-as command and its writers.
#include <QString>

#include <filesystem>
#include <system_error>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/rules.h"
#include "app/Main.h"
#include "app/message_box.h"
#include "commands/command_support.h"

namespace vorlane {

namespace {

QString withoutExtension(const QString& name)
{
    return QString::fromStdString(replaceExtension(name.toStdString(), ""));
}

// The font a save is about to replace, when there is one that loads.
std::optional<TBitmap> fontBeingReplaced(const QString& name)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileSystemPath(name), error))
        return std::nullopt;
    try {
        TBitmap font;
        if (loadImageFile(ikFontPc, fileSystemPath(name), font).length == 0)
            return std::nullopt;
        return font;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

void TMainForm::btnSaveAsClick()
{
    // Without a picture a save would write a game file of zeros over the real one.
    if (WorkingBitmap().Empty()) {
        showInformation(this, "Nothing was saved: there is no picture to save. Open a file first.");
        return;
    }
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

    // The dialog has given a bare name the extension of the entry chosen in it.
    const QString target = FLastSaveName;
    const std::string name = target.toStdString();
    const TBitmap& image = WorkingBitmap();
    // The RAW entry the user chose, when one was, says which RAW kind to write.
    const KindChoice choice =
        kindForSavingUnder(SaveDialog->FilterIndex, name, lastOpenedLength(), image.Width(), image.Height());
    if (!choice.kind) {
        if (choice.raw)
            showInformation(this, QString("Cannot save \"%1\".\nError saving the RAW file: wrong size. %2")
                                      .arg(shownName(target),
                                           QString::fromStdString(rawSaveReason(image.Width(), image.Height()))));
        else
            // A save that writes nothing must not look like one that worked.
            showInformation(this, QString("Nothing was saved: Vorlane cannot tell which kind of file \"%1\" is. "
                                          "Give the name one of the extensions it writes: %2.")
                                      .arg(shownName(target), QString::fromStdString(writableExtensions())));
        return;
    }
    // Refused before anything is converted or written.
    if (const std::optional<std::string> mismatch = sizeMismatch(*choice.kind, image)) {
        showInformation(this, QString("Cannot save \"%1\".\n%2").arg(shownName(target),
                                                                     QString::fromStdString(*mismatch)));
        return;
    }
    // The preset for the next run has the kind's own lower-case extension; the file written is the
    // one the user named and confirmed, whatever the letter case of its extension.
    FLastSaveName = QString::fromStdString(replaceExtension(name, imageKindInfo(*choice.kind).extension));
    FSavePath[*choice.kind] = target;
    (this->*writerOf(*choice.kind))();
}

std::optional<std::uint64_t> TMainForm::lastOpenedLength() const
{
    if (FCurrentFile.isEmpty())
        return std::nullopt;
    try {
        return probeFileSize(fileSystemPath(FCurrentFile));
    } catch (const Exception&) {
        // Gone or unreadable: the image decides.
        return std::nullopt;
    }
}

TMainForm::Command TMainForm::writerOf(TImageKind kind)
{
    // In TImageKind order.
    static constexpr Command kWriters[] = {&TMainForm::SaveBmp,    &TMainForm::SaveLogoRaw, &TMainForm::SaveLogoPak,
                                           &TMainForm::SaveScreenStr, &TMainForm::SaveFontPc, &TMainForm::SaveSkyRaw,
                                           &TMainForm::SavePng};
    static_assert(std::size(kWriters) == kImageKindCount, "one writer per kind");
    return kWriters[kind];
}

void TMainForm::runWriter(TImageKind kind, int firstPercent, std::initializer_list<GaugeStage> stages)
{
    writeImage(kind, WorkingBitmap(), FSavePath[kind], firstPercent, stages);
}

void TMainForm::writeImage(TImageKind kind, TBitmap& picture, const QString& path, int firstPercent,
                           std::initializer_list<GaugeStage> stages)
{
    Refresh();
    Gauge->setProgress(firstPercent);
    // A logo is written under its key: an image with alpha becomes, and stays, the logo the game
    // will show; a logo written as PNG shows its key as transparency, from a copy.
    const LogoKey key = logoKeyForWriting(kind, FLogoKey, FLogoKey, path.toStdString());
    TBitmap pngCopy;
    TBitmap& image = keyedForWriting(kind, picture, FLogoKey, key, pngCopy);
    // The picture is now that logo, whether or not the file can be written.
    if (usesLogoKey(kind))
        setLogoKey(key);
    // Converts the image to the kind's depth (which stays) and replaces the file only once the
    // new one is completely written.
    saveImageFile(kind, fileSystemPath(path), image, gaugeProgress(Gauge, stages));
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
    // A picture without alpha gets the font's mask from its colours, which loses every opaque
    // black pixel; the font being replaced can lend its mask instead.
    const QString target = FSavePath[ikFontPc];
    const bool maskFromColours = !WorkingBitmap().Empty() && !carriesAlpha(WorkingBitmap().Format());
    bool asked = false;
    if (maskFromColours) {
        if (std::optional<TBitmap> old = fontBeingReplaced(target)) {
            asked = true;
            if (askYesNo(this, QString("\"%1\" is about to be replaced. The picture has no alpha, so the new "
                                       "font's mask would be made from its colours: every black pixel, black "
                                       "outlines included, would be transparent in the game.\n\nKeep the mask "
                                       "of the font being replaced?")
                                   .arg(shownName(target))))
                transplantAlpha(*old, WorkingBitmap());
        }
    }
    runWriter(ikFontPc, 30, {{CodecStep::Packed, 60}});
    if (maskFromColours && !asked)
        showInformation(this, QString("\"%1\" is saved. The picture has no alpha, so the font's mask was made "
                                      "from its colours: every black pixel is transparent in the game, every "
                                      "other pixel is drawn.")
                                  .arg(shownName(target)));
}

void TMainForm::SaveSkyRaw()
{
    runWriter(ikSkyRaw, 30, {{CodecStep::Packed, 60}});
}

void TMainForm::SavePng()
{
    runWriter(ikPng, 60, {});
}

} // namespace vorlane

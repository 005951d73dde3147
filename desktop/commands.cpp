#include "desktop/commands.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/platform.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/rules.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "image/files/screen_pack.h"

namespace vorlane {

namespace {

std::filesystem::path pathOf(const std::string& name)
{
    return pathFromUtf8(name);
}

std::string withoutExtension(const std::string& name)
{
    return replaceExtension(name, "");
}

std::string inQuotes(const std::string& name)
{
    return "\"" + name + "\"";
}

// The font a save is about to replace, when there is one that loads.
std::optional<TBitmap> fontBeingReplaced(const std::string& name)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(pathOf(name), error))
        return std::nullopt;
    try {
        TBitmap font;
        loadImageFile(ikFontPc, pathOf(name), font);
        return font;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Runs `dialog` preset with `name` beside the current file (alone without one) and its first
// entry; the name the user chose, or none.
std::optional<std::string> chosenBesideCurrentFile(TSaveDialog& dialog, const Document& document,
                                                   UserPrompts& prompts, const std::string& name)
{
    dialog.FileName =
        document.FCurrentFile.empty() ? name : pathToUtf8(pathOf(document.FCurrentFile).parent_path() / pathOf(name));
    dialog.FilterIndex = 1;
    if (!dialog.Execute(prompts))
        return std::nullopt;
    return dialog.FileName;
}

} // namespace

DesktopCommands::DesktopCommands(Document& document, ViewController& view, UserPrompts& prompts,
                                 WindowSink& window)
    : document_(document), view_(view), prompts_(prompts), window_(window)
{
    ScreenSaveDialog.Title = "   --- Save One Screen of the Pack ---";
    // One entry; a name typed without an extension takes BMP, and PNG is chosen by typing .png.
    std::string shown;
    std::string patterns;
    for (TImageKind kind : {ikBmp, ikPng})
        if (kindSupported(kind)) {
            shown += (shown.empty() ? "" : ", ") + std::string(imageKindInfo(kind).filterPattern);
            patterns += (patterns.empty() ? "" : ";") + std::string(imageKindInfo(kind).filterPattern);
        }
    ScreenSaveDialog.Filter = "Screen as BMP or PNG (" + shown + ")|" + patterns;
    ScreenSaveDialog.DefaultExt = "BMP";

    ScreenPictureDialog.Title = "   --- Replace One Screen of the Pack ---";
    // Any kind the window opens: the picture's size, not its kind, decides.
    ScreenPictureDialog.Filter = filterString();
    ScreenPictureDialog.Options = ofFileMustExist;

    CellGuideDialog.Title = "   --- Save the Glyph Cell Guide ---";
    CellGuideDialog.Filter = std::string("Glyph cell guide (") + imageKindInfo(ikPng).filterPattern + ")|" +
                             imageKindInfo(ikPng).filterPattern;
    CellGuideDialog.DefaultExt = "PNG";
}

void DesktopCommands::FormCreate()
{
    OpenDialog.Title = "   --- Load Tomb Raider Special Image Files ---";
    OpenDialog.Filter = filterString();
    OpenDialog.DefaultExt = "BMP";
    OpenDialog.Options = ofFileMustExist;
    SaveDialog.Title = "   --- Save Tomb Raider Special Image Files ---";
    SaveDialog.Filter = OpenDialog.Filter;
    SaveDialog.DefaultExt = "BMP";
}

template <typename Step>
bool DesktopCommands::guarded(Step&& step)
{
    // A failed command ends where it failed; the user sees why and the window stays usable.
    try {
        step();
        return true;
    } catch (const Exception& error) {
        prompts_.showError(error.Message());
    } catch (const std::bad_alloc&) {
        prompts_.showError(kMsgOutOfMemory);
    } catch (const std::exception& error) {
        prompts_.showError(error.what());
    } catch (...) {
        prompts_.showError("An unexpected error occurred.");
    }
    return false;
}

ProgressCallback DesktopCommands::gauge(const KindCommand& steps)
{
    return [this, stages = steps.stages](CodecStep step) {
        for (const GaugeStage& stage : stages)
            if (stage.percent != 0 && stage.step == step)
                window_.progress(stage.percent);
    };
}

void DesktopCommands::open()
{
    guarded([&] {
        OpenDialog.FileName = document_.FCurrentFile;
        // ".raw" presets the logo entry: the name alone cannot tell logo from sky.
        if (const std::optional<TImageKind> kind = kindFromExtension(extensionOf(document_.FCurrentFile)))
            OpenDialog.FilterIndex = imageKindInfo(*kind).filterIndex;
        if (OpenDialog.Execute(prompts_)) {
            openChosen(OpenDialog.FileName);
            return;
        }
        // Every Open starts at the natural size, so the window fits the picture itself.
        view_.startView();
        window_.statusChanged();
        window_.fitWindow();
    });
}

void DesktopCommands::openFile(const std::string& name)
{
    if (!name.empty())
        guarded([&] { openChosen(name); });
}

void DesktopCommands::openChosen(const std::string& name)
{
    // The current file changes before it is examined: the Save command measures it even when it
    // is refused or fails to load.
    document_.FCurrentFile = name;
    document_.loadShortfall.reset();
    // As the dialog holds it after a choice, so the Save command presets from it.
    OpenDialog.FileName = name;
    std::uint64_t length = 0;
    const KindChoice choice = kindForOpening(name, [&] {
        // The probe only asks the file system, so read-only and shared files open too.
        return length = probeFileSize(pathOf(name));
    });
    if (choice.raw && !choice.kind) {
        // A refused file ends the command without touching the status bar or the window.
        prompts_.inform("Cannot open " + inQuotes(name) + ".\nError opening the RAW file: wrong size. " +
                        rawLengthReason(length));
        return;
    }
    if (!choice.kind) {
        // A name of no kind is refused the same way, so the status bar never names a file whose
        // picture is not the one shown.
        prompts_.inform("Cannot open " + inQuotes(name) + ".\nVorlane cannot open this kind of file. It opens " +
                        writableExtensions() + " files.");
        return;
    }
    document_.FLoadPath[*choice.kind] = name;
    runLoader(*choice.kind);
    window_.statusChanged();
    window_.fitWindow();
}

void DesktopCommands::runLoader(TImageKind kind)
{
    const KindCommand& load = imageKindInfo(kind).load;
    window_.refresh();
    window_.progress(load.startPercent);
    // The file is read and decoded before the picture is touched, so a file that cannot be opened,
    // reads short, does not decode or holds no picture leaves the picture shown as it was.
    LoadedFile file =
        loadImageFile(kind, pathOf(document_.FLoadPath[kind]), document_.WorkingBitmap(), gauge(load));
    document_.loaded(kind, std::move(file), document_.FCurrentFile);
    // At its natural size and in one copy, whatever the last picture was shown at.
    view_.startView();
    window_.pictureChanged(PictureChange::Loaded);
    if (load.repaintImage)
        window_.repaintImage();
    window_.progress(100);
}

bool DesktopCommands::saveAs()
{
    bool written = false;
    guarded([&] {
        // Without a picture a save would write a game file of zeros over the real one.
        if (document_.WorkingBitmap().Empty()) {
            prompts_.inform("Nothing was saved: there is no picture to save. Open a file first.");
            return;
        }
        SaveDialog.FilterIndex = 1;
        if (document_.FLastSaveName.empty()) {
            // Kept even if the user cancels.
            SaveDialog.FileName = withoutExtension(OpenDialog.FileName);
            document_.FLastSaveName = SaveDialog.FileName;
        } else {
            SaveDialog.FileName = withoutExtension(document_.FLastSaveName);
        }
        if (!SaveDialog.Execute(prompts_))
            return;
        document_.FLastSaveName = SaveDialog.FileName;
        written = saveChosen(SaveDialog.FileName, SaveDialog.FilterIndex, SaveNamePreset::Update);
    });
    return written;
}

bool DesktopCommands::saveChanged()
{
    bool written = false;
    guarded([&] {
        const std::optional<ShownFile>& shown = document_.shownFile();
        // The file the change was made to, in its own kind, so Enter writes it back.
        SaveDialog.FileName = shown ? shown->name : document_.FCurrentFile;
        SaveDialog.FilterIndex = shown ? imageKindInfo(shown->kind).filterIndex : 1;
        if (!SaveDialog.Execute(prompts_))
            return;
        // The Save-as command's preset stays its own.
        written = saveChosen(SaveDialog.FileName, SaveDialog.FilterIndex, SaveNamePreset::Keep);
    });
    return written;
}

bool DesktopCommands::saveChosen(const std::string& target, int filterIndex, SaveNamePreset preset)
{
    const TBitmap& image = document_.WorkingBitmap();
    // The dialog has given a bare name the extension of the entry chosen in it. The RAW entry the
    // user chose, when one was, says which RAW kind to write.
    const KindChoice choice =
        kindForSavingUnder(filterIndex, target, lastOpenedLength(), image.Width(), image.Height());
    if (!choice.kind) {
        if (choice.raw)
            prompts_.inform("Cannot save " + inQuotes(target) + ".\nError saving the RAW file: wrong size. " +
                            rawSaveReason(image.Width(), image.Height()));
        else
            // A save that writes nothing must not look like one that worked.
            prompts_.inform("Nothing was saved: Vorlane cannot tell which kind of file " + inQuotes(target) +
                            " is. Give the name one of the extensions it writes: " + writableExtensions() + ".");
        return false;
    }
    // Refused before anything is converted or written.
    if (const std::optional<std::string> mismatch = sizeMismatch(*choice.kind, image)) {
        prompts_.inform("Cannot save " + inQuotes(target) + ".\n" + *mismatch);
        return false;
    }
    // The preset for the next run has the kind's own lower-case extension; the file written is
    // the one the user named and confirmed, whatever the letter case of its extension.
    if (preset == SaveNamePreset::Update)
        document_.FLastSaveName = replaceExtension(target, imageKindInfo(*choice.kind).extension);
    document_.FSavePath[*choice.kind] = target;
    return runWriter(*choice.kind);
}

std::optional<std::uint64_t> DesktopCommands::lastOpenedLength() const
{
    if (document_.FCurrentFile.empty())
        return std::nullopt;
    try {
        return probeFileSize(pathOf(document_.FCurrentFile));
    } catch (const Exception&) {
        // Gone or unreadable: the image decides.
        return std::nullopt;
    }
}

bool DesktopCommands::runWriter(TImageKind kind)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    const KindCommand& save = info.save;
    const std::string& target = document_.FSavePath[kind];
    window_.refresh();
    window_.progress(save.startPercent);
    TBitmap& shown = document_.WorkingBitmap();
    if (kind == ikFontPc) {
        writeFont(target, save);
        return true;
    }
    const LogoKey key = logoKeyForWriting(kind, document_.logoKey(), document_.chosenKey(), target);
    // Whatever refuses the save (the size, a target that cannot be written) does so here, before
    // the picture is touched.
    ImageFileWriter writer(kind, pathOf(target), shown);
    if (usesLogoKey(kind)) {
        // Every logo is made from the picture as opened, under its own key, so a row of saves
        // gives each file what saving the opened picture alone would.
        TBitmap logo;
        logo.Assign(document_.keySource());
        TBitmap unused;
        keyedForWriting(kind, logo, document_.keySourceKey(), key, unused);
        writer.write(logo, gauge(save));
        // The picture shown is now that logo.
        document_.showLogo(std::move(logo), key);
    } else if (kind == ikPng && key != LogoKey::None) {
        // A logo written as PNG shows its key as transparency, from a copy.
        TBitmap copy;
        writer.write(keyedForWriting(kind, shown, document_.logoKey(), key, copy), gauge(save));
    } else {
        // Converts the picture to the kind's depth, which stays.
        writer.write(shown, gauge(save));
    }
    savedAs(kind, target, key);
    return true;
}

void DesktopCommands::writeFont(const std::string& target, const KindCommand& steps)
{
    TBitmap& shown = document_.WorkingBitmap();
    const std::optional<ShownFile>& from = document_.shownFile();
    // A picture without alpha that means something gets the font's mask from its colours, which
    // loses every opaque black pixel; the font being replaced can lend its mask instead.
    const bool maskFromColours = fontMaskFromColours(from ? from->kind : ikBmp, shown);
    ImageFileWriter writer(ikFontPc, pathOf(target), shown);
    bool asked = false;
    if (maskFromColours) {
        bool keep = false;
        if (std::optional<TBitmap> old = fontBeingReplaced(target)) {
            asked = true;
            keep = prompts_.ask(inQuotes(target) + " is about to be replaced. The picture has no alpha, so the new "
                                "font's mask would be made from its colours: every black pixel, black outlines "
                                "included, would be transparent in the game, and every other pixel drawn.\n\n"
                                "Keep the mask of the font being replaced?",
                                Answer::Yes) == Answer::Yes;
            if (keep)
                transplantAlpha(*old, shown);
        }
        if (!keep)
            setMaskFromColours(shown);
    }
    writer.write(shown, gauge(steps));
    savedAs(ikFontPc, target, LogoKey::None);
    if (maskFromColours && !asked)
        prompts_.inform(maskFromColoursNote(target));
}

void DesktopCommands::savedAs(TImageKind kind, const std::string& path, LogoKey key)
{
    // What the window shows now is the picture as the file just written holds it.
    FilePrefix written;
    try {
        written = readFilePrefix(pathOf(path), 16);
    } catch (const Exception&) {
        written.length = 0;
    }
    document_.saved(kind, path, written.length, std::move(written.bytes), key);
    window_.pictureChanged(PictureChange::Converted);
    window_.statusChanged();
    window_.progress(100);
}

void DesktopCommands::saveScreen(int index)
{
    guarded([&] {
        TBitmap& strip = document_.WorkingBitmap();
        if (!isScreenStrip(strip.Width(), strip.Height()))
            return;
        const int count = strip.Height() / kScreenHeight;
        // Named as vorlane-convert split names it, beside the pack.
        const std::optional<std::string> chosen =
            chosenBesideCurrentFile(ScreenSaveDialog, document_, prompts_, screenFileName(index + 1, count));
        if (!chosen)
            return;
        const std::string target = *chosen;
        const std::optional<TImageKind> kind = kindFromExtension(extensionOf(target));
        if (!kind || (*kind != ikBmp && *kind != ikPng) || !kindSupported(*kind)) {
            prompts_.inform("Nothing was saved: a screen is saved on its own as a BMP or PNG file. Give " +
                            inQuotes(target) + " the extension .bmp or .png.");
            return;
        }
        const KindCommand& save = imageKindInfo(*kind).save;
        window_.refresh();
        window_.progress(save.startPercent);
        TBitmap screen = screenOf(strip, index);
        ImageFileWriter(*kind, pathOf(target), screen).write(screen, gauge(save));
        window_.progress(100);
    });
}

void DesktopCommands::replaceScreen(int index)
{
    guarded([&] {
        TBitmap& strip = document_.WorkingBitmap();
        if (!isScreenStrip(strip.Width(), strip.Height()))
            return;
        if (!ScreenPictureDialog.Execute(prompts_))
            return;
        const std::string source = ScreenPictureDialog.FileName;
        const std::string packName = document_.FCurrentFile.empty() ? "the pack" : document_.FCurrentFile;
        std::uint64_t length = 0;
        const KindChoice choice =
            kindForOpening(source, [&] { return length = probeFileSize(pathOf(source)); });
        if (!choice.kind) {
            const std::string why = choice.raw ? rawLengthReason(length)
                                               : "Vorlane cannot open this kind of file. It opens " +
                                                     writableExtensions() + " files.";
            prompts_.inform("Screen " + std::to_string(index + 1) + " of " + inQuotes(packName) +
                            " stays as it was: cannot open " + inQuotes(source) + ".\n" + why);
            return;
        }
        // Read whole before the strip is touched; a picture that fails to load or has the wrong
        // size leaves every screen as it was.
        TBitmap picture;
        loadImageFile(*choice.kind, pathOf(source), picture);
        replaceStripScreen(strip, index + 1, picture, packName, source);
        document_.edited("screen " + std::to_string(index + 1) + " replaced from " + inQuotes(source));
        window_.pictureChanged(PictureChange::Edited);
        window_.statusChanged();
    });
}

void DesktopCommands::saveCellGuide()
{
    guarded([&] {
        // Beside the font, under the name the command-line examples give it.
        const std::optional<std::string> chosen =
            chosenBesideCurrentFile(CellGuideDialog, document_, prompts_, "font-cells.png");
        if (!chosen)
            return;
        const std::string target = *chosen;
        if (kindFromExtension(extensionOf(target)) != ikPng || !kindSupported(ikPng)) {
            prompts_.inform("Nothing was saved: the glyph cell guide is a PNG picture. Give " + inQuotes(target) +
                            " the extension .png.");
            return;
        }
        TBitmap guide = glyphCellGuide();
        ImageFileWriter(ikPng, pathOf(target), guide).write(guide);
    });
}

void DesktopCommands::chooseLogoKey(std::optional<LogoKey> key)
{
    guarded([&] {
        document_.chooseKey(key);
        window_.pictureChanged(PictureChange::Converted);
        window_.statusChanged();
    });
}

Choice closeQuestion(const std::string& text)
{
    return {text, {"Save", "Don't save", "Cancel"}, 0, 2};
}

bool DesktopCommands::mayClose()
{
    if (!document_.modified())
        return true;
    const std::optional<ShownFile>& shown = document_.shownFile();
    const std::string name = shown && !shown->name.empty() ? inQuotes(shown->name) : std::string("The picture");
    switch (CloseAnswer(prompts_.choose(closeQuestion(name + " has a change that is not saved: " +
                                                      document_.changeNote() + ".\n\nSave it before Vorlane closes?")))) {
    // Closes only once the change is in a file; a cancelled or failed save keeps the window.
    case CloseAnswer::Save: return saveChanged();
    case CloseAnswer::Discard: return true;
    case CloseAnswer::Cancel: break;
    }
    return false;
}

} // namespace vorlane

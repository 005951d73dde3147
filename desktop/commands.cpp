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
#include "image/kinds/rules.h"
#include "image/kinds/screens.h"
#include "image/files/conversion.h"
#include "image/files/load_save.h"
#include "image/files/screen_pack.h"
#include "desktop/kind_dialogs.h"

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
    ScreenSaveDialog.Filter = pictureFilter("Screen as BMP or PNG");
    ScreenSaveDialog.DefaultExt = "BMP";

    ScreenPictureDialog.Title = "   --- Replace One Screen of the Pack ---";
    // Any kind the window opens: the picture's size, not its kind, decides.
    ScreenPictureDialog.Filter = imageFilter();
    ScreenPictureDialog.Options = ofFileMustExist;

    CellGuideDialog.Title = "   --- Save the Glyph Cell Guide ---";
    CellGuideDialog.Filter = kindFilter("Glyph cell guide", transparentPictureKind().kind);
    CellGuideDialog.DefaultExt = "PNG";
}

void DesktopCommands::FormCreate()
{
    OpenDialog.Title = "   --- Load Tomb Raider Special Image Files ---";
    OpenDialog.Filter = imageFilter();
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

ProgressCallback DesktopCommands::gauge(const GaugeSteps& steps)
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
            OpenDialog.FilterIndex = filterIndexOf(*kind);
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
    // The probe only asks the file system, so read-only and shared files open too. A refused file
    // ends the command without touching the status bar or the window, so the status bar never
    // names a file whose picture is not the one shown.
    const OpenDecision decided = decideOpen(pathOf(name));
    if (!decided.kind) {
        prompts_.inform("Cannot open " + inQuotes(name) + ".\n" + decided.reason);
        return;
    }
    document_.FLoadPath[*decided.kind] = name;
    runLoader(*decided.kind);
    window_.statusChanged();
    window_.fitWindow();
}

void DesktopCommands::runLoader(TImageKind kind)
{
    const GaugeSteps& load = loaderSteps(kind);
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
        SaveDialog.FilterIndex = shown ? filterIndexOf(shown->kind) : 1;
        if (!SaveDialog.Execute(prompts_))
            return;
        // The Save-as command's preset stays its own.
        written = saveChosen(SaveDialog.FileName, SaveDialog.FilterIndex, SaveNamePreset::Keep);
    });
    return written;
}

bool DesktopCommands::saveChosen(const std::string& target, int filterIndex, SaveNamePreset preset)
{
    TBitmap& image = document_.WorkingBitmap();
    SaveSource source{&image, document_.shownFile() ? document_.shownFile()->kind : TImageKind{},
                      document_.logoKey(), &document_.keySource(), document_.keySourceKey(), lastOpenedLength()};
    // The dialog has given a bare name the extension of the entry chosen in it; the entry, when it is
    // one of the RAW kinds, says which RAW kind to write.
    SaveTarget to{.path = pathOf(target), .chosen = kindAtFilterIndex(filterIndex), .key = document_.chosenKey(),
                  .offerReplacedMask = true};
    SavePlan plan(source, std::move(to));
    // Refused before anything is converted or written.
    switch (plan.refusal()) {
    case SaveRefusal::None: break;
    case SaveRefusal::RawSize:
        prompts_.inform("Cannot save " + inQuotes(target) + ".\nError saving the RAW file: wrong size. " +
                        rawSaveReason(image.Width(), image.Height()));
        return false;
    case SaveRefusal::UnknownKind:
        // A save that writes nothing must not look like one that worked.
        prompts_.inform("Nothing was saved: Vorlane cannot tell which kind of file " + inQuotes(target) +
                        " is. Give the name one of the extensions it writes: " + writableExtensions() + ".");
        return false;
    case SaveRefusal::Size:
    case SaveRefusal::Unsupported:
        prompts_.inform("Cannot save " + inQuotes(target) + ".\n" + plan.refusalReason());
        return false;
    }
    const TImageKind kind = *plan.kind();
    // The preset for the next run has the kind's own lower-case extension; the file written is
    // the one the user named and confirmed, whatever the letter case of its extension.
    if (preset == SaveNamePreset::Update)
        document_.FLastSaveName = replaceExtension(target, imageKindInfo(kind).extension);
    document_.FSavePath[kind] = target;
    return runWriter(plan, target);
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

bool DesktopCommands::runWriter(SavePlan& plan, const std::string& target)
{
    const TImageKind kind = *plan.kind();
    const GaugeSteps& save = writerSteps(kind);
    window_.refresh();
    window_.progress(save.startPercent);
    // Whatever refuses the target does so now, before the user is asked or the picture touched.
    plan.reserve();
    if (const std::optional<SaveQuestion>& question = plan.question())
        plan.answer(prompts_.ask(question->text, question->defaultYes ? Answer::Yes : Answer::No) == Answer::Yes);
    plan.write(gauge(save));
    // A logo is made from the picture as opened; the picture shown is now that logo.
    if (std::optional<TBitmap> logo = plan.takeMadeLogo())
        document_.showLogo(std::move(*logo), plan.key());
    document_.saveNote = plan.cellsNote();
    savedAs(kind, target, plan.key());
    for (const std::string& note : plan.notes())
        prompts_.inform(note);
    return true;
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
        if (!kind || !isPictureKind(*kind)) {
            prompts_.inform("Nothing was saved: a screen is saved on its own as a BMP or PNG file. Give " +
                            inQuotes(target) + " the extension .bmp or .png.");
            return;
        }
        const GaugeSteps& save = writerSteps(*kind);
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
        const OpenDecision decided = decideOpen(pathOf(source));
        if (!decided.kind) {
            prompts_.inform("Screen " + std::to_string(index + 1) + " of " + inQuotes(packName) +
                            " stays as it was: cannot open " + inQuotes(source) + ".\n" + decided.reason);
            return;
        }
        // Read whole before the strip is touched; a picture that fails to load or has the wrong
        // size leaves every screen as it was.
        TBitmap picture;
        loadImageFile(*decided.kind, pathOf(source), picture);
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
        const TImageKind png = transparentPictureKind().kind;
        if (kindFromExtension(extensionOf(target)) != png || !kindSupported(png)) {
            prompts_.inform("Nothing was saved: the glyph cell guide is a PNG picture. Give " + inQuotes(target) +
                            " the extension .png.");
            return;
        }
        TBitmap guide = glyphCellGuide();
        ImageFileWriter(png, pathOf(target), guide).write(guide);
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

// The desktop program's commands, free of any toolkit: Open (from the dialog or a name handed in
// from outside), Save as, one screen of a pack saved or replaced, the logo key chosen, and the
// question before closing. Each entry point runs to its end, asks the user through the front
// end's prompts, tells the window what changed, and shows its own failure as the program's error
// message: no exception leaves it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/files/conversion.h"
#include "desktop/document.h"
#include "desktop/file_dialogs.h"
#include "desktop/kind_dialogs.h"
#include "desktop/prompts.h"
#include "desktop/view_controller.h"

namespace vorlane {

// The question before closing with a change not saved, and what its buttons mean, in order.
enum class CloseAnswer { Save, Discard, Cancel };
Choice closeQuestion(const std::string& text);

class DesktopCommands {
public:
    DesktopCommands(Document& document, ViewController& view, UserPrompts& prompts, WindowSink& window);

    // The main window's two dialogs, and those of the one-screen commands.
    TOpenDialog OpenDialog;
    TSaveDialog SaveDialog;
    TSaveDialog ScreenSaveDialog;
    TOpenDialog ScreenPictureDialog;
    TSaveDialog CellGuideDialog;

    // Configures the dialogs as the main window's creation does: titles, the filter list, the
    // default extension and the open dialog's options, in that order.
    void FormCreate();

    // The Open command: presets and runs the open dialog, then opens the file chosen; a cancelled
    // dialog still shows the current file and fits the window.
    void open();
    // Opens a file chosen outside the Open dialog (named at start, dropped on the window) exactly
    // as if it had been chosen in it.
    void openFile(const std::string& name);
    // The Save-as command; true when the picture was written.
    bool saveAs();
    // Saves screen `index` (from 0) of the pack shown on its own, as BMP or PNG.
    void saveScreen(int index);
    // Puts a 640 x 480 picture the user chooses in place of screen `index` (from 0) of the pack
    // shown, in the pack's colours; Save as then writes the whole pack.
    void replaceScreen(int index);
    // Saves the glyph cell guide, a PNG of the cells' frames to lay over the font in a paint program.
    void saveCellGuide();
    // The user chose a key in the logo key's menu (none: each logo takes its name's key).
    void chooseLogoKey(std::optional<LogoKey> key);
    // Whether the window may close now: while a change Vorlane made is not saved, asks Save,
    // Don't save or Cancel (closeQuestion). Save offers the changed file itself (its folder, name
    // and kind) in the save dialog; the window may close only once that save has written it.
    bool mayClose();

private:
    // Whether a save changes the Save-as command's preset (FLastSaveName).
    enum class SaveNamePreset { Update, Keep };

    template <typename Step>
    bool guarded(Step&& step);

    bool saveChanged();
    bool saveChosen(const std::string& target, int filterIndex, SaveNamePreset preset);

    void openChosen(const std::string& name);
    void runLoader(TImageKind kind);
    bool runWriter(SavePlan& plan, const std::string& target);
    std::optional<std::uint64_t> lastOpenedLength() const;
    ProgressCallback gauge(const GaugeSteps& steps);
    void savedAs(TImageKind kind, const std::string& path, LogoKey key);

    Document& document_;
    ViewController& view_;
    UserPrompts& prompts_;
    WindowSink& window_;
};

} // namespace vorlane

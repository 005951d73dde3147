// The open and save dialogs as the commands see them: what the system dialog is to show (title,
// filter list, default extension, options, preset name and entry) and what the user chose, and
// the rules that turn a name typed into the save dialog into the file it stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorlane {

class UserPrompts;

enum TOpenOption : unsigned {
    ofFileMustExist = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofEnableSizing = 1u << 3,
};

enum class DialogPurpose { Open, Save };

// One entry of a filter list: what the dialog shows and the patterns it matches.
struct FilterEntry {
    std::string description;
    std::vector<std::string> patterns;  // "*.BMP"
    bool operator==(const FilterEntry&) const = default;
};

// A dialog's filter list, as data: front ends show its entries, and `text()` is the one place that
// writes it as the filter string ("Description|*.A;*.B|Description|*.C").
struct FilterList {
    std::vector<FilterEntry> entries;
    std::string text() const;
    bool operator==(const FilterList&) const = default;
};

class TFileDialog {
public:
    explicit TFileDialog(DialogPurpose purpose);

    std::string Title;
    FilterList Filter;
    std::string DefaultExt;  // appended, after a dot, to a name typed without an extension
    unsigned Options;
    std::string FileName;    // UTF-8
    int FilterIndex = 1;     // 1-based entry of Filter

    DialogPurpose purpose() const { return purpose_; }

    // Shows the dialog through `prompts`; true when the user confirmed a name, which is then in
    // FileName, with the entry last selected in FilterIndex. On cancel nothing changes. The save
    // dialog answers with the file meant, once the user has answered settleSaveName's questions;
    // a question answered No shows the dialog again with the name chosen.
    bool Execute(UserPrompts& prompts);

private:
    DialogPurpose purpose_;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog() : TFileDialog(DialogPurpose::Open) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog() : TFileDialog(DialogPurpose::Save) {}
};


// The extension, with its dot and in lower case, that a name typed without one takes under entry
// `filterIndex` of `filter`: the entry's own when it has one pattern of the form "*.EXT", else
// (the combined entry, an index of no entry) the default extension; empty when there is none.
std::string extensionForEntry(const FilterList& filter, int filterIndex, std::string_view defaultExt);

// The file in a folder of `namesInFolder` that `fileName` names but for letter case, when no file
// has exactly that name: one that differs only in its extension's case first, then the first in
// name order. Empty when there is none, or when `fileName` itself is there.
std::string sameNameButForCase(const std::string& fileName, const std::vector<std::string>& namesInFolder);

// The file a name typed into the save dialog stands for, before any question. A name without an
// extension takes the chosen entry's (extensionForEntry); and where that makes a name that only
// letter case tells from an existing file's, as the game's UKLOGO.PAK is from UKLOGO.pak, the
// existing file is meant. A name typed with its extension that the file system takes for an
// existing file of other letter case (Windows: uklogo.pak for UKLOGO.PAK) is that file, with the
// spelling the folder lists, on every system. A folder stays as typed.
std::string meantSaveName(const std::string& typed, const FilterList& filter, int filterIndex,
                          std::string_view defaultExt);

// What a name confirmed in a save dialog comes to once the user has answered its questions.
struct SettledSaveName {
    enum Outcome { Write, BackToDialog } outcome = Write;
    std::string name;  // Write: the file to write, as its folder spells it where it exists
};

// The one rule of every save dialog, run on the name as the user chose or typed it: the file
// meant (meantSaveName); where a file of the name exists, the question whether to replace it
// (naming it as its folder spells it; No goes back to the dialog, as the system's own dialogs
// do); where the folder tells letter case apart and holds a file that only case tells from the
// name typed with its extension (the game may read either), the question whether to replace that
// file (the default) or write the typed name beside it.
SettledSaveName settleSaveName(UserPrompts& prompts, const std::string& chosen, const FilterList& filter,
                               int filterIndex, std::string_view defaultExt, bool askBeforeReplacing);

// The question asked before the file `name` (a full name) is replaced.
std::string replaceQuestion(const std::string& name);

} // namespace vorlane

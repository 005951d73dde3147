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

class TFileDialog {
public:
    explicit TFileDialog(DialogPurpose purpose);

    std::string Title;
    std::string Filter;      // "Description|*.A;*.B|Description|*.C"
    std::string DefaultExt;  // appended, after a dot, to a name typed without an extension
    unsigned Options;
    std::string FileName;    // UTF-8
    int FilterIndex = 1;     // 1-based entry of Filter

    DialogPurpose purpose() const { return purpose_; }

    // Shows the dialog through `prompts`; true when the user confirmed a name, which is then in
    // FileName, with the entry last selected in FilterIndex. On cancel nothing changes. The save
    // dialog answers with the file meant (meantSaveName): where that is not the name the system
    // dialog returned, it has not asked about replacing it, so the question is asked here, and No
    // leaves everything as it was.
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

// One entry of a filter list: what the dialog shows and the patterns it matches.
struct FilterEntry {
    std::string description;
    std::vector<std::string> patterns;  // "*.BMP"
    bool operator==(const FilterEntry&) const = default;
};
std::vector<FilterEntry> filterEntries(std::string_view filter);

// The extension, with its dot and in lower case, that a name typed without one takes under entry
// `filterIndex` of `filter`: the entry's own when it has one pattern of the form "*.EXT", else
// (the combined entry, an index of no entry) the default extension; empty when there is none.
std::string extensionForEntry(std::string_view filter, int filterIndex, std::string_view defaultExt);

// The file in a folder of `namesInFolder` that `fileName` names but for letter case, when no file
// has exactly that name: one that differs only in its extension's case first, then the first in
// name order. Empty when there is none, or when `fileName` itself is there.
std::string sameNameButForCase(const std::string& fileName, const std::vector<std::string>& namesInFolder);

// The file a name typed into the save dialog stands for. A name without an extension takes the
// chosen entry's (extensionForEntry); and where that makes a name that only letter case tells from
// an existing file's, as the game's UKLOGO.PAK is from UKLOGO.pak, the existing file is meant,
// with its spelling as the folder lists it, on every system (one that ignores letter case finds
// the file under either spelling, but the name shown and kept is the one on disk). A name with an
// extension, and a folder, stay as typed.
std::string meantSaveName(const std::string& typed, std::string_view filter, int filterIndex,
                          std::string_view defaultExt);

// The question asked before the file `name` (a full name) is replaced.
std::string replaceQuestion(const std::string& name);

} // namespace vorlane

/*
 * Runs the file dialogs through the front end's prompts and works out which file a save dialog's
 * name stands for before anything is written. Execute loops: an Open dialog returns on the first
 * choice, while a Save dialog hands its name to settleSaveName. That function completes the name
 * through meantSaveName, which adds an extension and matches a name the folder spells in other
 * letter case, then asks before replacing. A BackToDialog result shows the dialog again, and a
 * cancel puts back the preset name and filter index.
 */
#include "desktop/file_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "image/system/platform.h"
#include "image/system/text.h"
#include "desktop/prompts.h"

namespace vorlane {

namespace {

// Where a name's own part begins: after its last path separator or drive colon.
std::size_t nameStart(std::string_view name)
{
    // A name with no separator starts at 0, so a bare "logo.pak" is all name and no folder.
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (isNameSeparator(name[i]))
            start = i + 1;
    return start;
}

// The names of the files in a folder, as the folder lists them.
std::vector<std::string> filesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    // A folder that cannot be read, or fails partway, ends the listing early without reporting it,
    // so callers see fewer names or none.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // When an entry's type cannot be read, is_directory returns false, so the entry is listed
        // as a file.
        std::error_code typeError;
        if (!it->is_directory(typeError))
            names.push_back(pathToUtf8(it->path().filename()));
    }
    return names;
}

} // namespace

// Only a Save dialog gets ofOverwritePrompt, and Execute passes that flag on as settleSaveName's
// askBeforeReplacing.
TFileDialog::TFileDialog(DialogPurpose purpose)
    : Options(purpose == DialogPurpose::Save ? ofOverwritePrompt | ofHideReadOnly | ofEnableSizing
                                             : ofHideReadOnly | ofEnableSizing),
      purpose_(purpose)
{
}

bool TFileDialog::Execute(UserPrompts& prompts)
{
    // Kept so that a cancel leaves FileName and FilterIndex as they were before the dialog ran,
    // even after a No has already looped once.
    const std::string presetName = FileName;
    const int presetIndex = FilterIndex;
    for (;;) {
        if (!prompts.chooseFile(*this)) {
            FileName = presetName;
            FilterIndex = presetIndex;
            return false;
        }
        if (purpose_ == DialogPurpose::Open)
            return true;
        const SettledSaveName settled =
            settleSaveName(prompts, FileName, Filter, FilterIndex, DefaultExt, Options & ofOverwritePrompt);
        if (settled.outcome == SettledSaveName::Write) {
            FileName = settled.name;
            return true;
        }
        // The dialog comes back with the name chosen, as the system's dialogs do after a No.
    }
}

std::string FilterList::text() const
{
    std::string text;
    for (const FilterEntry& entry : entries) {
        // Writes description|patterns pairs joined by '|', with patterns joined by ';':
        // {"PNG",{"*.png"}} and {"All",{"*.bmp","*.png"}} give "PNG|*.png|All|*.bmp;*.png".
        text += (text.empty() ? "" : "|") + entry.description + "|";
        for (std::size_t i = 0; i < entry.patterns.size(); ++i)
            text += (i == 0 ? "" : ";") + entry.patterns[i];
    }
    return text;
}

std::string extensionForEntry(const FilterList& filter, int filterIndex, std::string_view defaultExt)
{
    const std::vector<FilterEntry>& entries = filter.entries;
    // FilterIndex counts from 1, so a value of 0 or one past the end skips straight to the default
    // extension.
    if (filterIndex >= 1 && std::size_t(filterIndex) <= entries.size()) {
        const std::vector<std::string>& patterns = entries[std::size_t(filterIndex) - 1].patterns;
        // Only a single pattern shaped "*.ext" with no further wildcard names an extension:
        // "*.PNG" gives ".png", while "*.bmp;*.png" or "*.p?g" fall back to defaultExt.
        if (patterns.size() == 1 && patterns[0].starts_with("*.") &&
            patterns[0].find_first_of("*?", 2) == std::string::npos) {
            std::string extension = patterns[0].substr(1);
            for (char& c : extension)
                c = lowerAscii(c);
            return extension;
        }
    }
    if (defaultExt.empty())
        return {};
    std::string extension = ".";
    for (char c : defaultExt)
        extension += lowerAscii(c);
    return extension;
}

std::string sameNameButForCase(const std::string& fileName, const std::vector<std::string>& namesInFolder)
{
    // An exact match in the listing is the file itself, so there is no twin.
    if (std::find(namesInFolder.begin(), namesInFolder.end(), fileName) != namesInFolder.end())
        return {};
    const std::string stem = replaceExtension(fileName, "");
    std::vector<std::string> sorted = namesInFolder;
    std::sort(sorted.begin(), sorted.end());
    std::string first;
    for (const std::string& name : sorted) {
        if (!sameTextIgnoringCase(name, fileName))
            continue;
        // Among names equal ignoring case, the first choice is one whose stem is spelled exactly
        // as typed, with only the extension's case differing. For "logo.pak" beside "LOGO.PAK" and
        // "logo.PAK", "logo.PAK" wins; otherwise the first in sorted order is taken.
        if (name.starts_with(stem) && name.size() == fileName.size())
            return name;
        if (first.empty())
            first = name;
    }
    return first;
}

std::string meantSaveName(const std::string& typed, const FilterList& filter, int filterIndex,
                          std::string_view defaultExt)
{
    std::error_code error;
    // Empty names, names ending in a separator and folders are returned untouched, so that
    // settleSaveName can send a folder on to the save.
    if (typed.empty() || isNameSeparator(typed.back()) || std::filesystem::is_directory(pathFromUtf8(typed), error))
        return typed;
    // An extension is added only when the name part has none, so "out" with PNG chosen becomes
    // "out.png".
    const std::string named = extensionOf(typed.substr(nameStart(typed))).empty()
                                  ? typed + extensionForEntry(filter, filterIndex, defaultExt)
                                  : typed;
    const std::size_t start = nameStart(named);
    const std::string folder = named.substr(0, start);
    if (named == typed) {
        // Typed whole: only a file the file system itself takes it for is meant.
        if (!std::filesystem::exists(pathFromUtf8(named), error))
            return named;
        return pathToUtf8(sys::onDiskName(pathFromUtf8(named)));
    }
    // The folder's own listing decides, on a system that ignores letter case as on one that does not.
    const std::vector<std::string> names = filesIn(folder.empty() ? std::filesystem::path(".") : pathFromUtf8(folder));
    const std::string existing = sameNameButForCase(named.substr(start), names);
    return existing.empty() ? named : folder + existing;
}

SettledSaveName settleSaveName(UserPrompts& prompts, const std::string& chosen, const FilterList& filter,
                               int filterIndex, std::string_view defaultExt, bool askBeforeReplacing)
{
    const std::string meant = meantSaveName(chosen, filter, filterIndex, defaultExt);
    std::error_code error;
    // A folder is no file to replace; the save refuses it without a question.
    if (std::filesystem::is_directory(pathFromUtf8(meant), error))
        return {SettledSaveName::Write, meant};
    if (std::filesystem::exists(pathFromUtf8(meant), error)) {
        // The question's default answer is No, and a No sends the user back to the dialog.
        if (askBeforeReplacing && prompts.ask(replaceQuestion(meant), Answer::No) == Answer::No)
            return {SettledSaveName::BackToDialog, {}};
        return {SettledSaveName::Write, meant};
    }
    // A new name beside a file that only letter case tells from it, where the folder tells case
    // apart: a game run under wine may read either, so the user says which is meant.
    const std::size_t start = nameStart(meant);
    const std::string folder = meant.substr(0, start);
    const std::string twin = sameNameButForCase(
        meant.substr(start), filesIn(folder.empty() ? std::filesystem::path(".") : pathFromUtf8(folder)));
    // A twin here exists only where the folder tells letter case apart, because otherwise the
    // exists check above would already have found it.
    if (twin.empty() || meant.empty())
        return {SettledSaveName::Write, meant};
    const std::string typedName = meant.substr(start);
    const Choice choice{twin + " is in the folder already. Its name differs from " + typedName +
                            " only in letter case, and a game run under wine may read either.\n\n"
                            "Replace " + twin + ", or write " + typedName + " beside it?",
                        {"Replace " + twin, "Write " + typedName, "Cancel"}, 0, 2};
    // Button 0 replaces the twin's spelling, button 1 writes the name as typed, and any other
    // answer returns to the dialog.
    switch (prompts.choose(choice)) {
    case 0: return {SettledSaveName::Write, folder + twin};
    case 1: return {SettledSaveName::Write, meant};
    default: break;
    }
    return {SettledSaveName::BackToDialog, {}};
}

std::string replaceQuestion(const std::string& name)
{
    // The question shows only the name part, without its folder.
    return name.substr(nameStart(name)) + " already exists.\nDo you want to replace it?";
}

} // namespace vorlane

#include "desktop/file_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "image/system/platform.h"
#include "image/system/text.h"
#include "desktop/prompts.h"

namespace vorlane {

namespace {

std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

std::string trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Where a name's own part begins: after its last path separator or drive colon.
std::size_t nameStart(std::string_view name)
{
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
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_directory(typeError))
            names.push_back(pathToUtf8(it->path().filename()));
    }
    return names;
}

} // namespace

TFileDialog::TFileDialog(DialogPurpose purpose)
    : Options(purpose == DialogPurpose::Save ? ofOverwritePrompt | ofHideReadOnly | ofEnableSizing
                                             : ofHideReadOnly | ofEnableSizing),
      purpose_(purpose)
{
}

bool TFileDialog::Execute(UserPrompts& prompts)
{
    const std::string presetName = FileName;
    const int presetIndex = FilterIndex;
    if (!prompts.chooseFile(*this))
        return false;
    if (purpose_ == DialogPurpose::Open)
        return true;
    // A name that comes back as typed (a dialog that adds no extension, a test playing the user)
    // becomes the file meant here; the dialog has not asked about that one.
    const std::string meant = meantSaveName(FileName, Filter, FilterIndex, DefaultExt);
    if (meant == FileName)
        return true;
    std::error_code error;
    if ((Options & ofOverwritePrompt) && std::filesystem::exists(pathFromUtf8(meant), error) &&
        prompts.ask(replaceQuestion(meant), Answer::No) == Answer::No) {
        FileName = presetName;
        FilterIndex = presetIndex;
        return false;
    }
    FileName = meant;
    return true;
}

std::vector<FilterEntry> filterEntries(std::string_view filter)
{
    const std::vector<std::string> parts = split(filter, '|');
    std::vector<FilterEntry> entries;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry entry{parts[i], {}};
        for (const std::string& pattern : split(parts[i + 1], ';'))
            if (std::string p = trimmed(pattern); !p.empty())
                entry.patterns.push_back(p);
        entries.push_back(entry);
    }
    return entries;
}

std::string extensionForEntry(std::string_view filter, int filterIndex, std::string_view defaultExt)
{
    const std::vector<FilterEntry> entries = filterEntries(filter);
    if (filterIndex >= 1 && std::size_t(filterIndex) <= entries.size()) {
        const std::vector<std::string>& patterns = entries[std::size_t(filterIndex) - 1].patterns;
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
    if (std::find(namesInFolder.begin(), namesInFolder.end(), fileName) != namesInFolder.end())
        return {};
    const std::string stem = replaceExtension(fileName, "");
    std::vector<std::string> sorted = namesInFolder;
    std::sort(sorted.begin(), sorted.end());
    std::string first;
    for (const std::string& name : sorted) {
        if (!sameTextIgnoringCase(name, fileName))
            continue;
        if (name.starts_with(stem) && name.size() == fileName.size())
            return name;
        if (first.empty())
            first = name;
    }
    return first;
}

std::string meantSaveName(const std::string& typed, std::string_view filter, int filterIndex,
                          std::string_view defaultExt)
{
    std::error_code error;
    if (typed.empty() || isNameSeparator(typed.back()) || std::filesystem::is_directory(pathFromUtf8(typed), error))
        return typed;
    const std::string named = extensionOf(typed.substr(nameStart(typed))).empty()
                                  ? typed + extensionForEntry(filter, filterIndex, defaultExt)
                                  : typed;
    if (named == typed)
        return named;
    // The folder's own listing decides, on a system that ignores letter case as on one that does not.
    const std::size_t start = nameStart(named);
    const std::string folder = named.substr(0, start);
    const std::vector<std::string> names = filesIn(folder.empty() ? std::filesystem::path(".") : pathFromUtf8(folder));
    const std::string existing = sameNameButForCase(named.substr(start), names);
    return existing.empty() ? named : folder + existing;
}

std::string replaceQuestion(const std::string& name)
{
    return name.substr(nameStart(name)) + " already exists.\nDo you want to replace it?";
}

} // namespace vorlane

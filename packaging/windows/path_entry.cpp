// vorlane-path-entry: adds a folder to, or takes it out of, the Path of the user's or of the
// machine's environment, for the installer and the uninstaller. An NSIS variable holds at most
// 1024 characters and a Path is often longer, so NSIS cannot edit one itself without cutting it.
//
//   vorlane-path-entry add|remove user|machine FOLDER
//
// Exit status: 0 the Path changed, 1 nothing to do (the folder was already there, or was not
// there), 2 failure (the Path is left as it was). The other entries keep their text, order and
// empty places, and the value keeps its type (REG_EXPAND_SZ or REG_SZ).
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Exit { Changed = 0, NothingToDo = 1, Failed = 2 };

constexpr wchar_t kUserKey[] = L"Environment";
constexpr wchar_t kMachineKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
constexpr wchar_t kValue[] = L"Path";

// Entries match whatever the letter case, and with or without one closing backslash.
bool sameFolder(std::wstring_view entry, std::wstring_view folder)
{
    const auto trimmed = [](std::wstring_view text) {
        while (!text.empty() && (text.back() == L'\\' || text.back() == L'/'))
            text.remove_suffix(1);
        return text;
    };
    entry = trimmed(entry);
    folder = trimmed(folder);
    return !entry.empty() &&
           CompareStringOrdinal(entry.data(), int(entry.size()), folder.data(), int(folder.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring_view> entries(std::wstring_view path)
{
    std::vector<std::wstring_view> out;
    for (;;) {
        const auto end = path.find(L';');
        out.push_back(path.substr(0, end));
        if (end == std::wstring_view::npos)
            return out;
        path.remove_prefix(end + 1);
    }
}

struct PathValue {
    bool exists = false;
    DWORD type = REG_EXPAND_SZ;  // what Windows gives a new user Path
    std::wstring text;
};

// Reads the whole value, however long. False on a value that is not a string.
bool readPath(HKEY key, PathValue& value)
{
    std::vector<BYTE> bytes(4096);
    for (;;) {
        DWORD type = 0;
        DWORD size = DWORD(bytes.size());
        const LSTATUS status = RegQueryValueExW(key, kValue, nullptr, &type, bytes.data(), &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return true;
        if (status == ERROR_MORE_DATA) {
            bytes.resize(std::size_t(size) + sizeof(wchar_t));
            continue;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        value.exists = true;
        value.type = type;
        value.text.assign(reinterpret_cast<const wchar_t*>(bytes.data()), size / sizeof(wchar_t));
        // The stored value may or may not end in its terminator.
        while (!value.text.empty() && value.text.back() == L'\0')
            value.text.pop_back();
        return true;
    }
}

bool writePath(HKEY key, const PathValue& value)
{
    if (value.text.empty())
        return RegDeleteValueW(key, kValue) == ERROR_SUCCESS;
    const DWORD size = DWORD((value.text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, kValue, 0, value.type, reinterpret_cast<const BYTE*>(value.text.c_str()), size) ==
           ERROR_SUCCESS;
}

Exit add(PathValue& value, std::wstring_view folder)
{
    for (const auto entry : entries(value.text))
        if (sameFolder(entry, folder))
            return Exit::NothingToDo;
    if (!value.text.empty() && value.text.back() != L';')
        value.text += L';';
    value.text += folder;
    return Exit::Changed;
}

// Takes out every entry naming the folder, with the separator before it (or after it, for the
// first). A Path left empty is deleted: it only held what the installer put there.
Exit remove(PathValue& value, std::wstring_view folder)
{
    std::wstring kept;
    bool removed = false;
    bool first = true;
    for (const auto entry : entries(value.text)) {
        if (sameFolder(entry, folder)) {
            removed = true;
            continue;
        }
        if (!first)
            kept += L';';
        kept += entry;
        first = false;
    }
    if (!removed)
        return Exit::NothingToDo;
    value.text = kept;
    return Exit::Changed;
}

int usage()
{
    std::fputs("usage: vorlane-path-entry add|remove user|machine FOLDER\n", stderr);
    return int(Exit::Failed);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return usage();
    const std::wstring_view action = argv[1], scope = argv[2], folder = argv[3];
    const bool adding = action == L"add";
    if ((!adding && action != L"remove") || (scope != L"user" && scope != L"machine") || folder.empty() ||
        folder.find(L';') != std::wstring_view::npos)
        return usage();
    const bool machine = scope == L"machine";

    HKEY key = nullptr;
    if (RegCreateKeyExW(machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, machine ? kMachineKey : kUserKey, 0, nullptr,
                        0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        std::fputs("vorlane-path-entry: cannot open the environment's registry key\n", stderr);
        return int(Exit::Failed);
    }
    PathValue value;
    Exit result = Exit::Failed;
    if (!readPath(key, value))
        std::fputs("vorlane-path-entry: the Path in the registry is not a string; left as it is\n", stderr);
    else {
        result = adding ? add(value, folder) : remove(value, folder);
        if (result == Exit::Changed && !writePath(key, value)) {
            std::fputs("vorlane-path-entry: cannot write the Path\n", stderr);
            result = Exit::Failed;
        }
    }
    RegCloseKey(key);
    if (result == Exit::Changed) {
        // Explorer and new command prompts read the environment again.
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                            SMTO_ABORTIFHUNG, 5000, nullptr);
        std::printf("%s the %s Path\n", adding ? "Added to" : "Removed from", machine ? "machine's" : "user's");
    } else if (result == Exit::NothingToDo)
        std::printf("The %s Path %s\n", machine ? "machine's" : "user's",
                    adding ? "already holds the folder" : "does not hold the folder");
    return int(result);
}

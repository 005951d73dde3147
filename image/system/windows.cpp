// The system layer on Windows: wide names throughout, UTF-8 at the interface.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

#include "image/system/errors.h"
#include "image/system/platform.h"
#include "image/system/temporary_table.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::string toUtf8(const wchar_t* text, std::size_t length)
{
    if (length == 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
    std::string result(std::size_t(std::max(size, 0)), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text, int(length), result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring fromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring result(std::size_t(std::max(size, 0)), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), result.data(), size);
    return result;
}

std::string errorMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string message = length ? toUtf8(buffer, length) : "System error " + std::to_string(code) + ".";
    if (buffer)
        ::LocalFree(buffer);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

constexpr const char* kNotRegular = "It is not a regular file.";
constexpr const char* kMadeUpLink = "It is a symbolic link, and a name the program makes up is never followed.";
constexpr const char* kReadOnly = "The file is read-only.";
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The temporary files of writes in flight, for the console handler (which runs on a thread of
// its own).
constinit sys::TemporaryTable<wchar_t, 1024> gTemporaries;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        // Opened with FILE_SHARE_DELETE: each goes when its handle does.
        gTemporaries.removeListed([](const wchar_t* name) { ::DeleteFileW(name); });
    }
    return FALSE;  // the default handler ends the process as usual
}

[[noreturn]] void refuseTarget(const fs::path& path, const std::string& reason)
{
    throw EFCreateError(fileErrorMessage("Cannot create file", pathToUtf8(path), reason));
}

// The name to hand to the system: a long absolute name gets the "\\?\" form, which lifts the
// 260-unit MAX_PATH limit so a legal 255-unit name in a deep folder can still be written.
std::wstring systemName(const fs::path& path)
{
    const std::wstring& name = path.native();
    if (name.size() < 248 || name.rfind(L"\\\\?\\", 0) == 0)
        return name;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return name;
    const std::wstring full = absolute.lexically_normal().make_preferred().native();
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// ReplaceFileW needs whole names: wine refuses a name relative to the current folder ("The
// directory name is invalid"), and a whole name means the same on every system.
std::wstring wholeName(const fs::path& path)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return systemName(ec ? path : absolute.lexically_normal().make_preferred());
}

bool moveOver(const fs::path& from, const fs::path& to)
{
    return ::MoveFileExW(systemName(from).c_str(), systemName(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

HANDLE handleOf(std::intptr_t h)
{
    return reinterpret_cast<HANDLE>(h);
}

// Opens an existing file for `access` when it is a regular file on a disk; otherwise returns
// INVALID_HANDLE_VALUE with the reason. Folders are opened (backup semantics) only to be refused
// with the same words as devices, pipes and consoles.
HANDLE openRegular(const fs::path& path, DWORD access, std::string& reason)
{
    const HANDLE h = ::CreateFileW(systemName(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        reason = errorMessage(::GetLastError());
        return h;
    }
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(h);
        reason = kNotRegular;
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

std::uint64_t nextRandom()
{
    static std::atomic<std::uint64_t> counter{0};
    LARGE_INTEGER ticks {};
    ::QueryPerformanceCounter(&ticks);
    std::uint64_t z = std::uint64_t(ticks.QuadPart) ^ (std::uint64_t(::GetCurrentProcessId()) << 32) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(toUtf8(wide[i], std::wcslen(wide[i])));
    ::LocalFree(wide);
    return arguments;
}

fs::path pathFromUtf8(const std::string& name)
{
    return fs::path(fromUtf8(name));
}

std::string pathToUtf8(const fs::path& path)
{
    return toUtf8(path.c_str(), path.native().size());
}

CommandLineHabits commandLineHabits()
{
    return {true, true};
}

bool isTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

void prepareConsole()
{
    ::SetConsoleOutputCP(CP_UTF8);
    for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE h = ::GetStdHandle(which);
        DWORD mode = 0;
        if (h != INVALID_HANDLE_VALUE && h && ::GetConsoleMode(h, &mode))
            ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

void installInterruptCleanup()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

namespace sys {

std::string lastErrorMessage()
{
    return errorMessage(::GetLastError());
}

InputFile::InputFile(const fs::path& path) : path_(path), handle_(-1)
{
    std::string reason;
    const HANDLE h = openRegular(path, GENERIC_READ, reason);
    if (h == INVALID_HANDLE_VALUE)
        throw EFOpenError(fileErrorMessage("Cannot open file", pathToUtf8(path), reason));
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(h, &size)) {
        const std::string why = lastErrorMessage();
        ::CloseHandle(h);
        throw EFOpenError(fileErrorMessage("Cannot open file", pathToUtf8(path), why));
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    length_ = size.QuadPart > 0 ? std::uint64_t(size.QuadPart) : 0;
}

InputFile::~InputFile()
{
    ::CloseHandle(handleOf(handle_));
}

std::size_t InputFile::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size)
{
    const DWORD chunk = DWORD(std::min<std::size_t>(size, std::size_t{1} << 30));
    OVERLAPPED at{};
    at.Offset = DWORD(offset & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD done = 0;
    if (!::ReadFile(handleOf(handle_), data, chunk, &done, &at)) {
        if (::GetLastError() == ERROR_HANDLE_EOF)
            return 0;
        throw EReadError(fileErrorMessage("Cannot read file", pathToUtf8(path_), lastErrorMessage()));
    }
    return done;
}

std::size_t InputFile::read(std::uint8_t* data, std::size_t size)
{
    const DWORD chunk = DWORD(std::min<std::size_t>(size, std::size_t{1} << 30));
    DWORD done = 0;
    if (!::ReadFile(handleOf(handle_), data, chunk, &done, nullptr))
        throw EReadError(fileErrorMessage("Cannot read file", pathToUtf8(path_), lastErrorMessage()));
    return done;
}

bool regularFileLength(const fs::path& path, std::uint64_t& length, std::string& reason)
{
    const HANDLE h = openRegular(path, 0, reason);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size {};
    const bool measured = ::GetFileSizeEx(h, &size);
    if (!measured)
        reason = lastErrorMessage();
    ::CloseHandle(h);
    length = size.QuadPart > 0 ? std::uint64_t(size.QuadPart) : 0;
    return measured;
}

fs::path writeTarget(const fs::path& path, LinkPolicy links)
{
    DWORD attributes = ::GetFileAttributesW(systemName(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return path;  // a new file; a missing folder is reported when it is created
        refuseTarget(path, errorMessage(error));
    }
    fs::path target = path;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (links == LinkPolicy::Refuse)
            refuseTarget(path, kMadeUpLink);
        // Replace the file the link leads to and keep the link; a loop or a dangling link fails here.
        const HANDLE h = ::CreateFileW(systemName(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            refuseTarget(path, lastErrorMessage());
        std::wstring final(32768, L'\0');
        const DWORD length = ::GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED);
        const std::string why = lastErrorMessage();
        ::CloseHandle(h);
        if (length == 0 || length >= final.size())
            refuseTarget(path, why);
        final.resize(length);
        target = fs::path(final);
        attributes = ::GetFileAttributesW(systemName(target).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            refuseTarget(path, lastErrorMessage());
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        refuseTarget(path, kNotRegular);
    std::string reason;
    const HANDLE h = openRegular(target, 0, reason);  // a device name such as NUL or COM1 ends here
    if (h == INVALID_HANDLE_VALUE)
        refuseTarget(path, reason);
    ::CloseHandle(h);
    if (attributes & FILE_ATTRIBUTE_READONLY)
        refuseTarget(path, kReadOnly);
    return onDiskName(target);
}

fs::path onDiskName(const fs::path& path)
{
    // The system's own listing of the one name gives its spelling on disk.
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(systemName(path).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return path;
    ::FindClose(search);
    const fs::path listed(found.cFileName);
    return listed == path.filename() ? path : path.parent_path() / listed;
}

fs::path temporaryNamePattern(const fs::path& targetName)
{
    static const std::wstring suffix = L".vorlane-XXXXXX";
    std::wstring name = targetName.native();
    const std::size_t room = kNameLimit - 1 - suffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF)
            --cut;  // never split a surrogate pair
        name.resize(cut);
    }
    return fs::path(L"." + name + suffix);
}

TemporaryFile::TemporaryFile(const fs::path& target, const std::string& shownName)
    : target_(target), shownName_(shownName), handle_(-1)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::wstring pattern = temporaryNamePattern(target.filename()).native();
    static const wchar_t digits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = pattern;
        std::uint64_t random = nextRandom();
        for (std::size_t i = name.size() - 6; i < name.size(); ++i, random /= 36)
            name[i] = digits[random % 36];
        const fs::path candidate = folder / name;
        const HANDLE h = ::CreateFileW(systemName(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            name_ = candidate;
            exists_ = true;
            slot_ = gTemporaries.list(systemName(candidate));
            return;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            throw EFCreateError(fileErrorMessage("Cannot create file", shownName, errorMessage(error)));
    }
    throw EFCreateError(fileErrorMessage("Cannot create file", shownName, errorMessage(ERROR_FILE_EXISTS)));
}

TemporaryFile::~TemporaryFile()
{
    remove();
}

void TemporaryFile::failWrite(const std::string& reason)
{
    remove();
    throw EWriteError(std::string(kMsgStreamWrite) + ". " + fileErrorMessage("Could not write", shownName_, reason));
}

void TemporaryFile::writeGathered(std::span<const std::span<const std::uint8_t>> parts)
{
    for (const std::span<const std::uint8_t>& part : parts)
        write(part);
}

void TemporaryFile::write(std::span<const std::uint8_t> data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = DWORD(std::min<std::size_t>(data.size() - done, std::size_t{1} << 30));
        DWORD written = 0;
        if (!::WriteFile(handleOf(handle_), data.data() + done, chunk, &written, nullptr))
            failWrite(lastErrorMessage());
        if (written == 0)
            failWrite(errorMessage(ERROR_WRITE_FAULT));
        done += written;
    }
}

std::uint64_t TemporaryFile::appendCopied(InputFile&, std::uint64_t, std::uint64_t)
{
    // Windows has no call that copies a range between two open files; the caller copies.
    return 0;
}

void TemporaryFile::flushToDisk()
{
    if (!::FlushFileBuffers(handleOf(handle_)))
        failWrite(lastErrorMessage());
}

void TemporaryFile::close()
{
    const HANDLE h = handleOf(handle_);
    handle_ = -1;
    if (!::CloseHandle(h))
        failWrite(lastErrorMessage());
}

void TemporaryFile::flushClosedToDisk()
{
    const HANDLE h = ::CreateFileW(systemName(name_).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        failWrite(lastErrorMessage());
    const bool flushed = ::FlushFileBuffers(h);
    const std::string why = flushed ? std::string() : lastErrorMessage();
    ::CloseHandle(h);
    if (!flushed)
        failWrite(why);
}

void TemporaryFile::replaceTarget()
{
    const DWORD attributes = ::GetFileAttributesW(systemName(target_).c_str());
    const bool targetExists = attributes != INVALID_FILE_ATTRIBUTES;
    bool placed = false;
    DWORD error = 0;
    if (targetExists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        remove();  // a folder took the name after the file was written
        throw EFCreateError(fileErrorMessage("Cannot create file", shownName_, kNotRegular));
    }
    if (targetExists) {
        // A file another program holds open without letting it be deleted cannot be replaced:
        // say so before ReplaceFileW tries, which leaves stray files behind on some systems.
        const HANDLE probe = ::CreateFileW(systemName(target_).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            const DWORD why = ::GetLastError();
            remove();
            throw EFCreateError(fileErrorMessage("Cannot create file", shownName_, errorMessage(why)));
        }
        ::CloseHandle(probe);
        // Keeps the old file's attributes and security, and either replaces it or leaves it whole.
        placed = ::ReplaceFileW(wholeName(target_).c_str(), wholeName(name_).c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
        error = placed ? 0 : ::GetLastError();
        if (!placed && (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)) {
            // The old file is already out of the way: the new one must take its name, and is kept
            // whatever happens, since it is now the only copy.
            placed = moveOver(name_, target_);
            if (!placed) {
                const std::string why = lastErrorMessage();
                exists_ = false;
                gTemporaries.unlist(slot_);
                slot_ = -1;
                throw EFCreateError(fileErrorMessage("Cannot create file", shownName_, why) +
                                    " The new file was kept as \"" + pathToUtf8(name_) + "\".");
            }
        }
    } else {
        placed = moveOver(name_, target_);
        error = placed ? 0 : ::GetLastError();
    }
    if (!placed) {
        remove();
        throw EFCreateError(fileErrorMessage("Cannot create file", shownName_, errorMessage(error)));
    }
    exists_ = false;
    gTemporaries.unlist(slot_);
    slot_ = -1;
}

void TemporaryFile::remove()
{
    if (handle_ != -1) {
        ::CloseHandle(handleOf(handle_));
        handle_ = -1;
    }
    if (exists_) {
        ::DeleteFileW(systemName(name_).c_str());
        exists_ = false;
    }
    gTemporaries.unlist(slot_);
    slot_ = -1;
}

// Windows backs ordinary allocations with small pages; large pages need a privilege users lack.
void adviseHugePages(void*, std::size_t) {}

void syncFolder(const fs::path&)
{
    // Renames are made durable by MOVEFILE_WRITE_THROUGH and the file system's own journal.
}

bool syncFileSystem(const fs::path&)
{
    return false;
}

} // namespace sys

} // namespace vorlane

#include "image/file_io.h"

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "image/errors.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vorlane {

namespace fs = std::filesystem;

#ifndef _WIN32

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Follows a chain of symbolic links to the file they name, so that a save replaces that file
// and leaves the links in place. A dangling link names the file to be created.
fs::path resolveLinks(const fs::path& path)
{
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(current, ec))
            return current;
        const fs::path target = fs::read_symlink(current, ec);
        if (ec)
            return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

} // namespace

std::vector<std::uint8_t> readWholeFile(const std::string& path, std::uint64_t maxBytes)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw EFOpenError(fileErrorMessage("Cannot open file", path, systemMessage(errno)));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw EReadError(fileErrorMessage("Cannot read file", path, systemMessage(errno)));
    if (S_ISDIR(st.st_mode))
        throw EFOpenError(fileErrorMessage("Cannot open file", path, systemMessage(EISDIR)));
    const std::uint64_t size = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    if (size > maxBytes)
        throw EReadError(fileErrorMessage("Cannot read file", path, "The file is too large."));
    std::vector<std::uint8_t> data;
    try {
        data.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    }
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::read(fd.get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError(fileErrorMessage("Cannot read file", path, systemMessage(errno)));
        if (n == 0)
            throw EReadError(fileErrorMessage("Cannot read file", path,
                                              "The file became shorter while it was read."));
        done += std::size_t(n);
    }
    return data;
}

std::uint64_t probeFileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EInOutError(fileErrorMessage("Cannot open file", path, systemMessage(errno)));
    if (S_ISDIR(st.st_mode))
        throw EInOutError(fileErrorMessage("Cannot open file", path, systemMessage(EISDIR)));
    return st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
}

namespace {

enum class SyncNow { Yes, No };

// Writes the parts to a new temporary file beside `target`, with the old file's permissions, and
// returns its name. On failure the temporary file is gone and the target untouched.
std::string writeTemporary(const std::string& path, const fs::path& target,
                           std::initializer_list<std::span<const std::uint8_t>> parts, SyncNow sync)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tempName(".");
    tempName += target.filename().string();
    tempName += ".vorlane-XXXXXX";
    std::string temp = (folder / tempName).string();

    FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.get() < 0)
        throw EFCreateError(fileErrorMessage("Cannot create file", path, systemMessage(errno)));

    auto fail = [&](int errorNumber) {
        ::close(fd.release());
        ::unlink(temp.c_str());
        throw EWriteError(std::string(kMsgStreamWrite) + " " +
                          fileErrorMessage("Could not write", path, systemMessage(errorNumber)));
    };

    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            // Keeping the owner needs privileges we may not have; the permissions still carry over.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.get(), mode) != 0)
        fail(errno);

    for (const auto& part : parts) {
        std::size_t done = 0;
        while (done < part.size()) {
            const ssize_t n = ::write(fd.get(), part.data() + done, part.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail(n < 0 ? errno : EIO);
            done += std::size_t(n);
        }
    }
    if (sync == SyncNow::Yes && ::fsync(fd.get()) != 0)
        fail(errno);
    if (::close(fd.release()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        throw EWriteError(std::string(kMsgStreamWrite) + " " + fileErrorMessage("Could not write", path, systemMessage(e)));
    }
    return temp;
}

void putInPlace(const std::string& path, const std::string& target, const std::string& temp)
{
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        throw EFCreateError(fileErrorMessage("Cannot create file", path, systemMessage(e)));
    }
}

fs::path folderOf(const std::string& target)
{
    const fs::path p(target);
    return p.has_parent_path() ? p.parent_path() : fs::path(".");
}

// Makes renames in the folder durable.
void syncFolder(const fs::path& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

} // namespace

void safeWriteFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts)
{
    const std::string target = resolveLinks(fs::path(path)).string();
    const std::string temp = writeTemporary(path, target, parts, SyncNow::Yes);
    putInPlace(path, target, temp);
    syncFolder(folderOf(target));
}

SafeWriteBatch::~SafeWriteBatch()
{
    for (const Staged& s : staged_)
        ::unlink(s.temp.c_str());
}

void SafeWriteBatch::stage(const std::string& path, std::span<const std::uint8_t> data)
{
    const std::string target = resolveLinks(fs::path(path)).string();
    staged_.push_back({path, target, writeTemporary(path, target, {data}, SyncNow::No)});
}

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::commit()
{
    std::vector<Staged> staged = std::move(staged_);
    staged_.clear();
    std::vector<fs::path> folders;
    for (const Staged& s : staged)
        if (std::find(folders.begin(), folders.end(), folderOf(s.target)) == folders.end())
            folders.push_back(folderOf(s.target));

    // Every new file must be on disk before any of them replaces an old one.
    std::vector<Failure> failures;
    std::vector<Staged> synced;
    bool wholeDiskSynced = true;
#ifdef __linux__
    for (const fs::path& folder : folders) {
        FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        wholeDiskSynced = wholeDiskSynced && dir.get() >= 0 && ::syncfs(dir.get()) == 0;
    }
#else
    wholeDiskSynced = false;
#endif
    for (Staged& s : staged) {
        if (!wholeDiskSynced) {
            FileDescriptor fd(::open(s.temp.c_str(), O_RDONLY | O_CLOEXEC));
            if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
                const int e = errno;
                ::unlink(s.temp.c_str());
                failures.push_back({s.path, std::string(kMsgStreamWrite) + " " +
                                                fileErrorMessage("Could not write", s.path, systemMessage(e))});
                continue;
            }
        }
        synced.push_back(std::move(s));
    }
    for (const Staged& s : synced) {
        try {
            putInPlace(s.path, s.target, s.temp);
        } catch (const Exception& e) {
            failures.push_back({s.path, e.what()});
        }
    }
    for (const fs::path& folder : folders)
        syncFolder(folder);
    return failures;
}

#else // _WIN32: the same contract through the standard library.

std::vector<std::uint8_t> readWholeFile(const std::string& path, std::uint64_t maxBytes)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw EFOpenError(fileErrorMessage("Cannot open file", path, systemMessage(errno)));
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec || size > maxBytes) {
        std::fclose(f);
        throw EReadError(fileErrorMessage("Cannot read file", path, ec ? ec.message() : "The file is too large."));
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
    const std::size_t n = std::fread(data.data(), 1, data.size(), f);
    std::fclose(f);
    if (n != data.size())
        throw EReadError(fileErrorMessage("Cannot read file", path, "The file could not be read whole."));
    return data;
}

std::uint64_t probeFileSize(const std::string& path)
{
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (ec)
        throw EInOutError(fileErrorMessage("Cannot open file", path, ec.message()));
    return size;
}

void safeWriteFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts)
{
    const fs::path target = fs::path(path);
    const fs::path temp = fs::path(path + ".vorlane-tmp");
    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f)
        throw EFCreateError(fileErrorMessage("Cannot create file", path, systemMessage(errno)));
    bool ok = true;
    for (const auto& part : parts)
        ok = ok && std::fwrite(part.data(), 1, part.size(), f) == part.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok)
        fs::rename(temp, target, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        throw EWriteError(std::string(kMsgStreamWrite) + " " + fileErrorMessage("Could not write", path, ""));
    }
}

SafeWriteBatch::~SafeWriteBatch()
{
    std::error_code ec;
    for (const Staged& s : staged_)
        fs::remove(s.temp, ec);
}

void SafeWriteBatch::stage(const std::string& path, std::span<const std::uint8_t> data)
{
    const std::string temp = path + ".vorlane-tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        throw EFCreateError(fileErrorMessage("Cannot create file", path, systemMessage(errno)));
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        std::error_code ec;
        fs::remove(temp, ec);
        throw EWriteError(std::string(kMsgStreamWrite) + " " + fileErrorMessage("Could not write", path, ""));
    }
    staged_.push_back({path, path, temp});
}

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::commit()
{
    std::vector<Failure> failures;
    for (const Staged& s : staged_) {
        std::error_code ec;
        fs::rename(s.temp, s.target, ec);
        if (ec) {
            fs::remove(s.temp, ec);
            failures.push_back({s.path, fileErrorMessage("Cannot create file", s.path, ec.message())});
        }
    }
    staged_.clear();
    return failures;
}

#endif

} // namespace vorlane

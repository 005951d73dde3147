// The system layer on POSIX systems (Linux, macOS).
#include "image/system/platform.h"
#include "image/system/temporary_table.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>

#include "image/system/errors.h"
#include "image/system/text.h"

namespace vorlane {

namespace fs = std::filesystem;

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

fs::path pathFromUtf8(const std::string& name)
{
    return fs::path(name);
}

std::string pathToUtf8(const fs::path& path)
{
    return path.native();
}

CommandLineHabits commandLineHabits()
{
    return {false, false};
}

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void prepareConsole() {}

namespace {

constexpr const char* kNotRegular = "It is not a regular file.";
constexpr const char* kReadOnly = "The file is read-only.";
constexpr const char* kMadeUpLink = "It is a symbolic link, and a name the program makes up is never followed.";

// The temporary files of writes in flight, for the interrupt handler, which does only
// async-signal-safe work: atomic loads of lock-free flags, unlink.
constinit sys::TemporaryTable<char, 4096> gTemporaries;

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the interrupts back while a temporary file is created, listed, put in place or removed,
// so the handler never sees one that exists but is not listed.
class InterruptsHeld {
public:
    InterruptsHeld()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kInterrupts)
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};

extern "C" void onInterrupt(int signalNumber)
{
    const int savedErrno = errno;
    gTemporaries.removeListed([](const char* name) { ::unlink(name); });
    // The signal stays blocked until this handler returns, then ends the process as it would have.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

[[noreturn]] void refuseTarget(const fs::path& path, const std::string& reason)
{
    throw EFCreateError(fileErrorMessage("Cannot create file", pathToUtf8(path), reason));
}

} // namespace

void installInterruptCleanup()
{
    for (int s : kInterrupts) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        for (int other : kInterrupts)
            sigaddset(&action.sa_mask, other);
        ::sigaction(s, &action, nullptr);
    }
}

namespace sys {

std::string lastErrorMessage()
{
    return systemMessage(errno);
}

InputFile::InputFile(const fs::path& path) : path_(path), handle_(-1)
{
    auto refuse = [&](const std::string& reason) {
        if (handle_ >= 0)
            ::close(int(handle_));
        throw EFOpenError(fileErrorMessage("Cannot open file", pathToUtf8(path), reason));
    };
    // Asked before opening, so a device is never opened; asked again of the opened file, which a
    // FIFO reaches without waiting for a writer thanks to O_NONBLOCK.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        refuse(systemMessage(errno));
    if (!S_ISREG(st.st_mode))
        refuse(kNotRegular);
    handle_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle_ < 0)
        refuse(systemMessage(errno));
    const int fd = int(handle_);
    if (::fstat(fd, &st) != 0)
        refuse(systemMessage(errno));
    if (!S_ISREG(st.st_mode))
        refuse(kNotRegular);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refuse(systemMessage(errno));
    length_ = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
}

InputFile::~InputFile()
{
    ::close(int(handle_));
}

std::size_t InputFile::read(std::uint8_t* data, std::size_t size)
{
    const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
    for (;;) {
        const ssize_t n = ::read(int(handle_), data, chunk);
        if (n >= 0)
            return std::size_t(n);
        if (errno != EINTR)
            throw EReadError(fileErrorMessage("Cannot read file", pathToUtf8(path_), systemMessage(errno)));
    }
}

std::size_t InputFile::readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size)
{
    const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
    for (;;) {
        const ssize_t n = ::pread(int(handle_), data, chunk, off_t(offset));
        if (n >= 0)
            return std::size_t(n);
        if (errno != EINTR)
            throw EReadError(fileErrorMessage("Cannot read file", pathToUtf8(path_), systemMessage(errno)));
    }
}

bool regularFileLength(const fs::path& path, std::uint64_t& length, std::string& reason)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        reason = systemMessage(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = kNotRegular;
        return false;
    }
    length = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    return true;
}

fs::path writeTarget(const fs::path& path, LinkPolicy links)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return path;  // a new file; a missing folder is reported when it is created
        refuseTarget(path, systemMessage(errno));
    }
    fs::path target = path;
    if (S_ISLNK(st.st_mode)) {
        if (links == LinkPolicy::Refuse)
            refuseTarget(path, kMadeUpLink);
        // Follow the chain to the file it names, so that file is replaced and the links stay. A
        // dangling link names the file to be created; a loop is refused.
        for (int hops = 0;; ++hops) {
            if (hops == 40)
                refuseTarget(path, systemMessage(ELOOP));
            std::error_code ec;
            const fs::path next = fs::read_symlink(target, ec);
            if (ec)
                refuseTarget(path, ec.message());
            target = next.is_absolute() ? next : target.parent_path() / next;
            if (::lstat(target.c_str(), &st) != 0) {
                if (errno == ENOENT)
                    return target;
                refuseTarget(path, systemMessage(errno));
            }
            if (!S_ISLNK(st.st_mode))
                break;
        }
    }
    if (!S_ISREG(st.st_mode))
        refuseTarget(path, kNotRegular);
    // The folder may let us replace a file its owner made read-only; the user's intent is on the
    // file, so it is honoured before anything is written. A file without any write permission is
    // read-only for root too, as it is on Windows.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        refuseTarget(path, systemMessage(errno));
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        refuseTarget(path, kReadOnly);
    return onDiskName(target);
}

fs::path onDiskName(const fs::path& path)
{
    const std::string name = path.filename().native();
    const std::string flipped = flipAsciiCase(name);
    if (flipped == name)
        return path;
    // Only where the other spelling is the same file does the file system ignore letter case; the
    // folder's listing then holds the spelling. Elsewhere one failed lookup is all it costs.
    struct stat own {};
    struct stat other {};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (::lstat(path.c_str(), &own) != 0 || ::lstat((folder / flipped).c_str(), &other) != 0 ||
        own.st_ino != other.st_ino || own.st_dev != other.st_dev)
        return path;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string listed = it->path().filename().native();
        struct stat entry {};
        if (sameNameIgnoringCase(listed, name) && ::lstat(it->path().c_str(), &entry) == 0 &&
            entry.st_ino == own.st_ino && entry.st_dev == own.st_dev)
            return path.parent_path() / listed;
    }
    return path;
}

fs::path temporaryNamePattern(const fs::path& targetName)
{
    static const std::string suffix = ".vorlane-XXXXXX";
    std::string name = targetName.native();
    const std::size_t room = kNameLimit - 1 - suffix.size();
    if (name.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;  // never split a UTF-8 sequence
        name.resize(cut);
    }
    return fs::path("." + name + suffix);
}

TemporaryFile::TemporaryFile(const fs::path& target, const std::string& shownName)
    : target_(target), shownName_(shownName), handle_(-1)
{
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = (folder / temporaryNamePattern(target.filename())).native();
    {
        InterruptsHeld held;
        const int fd = ::mkstemp(name.data());
        if (fd < 0)
            throw EFCreateError(fileErrorMessage("Cannot create file", shownName, systemMessage(errno)));
        handle_ = fd;
        name_ = name;
        exists_ = true;
        slot_ = gTemporaries.list(name);
    }
    const int fd = int(handle_);
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        failWrite(systemMessage(errno));

    struct stat old {};
    mode_t mode;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Keeping the owner needs privileges we may not have; the permissions still carry over.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0)
        failWrite(systemMessage(errno));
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

void TemporaryFile::write(std::span<const std::uint8_t> data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(int(handle_), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWrite(systemMessage(n < 0 ? errno : EIO));
        done += std::size_t(n);
    }
}

std::uint64_t TemporaryFile::appendCopied(InputFile& from, std::uint64_t offset, std::uint64_t size)
{
    std::uint64_t done = 0;
#ifdef __linux__
    while (done < size) {
        loff_t at = loff_t(offset + done);
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(size - done, std::uint64_t{1} << 30));
        const ssize_t n = ::copy_file_range(int(from.handle_), &at, int(handle_), nullptr, chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Files the kernel cannot copy between (other file systems on older kernels, some network
        // and special file systems) are copied through the program.
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            break;
        if (n < 0)
            failWrite(systemMessage(errno));
        if (n == 0)
            break;  // the input ended
        done += std::uint64_t(n);
    }
#else
    (void)from;
    (void)offset;
    (void)size;
#endif
    return done;
}

void TemporaryFile::writeGathered(std::span<const std::span<const std::uint8_t>> parts)
{
#ifdef IOV_MAX
    constexpr std::size_t kMaxParts = IOV_MAX;
#else
    constexpr std::size_t kMaxParts = 16;
#endif
    constexpr std::size_t kBatch = std::min<std::size_t>(kMaxParts, 1024);
    iovec vectors[kBatch];
    std::size_t next = 0;     // first part not yet handed to the system
    std::size_t skip = 0;     // bytes of parts[next] already written
    while (next < parts.size()) {
        std::size_t count = 0;
        for (std::size_t i = next; i < parts.size() && count < kBatch; ++i) {
            const std::size_t from = i == next ? skip : 0;
            if (parts[i].size() == from)
                continue;
            vectors[count].iov_base = const_cast<std::uint8_t*>(parts[i].data() + from);
            vectors[count].iov_len = parts[i].size() - from;
            ++count;
        }
        if (count == 0)
            return;
        const ssize_t n = ::writev(int(handle_), vectors, int(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWrite(systemMessage(n < 0 ? errno : EIO));
        // Step past what was written, which may end inside a part.
        std::size_t left = std::size_t(n);
        while (next < parts.size()) {
            const std::size_t rest = parts[next].size() - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            ++next;
            skip = 0;
        }
    }
}

void TemporaryFile::flushToDisk()
{
    if (::fsync(int(handle_)) != 0)
        failWrite(systemMessage(errno));
}

void TemporaryFile::close()
{
    const int fd = int(handle_);
    handle_ = -1;
    if (::close(fd) != 0)
        failWrite(systemMessage(errno));
}

void TemporaryFile::flushClosedToDisk()
{
    const int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        failWrite(systemMessage(errno));
    const bool synced = ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    if (!synced)
        failWrite(systemMessage(e));
}

void TemporaryFile::replaceTarget()
{
    InterruptsHeld held;
    if (::rename(name_.c_str(), target_.c_str()) != 0) {
        const int e = errno;
        remove();
        throw EFCreateError(fileErrorMessage("Cannot create file", shownName_, systemMessage(e)));
    }
    exists_ = false;
    gTemporaries.unlist(slot_);
    slot_ = -1;
}

void TemporaryFile::remove()
{
    InterruptsHeld held;
    if (handle_ >= 0) {
        ::close(int(handle_));
        handle_ = -1;
    }
    if (exists_) {
        ::unlink(name_.c_str());
        exists_ = false;
    }
    gTemporaries.unlist(slot_);
    slot_ = -1;
}

void adviseHugePages(void* data, std::size_t size)
{
#ifdef MADV_HUGEPAGE
    // Only whole huge pages inside the block can be advised.
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

void syncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool syncFileSystem(const fs::path& folder)
{
#ifdef __linux__
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
#else
    (void)folder;
    return false;
#endif
}

} // namespace sys

} // namespace vorlane

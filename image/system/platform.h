// Everything that differs between operating systems, behind one interface: UTF-8 names and
// arguments, the console, and the file primitives the file layer builds its safe reads and writes
// from. One implementation per system (posix.cpp, windows.cpp); callers never test
// which system they run on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vorlane {

// The program's arguments as UTF-8: argv as it is on POSIX systems; on Windows the wide command
// line, so that names outside the ANSI code page arrive whole.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// A name given as UTF-8 (an argument, a message) as a path, and back; on POSIX systems the bytes
// are kept as they are.
std::filesystem::path pathFromUtf8(const std::string& name);
std::string pathToUtf8(const std::filesystem::path& path);

// What the system's command lines leave to the program. Windows shells hand "*" and "?" to the
// program as they are, and Windows programs answer "/?" with their help; POSIX shells expand
// wildcards themselves, and "/?" is a file name there.
struct CommandLineHabits {
    bool programExpandsWildcards;
    bool slashQuestionIsHelp;
};
CommandLineHabits commandLineHabits();

// Whether the stream is an interactive terminal.
bool isTerminal(std::FILE* stream);

// Lets the console show UTF-8 text and the "\r\033[K" line clearing of a progress bar. Call once
// at start; does nothing where the terminal already does both.
void prepareConsole();

// From now on SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and closing the console)
// first remove the temporary files of the writes in flight, then end the process as the signal
// would have. Call once at start. A signal the process ignores stays ignored.
void installInterruptCleanup();

namespace sys {

// The system's reason for the last failed call, as a sentence for an error message.
std::string lastErrorMessage();

// An input opened for reading. Only a regular file is opened: a FIFO, device, socket or folder is
// refused at once (EFOpenError "... It is not a regular file."), without waiting for a writer.
class InputFile {
public:
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::uint64_t length() const { return length_; }
    // Reads up to `size` bytes; fewer only at the end of the file. Fails with EReadError.
    std::size_t read(std::uint8_t* data, std::size_t size);
    // Reads up to `size` bytes from `offset` without moving the read position; fewer only at the
    // end of the file. Fails with EReadError.
    std::size_t readAt(std::uint64_t offset, std::uint8_t* data, std::size_t size);
    // As readAt, calling it until `size` bytes are in or the file ends; the bytes read.
    std::size_t readAllAt(std::uint64_t offset, std::uint8_t* data, std::size_t size)
    {
        std::size_t done = 0;
        while (done < size) {
            const std::size_t n = readAt(offset + done, data + done, size - done);
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

private:
    friend class TemporaryFile;  // copies from the file by its handle
    std::filesystem::path path_;
    std::intptr_t handle_;
    std::uint64_t length_ = 0;
};

// The length of a regular file, asked of the file system only. Returns false and sets `reason`
// when the file cannot be measured or is not a regular file.
bool regularFileLength(const std::filesystem::path& path, std::uint64_t& length, std::string& reason);

// How a name that is a symbolic link is treated when it is written.
enum class LinkPolicy {
    Follow,  // the file the link points to is replaced; the link stays (names the user gives)
    Refuse,  // the name is refused (names the program makes up inside a folder)
};

// The file a write to `path` replaces: the name itself, or the file its links lead to. Refuses,
// with EFCreateError naming `path`, a target that exists but is not a regular file, a link loop,
// a link under LinkPolicy::Refuse, and an existing file the user may not write.
std::filesystem::path writeTarget(const std::filesystem::path& path, LinkPolicy links);

// The name under which its folder lists the existing file `path`: on a file system that ignores
// letter case, "uklogo.pak" names the game's UKLOGO.PAK, and a file put in its place must keep
// that spelling. `path` itself where the spelling is the same, or no such file exists.
std::filesystem::path onDiskName(const std::filesystem::path& path);

// A temporary file created exclusively beside a target, under a name that fits the system's name
// limit and starts with "." followed by (the start of) the target's name and ".vorlane-". It is
// listed for removal by the interrupt cleanup until it is put in place or removed; the destructor
// removes it unless it was put in place.
class TemporaryFile {
public:
    // Fails with EFCreateError naming `shownName`.
    TemporaryFile(const std::filesystem::path& target, const std::string& shownName);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& name() const { return name_; }
    // Each fails with EWriteError and removes the file.
    void write(std::span<const std::uint8_t> data);
    // Writes the parts one after another, as few system calls as the system allows.
    void writeGathered(std::span<const std::span<const std::uint8_t>> parts);
    // Appends up to `size` bytes of `from`, from `offset` on, where the system can move them
    // between the files itself, as `cp` does, without passing them through the program. Returns how
    // many it appended: fewer when the system cannot (none on some systems) or when `from` ends
    // first; the caller writes the rest. Fails as write() does.
    std::uint64_t appendCopied(InputFile& from, std::uint64_t offset, std::uint64_t size);
    void flushToDisk();
    void close();
    // Reopens a closed file to flush it to disk (a batch flushes after writing everything).
    void flushClosedToDisk();
    // Replaces the target with this file in one step; the target's old file stays whole on
    // failure (EFCreateError) and this file is removed.
    void replaceTarget();
    void remove();

private:
    [[noreturn]] void failWrite(const std::string& reason);

    std::filesystem::path target_;
    std::filesystem::path name_;
    std::string shownName_;
    std::intptr_t handle_;
    int slot_ = -1;
    bool exists_ = false;
};

// Asks the system to back [data, data + size) with huge pages where it can (fewer page faults
// when a large buffer is first touched); a hint only, which may do nothing.
void adviseHugePages(void* data, std::size_t size);

// Makes the names just put in place in `folder` durable, where the system needs that.
void syncFolder(const std::filesystem::path& folder);

// Flushes every file of the file system holding `folder` to disk at once, where the system can;
// false when each file must be flushed on its own.
bool syncFileSystem(const std::filesystem::path& folder);

// The longest name of a folder entry, in the system's units (bytes on POSIX, UTF-16 units on
// Windows), and the temporary name for `targetName` cut to fit it. Exposed for the tests.
inline constexpr std::size_t kNameLimit = 255;
std::filesystem::path temporaryNamePattern(const std::filesystem::path& targetName);

} // namespace sys

} // namespace vorlane

// Bounded file reads, the read-only size probe and the one safe way every writer replaces a file.
// Names are paths; messages show them as UTF-8. Only regular files are read or replaced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/system/platform.h"

namespace vorlane {

using sys::LinkPolicy;

// Reads the whole file. Fails with EFOpenError or EReadError naming the file and the system's
// reason; a file that is not a regular file (FIFO, device, socket, folder) is refused at once
// with EFOpenError; a file longer than `maxBytes` is refused from its length, before anything is
// read, with EReadError giving both lengths.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path,
                                        std::uint64_t maxBytes = std::uint64_t{2} << 30);

// Reads `size` bytes of `file` from `offset`; a file that ends first became shorter while it was
// read, which fails with EReadError naming `path`.
void readExactlyAt(sys::InputFile& file, const std::filesystem::path& path, std::uint64_t offset,
                   std::uint8_t* data, std::size_t size);

// The first `maxBytes` bytes of a file (all of it when shorter) and the file's whole length.
struct FilePrefix {
    std::vector<std::uint8_t> bytes;
    std::uint64_t length = 0;
};
FilePrefix readFilePrefix(const std::filesystem::path& path, std::uint64_t maxBytes);

// The length of a file to be read, asked of the file system only. Fails with EFOpenError naming
// the file: the system's reason, or that it is not a regular file.
std::uint64_t fileLength(const std::filesystem::path& path);

// As fileLength, failing with EInOutError (the probe the desktop program makes before loading).
std::uint64_t probeFileSize(const std::filesystem::path& path);

// Whether the file system holding the existing folder ignores letter case in names, as Windows'
// and macOS' do (and a FAT stick's on Linux): asked of the folder itself, by a temporary file
// made there and looked up under its name in the other letter case. False where the folder
// cannot be written (nothing will be written there either).
bool folderIgnoresCase(const std::filesystem::path& folder);

// Writes `data` into the file at `path` in place, when that is an empty regular file: a file
// with nothing in it has nothing to protect, and whoever made it empty (a thumbnailing service
// handing over where its picture goes) may read it through the handle it holds, which a file
// put in its place would not reach. Returns false, having written nothing, for anything else
// (no such file, a file with bytes in it, a folder or device); fails with EWriteError when the
// write itself fails.
bool fillEmptyFile(const std::filesystem::path& path, std::span<const std::uint8_t> data);

// Writes `parts` one after another to a temporary file created beside the target, flushes it to
// disk, then puts it in place of the target in one step. On any failure the temporary file is
// removed, the old file is left as it was, and EFCreateError or EWriteError names the file and
// the reason. Refused before anything is written: an existing target that is not a regular file,
// that the user may not write, or a link loop; under LinkPolicy::Refuse, a name that is a
// symbolic link. The new file keeps the old one's permissions; under LinkPolicy::Follow a
// symbolic link keeps pointing at the file, which is replaced.
void safeWriteFile(const std::filesystem::path& path, std::initializer_list<std::span<const std::uint8_t>> parts,
                   LinkPolicy links = LinkPolicy::Follow);

inline void safeWriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                          LinkPolicy links = LinkPolicy::Follow)
{
    safeWriteFile(path, {data}, links);
}

// As above, for parts only known at run time (a header and rows, say), written with as few
// system calls as the system allows.
void safeWriteFile(const std::filesystem::path& path, std::span<const std::span<const std::uint8_t>> parts,
                   LinkPolicy links = LinkPolicy::Follow);

// safeWriteFile for a file written piece by piece: the target is checked and refused as there, and
// the temporary file created, on construction; append() adds to it; commit() flushes it to disk and
// puts it in place. Dropped without commit() (a failure on the way), it removes the temporary file
// and leaves the target as it was. Failures are those of safeWriteFile.
class SafeFileWriter {
public:
    // Where a streamed file's bytes go.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void append(std::span<const std::uint8_t> data) = 0;
        virtual void append(std::span<const std::span<const std::uint8_t>> parts) = 0;
    };

    explicit SafeFileWriter(const std::filesystem::path& path, LinkPolicy links = LinkPolicy::Follow);
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void append(std::span<const std::uint8_t> data);
    void append(std::span<const std::span<const std::uint8_t>> parts);
    // Appends `size` bytes of `from` (read from `fromPath`), from `offset` on: moved by the system
    // itself where it can, as `cp` copies, else through a small buffer. Fails with EReadError when
    // `from` ends first.
    void appendFrom(sys::InputFile& from, const std::filesystem::path& fromPath, std::uint64_t offset,
                    std::uint64_t size);
    void commit();

    // The writer as a sink, for code that also writes into a batch.
    Sink& sink() { return sink_; }

private:
    class Forward : public Sink {
    public:
        explicit Forward(SafeFileWriter& writer) : writer_(writer) {}
        void append(std::span<const std::uint8_t> data) override { writer_.append(data); }
        void append(std::span<const std::span<const std::uint8_t>> parts) override { writer_.append(parts); }

    private:
        SafeFileWriter& writer_;
    };

    std::filesystem::path target_;
    std::unique_ptr<sys::TemporaryFile> temp_;
    Forward sink_{*this};
};

// Replaces many files with the same guarantee as safeWriteFile, but flushes the disk once a group
// instead of once a file: the new files of a group are written beside their targets, flushed to
// disk together, then each put in place. A group is put in place when it holds `maxFiles` files
// or `maxBytes` bytes (so the free space a batch needs at once stays bounded), and at commit().
// A batch dropped without commit() removes the temporary files of its last group.
class SafeWriteBatch {
public:
    struct Failure {
        std::string path;  // UTF-8
        std::string message;
    };
    struct GroupLimits {
        std::size_t maxFiles = 64;
        std::uint64_t maxBytes = std::uint64_t{256} << 20;
    };

    SafeWriteBatch() = default;
    explicit SafeWriteBatch(GroupLimits limits) : limits_(limits) {}
    ~SafeWriteBatch();
    SafeWriteBatch(const SafeWriteBatch&) = delete;
    SafeWriteBatch& operator=(const SafeWriteBatch&) = delete;

    // Writes `data` to a temporary file beside the target; fails and refuses as safeWriteFile
    // does, leaving the target untouched. May first put the files of a full group in place.
    void stage(const std::filesystem::path& path, std::span<const std::uint8_t> data,
               LinkPolicy links = LinkPolicy::Follow);
    // As stage, for a file of `bytes` bytes that `fill` writes piece by piece into the sink it is
    // given. A failure inside `fill` removes the temporary file and leaves the target untouched.
    void stageStreamed(const std::filesystem::path& path, std::uint64_t bytes,
                       const std::function<void(SafeFileWriter::Sink&)>& fill, LinkPolicy links = LinkPolicy::Follow);
    // Puts every staged file in place. Returns the files (of every group of this batch since the
    // last commit) that could not be put in place, with the reason; their targets are untouched.
    std::vector<Failure> commit();

private:
    struct Staged {
        std::string path;  // as the caller named it, UTF-8
        std::unique_ptr<sys::TemporaryFile> temp;
        std::filesystem::path folder;
    };
    void commitGroup();

    GroupLimits limits_;
    std::vector<Staged> staged_;
    std::uint64_t stagedBytes_ = 0;
    std::vector<Failure> failures_;
};

} // namespace vorlane

// Whole-file reads, the read-only size probe and the one safe way every writer replaces a file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace vorlane {

// Reads the whole file. Fails with EFOpenError or EReadError naming the file and the system's
// reason; a file larger than `maxBytes` fails with EReadError.
std::vector<std::uint8_t> readWholeFile(const std::string& path,
                                        std::uint64_t maxBytes = std::uint64_t{2} << 30);

// The file's length in bytes, asked of the file system only (nothing is opened for writing).
// Fails with EInOutError naming the file and the system's reason.
std::uint64_t probeFileSize(const std::string& path);

// Writes `parts` one after another to a temporary file beside `path`, flushes and syncs it, then
// renames it over the target. On any failure the temporary file is removed, the old file is left
// as it was, and EFCreateError or EWriteError names the file and the reason. The new file keeps
// the old one's permissions; a symbolic link keeps pointing at the file, which is replaced.
void safeWriteFile(const std::string& path, std::initializer_list<std::span<const std::uint8_t>> parts);

inline void safeWriteFile(const std::string& path, std::span<const std::uint8_t> data)
{
    safeWriteFile(path, {data});
}

// Replaces many files with the same guarantee as safeWriteFile, but syncs the disk once for the
// whole batch instead of once a file: every new file is written beside its target first, then all
// of them are synced together, then each is renamed into place. Nothing is replaced before
// commit(); a batch dropped without commit() removes its temporary files.
class SafeWriteBatch {
public:
    struct Failure {
        std::string path;
        std::string message;
    };

    SafeWriteBatch() = default;
    ~SafeWriteBatch();
    SafeWriteBatch(const SafeWriteBatch&) = delete;
    SafeWriteBatch& operator=(const SafeWriteBatch&) = delete;

    // Writes `data` to a temporary file beside `path`; fails as safeWriteFile does, leaving the
    // target untouched.
    void stage(const std::string& path, std::span<const std::uint8_t> data);
    // Syncs every staged file, then puts each in place. Returns the files that could not be put
    // in place, with the reason; their targets are untouched.
    std::vector<Failure> commit();

private:
    struct Staged {
        std::string path;    // as the caller named it
        std::string target;  // the file a link points to, or the path itself
        std::string temp;
    };
    std::vector<Staged> staged_;
};

} // namespace vorlane

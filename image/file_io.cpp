/*
 * Reads files whole or in part and writes them so that a target is replaced only by a complete,
 * flushed file. Reading checks the length against a limit before allocating, turns failed
 * allocation into EOutOfMemory, and keeps reading until the buffer is full. SafeWriteBatch stages
 * each file as a closed temporary file, then commits the staged files in groups bounded by a file
 * count and a byte total. Within a group, every new file is brought to disk before any target is
 * replaced. Per-file failures are collected and returned by commit instead of being thrown.
 */
#include "image/file_io.h"

#include <algorithm>
#include <limits>
#include <new>

#include "image/errors.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path)
{
    return pathToUtf8(path);
}

fs::path folderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::vector<std::uint8_t> allocateFor(std::uint64_t size)
{
    // A length beyond size_t, possible on 32-bit builds, is refused before the cast could truncate
    // it.
    if (size > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory(kMsgOutOfMemory);
    try {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(kMsgOutOfMemory);
    }
}

void readExactly(sys::InputFile& file, const fs::path& path, std::vector<std::uint8_t>& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t n = file.read(data.data() + done, data.size() - done);
        // Short reads just continue the loop. A zero return before the buffer is full means the
        // file shrank after its length was taken.
        if (n == 0)
            throw EReadError(fileErrorMessage("Cannot read file", shown(path),
                                              "The file became shorter while it was read."));
        done += n;
    }
}

} // namespace

std::vector<std::uint8_t> readWholeFile(const fs::path& path, std::uint64_t maxBytes)
{
    sys::InputFile file(path);
    // The limit is checked before allocating, so an oversized file costs no memory.
    if (file.length() > maxBytes)
        throw EReadError(fileErrorMessage(
            "Cannot read file", shown(path),
            "It is " + std::to_string(file.length()) + " bytes long, more than the " + std::to_string(maxBytes) +
                " bytes its kind can use."));
    std::vector<std::uint8_t> data = allocateFor(file.length());
    readExactly(file, path, data);
    return data;
}

FilePrefix readFilePrefix(const fs::path& path, std::uint64_t maxBytes)
{
    sys::InputFile file(path);
    FilePrefix prefix;
    prefix.length = file.length();
    // Only min(length, maxBytes) bytes are read, while length keeps the whole file's size. A
    // 10000-byte file with maxBytes 4096 gives 4096 bytes and length 10000.
    prefix.bytes = allocateFor(std::min(prefix.length, maxBytes));
    readExactly(file, path, prefix.bytes);
    return prefix;
}

std::uint64_t fileLength(const fs::path& path)
{
    std::uint64_t length = 0;
    std::string reason;
    if (!sys::regularFileLength(path, length, reason))
        throw EFOpenError(fileErrorMessage("Cannot open file", shown(path), reason));
    return length;
}

std::uint64_t probeFileSize(const fs::path& path)
{
    std::uint64_t length = 0;
    std::string reason;
    // Same check as fileLength, but failure is reported as EInOutError instead of EFOpenError.
    if (!sys::regularFileLength(path, length, reason))
        throw EInOutError(fileErrorMessage("Cannot open file", shown(path), reason));
    return length;
}

void safeWriteFile(const fs::path& path, std::initializer_list<std::span<const std::uint8_t>> parts, LinkPolicy links)
{
    const fs::path target = sys::writeTarget(path, links);
    sys::TemporaryFile temp(target, shown(path));
    for (const auto& part : parts)
        temp.write(part);
    // The data is flushed before the close and the replace, and the folder is synced afterwards.
    temp.flushToDisk();
    temp.close();
    temp.replaceTarget();
    sys::syncFolder(folderOf(target));
}

SafeWriteBatch::~SafeWriteBatch() = default;

void SafeWriteBatch::stage(const fs::path& path, std::span<const std::uint8_t> data, LinkPolicy links)
{
    // The min keeps room at 0 instead of wrapping when the staged total already exceeds maxBytes:
    // maxBytes 100 with 120 staged gives 0.
    const std::uint64_t room = limits_.maxBytes - std::min(stagedBytes_, limits_.maxBytes);
    // A full group is committed before this file joins it. An empty group always accepts the file,
    // so a single file larger than maxBytes still stages on its own.
    if (!staged_.empty() && (staged_.size() >= limits_.maxFiles || data.size() > room))
        commitGroup();
    const fs::path target = sys::writeTarget(path, links);
    auto temp = std::make_unique<sys::TemporaryFile>(target, shown(path));
    temp->write(data);
    // The temporary file is only closed here; flushing waits for commitGroup.
    temp->close();
    staged_.push_back({shown(path), std::move(temp), folderOf(target)});
    stagedBytes_ += data.size();
}

void SafeWriteBatch::commitGroup()
{
    // Staging state is reset first, so the next stage call starts a fresh group.
    std::vector<Staged> group = std::move(staged_);
    staged_.clear();
    stagedBytes_ = 0;
    std::vector<fs::path> folders;
    for (const Staged& s : group)
        if (std::find(folders.begin(), folders.end(), s.folder) == folders.end())
            folders.push_back(s.folder);

    // Every new file of the group must be on disk before any of them replaces an old one.
    bool wholeDiskSynced = true;
    for (const fs::path& folder : folders)
        wholeDiskSynced = sys::syncFileSystem(folder) && wholeDiskSynced;
    std::vector<Staged*> synced;
    for (Staged& s : group) {
        try {
            // Without a whole-disk sync, each file is flushed on its own. A file whose flush
            // throws is recorded and its target is left untouched.
            if (!wholeDiskSynced)
                s.temp->flushClosedToDisk();
            synced.push_back(&s);
        } catch (const Exception& e) {
            failures_.push_back({s.path, e.what()});
        }
    }
    for (Staged* s : synced) {
        try {
            s->temp->replaceTarget();
        } catch (const Exception& e) {
            failures_.push_back({s->path, e.what()});
        }
    }
    for (const fs::path& folder : folders)
        sys::syncFolder(folder);
}

std::vector<SafeWriteBatch::Failure> SafeWriteBatch::commit()
{
    // Commits the remaining staged files, then hands back every failure gathered since the last
    // commit and clears the list.
    commitGroup();
    std::vector<Failure> failures = std::move(failures_);
    failures_.clear();
    return failures;
}

} // namespace vorlane

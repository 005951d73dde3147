/*
 * Builds bounded reads and whole-file replacement on the sys file primitives. Reads measure the
 * file when it is opened, refuse a length over the limit before allocating anything, and treat a
 * short read as the file having shrunk. SafeFileWriter writes into a TemporaryFile beside the
 * resolved target; commit flushes it, closes it, puts it in place and syncs the folder, and any
 * later call throws EInvalidOperation. SafeWriteBatch stages temporary files in groups bounded by
 * file count and bytes, flushes a whole group before any file replaces its target, and collects
 * per-file failures for commit to return.
 */
#include "image/system/file_io.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/system/text.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path)
{
    return pathToUtf8(path);
}

// A bare name such as "a.pak" has no parent path, so its folder is ".", the current one.
fs::path folderOf(const fs::path& target)
{
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// Appends straight to a temporary file of a batch.
class TemporarySink : public SafeFileWriter::Sink {
public:
    explicit TemporarySink(sys::TemporaryFile& file) : file_(file) {}
    void append(std::span<const std::uint8_t> data) override { file_.write(data); }
    void append(std::span<const std::span<const std::uint8_t>> parts) override { file_.writeGathered(parts); }

private:
    sys::TemporaryFile& file_;
};

std::vector<std::uint8_t> allocateFor(std::uint64_t size)
{
    // A 64-bit length past size_t would wrap in the cast inside allocateZeroed, so it is refused
    // here as out of memory.
    if (size > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory(kMsgOutOfMemory);
    return allocateZeroed(size);
}

} // namespace

void readExactlyAt(sys::InputFile& file, const fs::path& path, std::uint64_t offset, std::uint8_t* data,
                   std::size_t size)
{
    if (file.readAllAt(offset, data, size) != size)
        throw EReadError(
            fileErrorMessage("Cannot read file", shown(path), "The file became shorter while it was read."));
}

std::vector<std::uint8_t> readWholeFile(const fs::path& path, std::uint64_t maxBytes)
{
    sys::InputFile file(path);
    if (file.length() > maxBytes)
        throw EReadError(fileErrorMessage(
            "Cannot read file", shown(path),
            "It is " + std::to_string(file.length()) + " bytes long, more than the " + std::to_string(maxBytes) +
                " bytes its kind can use."));
    std::vector<std::uint8_t> data = allocateFor(file.length());
    // The length was measured at open; if the file shrank since, readExactlyAt throws EReadError.
    readExactlyAt(file, path, 0, data.data(), data.size());
    return data;
}

FilePrefix readFilePrefix(const fs::path& path, std::uint64_t maxBytes)
{
    sys::InputFile file(path);
    FilePrefix prefix;
    prefix.length = file.length();
    // Reads min(length, maxBytes) bytes: a 10-byte file with maxBytes 4 gives 4 bytes and length
    // 10.
    prefix.bytes = allocateFor(std::min(prefix.length, maxBytes));
    readExactlyAt(file, path, 0, prefix.bytes.data(), prefix.bytes.size());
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
    // The same check as fileLength; only the exception class differs.
    if (!sys::regularFileLength(path, length, reason))
        throw EInOutError(fileErrorMessage("Cannot open file", shown(path), reason));
    return length;
}

bool folderIgnoresCase(const fs::path& folder)
{
    try {
        // The probe is created exclusively, as every write is, so an unwritable folder throws and
        // ends in the false branch.
        sys::TemporaryFile probe(folder / "case-probe", pathToUtf8(folder));
        probe.close();
        // The probe's name with its ASCII letters in the other case; only a case-ignoring file
        // system resolves it to the probe.
        const fs::path other = probe.name().parent_path() / pathFromUtf8(flipAsciiCase(pathToUtf8(probe.name().filename())));
        std::error_code error;
        const bool same = fs::equivalent(probe.name(), other, error);
        probe.remove();
        // An error from equivalent, such as the flipped name not existing, counts as
        // case-sensitive.
        return same && !error;
    } catch (const Exception&) {
        return false;
    }
}

bool fillEmptyFile(const fs::path& path, std::span<const std::uint8_t> data)
{
    std::error_code error;
    // Checked before opening, so a missing file or a folder returns false without anything being
    // created.
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) != 0 || error)
        return false;
    // Opened for update, so nothing is truncated or created; still empty once open, or left alone.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Measured again through the open stream, since the file may have gained bytes after the
    // check.
    if (!file || file.seekg(0, std::ios::end).tellg() != std::streampos(0))
        return false;
    file.seekp(0);
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    file.flush();
    // The stream's state covers the open, the write and the flush, so one test catches a failure
    // in any of them.
    if (!file)
        throw EWriteError(fileErrorMessage("Cannot write file", shown(path), "The file could not be filled in."));
    return true;
}

void safeWriteFile(const fs::path& path, std::initializer_list<std::span<const std::uint8_t>> parts, LinkPolicy links)
{
    safeWriteFile(path, std::span<const std::span<const std::uint8_t>>(parts.begin(), parts.size()), links);
}

void safeWriteFile(const fs::path& path, std::span<const std::span<const std::uint8_t>> parts, LinkPolicy links)
{
    // If append or commit throws, the writer is destroyed uncommitted, which removes the temporary
    // file and leaves the target untouched.
    SafeFileWriter writer(path, links);
    writer.append(parts);
    writer.commit();
}

SafeFileWriter::SafeFileWriter(const fs::path& path, LinkPolicy links)
    : target_(sys::writeTarget(path, links)), temp_(std::make_unique<sys::TemporaryFile>(target_, shown(path)))
{
}

SafeFileWriter::~SafeFileWriter() = default;

void SafeFileWriter::append(std::span<const std::uint8_t> data)
{
    // temp_ is null only after commit().
    if (!temp_)
        throw EInvalidOperation("The file is already committed");
    temp_->write(data);
}

void SafeFileWriter::appendFrom(sys::InputFile& from, const fs::path& fromPath, std::uint64_t offset,
                                std::uint64_t size)
{
    if (!temp_)
        throw EInvalidOperation("The file is already committed");
    // The system copy may move all, some or none of the range; offset and size advance by what it
    // moved, and the loop copies the rest.
    const std::uint64_t moved = temp_->appendCopied(from, offset, size);
    offset += moved;
    size -= moved;
    // What the system did not move goes through a buffer small enough to stay in the cache.
    constexpr std::uint64_t kBlockBytes = std::uint64_t{256} << 10;
    // At most 256 KiB: 600 KiB left over is read as 256, 256, then 88 KiB.
    UninitialisedBytes buffer(std::size_t(std::min(size, kBlockBytes)));
    while (size > 0) {
        const std::size_t count = std::size_t(std::min<std::uint64_t>(buffer.size(), size));
        readExactlyAt(from, fromPath, offset, buffer.data(), count);
        temp_->write(std::span<const std::uint8_t>(buffer.data(), count));
        offset += count;
        size -= count;
    }
}

void SafeFileWriter::append(std::span<const std::span<const std::uint8_t>> parts)
{
    if (!temp_)
        throw EInvalidOperation("The file is already committed");
    temp_->writeGathered(parts);
}

void SafeFileWriter::commit()
{
    if (!temp_)
        throw EInvalidOperation("The file is already committed");
    // The data reaches disk before the rename, so a crash leaves the old file or the whole new
    // one; the folder sync then makes the new name durable.
    temp_->flushToDisk();
    temp_->close();
    temp_->replaceTarget();
    temp_.reset();
    sys::syncFolder(folderOf(target_));
}

SafeWriteBatch::~SafeWriteBatch() = default;

void SafeWriteBatch::stage(const fs::path& path, std::span<const std::uint8_t> data, LinkPolicy links)
{
    stageStreamed(path, data.size(), [&](SafeFileWriter::Sink& sink) { sink.append(data); }, links);
}

void SafeWriteBatch::stageStreamed(const fs::path& path, std::uint64_t bytes,
                                   const std::function<void(SafeFileWriter::Sink&)>& fill, LinkPolicy links)
{
    // What is left under maxBytes, zero once the group is already over: with 256 MiB allowed and
    // 200 MiB staged, a 100 MiB file commits the group first.
    const std::uint64_t room = limits_.maxBytes - std::min(stagedBytes_, limits_.maxBytes);
    // An empty group takes any file, even one larger than maxBytes by itself.
    if (!staged_.empty() && (staged_.size() >= limits_.maxFiles || bytes > room))
        commitGroup();
    const fs::path target = sys::writeTarget(path, links);
    auto temp = std::make_unique<sys::TemporaryFile>(target, shown(path));
    TemporarySink sink(*temp);
    // If fill throws, temp is destroyed before reaching staged_, which removes the temporary file.
    fill(sink);
    temp->close();
    staged_.push_back({shown(path), std::move(temp), folderOf(target)});
    // The caller's figure, not the bytes fill wrote; it only drives the group limit.
    stagedBytes_ += bytes;
}

void SafeWriteBatch::commitGroup()
{
    // Staging state is reset before any disk work, so the next stage starts a fresh group.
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
            if (!wholeDiskSynced)
                s.temp->flushClosedToDisk();
            synced.push_back(&s);
        } catch (const Exception& e) {
            failures_.push_back({s.path, e.what()});
        }
    }
    for (Staged* s : synced) {
        try {
            // Failures are collected rather than thrown, so the rest of the group is still put in
            // place.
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
    commitGroup();
    // Failures gather across every group since the last commit, including groups stageStreamed
    // committed early.
    std::vector<Failure> failures = std::move(failures_);
    failures_.clear();
    return failures;
}

} // namespace vorlane

// Loading and saving images of every kind, in memory and on disk, through the registry of kinds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/system/file_io.h"
#include "image/core/bitmap.h"
#include "image/system/errors.h"
#include "image/kinds/registry.h"
#include "image/kinds/rules.h"
#include "image/files/row_stream.h"

namespace vorlane {

// The steps each kind reports, in order (FileRead comes from loadImageFile, Written from
// saveImageFile; decodeImage and encodeImage report the others):
//   load  ikBmp, ikPng            FileRead, Transferred
//         ikLogoRaw, ikSkyRaw     FileRead, Swapped, Shaped, Transferred
//         ikLogoPak               FileRead, Inflated, Swapped, Shaped, Transferred
//         ikScreenStr, ikFontPc   FileRead, Shaped, Transferred
//   save  ikBmp, ikPng            Packed, Written
//         ikLogoRaw, ikSkyRaw     Packed, Swapped, Written
//         ikLogoPak               Packed, Swapped, Compressed, Written
//         ikScreenStr, ikFontPc   Packed, Written
// A step that fails is not reported, nor any after it.

// Fills `bitmap` from the bytes of a file of `kind`, used as far as the kind reads a file of that
// length. Fails before touching the bitmap when the bytes cannot be decoded: a RAW kind of any
// other length than its own, a file longer than its kind can use, a PAK shorter than its size
// field or whose stream fails to inflate, an STR of more rows than a bitmap holds. A PAK stream, a
// font or an uncompressed BMP that falls short of the image leaves the rest black and says how much
// it held.
std::optional<Shortfall> decodeImage(TImageKind kind, std::span<const std::uint8_t> file, TBitmap& bitmap,
                 const ProgressCallback& progress = {});
// As decodeImage, taking over the bytes, which become the pixels where the kind allows.
std::optional<Shortfall> decodeOwnedImage(TImageKind kind, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                          const ProgressCallback& progress = {});

// Why a file of `length` bytes cannot be read as `kind` (a RAW of another length, a file longer
// than its kind can use), or nothing when it can.
std::optional<std::string> lengthRefusal(TImageKind kind, std::uint64_t length);

// How many of a file's `length` bytes reading it as `kind` uses: all of them, or for a kind whose
// image is a prefix of its file, at most the image's.
std::uint64_t bytesUsed(TImageKind kind, std::uint64_t length);

// sizeMismatch for the bitmap's size.
std::optional<std::string> sizeMismatch(TImageKind kind, const TBitmap& bitmap);

// The bytes of a file of `kind` holding the image. Game kinds first convert the bitmap to their
// depth, which stays. Fails with EInvalidGraphic when sizeMismatch has a message.
std::vector<std::uint8_t> encodeImage(TImageKind kind, TBitmap& bitmap, const ProgressCallback& progress = {});

// For BMP and the headerless kinds, how the image is written as `kind` straight from its rows
// (bitmapRows, streamRows), having checked its size and, for the game kinds, converted it to their
// depth as encodeImage does; nothing for other kinds and for images a BMP writer must copy (RLE
// images held as device pixels, empty ones), which go through encodeImage. Fails as encodeImage.
std::optional<RowTarget> rowsForSaving(TImageKind kind, TBitmap& bitmap);

// What a load learnt of the file beside the image.
struct LoadedFile {
    std::uint64_t length = 0;         // the file's length in bytes
    std::vector<std::uint8_t> head;   // its first bytes (at most 16), for describing it
    std::optional<Shortfall> shortfall;  // the file held less of the image than its kind needs
};

// "ends early: 200000 of 393216 bytes; the rest is black", what both front ends say after the
// file's name.
std::string shortfallText(const Shortfall& shortfall);

// Measures the file, refuses a length its kind cannot use, reads what the kind uses and decodes
// it. A file that yields no pixels at all (an empty file, an STR shorter than a row, a font or BMP
// none of whose bytes reach the image) is refused, leaving the bitmap as it was, where decodeImage
// gives the kind's empty or black image. Every failure names the file and the step that failed. An uncompressed BMP, RAW, STR or font
// that holds all its rows is read straight into the memory that becomes the bitmap's pixels.
LoadedFile loadImageFile(TImageKind kind, const std::filesystem::path& path, TBitmap& bitmap,
                         const ProgressCallback& progress = {});

// One save of a picture to a file, in two steps, so that whatever can refuse the save does so
// before the picture is touched: the constructor checks that the picture fits the kind and makes
// the target's temporary file (refusing a target that is not a regular file, that the user may not
// write, or a folder where nothing can be created), failing as saveImageFile does; write() converts
// the picture to the kind's depth (which stays), writes it and puts the file in place. Dropped
// without write(), it leaves the target as it was.
class ImageFileWriter {
public:
    ImageFileWriter(TImageKind kind, const std::filesystem::path& path, const TBitmap& bitmap);
    ~ImageFileWriter();
    ImageFileWriter(const ImageFileWriter&) = delete;
    ImageFileWriter& operator=(const ImageFileWriter&) = delete;

    void write(TBitmap& bitmap, const ProgressCallback& progress = {});

private:
    TImageKind kind_;
    std::filesystem::path path_;
    std::unique_ptr<SafeFileWriter> writer_;
};

// Encodes the image and replaces the file only once all of it is written. Every failure names the
// file and the step that failed. BMP, RAW, STR and font files are written straight from the
// bitmap's rows, in gathered writes, rather than from a copy of the whole file.
// With a batch, the file is staged there instead, to be put in place with the batch's group; a
// batch's names are made up inside a folder, so a link there is refused rather than followed. This
// is the one save path of both front ends.
void saveImageFile(TImageKind kind, const std::filesystem::path& path, TBitmap& bitmap,
                   const ProgressCallback& progress = {}, SafeWriteBatch* batch = nullptr);

// Writes the file `target` describes from the rows of `source` a block at a time, replacing `path`
// once all of it is written, or staged in `batch` as saveImageFile stages.
void writeRowsFile(const std::filesystem::path& path, RowSource& source, const RowTarget& target,
                   SafeWriteBatch* batch = nullptr);
// The same for a file already in memory.
void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                    SafeWriteBatch* batch = nullptr);

// "kind=logo-pak width=512 height=256 depth=24 size-field=393216 stream-bytes=2122", with
// " ends-early=HELD/NEEDED" (in bytes) after it when the file held less than the image.
std::string describeImageFile(TImageKind kind, const LoadedFile& file, const TBitmap& bitmap);

// The name as the messages show it.
std::string displayName(const std::filesystem::path& path);

// Runs one step of a load or save; a failure keeps its class and gains the file's name and what
// was being done ("Cannot read "x.pak" as a logo PAK file. <reason>").
template <typename Step>
auto inStep(FileStep step, TImageKind kind, const std::filesystem::path& path, Step&& run) -> decltype(run())
{
    try {
        return run();
    } catch (Exception& e) {
        e.SetMessage(failureMessage(step, kind, displayName(path), e.Message()));
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(failureMessage(step, kind, displayName(path), kMsgOutOfMemory));
    }
}

} // namespace vorlane

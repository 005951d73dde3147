// Conversions between files whose pixels lie in rows (the headerless game kinds and uncompressed
// BMP) a block of rows at a time, so no whole image is held; and writing a bitmap's rows to such a
// file without building a copy of it. The bytes written are those of a whole load and save.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "image/system/file_io.h"
#include "image/core/bitmap.h"
#include "image/kinds/registry.h"

namespace vorlane {

class PngRows;

// Rows of an image as they lie in a file or in memory, or as a PNG file's decoder gives them.
struct RowSource {
    int width = 0;
    int height = 0;
    BitmapFormat format;          // the form a whole load gives the bitmap
    BmpDetails details;
    std::uint64_t offset = 0;     // where the first stored row begins
    std::uint64_t stride = 0;     // bytes from one stored row to the next
    bool topDown = true;          // the first stored row is the top row
    bool swapRedBlue = false;     // stored red first (RAW) where the bitmap holds blue first
    std::uint64_t fileLength = 0; // the input file's length
    std::unique_ptr<sys::InputFile> file;  // null: the rows are at `memory`
    std::filesystem::path path;
    const std::uint8_t* memory = nullptr;
    // A PNG file's rows, decoded top to bottom as they are taken, in the bitmap's form.
    std::shared_ptr<PngRows> png;

    RowSource();
    ~RowSource();
    RowSource(RowSource&&) noexcept;
    RowSource& operator=(RowSource&&) noexcept;
};

// Rows of a file being written: what goes before them and the form they take.
struct RowTarget {
    std::vector<std::uint8_t> header;
    BitmapFormat format;
    std::optional<TBitDepth> convertTo;  // the rows change depth on the way
    std::uint64_t stride = 0;
    bool bottomFirst = false;            // BMP: the bottom row is written first
    bool swapRedBlue = false;            // RAW: written red first
    bool png = false;                    // PNG: the rows are encoded as they come (PngRowEncoder)
    std::uint64_t fileBytes = 0;         // header and rows (for PNG, the rows before they are encoded)
};

// The file at `path` read as `kind`, when a whole load would take every row from the file as it
// lies (red and blue exchanged for RAW): a RAW of its own length, an STR of whole screens, a
// font of at least its full length, an uncompressed BMP that holds all its rows; or a PNG that
// is not interlaced, whose rows are decoded top to bottom as they are taken, a few at a time.
// Nothing for anything else, and for a file that cannot be opened or measured: the whole load
// decides those and says why. So a file that ends early (a short font or BMP) never streams: the
// whole load fills what it lacks with black and reports the shortfall, which a stream could not.
// A PNG found damaged while its rows are decoded fails the conversion as its whole load would.
std::optional<RowSource> openRowSource(TImageKind kind, const std::filesystem::path& path);

// The rows of `bitmap`, which must outlive the source and stay unchanged.
RowSource bitmapRows(const TBitmap& bitmap);

// How the image of `source` is written as `kind`, converted to `depth` first where one is given (BMP
// only), as encodeImage would write the loaded image; nothing where that kind is not written in rows
// or the conversion is not one a row at a time gives (the caller takes the whole path): a PNG is
// written from rows without alpha, or with a font's mask, whose form needs no look at the whole
// picture first, and a PNG's rows, which come top to bottom, go only into files written top to
// bottom. The size check (sizeMismatch) is the caller's.
std::optional<RowTarget> rowTargetFor(TImageKind kind, const RowSource& source,
                                      std::optional<TBitDepth> depth = std::nullopt);

// Writes the target's header, then its rows from the source's, a bounded block at a time. Fails
// with EReadError when the input ends early, and as the sink fails.
void streamRows(RowSource& source, const RowTarget& target, SafeFileWriter::Sink& sink);

// Reads every row of a file source into `store`, top row first, `source.stride` bytes a row, as
// they lie in the file (red and blue are not exchanged). A bottom-up file is read a block at a
// time straight into place, then the block's rows are put in order where they are. Fails with
// EReadError when the file ends early.
void readRowsInto(RowSource& source, std::uint8_t* store);

} // namespace vorlane

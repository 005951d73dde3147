#include "image/files/load_save.h"

#include <algorithm>
#include <limits>
#include <new>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/memory.h"
#include "image/core/pixel_transfer.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/rules.h"
#include "image/files/row_stream.h"

namespace vorlane {

namespace {

// Why a file of `length` bytes cannot be `info`'s kind, or nothing when the kind can use it.
std::optional<std::string> lengthRefusal(const ImageKindInfo& info, std::uint64_t length)
{
    const std::string has = "; this one is " + std::to_string(length) + " bytes long.";
    switch (info.use) {
    case FileUse::Exact:
        if (length != info.maxFileBytes)
            return "A " + std::string(info.title) + " file must be " + std::to_string(info.maxFileBytes) +
                   " bytes long" + has;
        break;
    case FileUse::Whole:
        if (length > info.maxFileBytes)
            return "A " + std::string(info.title) + " file is at most " + std::to_string(info.maxFileBytes) +
                   " bytes long" + has;
        break;
    case FileUse::Prefix:
        break;
    }
    return std::nullopt;
}

std::uint64_t bytesUsed(const ImageKindInfo& info, std::uint64_t length)
{
    return info.use == FileUse::Prefix ? std::min(length, info.maxFileBytes) : length;
}

// Why a file of `length` bytes that decoded to `image` gives no picture at all, or nothing when it
// gives one: an empty image, or one whose every pixel is the black a missing byte shows.
std::optional<std::string> noPicture(const ImageKindInfo& info, std::uint64_t length, const TBitmap& image,
                                     const std::optional<Shortfall>& shortfall)
{
    const bool nothingHeld = shortfall && shortfall->held == 0 && shortfall->fill == ShortfallFill::Black;
    if (!image.Empty() && !nothingHeld && length > 0)
        return std::nullopt;
    std::string why = "It holds no picture: ";
    if (length == 0)
        return why + "the file is empty.";
    const std::uint64_t row = std::uint64_t(info.width) * std::uint64_t(info.bytesPerPixel);
    if (image.Empty() && row > 0)
        return why + "it is " + std::to_string(length) + " bytes long, less than one row of " + std::to_string(row) +
               " bytes.";
    return why + "none of its " + std::to_string(length) + " bytes are pixels of the image.";
}

std::optional<Shortfall> decodeOwned(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                     const ProgressCallback& progress)
{
    return withMemory([&] { return info.decode(info, std::move(file), bitmap, progress); });
}

std::vector<std::uint8_t> copyOf(std::span<const std::uint8_t> bytes)
{
    return withMemory([&] { return std::vector<std::uint8_t>(bytes.begin(), bytes.end()); });
}

// Loads a kind whose file is the image's rows, every one of them in the file, by reading them
// straight into the memory that becomes the bitmap's pixels. False, having read nothing into the
// bitmap, for anything else: the whole load then reads the file and says what is wrong with it,
// or how much of the image it lacks.
bool loadRows(TImageKind kind, const std::filesystem::path& path, TBitmap& bitmap, const ProgressCallback& progress,
              LoadedFile& loaded)
{
    // A PNG is loaded whole, where its decoder may hold as much as is quickest.
    if (kind == ikPng)
        return false;
    std::optional<RowSource> source = openRowSource(kind, path);
    if (!source)
        return false;
    const std::uint64_t stride = TBitmap::StrideFor(std::uint64_t(source->width), source->format.bitsPerPixel);
    if (stride != source->stride)
        return false;
    const std::uint64_t bytes = stride * std::uint64_t(source->height);
    if (bytes > std::numeric_limits<std::size_t>::max())
        throw EOutOfMemory(kMsgOutOfMemory);
    PixelStore store = PixelStore::unfilled(std::size_t(bytes));
    readRowsInto(*source, store.data());
    std::uint8_t head[16];
    const std::size_t headBytes = source->file->readAllAt(0, head, sizeof head);
    loaded.length = source->fileLength;
    loaded.head.assign(head, head + headBytes);
    report(progress, CodecStep::FileRead);
    if (source->swapRedBlue) {
        SwapRedBlue(store.data(), std::int64_t(bytes / 3));
        report(progress, CodecStep::Swapped);
    }
    bitmap.AssignStore(source->width, source->height, std::move(source->format), std::move(store), source->details);
    if (!takesAnyDepth(imageKindInfo(kind)))
        report(progress, CodecStep::Shaped);
    report(progress, CodecStep::Transferred);
    return true;
}

} // namespace

std::string displayName(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

std::optional<std::string> lengthRefusal(TImageKind kind, std::uint64_t length)
{
    return lengthRefusal(imageKindInfo(kind), length);
}

std::uint64_t bytesUsed(TImageKind kind, std::uint64_t length)
{
    return bytesUsed(imageKindInfo(kind), length);
}

std::optional<Shortfall> decodeImage(TImageKind kind, std::span<const std::uint8_t> file, TBitmap& bitmap,
                                     const ProgressCallback& progress)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    if (std::optional<std::string> refusal = lengthRefusal(info, file.size()))
        throw EInvalidGraphic(*refusal);
    const std::size_t used = static_cast<std::size_t>(bytesUsed(info, file.size()));
    return decodeOwned(info, copyOf(file.first(used)), bitmap, progress);
}

std::optional<Shortfall> decodeOwnedImage(TImageKind kind, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                          const ProgressCallback& progress)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    if (std::optional<std::string> refusal = lengthRefusal(info, file.size()))
        throw EInvalidGraphic(*refusal);
    file.resize(static_cast<std::size_t>(bytesUsed(info, file.size())));
    return decodeOwned(info, std::move(file), bitmap, progress);
}

std::optional<std::string> sizeMismatch(TImageKind kind, const TBitmap& bitmap)
{
    return sizeMismatch(kind, bitmap.Width(), bitmap.Height());
}

std::optional<RowTarget> rowsForSaving(TImageKind kind, TBitmap& bitmap)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    if (!liesInRows(info))
        return std::nullopt;
    if (std::optional<std::string> message = sizeMismatch(kind, bitmap))
        throw EInvalidGraphic(*message);
    if (!takesAnyDepth(info)) {
        const TBitDepth depth = info.depth;
        bitmap.SetBitDepth(depth);
        if (bitmap.BitDepth() != depth)
            throw EInvalidGraphic(kMsgInvalidPixelFormat);
    }
    return rowTargetFor(kind, bitmapRows(bitmap));
}

std::vector<std::uint8_t> encodeImage(TImageKind kind, TBitmap& bitmap, const ProgressCallback& progress)
{
    if (std::optional<std::string> message = sizeMismatch(kind, bitmap))
        throw EInvalidGraphic(*message);
    const ImageKindInfo& info = imageKindInfo(kind);
    return withMemory([&] { return info.encode(info, bitmap, progress); });
}

LoadedFile loadImageFile(TImageKind kind, const std::filesystem::path& path, TBitmap& bitmap,
                         const ProgressCallback& progress)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    LoadedFile loaded;
    if (loadRows(kind, path, bitmap, progress, loaded))
        return loaded;
    // Measured before anything is read, so a file too long for its kind is refused from its length.
    loaded.length = probeFileSize(path);
    inStep(FileStep::Decoding, kind, path, [&] {
        if (std::optional<std::string> refusal = lengthRefusal(info, loaded.length))
            throw EInvalidGraphic(*refusal);
    });
    const std::uint64_t used = bytesUsed(info, loaded.length);
    std::vector<std::uint8_t> file =
        used < loaded.length ? readFilePrefix(path, used).bytes : readWholeFile(path, info.maxFileBytes);
    if (info.use == FileUse::Exact && file.size() != info.maxFileBytes)
        inStep(FileStep::Decoding, kind, path, [&] { throw EInvalidGraphic(*lengthRefusal(info, file.size())); });
    report(progress, CodecStep::FileRead);
    loaded.head.assign(file.begin(), file.begin() + std::ptrdiff_t(std::min<std::size_t>(file.size(), 16)));
    // Decoded into a bitmap of its own, which takes the place of `bitmap` only once it holds a
    // picture: a file that yields no pixels at all is refused, and the image that was there stays.
    TBitmap decoded;
    loaded.shortfall = inStep(FileStep::Decoding, kind, path, [&] {
        std::optional<Shortfall> shortfall = decodeOwned(info, std::move(file), decoded, progress);
        if (std::optional<std::string> why = noPicture(info, loaded.length, decoded, shortfall))
            throw EInvalidGraphic(*why);
        return shortfall;
    });
    bitmap.Assign(std::move(decoded));
    return loaded;
}

namespace {

// Saves a kind whose file is the image's rows (after a header, for BMP) straight from the
// bitmap's rows, in gathered writes, without building the file in memory first. False when the
// image is not one of those (it then goes through encodeImage); the bitmap may have been converted
// to the kind's depth, as encodeImage would leave it.
bool saveRows(TImageKind kind, const std::filesystem::path& path, TBitmap& bitmap, const ProgressCallback& progress,
              SafeWriteBatch* batch)
{
    const std::optional<RowTarget> target =
        inStep(FileStep::Encoding, kind, path, [&] { return rowsForSaving(kind, bitmap); });
    if (!target)
        return false;
    report(progress, CodecStep::Packed);
    if (target->swapRedBlue)
        report(progress, CodecStep::Swapped);
    RowSource rows = bitmapRows(bitmap);
    writeRowsFile(path, rows, *target, batch);
    report(progress, CodecStep::Written);
    return true;
}

} // namespace

void writeRowsFile(const std::filesystem::path& path, RowSource& source, const RowTarget& target,
                   SafeWriteBatch* batch)
{
    if (batch) {
        batch->stageStreamed(
            path, target.fileBytes, [&](SafeFileWriter::Sink& sink) { streamRows(source, target, sink); },
            LinkPolicy::Refuse);
        return;
    }
    SafeFileWriter writer(path);
    streamRows(source, target, writer.sink());
    writer.commit();
}

void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, SafeWriteBatch* batch)
{
    if (batch)
        batch->stage(path, bytes, LinkPolicy::Refuse);
    else
        safeWriteFile(path, bytes);
}

ImageFileWriter::ImageFileWriter(TImageKind kind, const std::filesystem::path& path, const TBitmap& bitmap)
    : kind_(kind), path_(path)
{
    inStep(FileStep::Encoding, kind, path, [&] {
        if (std::optional<std::string> message = sizeMismatch(kind, bitmap))
            throw EInvalidGraphic(*message);
    });
    writer_ = std::make_unique<SafeFileWriter>(path);
}

ImageFileWriter::~ImageFileWriter() = default;

void ImageFileWriter::write(TBitmap& bitmap, const ProgressCallback& progress)
{
    if (const std::optional<RowTarget> target =
            inStep(FileStep::Encoding, kind_, path_, [&] { return rowsForSaving(kind_, bitmap); })) {
        report(progress, CodecStep::Packed);
        if (target->swapRedBlue)
            report(progress, CodecStep::Swapped);
        RowSource rows = bitmapRows(bitmap);
        streamRows(rows, *target, writer_->sink());
    } else {
        const std::vector<std::uint8_t> bytes =
            inStep(FileStep::Encoding, kind_, path_, [&] { return encodeImage(kind_, bitmap, progress); });
        writer_->append(bytes);
    }
    writer_->commit();
    report(progress, CodecStep::Written);
}

void saveImageFile(TImageKind kind, const std::filesystem::path& path, TBitmap& bitmap,
                   const ProgressCallback& progress, SafeWriteBatch* batch)
{
    if (!batch) {
        ImageFileWriter(kind, path, bitmap).write(bitmap, progress);
        return;
    }
    if (saveRows(kind, path, bitmap, progress, batch))
        return;
    const std::vector<std::uint8_t> bytes =
        inStep(FileStep::Encoding, kind, path, [&] { return encodeImage(kind, bitmap, progress); });
    writeFileBytes(path, bytes, batch);
    report(progress, CodecStep::Written);
}

std::string describeImageFile(TImageKind kind, const LoadedFile& file, const TBitmap& bitmap)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    std::string depth;
    switch (bitmap.BitDepth()) {
    case bd1Bit: depth = "1"; break;
    case bd4Bit: depth = "4"; break;
    case bd8Bit: depth = "8"; break;
    case bd15Bit: depth = "15"; break;
    case bd16Bit: depth = "16"; break;
    case bd24Bit: depth = "24"; break;
    case bd32Bit: depth = "32"; break;
    case bdDevice:
    case bdCustom: depth = std::to_string(bitmap.BitsPerPixel()); break;
    }
    std::string text = std::string("kind=") + info.name + " width=" + std::to_string(bitmap.Width()) +
                       " height=" + std::to_string(bitmap.Height()) + " depth=" + depth;
    if (info.describe)
        text += info.describe(file.head, file.length, bitmap);
    // What of a font lies where the game reads it: its mask is its own fourth byte.
    if (kind == ikFontPc)
        if (const std::optional<FontCellSurvey> survey = surveyFontCells(bitmap, FontMaskFrom::FourthByte))
            text += cellSurveyFields(*survey);
    // The PAK's size field is already among its own facts.
    if (file.shortfall && file.shortfall->fill != ShortfallFill::WrongSizeField)
        text += " ends-early=" + std::to_string(file.shortfall->held) + "/" + std::to_string(file.shortfall->needed);
    return text;
}

std::string shortfallText(const Shortfall& shortfall)
{
    if (shortfall.fill == ShortfallFill::WrongSizeField)
        return "has a wrong size field: " + std::to_string(shortfall.held) + " bytes, where the logo is " +
               std::to_string(shortfall.needed) + " (the game allocates what it says); a save writes it right";
    return "ends early: " + std::to_string(shortfall.held) + " of " + std::to_string(shortfall.needed) +
           (shortfall.fill == ShortfallFill::Black ? " bytes; the rest is black" : " bytes; the last screen is cut short");
}

} // namespace vorlane

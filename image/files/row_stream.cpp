// Reads untrusted input: the headers of BMP files and the rows of headerless game files.
#include "image/files/row_stream.h"

#include <algorithm>
#include <array>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/memory.h"
#include "image/core/pixel_formats.h"
#include "image/core/pixel_transfer.h"
#include "image/codecs/bmp.h"
#include "image/codecs/png.h"
#include "image/codecs/png_decoder.h"
#include "image/codecs/png_samples.h"
#include "image/codecs/png_writer.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/rules.h"

namespace vorlane {

// A PNG file's rows as its whole load gives them to the bitmap, decoded a few at a time. A fault
// found on the way fails as the whole load would, naming the file.
class PngRows {
public:
    PngRows(std::unique_ptr<sys::InputFile> file, const std::filesystem::path& path)
        : file_(std::move(file)), path_(path), source_(*file_, path_), decoder_(source_, PngHolding::Bounded),
          rules_(decoder_.layout()), order_(fileSampleOrder(decoder_.layout().colourType))
    {
    }

    const PngLayout& layout() const { return decoder_.layout(); }
    int outputBits() const { return rules_.outputBits(); }

    // Image rows [first, first + count), `stride` bytes apart, into `out`; rows are taken in order.
    void read(std::uint64_t first, std::size_t count, std::size_t stride, std::uint8_t* out)
    {
        if (first != next_)
            throw EInvalidOperation("PNG rows are read in order");
        try {
            for (std::size_t i = 0; i < count; ++i)
                rules_.storeRow(order_, layout().bitDepth, false, decoder_.nextRow(), out + i * stride);
            next_ += count;
            if (next_ == layout().height)
                decoder_.finish();
        } catch (Exception& e) {
            const std::u8string name = path_.u8string();
            e.SetMessage(failureMessage(FileStep::Decoding, ikPng, std::string(name.begin(), name.end()), e.Message()));
            throw;
        }
    }

private:
    class FileBytes final : public PngSource {
    public:
        FileBytes(sys::InputFile& file, const std::filesystem::path& path) : file_(file), path_(path) {}
        std::uint64_t size() const override { return file_.length(); }
        void read(std::uint64_t offset, std::uint8_t* out, std::size_t size) override
        {
            readExactlyAt(file_, path_, offset, out, size);
        }

    private:
        sys::InputFile& file_;
        const std::filesystem::path& path_;
    };

    std::unique_ptr<sys::InputFile> file_;
    std::filesystem::path path_;
    FileBytes source_;
    PngRowDecoder decoder_;
    PngPixelRules rules_;
    PngSampleOrder order_;
    std::uint64_t next_ = 0;
};

RowSource::RowSource() = default;
RowSource::~RowSource() = default;
RowSource::RowSource(RowSource&&) noexcept = default;
RowSource& RowSource::operator=(RowSource&&) noexcept = default;

namespace {

// A block of rows is read, transformed and written at once: large enough that system calls cost
// little, small enough to stay in the cache and to cost few page faults when a small file is
// converted (a batch makes its buffers afresh for every file).
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;
// How much of a BMP is read to find its rows: headers, masks and a 256-entry colour table fit the
// first amount; a table the header says is longer, the second.
constexpr std::size_t kBmpFirstHeadBytes = 4 * 1024;
constexpr std::size_t kBmpHeadBytes = 64 * 1024;

std::optional<RowSource> headerlessSource(const ImageKindInfo& info, std::uint64_t length)
{
    RowSource source;
    source.width = info.width;
    source.format = packedFormat(info);
    source.stride = std::uint64_t(info.width) * std::uint64_t(info.bytesPerPixel);
    source.swapRedBlue = redFirst(info);
    switch (info.use) {
    case FileUse::Exact:
        if (length != info.maxFileBytes)
            return std::nullopt;
        source.height = info.height;
        break;
    case FileUse::Prefix:
        // A short font is filled up with black by the whole load.
        if (length < info.maxFileBytes)
            return std::nullopt;
        source.height = info.height;
        break;
    case FileUse::Whole: {
        // A screen strip of whole screens; a pack cut short is said by the whole load.
        if (length > info.maxFileBytes)
            return std::nullopt;
        if (info.heightStep > 0 && length % (source.stride * std::uint64_t(info.heightStep)) != 0)
            return std::nullopt;
        const std::uint64_t rows = length / source.stride;
        if (rows == 0 || rows > std::uint64_t(kMaxBitmapSide))
            return std::nullopt;
        source.height = int(rows);
        break;
    }
    }
    return source;
}

// Reads `source` rows [first, first + count) in stored order into `buffer`.
void readStored(RowSource& source, std::uint64_t first, std::size_t count, std::uint8_t* buffer)
{
    readExactlyAt(*source.file, source.path, source.offset + first * source.stride, buffer,
                  count * std::size_t(source.stride));
}

// `source` rows [first, first + count) in stored order, read into `buffer` or pointed at in memory.
const std::uint8_t* storedRows(RowSource& source, std::uint64_t first, std::size_t count, std::uint8_t* buffer)
{
    if (source.png) {
        source.png->read(first, count, std::size_t(source.stride), buffer);
        return buffer;
    }
    if (!source.file)
        return source.memory + source.offset + first * source.stride;
    readStored(source, first, count, buffer);
    return buffer;
}

} // namespace

namespace {

std::optional<RowSource> openPngRows(const ImageKindInfo& info, const std::filesystem::path& path)
{
    if (!pngSupported())
        return std::nullopt;
    try {
        auto file = std::make_unique<sys::InputFile>(path);
        const std::uint64_t length = file->length();
        if (length == 0 || length > info.maxFileBytes)
            return std::nullopt;
        auto rows = std::make_shared<PngRows>(std::move(file), path);
        const PngLayout& png = rows->layout();
        // An interlaced image's rows come only once its passes are put together.
        if (png.interlaced)
            return std::nullopt;
        RowSource source;
        source.width = int(png.width);
        source.height = int(png.height);
        source.format.bitsPerPixel = rows->outputBits();
        source.stride = TBitmap::StrideFor(std::uint64_t(source.width), source.format.bitsPerPixel);
        source.fileLength = length;
        source.path = path;
        source.png = std::move(rows);
        return source;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<RowSource> openRowSource(TImageKind kind, const std::filesystem::path& path)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    if (kind == ikPng)
        return openPngRows(info, path);
    if (!liesInRows(info))
        return std::nullopt;
    std::unique_ptr<sys::InputFile> file;
    try {
        file = std::make_unique<sys::InputFile>(path);
    } catch (const Exception&) {
        return std::nullopt;
    }
    const std::uint64_t length = file->length();
    std::optional<RowSource> source;
    if (info.layout == FileLayout::BmpRows) {
        if (length == 0 || length > info.maxFileBytes)
            return std::nullopt;
        // Headers and a full colour table fit the first read; a longer table, a second.
        std::optional<BmpRowLayout> layout;
        for (std::size_t want : {kBmpFirstHeadBytes, kBmpHeadBytes}) {
            std::vector<std::uint8_t> head(std::size_t(std::min<std::uint64_t>(length, want)));
            if (file->readAllAt(0, head.data(), head.size()) != head.size())
                return std::nullopt;
            layout = uncompressedBmpLayout(head, length);
            if (layout || head.size() == length)
                break;
        }
        if (!layout)
            return std::nullopt;
        source.emplace();
        source->width = layout->width;
        source->height = layout->height;
        source->format = std::move(layout->format);
        source->details = layout->details;
        source->offset = layout->pixelStart;
        source->stride = layout->stride;
        source->topDown = layout->topDown;
    } else {
        source = headerlessSource(info, length);
        if (!source)
            return std::nullopt;
    }
    source->fileLength = length;
    source->file = std::move(file);
    source->path = path;
    return source;
}

RowSource bitmapRows(const TBitmap& bitmap)
{
    RowSource source;
    source.width = bitmap.Width();
    source.height = bitmap.Height();
    source.format = bitmap.Format();
    source.details = bitmap.Details();
    source.stride = bitmap.Stride();
    source.memory = bitmap.Pixels();
    return source;
}

std::optional<RowTarget> rowTargetFor(TImageKind kind, const RowSource& source, std::optional<TBitDepth> depth)
{
    if (source.width <= 0 || source.height <= 0 || source.format.device)
        return std::nullopt;
    const TBitDepth from = TBitmap::DepthOf(source.format);
    const ImageKindInfo& info = imageKindInfo(kind);
    RowTarget target;
    if (kind == ikPng) {
        // Rows with alpha other than a font's mask are looked at whole first, for the form they take.
        if (!pngSupported() || depth || (carriesAlpha(source.format) && !source.format.maskAlpha))
            return std::nullopt;
        target.png = true;
        target.format = source.format;
        target.stride = source.stride;
        target.fileBytes = std::uint64_t(source.width * (carriesAlpha(source.format) ? 4 : 3) + 1) * std::uint64_t(source.height);
        return target;
    }
    if (info.layout == FileLayout::BmpRows) {
        target.format = source.format;
        if (depth && *depth != from) {
            if (*depth == bdCustom || *depth == bdDevice)
                return std::nullopt;
            target.format = formatFor(*depth);
            target.convertTo = *depth;
        }
        target.stride = TBitmap::StrideFor(std::uint64_t(source.width), target.format.bitsPerPixel);
        target.header = bmpHeaderFor(source.width, source.height, target.format, source.details);
        target.bottomFirst = true;
    } else if (liesInRows(info)) {
        if (from != info.depth) {
            target.format = formatFor(info.depth);
            target.convertTo = info.depth;
        } else {
            target.format = source.format;
        }
        target.stride = std::uint64_t(source.width) * std::uint64_t(info.bytesPerPixel);
        // The game kinds' rows have no fill; their widths keep them whole words, so the packed rows
        // are the bitmap's.
        if (target.stride != TBitmap::StrideFor(std::uint64_t(source.width), target.format.bitsPerPixel))
            return std::nullopt;
        target.swapRedBlue = redFirst(info);
    } else {
        return std::nullopt;
    }
    // Rows that keep their form are written as they are stored; a PNG's come top to bottom.
    if (!target.convertTo && target.stride != source.stride)
        return std::nullopt;
    if (source.png && target.bottomFirst)
        return std::nullopt;
    target.fileBytes = target.header.size() + target.stride * std::uint64_t(source.height);
    return target;
}

void readRowsInto(RowSource& source, std::uint8_t* store)
{
    const std::size_t stride = std::size_t(source.stride);
    const int height = source.height;
    if (source.topDown) {
        readStored(source, 0, std::size_t(height), store);
        return;
    }
    const std::size_t blockRows = std::max<std::size_t>(1, kBlockBytes / stride);
    for (int top = 0; top < height;) {
        const int count = int(std::min<std::size_t>(blockRows, std::size_t(height - top)));
        std::uint8_t* block = store + std::size_t(top) * stride;
        readStored(source, std::uint64_t(height - top - count), std::size_t(count), block);
        for (int i = 0, j = count - 1; i < j; ++i, --j)
            std::swap_ranges(block + std::size_t(i) * stride, block + std::size_t(i + 1) * stride,
                             block + std::size_t(j) * stride);
        top += count;
    }
}

namespace {

// Writes a PNG from the source's rows, a block at a time in the order the file holds them, each
// handed to the encoder top to bottom in the form writePng takes from the loaded bitmap.
void streamToPng(RowSource& source, SafeFileWriter::Sink& sink)
{
    const int width = source.width, height = source.height;
    const bool alpha = carriesAlpha(source.format);
    const TBitDepth from = TBitmap::DepthOf(source.format);
    const bool words = from == bd15Bit || from == bd16Bit;
    // 24-bit rows and a mask's 32-bit ones go as they are; every other depth becomes 24 bits.
    const bool converts = !alpha && source.format.bitsPerPixel != 24;
    const std::size_t inStride = std::size_t(source.stride);
    const std::size_t outStride = converts ? std::size_t(width) * 3 : inStride;
    const std::size_t blockRows = std::min<std::size_t>(
        std::size_t(height), std::max<std::size_t>(1, kBlockBytes / std::max(inStride, outStride)));
    const bool ownRows = source.file != nullptr || source.png != nullptr;
    UninitialisedBytes in(ownRows ? blockRows * inStride : 0);
    UninitialisedBytes out(converts || (source.swapRedBlue && !ownRows) ? blockRows * outStride : 0);
    const BitmapFormat bgr = formatFor(bd24Bit);
    PngRowEncoder encoder(width, height, alpha ? PngRowLayout::Bgra : PngRowLayout::Bgr, words,
                          [&sink](std::span<const std::uint8_t> bytes) { sink.append(bytes); });
    for (int top = 0; top < height;) {
        const int count = int(std::min<std::size_t>(blockRows, std::size_t(height - top)));
        const std::uint64_t firstStored = source.topDown ? std::uint64_t(top) : std::uint64_t(height - top - count);
        const std::uint8_t* rows = storedRows(source, firstStored, std::size_t(count), in.data());
        std::size_t stride = inStride;
        if (source.swapRedBlue) {
            // RAW rows have no fill, so a block of them is one run of pixels.
            std::uint8_t* to = ownRows ? in.data() : out.data();
            copySwappingRedBlue(rows, to, std::size_t(count) * std::size_t(width));
            rows = to;
        }
        if (converts) {
            convertRows(source.format, rows, inStride, bd24Bit, bgr, out.data(), outStride, width, count);
            rows = out.data();
            stride = outStride;
        }
        for (int i = 0; i < count; ++i)
            encoder.addRows(rows + std::size_t(source.topDown ? i : count - 1 - i) * stride, stride, 1);
        top += count;
    }
    encoder.finish();
}

} // namespace

void streamRows(RowSource& source, const RowTarget& target, SafeFileWriter::Sink& sink)
{
    if (target.png) {
        streamToPng(source, sink);
        return;
    }
    if (!target.header.empty())
        sink.append(std::span<const std::uint8_t>(target.header));
    const std::size_t inStride = std::size_t(source.stride);
    const std::size_t outStride = std::size_t(target.stride);
    const std::size_t blockRows = std::min<std::size_t>(
        std::size_t(source.height), std::max<std::size_t>(1, kBlockBytes / std::max(inStride, outStride)));
    const int height = source.height;
    const bool converts = target.convertTo.has_value();
    const bool swapOnce = !converts && source.swapRedBlue != target.swapRedBlue;
    // Rows read from a file are ours to change in place; a bitmap's rows are only read. Every
    // buffer is fresh memory, whose first touch costs a page fault per page, so there are as few
    // as the job allows. Red and blue are exchanged only in RAW rows, which have no fill, so a
    // block of them is one run of pixels.
    const bool ownRows = source.file != nullptr || source.png != nullptr;
    UninitialisedBytes in(ownRows ? blockRows * inStride : 0);
    UninitialisedBytes swapped(!ownRows && converts && source.swapRedBlue ? blockRows * inStride : 0);
    UninitialisedBytes out(converts || (swapOnce && !ownRows) ? blockRows * outStride : 0);
    // Rows written through a conversion keep their fill zero, as a whole save's fresh store does.
    const std::uint64_t pixelBytes = (std::uint64_t(source.width) * std::uint64_t(target.format.bitsPerPixel) + 7) / 8;
    if (converts && pixelBytes < outStride)
        std::fill_n(out.data(), out.size(), std::uint8_t{0});
    std::vector<std::span<const std::uint8_t>> parts;
    parts.reserve(blockRows);

    // Output rows are taken in the order the target is written; each block of them is a run of
    // neighbouring stored rows, read in one go, in the order the source stores them.
    for (int done = 0; done < height;) {
        const int count = int(std::min<std::size_t>(blockRows, std::size_t(height - done)));
        const std::size_t pixels = std::size_t(count) * std::size_t(source.width);
        // Image rows (from the top) of this block: [top, top + count).
        const int top = target.bottomFirst ? height - done - count : done;
        const std::uint64_t firstStored = source.topDown ? std::uint64_t(top) : std::uint64_t(height - top - count);
        const std::uint8_t* rows = storedRows(source, firstStored, std::size_t(count), in.data());
        std::size_t stride = inStride;
        if (converts) {
            const std::uint8_t* from = rows;
            if (source.swapRedBlue) {
                std::uint8_t* to = ownRows ? in.data() : swapped.data();
                copySwappingRedBlue(rows, to, pixels);
                from = to;
            }
            convertRows(source.format, from, inStride, *target.convertTo, target.format, out.data(), outStride,
                        source.width, count);
            if (target.swapRedBlue)
                copySwappingRedBlue(out.data(), out.data(), pixels);
            rows = out.data();
            stride = outStride;
        } else if (swapOnce) {
            std::uint8_t* to = ownRows ? in.data() : out.data();
            copySwappingRedBlue(rows, to, pixels);
            rows = to;
        }
        // Stored order is the written order when both run the same way; otherwise the rows of the
        // block are written last first, straight from where they lie.
        const bool sameOrder = source.topDown != target.bottomFirst;
        parts.clear();
        if (sameOrder) {
            parts.emplace_back(rows, std::size_t(count) * stride);
        } else {
            for (int i = count - 1; i >= 0; --i)
                parts.emplace_back(rows + std::size_t(i) * stride, outStride);
        }
        sink.append(std::span<const std::span<const std::uint8_t>>(parts));
        done += count;
    }
}

} // namespace vorlane

// Feeds arbitrary bytes to the PNG reader, as they are and again with every chunk's CRC made
// right (so mutations reach past the checksums), and reads every pixel of what it gives. The ways
// of inflating must agree: whole from memory (libdeflate here, zlib in the Windows build) and a
// block at a time by zlib from offsets of a file take the same files to the same rows, our pieces
// included, so no file reads one way in one build or path and another way elsewhere (libdeflate's
// one leniency aside). Small images
// are written again, to edit, as a thumbnail and in pieces of our own blocks, and must read back
// exactly. Every file the reader takes, the chunk reader must take on its own too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/deflate_engine.h"
#include "image/codecs/png.h"
#include "image/codecs/png_chunks.h"
#include "image/codecs/png_decoder.h"
#include "image/codecs/png_writer.h"
#include "tests/support/png_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The same bytes with the CRC of every whole chunk computed afresh.
Bytes withFixedCrcs(const std::uint8_t* data, std::size_t size)
{
    Bytes out(data, data + size);
    for (std::size_t p = 8; p + 12 <= size;) {
        const std::uint64_t length = (std::uint64_t(data[p]) << 24) | (data[p + 1] << 16) | (data[p + 2] << 8) | data[p + 3];
        if (length > size - p - 12)
            break;
        const std::size_t end = p + 8 + std::size_t(length);
        const std::uint32_t crc = std::uint32_t(crc32(0, data + p + 4, uInt(length + 4)));
        for (int k = 0; k < 4; ++k)
            out[end + std::size_t(k)] = std::uint8_t(crc >> (24 - 8 * k));
        p = end + 4;
    }
    return out;
}

// Every row, or nothing when the file is refused, with the reason.
std::optional<Bytes> rowsOf(vorlane::PngSource& source, vorlane::PngHolding holding, std::string* refusal = nullptr)
{
    try {
        vorlane::PngRowDecoder decoder(source, holding);
        // Images whose rows would take long to compare are left to the reader alone.
        if (std::uint64_t(decoder.rowBytes()) * decoder.layout().height > (std::uint64_t{1} << 22))
            return std::nullopt;
        Bytes rows;
        for (std::uint32_t r = 0; r < decoder.layout().height; ++r) {
            const std::uint8_t* row = decoder.nextRow();
            rows.insert(rows.end(), row, row + decoder.rowBytes());
        }
        decoder.finish();
        return rows;
    } catch (const vorlane::Exception& e) {
        if (refusal)
            *refusal = e.Message();
        return std::nullopt;
    }
}

bool sameImage(const vorlane::TBitmap& a, const vorlane::TBitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.BitDepth() != b.BitDepth())
        return false;
    const std::size_t used = std::size_t(a.Width()) * std::size_t(a.BitsPerPixel() / 8);
    for (int r = 0; r < a.Height(); ++r)
        if (std::memcmp(a.Pixels() + std::size_t(r) * a.Stride(), b.Pixels() + std::size_t(r) * b.Stride(), used) != 0)
            return false;
    return true;
}

// Written with one trial on this thread and a few pieces, so no run waits on starting threads:
// the forms, filters and coders are what is checked here, the threads are the tests'.
void writesBackExactly(const vorlane::TBitmap& bitmap)
{
    vorlane::PngWriteSettings whole;
    whole.coder = vorlane::PngCoder::Whole;
    whole.level = whole.alphaLevel = 1;
    whole.trials = whole.alphaTrials = {vorlane::PngFilters::SteadyEntropyAllFive};
    vorlane::PngWriteSettings pieces;
    pieces.coder = vorlane::PngCoder::Pieces;
    pieces.pieceBytes = 1024;
    const Bytes files[] = {vorlane::writePngWith(bitmap, vorlane::PngPurpose::Editing, whole),
                           vorlane::writePngWith(bitmap, vorlane::PngPurpose::Thumbnail, whole),
                           vorlane::writePngWith(bitmap, vorlane::PngPurpose::Editing, pieces)};
    for (const Bytes& file : files) {
        vorlane::TBitmap back;
        vorlane::readPng(file, back);
        if (!sameImage(back, bitmap))
            __builtin_trap();
    }
}

// Returns a sum of every pixel, so none of the reads can be left out.
std::uint32_t readAndCheck(const std::uint8_t* data, std::size_t size)
{
    // The chunk reader sees every input on its own first.
    bool chunksRead = false;
    vorlane::PngLayout layout;
    try {
        layout = vorlane::readPngChunks({data, size});
        chunksRead = true;
    } catch (const vorlane::Exception&) {
    }
    vorlane::PngMemory memory({data, size});
    test::FileLikeSource onDisk({data, size});
    std::string streamRefusal;
    const std::optional<Bytes> whole = rowsOf(memory, vorlane::PngHolding::Whole);
    const std::optional<Bytes> streamed = rowsOf(onDisk, vorlane::PngHolding::Streamed, &streamRefusal);
    // libdeflate takes the length symbols 286 and 287, which the format forbids, where zlib
    // refuses the stream (png_test pins it); that alone may part the two, never anything else.
    const bool lenientEngine = std::strcmp(vorlane::deflateEngineName(), "libdeflate") == 0;
    if (whole != streamed &&
        !(whole && !streamed && lenientEngine && streamRefusal == "The PNG image is damaged (image data)."))
        __builtin_trap();
    vorlane::TBitmap bitmap;
    try {
        vorlane::readPng({data, size}, bitmap);
    } catch (const vorlane::Exception&) {
        return 0;
    }
    if (size > 0 && (!chunksRead || std::uint32_t(bitmap.Width()) != layout.width ||
                     std::uint32_t(bitmap.Height()) != layout.height ||
                     (bitmap.BitsPerPixel() == 32) != layout.hasAlpha()))
        __builtin_trap();
    std::vector<std::uint32_t> row(std::size_t(bitmap.Width()));
    std::uint32_t sum = 0;
    for (int r = 0; r < bitmap.Height(); ++r) {
        bitmap.RowToArgb32(r, row.data());
        for (std::uint32_t v : row)
            sum += v;
    }
    // Below 64 rows the writer chooses filters on this thread alone.
    if (std::int64_t(bitmap.Width()) * bitmap.Height() <= (1 << 14) && bitmap.Height() < 64)
        writesBackExactly(bitmap);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t sum = readAndCheck(data, size);
    if (size > 8) {
        const Bytes fixed = withFixedCrcs(data, size);
        if (std::memcmp(fixed.data(), data, size) != 0)
            sum += readAndCheck(fixed.data(), fixed.size());
    }
    return int(sum & 0);
}

// Feeds arbitrary bytes to the PNG reader, as they are and again with every chunk's CRC made
// right (so mutations reach past the checksums), reads every pixel of what it gives, and writes
// small images again with the program's writer: a 24- or 32-bit image must come back exactly, in
// whatever form the writer picked. Every file the reader takes, the chunk reader both builds read
// through must take on its own too, with the same size and alpha.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/png.h"
#include "image/codecs/png_chunks.h"

namespace {

// The same bytes with the CRC of every whole chunk computed afresh.
std::vector<std::uint8_t> withFixedCrcs(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> out(data, data + size);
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
    if (std::int64_t(bitmap.Width()) * bitmap.Height() <= (1 << 16)) {
        const std::vector<std::uint8_t> again = vorlane::writePng(bitmap);
        vorlane::TBitmap back;
        vorlane::readPng(again, back);
        if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height() ||
            back.BitDepth() != bitmap.BitDepth())
            __builtin_trap();
        const std::size_t used = std::size_t(bitmap.Width()) * std::size_t(bitmap.BitsPerPixel() / 8);
        for (int r = 0; r < bitmap.Height(); ++r)
            if (std::memcmp(back.Pixels() + std::size_t(r) * back.Stride(),
                            bitmap.Pixels() + std::size_t(r) * bitmap.Stride(), used) != 0)
                __builtin_trap();
    }
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t sum = readAndCheck(data, size);
    if (size > 8) {
        const std::vector<std::uint8_t> fixed = withFixedCrcs(data, size);
        if (std::memcmp(fixed.data(), data, size) != 0)
            sum += readAndCheck(fixed.data(), fixed.size());
    }
    return int(sum & 0);
}

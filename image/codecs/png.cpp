// Parses untrusted input: libspng reads the file under the bitmap's size caps, and nothing reaches
// the bitmap until the whole image has decoded.
#include "image/codecs/png.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "image/system/errors.h"

#if VORLANE_HAVE_PNG
#include <spng.h>

#include "image/system/memory.h"
#include "image/core/pixel_transfer.h"
#include "image/codecs/png_samples.h"
#endif

namespace vorlane {

#if VORLANE_HAVE_PNG

namespace {

// No chunk libspng keeps (text, profiles and the like) may hold more than this, nor all of them
// more than the cache limit together; image data is streamed and not counted.
constexpr std::size_t kMaxChunkBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxChunkCache = std::size_t{256} << 20;

// Writing favours speed: zlib level 2 with the Paeth filter on every row. Level 6 with libspng's
// per-row filter search makes files 10-15 % smaller at four times the time; the search alone
// costs more than deflate at this level, and Paeth is what it picks for smooth pictures.
constexpr int kCompressionLevel = 2;
constexpr int kFilter = SPNG_FILTER_CHOICE_PAETH;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

Context newContext(int flags)
{
    Context ctx(spng_ctx_new(flags));
    if (!ctx)
        throw EOutOfMemory(kMsgOutOfMemory);
    return ctx;
}

[[noreturn]] void readFailed(int error)
{
    if (error == SPNG_EMEM)
        throw EOutOfMemory(kMsgOutOfMemory);
    if (error == SPNG_EUSER_WIDTH || error == SPNG_EUSER_HEIGHT)
        throw EInvalidGraphic("The image is too large: the PNG file is wider or taller than " +
                              std::to_string(kMaxBitmapSide) + " pixels.");
    throw EInvalidGraphic(std::string("The PNG image is damaged (") + spng_strerror(error) + ").");
}

void checkRead(int error)
{
    if (error != 0)
        readFailed(error);
}

// Adam7 places the pixels of pass p at columns first[p], first[p] + step[p], ...
constexpr int kPassFirstColumn[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kPassColumnStep[7] = {8, 8, 4, 4, 2, 2, 1};

// What libspng hands over for each row and what the bitmap keeps.
enum class RowLayout { Rgb8, Rgba8, Rgba16 };

// Stores the pixels of one decoded row (or, for an interlaced image, the columns of one pass)
// into a bitmap row as blue, green, red and, for a 32-bit result, alpha.
void storeRow(RowLayout layout, bool alpha, const std::uint8_t* in, int width, int first, int step,
              std::uint8_t* out)
{
    const int outBytes = alpha ? 4 : 3;
    if (layout == RowLayout::Rgb8 && step == 1) {
        copySwappingRedBlue(in, out, std::size_t(width));
        return;
    }
    for (int x = first; x < width; x += step) {
        std::uint8_t* o = out + std::size_t(x) * outBytes;
        if (layout == RowLayout::Rgba16) {
            std::uint16_t s[4];
            std::memcpy(s, in + std::size_t(x) * 8, sizeof s);  // host order, as libspng gives it
            o[0] = narrow16(s[2]);
            o[1] = narrow16(s[1]);
            o[2] = narrow16(s[0]);
            if (alpha)
                o[3] = narrow16(s[3]);
        } else {
            const int inBytes = layout == RowLayout::Rgb8 ? 3 : 4;
            const std::uint8_t* i = in + std::size_t(x) * inBytes;
            o[0] = i[2];
            o[1] = i[1];
            o[2] = i[0];
            if (alpha)
                o[3] = i[3];
        }
    }
}

} // namespace

namespace {

// What the header chunks say: the image's size, whether it reads with alpha, and how libspng
// hands its rows over.
struct PngHeader {
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool interlaced = false;
    RowLayout layout = RowLayout::Rgb8;
    int bits() const { return alpha ? 32 : 24; }
};

// Reads the chunks up to the image data and starts the decoder; refuses an image the bitmap
// cannot hold before libspng sets up its row buffers.
PngHeader readHeader(spng_ctx* c, std::span<const std::uint8_t> bytes)
{
    checkRead(spng_set_image_limits(c, kMaxBitmapSide, kMaxBitmapSide));
    checkRead(spng_set_chunk_limits(c, kMaxChunkBytes, kMaxChunkCache));
    // A damaged critical chunk refuses the file. A damaged ancillary chunk is dropped and the
    // image still loads: that loses at most metadata, or a transparency table, never pixels.
    checkRead(spng_set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    checkRead(spng_set_png_buffer(c, bytes.data(), bytes.size()));

    spng_ihdr ihdr{};
    checkRead(spng_get_ihdr(c, &ihdr));
    PngHeader header;
    header.width = int(ihdr.width);
    header.height = int(ihdr.height);
    header.interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    // The smallest store the image could need is checked first.
    TBitmap::CheckLimits(header.width, header.height, 24);

    // libspng reads the chunks before the image data here, so a tRNS chunk is known from now on.
    spng_trns trns{};
    const int trnsError = spng_get_trns(c, &trns);
    if (trnsError != 0 && trnsError != SPNG_ECHUNKAVAIL)
        readFailed(trnsError);
    header.alpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                   ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || trnsError == 0;
    TBitmap::CheckLimits(header.width, header.height, header.bits());

    // 16-bit samples are narrowed here by rounding; libspng's own 8-bit output would truncate them.
    header.layout = ihdr.bit_depth == 16 ? RowLayout::Rgba16 : header.alpha ? RowLayout::Rgba8 : RowLayout::Rgb8;
    const int outputFormat = header.layout == RowLayout::Rgba16  ? SPNG_FMT_RGBA16
                             : header.layout == RowLayout::Rgba8 ? SPNG_FMT_RGBA8
                                                                 : SPNG_FMT_RGB8;
    checkRead(spng_decode_image(c, nullptr, 0, outputFormat, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));
    return header;
}

// Decodes the rows (every pass of an interlaced image) into a pixel store of the bitmap's layout,
// then reads on to the end of the file.
std::vector<std::uint8_t> readRows(spng_ctx* c, const PngHeader& header, std::size_t fileBytes)
{
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(header.width), header.bits()));
    const std::size_t storeBytes = stride * std::size_t(header.height);
    const std::size_t inBytes = std::size_t(header.width) * (header.layout == RowLayout::Rgba16  ? 8
                                                             : header.layout == RowLayout::Rgba8 ? 4
                                                                                                  : 3);
    std::vector<std::uint8_t> row = allocateZeroed(inBytes);
    std::vector<std::uint8_t> pixels;
    reserveReachable(pixels, storeBytes, fileBytes);

    for (;;) {
        spng_row_info info{};
        int error = spng_get_row_info(c, &info);
        if (error == SPNG_EOI)
            break;
        checkRead(error);
        if (info.row_num >= std::uint32_t(header.height) || info.pass < 0 || info.pass > 6)
            readFailed(SPNG_EINTERNAL);
        error = spng_decode_row(c, row.data(), row.size());
        if (error != 0 && error != SPNG_EOI)
            readFailed(error);
        growZeroed(pixels, (std::size_t(info.row_num) + 1) * stride);
        const int first = header.interlaced ? kPassFirstColumn[info.pass] : 0;
        const int step = header.interlaced ? kPassColumnStep[info.pass] : 1;
        storeRow(header.layout, header.alpha, row.data(), header.width, first, step,
                 pixels.data() + std::size_t(info.row_num) * stride);
        if (error == SPNG_EOI)
            break;
    }
    // libspng stops once the image is complete; reading on to the end checks the last image data
    // chunk's CRC and refuses a file that was cut short.
    checkRead(spng_decode_chunks(c));
    // The decoder has reached the end of the image, so the last row has been stored.
    if (pixels.size() != storeBytes)
        readFailed(SPNG_EIDAT_TOO_SHORT);
    return pixels;
}

} // namespace

void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap)
{
    if (readEmptyPng(bytes, bitmap))
        return;
    Context ctx = newContext(0);
    const PngHeader header = readHeader(ctx.get(), bytes);
    std::vector<std::uint8_t> pixels = readRows(ctx.get(), header, bytes.size());
    BitmapFormat format;
    format.bitsPerPixel = header.bits();
    bitmap.Assign(header.width, header.height, std::move(format), std::move(pixels));
}

namespace {

[[noreturn]] void writeFailed(int error)
{
    if (error == SPNG_EMEM)
        throw EOutOfMemory(kMsgOutOfMemory);
    throw EInvalidGraphic(std::string("The PNG image could not be made (") + spng_strerror(error) + ").");
}

void checkWrite(int error)
{
    if (error != 0)
        writeFailed(error);
}

// libspng's finished file, freed with the allocator it came from.
struct BufferFree {
    void operator()(void* p) const { std::free(p); }
};

} // namespace

std::vector<std::uint8_t> writePng(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return {};
    const PngRowSource rows(bitmap);
    const bool alpha = rows.alpha();

    Context ctx = newContext(SPNG_CTX_ENCODER);
    spng_ctx* c = ctx.get();
    checkWrite(spng_set_option(c, SPNG_ENCODE_TO_BUFFER, 1));
    checkWrite(spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, kCompressionLevel));
    checkWrite(spng_set_option(c, SPNG_FILTER_CHOICE, kFilter));
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(bitmap.Width());
    ihdr.height = std::uint32_t(bitmap.Height());
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    checkWrite(spng_set_ihdr(c, &ihdr));
    checkWrite(spng_encode_image(c, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));

    // Rows go to the encoder one at a time through a row buffer; the caller's image is not touched.
    const int width = bitmap.Width();
    const int channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> bgr = allocateZeroed(std::uint64_t(width) * channels);
    std::vector<std::uint8_t> row = allocateZeroed(std::uint64_t(width) * channels);
    for (int r = 0; r < bitmap.Height(); ++r) {
        const std::uint8_t* src = rows.bgrRow(r, bgr.data());
        if (alpha) {
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* s = src + std::size_t(x) * 4;
                std::uint8_t* d = row.data() + std::size_t(x) * 4;
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = s[3];
            }
        } else {
            copySwappingRedBlue(src, row.data(), std::size_t(width));
        }
    const int error = spng_encode_row(c, row.data(), row.size());
        if (error != 0 && !(error == SPNG_EOI && r == bitmap.Height() - 1))
            writeFailed(error);
    }

    std::size_t length = 0;
    int error = 0;
    std::unique_ptr<void, BufferFree> file(spng_get_png_buffer(c, &length, &error));
    if (!file)
        writeFailed(error != 0 ? error : SPNG_EINTERNAL);
    const auto* begin = static_cast<const std::uint8_t*>(file.get());
    return withMemory([&] { return std::vector<std::uint8_t>(begin, begin + length); });
}

bool pngSupported()
{
    return true;
}

#else

void readPng(std::span<const std::uint8_t>, TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot read PNG files.");
}

std::vector<std::uint8_t> writePng(const TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot write PNG files.");
}

bool pngSupported()
{
    return false;
}

#endif

} // namespace vorlane

// Parses untrusted input: our chunk reader checks the file first, libspng decodes the image data it
// accepted under the bitmap's size caps, and nothing reaches the bitmap until the whole image has
// decoded.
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
#include "image/codecs/png_chunks.h"
#include "image/codecs/png_samples.h"
#endif

namespace vorlane {

#if VORLANE_HAVE_PNG

namespace {

// libspng only decodes here (writing is png_writer.cpp's, the same in every build). It is handed no
// ancillary chunk; its chunk limits stay as a backstop.
constexpr std::size_t kMaxChunkBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxChunkCache = std::size_t{256} << 20;

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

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

// How libspng hands over the samples of each colour type in its raw format: as the file holds
// them, big-endian, packed below 8 bits.
PngSampleOrder sampleOrder(std::uint8_t colourType)
{
    switch (colourType) {
    case kPngGrey: return PngSampleOrder::Grey;
    case kPngPalette: return PngSampleOrder::Index;
    case kPngGreyAlpha: return PngSampleOrder::GreyAlpha;
    case kPngRgba: return PngSampleOrder::Rgba;
    default: return PngSampleOrder::Rgb;
    }
}

} // namespace

// The chunk layer is ours (png_chunks.cpp), as in the build with the system's codec: libspng is
// handed only the header, palette and image data our reader accepted, and every sample rule
// (transparency, 16-bit narrowing, grey widening) is ours, so both builds read every file to the
// same pixels and refuse the same damaged files.
void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap)
{
    if (readEmptyPng(bytes, bitmap))
        return;
    const PngDecoding decoding(bytes);
    const std::vector<std::uint8_t> plain = decoding.plainFile();
    const PngLayout& png = decoding.layout();
    const PngPixelRules& rules = decoding.rules();
    const int width = decoding.width();
    const int height = decoding.height();
    const std::size_t stride = decoding.stride();

    Context ctx(spng_ctx_new(0));
    if (!ctx)
        throw EOutOfMemory(kMsgOutOfMemory);
    spng_ctx* c = ctx.get();
    checkRead(spng_set_image_limits(c, kMaxBitmapSide, kMaxBitmapSide));
    checkRead(spng_set_chunk_limits(c, kMaxChunkBytes, kMaxChunkCache));
    // Every chunk's CRC has been checked already.
    checkRead(spng_set_crc_action(c, SPNG_CRC_USE, SPNG_CRC_USE));
    checkRead(spng_set_png_buffer(c, plain.data(), plain.size()));
    spng_ihdr ihdr{};
    checkRead(spng_get_ihdr(c, &ihdr));

    const PngSampleOrder order = sampleOrder(png.colourType);
    const int sampleBits = png.bitDepth;
    constexpr bool kLittleEndian = false;
    std::vector<std::uint8_t> pixels;
    reserveReachable(pixels, decoding.storeBytes(), bytes.size());
    if (!png.interlaced) {
        // Rows come in order: each goes from one row buffer straight into the pixel store.
        checkRead(spng_decode_image(c, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE));
        std::vector<std::uint8_t> row =
            allocateZeroed((std::uint64_t(width) * pngChannels(png.colourType) * std::uint64_t(sampleBits) + 7) / 8);
        for (int r = 0; r < height; ++r) {
            const int error = spng_decode_row(c, row.data(), row.size());
            if (error != 0 && !(error == SPNG_EOI && r == height - 1))
                readFailed(error);
            growZeroed(pixels, std::size_t(r + 1) * stride);
            rules.storeRow(order, sampleBits, kLittleEndian, row.data(), pixels.data() + std::size_t(r) * stride);
        }
    } else {
        // An interlaced image's passes are put together by libspng first.
        std::size_t imageBytes = 0;
        checkRead(spng_decoded_image_size(c, SPNG_FMT_RAW, &imageBytes));
        if (imageBytes % std::size_t(height) != 0)
            readFailed(SPNG_EINTERNAL);
        std::vector<std::uint8_t> image = allocateZeroed(imageBytes);
        checkRead(spng_decode_image(c, image.data(), image.size(), SPNG_FMT_RAW, 0));
        const std::size_t rowBytes = imageBytes / std::size_t(height);
        growZeroed(pixels, decoding.storeBytes());
        for (int r = 0; r < height; ++r)
            rules.storeRow(order, sampleBits, kLittleEndian, image.data() + std::size_t(r) * rowBytes,
                           pixels.data() + std::size_t(r) * stride);
    }
    decoding.finish(std::move(pixels), bitmap);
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

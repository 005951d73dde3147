// Parses untrusted input: PNG files, through our chunk reader and decoder (png_chunks, png_decoder),
// the same in every build; nothing reaches the bitmap until the whole image has decoded.
#include "image/codecs/png.h"

#include "image/system/errors.h"

#if VORLANE_HAVE_PNG
#include "image/system/memory.h"
#include "image/core/bitmap.h"
#include "image/codecs/png_decoder.h"
#include "image/codecs/png_samples.h"
#endif

namespace vorlane {

#if VORLANE_HAVE_PNG

void readPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap)
{
    // When readEmptyPng reports it has handled the bytes, the row decoder is never built.
    if (readEmptyPng(bytes, bitmap))
        return;
    PngMemory source(bytes);
    PngRowDecoder decoder(source, PngHolding::Whole);
    const PngLayout& png = decoder.layout();
    const PngPixelRules rules(png);
    const int width = int(png.width), height = int(png.height);
    // Limits are checked before the stride and the reservation below are computed from width and
    // height.
    TBitmap::CheckLimits(width, height, rules.outputBits());
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), rules.outputBits()));
    const PngSampleOrder order = fileSampleOrder(png.colourType);
    // PNG stores 16-bit samples most significant byte first, so storeRow is told the rows are not
    // little-endian.
    constexpr bool kLittleEndian = false;
    std::vector<std::uint8_t> pixels;
    reserveReachable(pixels, stride * std::size_t(height), bytes.size());
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* row = decoder.nextRow();
        // The buffer grows by one zeroed row per decoded row, so memory follows the rows actually
        // read; for example, with a stride of 300, row 2 brings it to 900 bytes.
        growZeroed(pixels, std::size_t(r + 1) * stride);
        rules.storeRow(order, png.bitDepth, kLittleEndian, row, pixels.data() + std::size_t(r) * stride);
    }
    // finish runs before Assign, so any failure it raises leaves the bitmap untouched.
    decoder.finish();
    BitmapFormat format;
    format.bitsPerPixel = rules.outputBits();
    bitmap.Assign(width, height, std::move(format), std::move(pixels));
}

bool pngSupported()
{
    return true;
}

#else

// Without VORLANE_HAVE_PNG, each reader and writer throws EInvalidGraphic and pngSupported returns
// false, so callers can ask first.
void readPng(std::span<const std::uint8_t>, TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot read PNG files.");
}

std::vector<std::uint8_t> writePng(const TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot write PNG files.");
}

std::vector<std::uint8_t> writeThumbnailPng(const TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot write PNG files.");
}

bool pngSupported()
{
    return false;
}

#endif

} // namespace vorlane

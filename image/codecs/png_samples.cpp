/*
 * Turns a PNG codec's rows into the bitmap's blue, green, red (and alpha) bytes, and hands the
 * writer rows from a bitmap. PngPixelRules keeps a reference to the PngLayout it is built from, so
 * the layout must outlive it. A reader first asks accepts() whether a codec's row order and depth
 * will do, then calls storeRow once per row. storeRow tries the one-pass 8-bit path first and
 * otherwise unpacks each sample and scales it to 8 bits. PngRowSource settles at construction
 * which bitmap it reads and whether rows carry alpha; bgrRow then gives each row, converted only
 * when needed.
 */
#include "image/codecs/png_samples.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/core/pixel_formats.h"
#include "image/core/pixel_transfer.h"

namespace vorlane {

bool readEmptyPng(std::span<const std::uint8_t> bytes, TBitmap& bitmap)
{
    // Any non-empty input returns false, and the caller goes on to decode it as a file.
    if (!bytes.empty())
        return false;
    BitmapFormat empty;
    empty.device = true;
    bitmap.Assign(0, 0, empty, {});
    return true;
}

void growZeroed(std::vector<std::uint8_t>& pixels, std::size_t size)
{
    // This never shrinks the store. Readers call it with a growing size as rows arrive, so the
    // room set aside by reserveReachable is filled before any reallocation.
    if (pixels.size() < size)
        withMemory([&] { pixels.resize(size); });
}

void reserveReachable(std::vector<std::uint8_t>& pixels, std::size_t storeBytes, std::size_t fileBytes)
{
    // The bound is worked in 64 bits so that it cannot overflow. For a 1 KiB file it is 1024 ×
    // 1032 × 32 = 33,816,576 bytes, and a header claiming more still gets only that much reserved.
    const std::uint64_t reachable = std::uint64_t(fileBytes) * 1032 * 32;
    withMemory([&] { pixels.reserve(std::size_t(std::min<std::uint64_t>(storeBytes, reachable))); });
}

PngSampleOrder fileSampleOrder(std::uint8_t colourType)
{
    switch (colourType) {
    case kPngGrey: return PngSampleOrder::Grey;
    case kPngPalette: return PngSampleOrder::Index;
    case kPngGreyAlpha: return PngSampleOrder::GreyAlpha;
    case kPngRgba: return PngSampleOrder::Rgba;
    // kPngRgb and any colour type not named above both map to Rgb.
    default: return PngSampleOrder::Rgb;
    }
}

namespace {

bool colourOrder(PngSampleOrder order)
{
    // This is true exactly for Rgb, Bgr, Rgba and Bgra.
    return order != PngSampleOrder::Grey && order != PngSampleOrder::Index && order != PngSampleOrder::GreyAlpha;
}

int channelsOf(PngSampleOrder order)
{
    switch (order) {
    case PngSampleOrder::GreyAlpha: return 2;
    case PngSampleOrder::Rgb:
    case PngSampleOrder::Bgr: return 3;
    case PngSampleOrder::Rgba:
    case PngSampleOrder::Bgra: return 4;
    default: return 1;
    }
}

// Sample x of a row of packed samples of 1, 2, 4, 8 or 16 bits.
std::uint16_t packedSample(const std::uint8_t* row, std::size_t x, int bits, bool littleEndian)
{
    if (bits == 16) {
        const std::uint8_t* p = row + 2 * x;
        return littleEndian ? std::uint16_t(p[0] | (p[1] << 8)) : std::uint16_t((p[0] << 8) | p[1]);
    }
    if (bits == 8)
        return row[x];
    // Packed samples run from the most significant bits of each byte. For 2-bit samples and x = 5:
    // bit = 10, so it reads byte 1, shifts right by 8 − 2 − 2 = 4 and masks with 3.
    const std::size_t bit = x * std::size_t(bits);
    return std::uint16_t((row[bit / 8] >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1));
}

// A sample of `bits` bits as 8 bits: narrowed by rounding, or widened by the exact scale.
std::uint8_t toEight(std::uint16_t v, int bits)
{
    if (bits == 16)
        return narrow16(v);
    if (bits == 8)
        return std::uint8_t(v);
    // Widening maps the top value to 255. A 4-bit 10 becomes 10 × 255 / 15 = 170, and a 1-bit 1
    // becomes 255.
    return std::uint8_t(v * 255 / ((1 << bits) - 1));
}

} // namespace

PngPixelRules::PngPixelRules(const PngLayout& layout) : png_(layout)
{
    for (std::size_t i = 0; i < indexed_.size(); ++i) {
        const std::array<std::uint8_t, 4> entry = i < png_.palette.size() ? png_.palette[i]
                                                                          : std::array<std::uint8_t, 4>{0, 0, 0, 255};
        // Each entry is stored blue first, so a whole pixel can be copied with one memcpy. The
        // table has 256 entries, so any 8-bit index is in range.
        indexed_[i] = {entry[2], entry[1], entry[0], entry[3]};
    }
}

bool PngPixelRules::accepts(PngSampleOrder order, int sampleBits) const
{
    switch (png_.colourType) {
    case kPngGrey:
        // Grey widened by a codec to 8 bits keeps every value apart, so the key still compares.
        return (order == PngSampleOrder::Grey || colourOrder(order)) &&
               (sampleBits == png_.bitDepth || (png_.bitDepth < 8 && sampleBits == 8));
    case kPngPalette:
        // Expanded colour rows are taken only when the palette has no alpha entries. With alpha
        // entries, only indexes at the file's depth are accepted.
        return (order == PngSampleOrder::Index && sampleBits == png_.bitDepth) ||
               (colourOrder(order) && sampleBits == 8 && !png_.hasPaletteAlpha);
    case kPngGreyAlpha:
        return (order == PngSampleOrder::GreyAlpha || order == PngSampleOrder::Rgba || order == PngSampleOrder::Bgra) &&
               sampleBits == png_.bitDepth;
    case kPngRgba:
        return (order == PngSampleOrder::Rgba || order == PngSampleOrder::Bgra) && sampleBits == png_.bitDepth;
    default:
        return colourOrder(order) && sampleBits == png_.bitDepth;
    }
}

bool PngPixelRules::storeCommonRow(PngSampleOrder order, const std::uint8_t* in, std::uint8_t* out) const
{
    const std::size_t width = png_.width;
    const bool alpha = png_.hasAlpha();
    // alpha also covers a transparency table, which needs a fourth output byte. sampleAlpha is
    // only an alpha channel in the samples. This is why Bgr rows fail here whenever the file has a
    // key.
    const bool sampleAlpha = png_.colourType == kPngGreyAlpha || png_.colourType == kPngRgba;
    switch (order) {
    case PngSampleOrder::Bgr:
        if (alpha)
            return false;
        std::memcpy(out, in, width * 3);
        return true;
    case PngSampleOrder::Bgra:
        if (!sampleAlpha)
            return false;
        std::memcpy(out, in, width * 4);
        return true;
    case PngSampleOrder::Rgb:
        if (!alpha) {
            copySwappingRedBlue(in, out, width);
            return true;
        }
        // Colour rows with alpha but no key are left to the general path.
        if (!png_.hasColourKey)
            return false;
        for (std::size_t x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // This path runs only for 8-bit samples, so the key at the file's depth can be
            // compared with the bytes directly.
            out[3] = in[0] == png_.colourKey[0] && in[1] == png_.colourKey[1] && in[2] == png_.colourKey[2] ? 0 : 255;
        }
        return true;
    case PngSampleOrder::Rgba:
        if (!sampleAlpha)
            return false;
        for (std::size_t x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
        return true;
    case PngSampleOrder::Index:
        // Packed indexes below 8 bits go to the general path, which unpacks them.
        if (png_.bitDepth != 8)
            return false;
        if (alpha) {
            for (std::size_t x = 0; x < width; ++x, out += 4)
                std::memcpy(out, indexed_[in[x]].data(), 4);
        } else {
            for (std::size_t x = 0; x < width; ++x, out += 3)
                std::memcpy(out, indexed_[in[x]].data(), 3);
        }
        return true;
    default:
        return false;
    }
}

void PngPixelRules::storeRow(PngSampleOrder order, int sampleBits, bool littleEndian, const std::uint8_t* in,
                             std::uint8_t* out) const
{
    // A grey file's key has to be widened first (below). For that reason grey files never take the
    // common path, even when the codec hands over colour rows.
    if (sampleBits == 8 && png_.colourType != kPngGrey && storeCommonRow(order, in, out))
        return;
    const std::size_t width = png_.width;
    const bool alpha = png_.hasAlpha();
    const int outBytes = alpha ? 4 : 3;
    const int channels = channelsOf(order);
    const bool sampleAlpha = png_.colourType == kPngGreyAlpha || png_.colourType == kPngRgba;
    // The key at the depth the codec gives, which is the file's own or a grey widened to 8 bits.
    std::uint16_t key[3] = {png_.colourKey[0], png_.colourKey[1], png_.colourKey[2]};
    if (png_.colourType == kPngGrey && sampleBits != png_.bitDepth)
        key[0] = toEight(key[0], png_.bitDepth);
    for (std::size_t x = 0; x < width; ++x) {
        std::uint16_t s[4] = {0, 0, 0, 0};
        std::uint8_t* o = out + x * std::size_t(outBytes);
        if (order == PngSampleOrder::Index) {
            std::memcpy(o, indexed_[packedSample(in, x, sampleBits, littleEndian)].data(), std::size_t(outBytes));
            continue;
        }
        if (order == PngSampleOrder::Grey) {
            s[0] = s[1] = s[2] = packedSample(in, x, sampleBits, littleEndian);
        } else if (order == PngSampleOrder::GreyAlpha) {
            // Grey-alpha samples alternate, so pixel x holds sample 2x (grey) and sample 2x + 1
            // (alpha).
            s[0] = s[1] = s[2] = packedSample(in, 2 * x, sampleBits, littleEndian);
            s[3] = packedSample(in, 2 * x + 1, sampleBits, littleEndian);
        } else {
            for (int c = 0; c < channels; ++c)
                s[c] = packedSample(in, x * std::size_t(channels) + std::size_t(c), sampleBits, littleEndian);
            // After the swap, s[0] is red and s[2] is blue for every order, which the stores below
            // rely on.
            if (order == PngSampleOrder::Bgr || order == PngSampleOrder::Bgra)
                std::swap(s[0], s[2]);
        }
        o[0] = toEight(s[2], sampleBits);
        o[1] = toEight(s[1], sampleBits);
        o[2] = toEight(s[0], sampleBits);
        if (!alpha)
            continue;
        // Only grey files reach the single-value compare: their rows, grey or widened to colour,
        // have red, green and blue equal, so s[0] alone decides.
        if (sampleAlpha)
            o[3] = toEight(s[3], sampleBits);
        else if (png_.colourType == kPngGrey)
            o[3] = s[0] == key[0] ? 0 : 255;
        else if (png_.hasColourKey)
            o[3] = s[0] == key[0] && s[1] == key[1] && s[2] == key[2] ? 0 : 255;
        else
            o[3] = 255;
    }
}

PngRowSource::PngRowSource(const TBitmap& bitmap) : source_(&bitmap), bgr_(formatFor(bd24Bit))
{
    const BitmapFormat& f = bitmap.Format();
    // The fourth byte counts as alpha only for 32-bit, non-device images that either have no masks
    // or have an alpha mask.
    alpha_ = f.bitsPerPixel == 32 && !f.device && (!f.hasMasks || f.masks.alpha != 0);
    // Bit fields with alpha are converted once into converted_, a plain 32-bit copy. bgrRow then
    // returns its rows without converting each one.
    if (alpha_ && f.hasMasks) {
        converted_.Assign(bitmap);
        converted_.SetBitDepth(bd32Bit);
        source_ = &converted_;
    }
}

const std::uint8_t* PngRowSource::bgrRow(int r, std::uint8_t* buffer) const
{
    const TBitmap& b = *source_;
    const std::uint8_t* row = b.Pixels() + std::size_t(r) * b.Stride();
    // For these formats the row is returned straight from the bitmap, not copied, so it stays
    // valid only while that bitmap is unchanged.
    if (alpha_ || b.Format().bitsPerPixel == 24)
        return row;
    // Every other depth, palettes and bit fields included, by the bitmap's own conversion.
    convertRows(b.Format(), row, b.Stride(), bd24Bit, bgr_, buffer, std::size_t(b.Width()) * 3, b.Width(), 1);
    return buffer;
}

} // namespace vorlane

// Pixel rules and depth conversions; see pixel_formats.h.
#include "image/core/pixel_formats.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "image/system/errors.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <tmmintrin.h>
// Defined only for GCC-compatible x86 builds; the SSSE3 path is then compiled in and chosen at run
// time.
#define VORLANE_NARROW_SSSE3 1
#endif

namespace vorlane {

namespace {

// Bit fields of the 555 and 565 16-bit layouts, with no alpha.
constexpr ColourMasks kMasks555{0x7C00, 0x03E0, 0x001F, 0};
constexpr ColourMasks kMasks565{0xF800, 0x07E0, 0x001F, 0};

// One colour channel of a bit-field layout. `max` is the largest value the mask can hold once
// shifted down, so any mask (even a non-contiguous one) scales by the same rounding rule.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    std::vector<std::uint8_t> table;  // value -> 8 bits, for channels of up to 8 bits

    // A zero mask makes the channel read 0. For example, 0x07E0 gives shift 5, max 63 and a
    // 64-entry table. A mask wider than 8 bits after shifting, such as 0x3FF, gets no table and is
    // scaled for every pixel.
    explicit Channel(std::uint32_t m = 0) : mask(m)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        if (max <= 0xFF) {
            table.resize(std::size_t{max} + 1);
            for (std::uint32_t v = 0; v <= max; ++v)
                table[v] = scale(v);
        }
    }
    std::uint8_t scale(std::uint32_t v) const { return widenChannel(v, max); }
    std::uint8_t operator()(std::uint32_t pixel) const
    {
        if (mask == 0)
            return 0;
        // Masking before shifting keeps v within 0..max, even for a non-contiguous mask, so the
        // table index is in range.
        const std::uint32_t v = (pixel & mask) >> shift;
        return table.empty() ? scale(v) : table[v];
    }
};

// Reads rows of any stored form as blue, green, red, alpha quads, the alpha by fourthByte where the
// form has no alpha channel.
class RowDecoder {
public:
    // Only the first 256 palette entries are taken, and the rest read black. Unmasked 16-bit is
    // read as 555, and unmasked 32-bit as 8-8-8 with no alpha. format_ is a reference, so f must
    // outlive the decoder.
    explicit RowDecoder(const BitmapFormat& f) : format_(f)
    {
        const int bpp = f.bitsPerPixel;
        if (bpp <= 8) {
            for (std::size_t i = 0; i < std::min<std::size_t>(f.palette.size(), 256); ++i)
                palette_[i] = f.palette[i];
        } else if (bpp == 16 || bpp == 32) {
            ColourMasks m = f.masks;
            if (!f.hasMasks)
                m = bpp == 16 ? kMasks555 : ColourMasks{0xFF0000, 0xFF00, 0xFF, 0};
            red_ = Channel(m.red);
            green_ = Channel(m.green);
            blue_ = Channel(m.blue);
            alpha_ = Channel(m.alpha);
        }
    }

    void decode(const std::uint8_t* src, int width, std::uint8_t* out) const
    {
        const int bpp = format_.bitsPerPixel;
        // The stored fourth byte of a 32-bit pixel is never read here; put derives it from the
        // colours.
        if (bpp == 24) {
            for (int x = 0; x < width; ++x, src += 3, out += 4)
                put(out, src[0], src[1], src[2]);
        } else if (bpp == 32 && (!format_.hasMasks || format_.device)) {
            for (int x = 0; x < width; ++x, src += 4, out += 4)
                put(out, src[0], src[1], src[2]);
        } else if (bpp == 16 && !format_.hasMasks) {
            for (int x = 0; x < width; ++x, src += 2, out += 4) {
                const unsigned w = src[0] | (src[1] << 8);
                put(out, widen555(w, 0), widen555(w, 5), widen555(w, 10));
            }
        } else if (bpp == 16 || bpp == 32) {
            const int step = bpp / 8;
            for (int x = 0; x < width; ++x, src += step, out += 4) {
                // Pixels are little-endian words of 2 or 4 bytes.
                std::uint32_t w = src[0] | (src[1] << 8);
                if (step == 4)
                    w |= (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[3]} << 24);
                // Only a layout with an alpha mask supplies its own fourth byte.
                if (alpha_.mask != 0) {
                    out[0] = blue_(w);
                    out[1] = green_(w);
                    out[2] = red_(w);
                    out[3] = alpha_(w);
                } else {
                    put(out, blue_(w), green_(w), red_(w));
                }
            }
        } else if (bpp == 8) {
            for (int x = 0; x < width; ++x, out += 4)
                putIndex(out, src[x]);
        } else if (bpp == 4) {
            // The left pixel is the high nibble, and for 1 bit the top bit. An index is at most
            // 255, so palette_ always has the entry.
            for (int x = 0; x < width; ++x, out += 4)
                putIndex(out, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
        } else if (bpp == 1) {
            for (int x = 0; x < width; ++x, out += 4)
                putIndex(out, (src[x >> 3] >> (7 - (x & 7))) & 1);
        } else {
            // Any other bit count gives black quads with a zero fourth byte.
            std::memset(out, 0, std::size_t(width) * 4);
        }
    }

private:
    static void put(std::uint8_t* out, std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = fourthByte(b, g, r);
    }
    void putIndex(std::uint8_t* out, unsigned index) const
    {
        const PaletteEntry& e = palette_[index];
        put(out, e.blue, e.green, e.red);
    }

    const BitmapFormat& format_;
    std::array<PaletteEntry, 256> palette_{};  // indices past the table read as black
    Channel red_, green_, blue_, alpha_;
};

// The 16 colours of the classic system palette.
constexpr std::array<PaletteEntry, 16> kSystem16 = {{
    {0, 0, 0, 0}, {0, 0, 128, 0}, {0, 128, 0, 0}, {0, 128, 128, 0},
    {128, 0, 0, 0}, {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {0, 255, 255, 0},
    {255, 0, 0, 0}, {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
}};

// Entry r * 36 + g * 6 + b has levels that are multiples of 51, from 0 to 255. The 40 greys after
// the 216 cube colours run from 8 to 242 in steps of 6.
std::vector<PaletteEntry> halftonePalette()
{
    // A 6 x 6 x 6 colour cube followed by a ramp of greys.
    std::vector<PaletteEntry> p;
    p.reserve(256);
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({std::uint8_t(b * 51), std::uint8_t(g * 51), std::uint8_t(r * 51), 0});
    for (int i = 0; p.size() < 256; ++i) {
        const auto v = std::uint8_t(8 + i * 6);
        p.push_back({v, v, v, 0});
    }
    return p;
}

// Uses squared distance in blue, green and red, ignoring alpha. The strict comparison keeps the
// lowest index on ties, and an empty palette gives 0. The largest distance, 3 * 255 * 255, stays
// below the starting value.
unsigned nearestIndex(const std::vector<PaletteEntry>& palette, const std::uint8_t* bgra)
{
    unsigned best = 0;
    int bestDistance = 1 << 30;
    for (unsigned i = 0; i < palette.size(); ++i) {
        const int db = palette[i].blue - bgra[0];
        const int dg = palette[i].green - bgra[1];
        const int dr = palette[i].red - bgra[2];
        const int d = db * db + dg * dg + dr * dr;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Writes blue, green, red, alpha quads into a row of a target depth.
void encodeRow(const BitmapFormat& target, const std::uint8_t* in, int width, std::uint8_t* dst)
{
    const int bpp = target.bitsPerPixel;
    if (bpp == 24) {
        for (int x = 0; x < width; ++x, in += 4, dst += 3) {
            dst[0] = in[0];
            dst[1] = in[1];
            dst[2] = in[2];
        }
    } else if (bpp == 32) {
        // A plain target keeps the decoded fourth byte, while a device target has it zeroed.
        std::memcpy(dst, in, std::size_t(width) * 4);
        if (target.device)
            for (int x = 0; x < width; ++x)
                dst[x * 4 + 3] = 0;
    } else if (bpp == 16) {
        // A masked target is packed as 565 and an unmasked one as 555, without reading the masks.
        const bool is565 = target.hasMasks;
        for (int x = 0; x < width; ++x, in += 4, dst += 2) {
            const unsigned w = is565 ? pack565(in[0], in[1], in[2]) : pack555(in[0], in[1], in[2]);
            dst[0] = std::uint8_t(w);
            dst[1] = std::uint8_t(w >> 8);
        }
    } else if (bpp == 8 || bpp == 4 || bpp == 1) {
        const std::size_t rowBytes = TBitmap::StrideFor(std::uint64_t(width), bpp);
        // The padded row is cleared first because 4- and 1-bit indices are OR-ed into their bytes,
        // in the decoder's order: high nibble or top bit first.
        std::memset(dst, 0, rowBytes);
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned index = nearestIndex(target.palette, in);
            if (bpp == 8)
                dst[x] = std::uint8_t(index);
            else if (bpp == 4)
                dst[x >> 1] |= std::uint8_t(index << ((x & 1) ? 0 : 4));
            else
                dst[x >> 3] |= std::uint8_t(index << (7 - (x & 7)));
        }
    }
}

// Direct row converters for the pairs the program uses most; everything else goes through
// blue, green, red, alpha quads.
enum class DirectPath { None, From24To15, From15To24, From24To32, From32To24, From15To32, From8To24 };

// 24-bit and 8-bit sources are matched on bit count alone. An unmasked 32-bit source may be a
// device one, since its fourth byte is dropped in any case.
DirectPath directPath(const BitmapFormat& from, TBitDepth to)
{
    const bool plain = !from.hasMasks && !from.device;
    if (from.bitsPerPixel == 24 && to == bd15Bit) return DirectPath::From24To15;
    if (from.bitsPerPixel == 24 && to == bd32Bit) return DirectPath::From24To32;
    if (from.bitsPerPixel == 16 && plain && to == bd24Bit) return DirectPath::From15To24;
    if (from.bitsPerPixel == 16 && plain && to == bd32Bit) return DirectPath::From15To32;
    if (from.bitsPerPixel == 32 && !from.hasMasks && to == bd24Bit) return DirectPath::From32To24;
    if (from.bitsPerPixel == 8 && to == bd24Bit) return DirectPath::From8To24;
    return DirectPath::None;
}

// 24-bit pixels narrowed to 15-bit words sixteen at a step where the processor allows (a pack
// written from a PNG or a 24-bit BMP is all this); the pixels it did, the rest left to the caller.
#ifdef VORLANE_NARROW_SSSE3
__attribute__((target("ssse3"))) int narrow24To15Ssse3(const std::uint8_t* src, int width, std::uint8_t* dst)
{
    // Each shuffle puts four pixels in 32-bit lanes (blue, green, red, 0); shifts and masks take
    // the five high bits of each channel to their place in the word. The last load starts four
    // bytes early, so no load reads past the sixteen pixels.
    const __m128i low = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    // Each lane holds blue | green << 8 | red << 16. Shifts of 3, 6 and 9 bring the top five bits
    // of blue, green and red to bits 0–4, 5–9 and 10–14.
    const __m128i high = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m128i blue = _mm_set1_epi32(0x1F), green = _mm_set1_epi32(0x3E0), red = _mm_set1_epi32(0x7C00);
    const auto words = [&](__m128i x) {
        return _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 3), blue),
                            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 6), green), _mm_and_si128(_mm_srli_epi32(x, 9), red)));
    };
    int x = 0;
    // Each step reads 48 bytes and writes 32. The loads start at bytes 0, 12, 24 and 32, and the
    // last shuffle begins at its fourth byte, pixel 12. The returned count is a multiple of 16.
    for (; width - x >= 16; x += 16, src += 48, dst += 32) {
        const __m128i a = words(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), low));
        const __m128i b = words(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 12)), low));
        const __m128i c = words(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 24)), low));
        const __m128i d = words(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32)), high));
        // Every word is at most 0x7FFF, so the signed packing keeps it as it is.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packs_epi32(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_packs_epi32(c, d));
    }
    return x;
}
#endif

int narrow24To15Fast([[maybe_unused]] const std::uint8_t* src, [[maybe_unused]] int width,
                     [[maybe_unused]] std::uint8_t* dst)
{
#ifdef VORLANE_NARROW_SSSE3
    // The processor test runs once, on first use, and its result is kept.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        return narrow24To15Ssse3(src, width, dst);
#endif
    // With no SSSE3 path nothing is done here, and the scalar loop in convertDirect converts the
    // whole row.
    return 0;
}

// 15-bit pixels widened to 24 bits, or to 32 with the fourth byte; the step is fixed at compile
// time so each stays a tight loop.
template <int Step>
void widen15Row(const std::uint8_t* src, int width, std::uint8_t* dst)
{
    // widen555 at bit offsets 0, 5 and 10 gives blue, green and red.
    for (int x = 0; x < width; ++x, src += 2, dst += Step) {
        const unsigned w = src[0] | (src[1] << 8);
        dst[0] = widen555(w, 0);
        dst[1] = widen555(w, 5);
        dst[2] = widen555(w, 10);
        if constexpr (Step == 4)
            dst[3] = fourthByte(dst[0], dst[1], dst[2]);
    }
}

// palette always has 256 entries, so any byte of an 8-bit row indexes it.
void convertDirect(DirectPath path, const std::uint8_t* src, int width, std::uint8_t* dst,
                   const std::array<PaletteEntry, 256>& palette)
{
    switch (path) {
    case DirectPath::From24To15: {
        const int done = narrow24To15Fast(src, width, dst);
        // The pointers skip the pixels the fast path wrote. For a 37-pixel row, SSSE3 does 32 and
        // this loop does 5.
        src += 3 * done;
        dst += 2 * done;
        for (int x = done; x < width; ++x, src += 3, dst += 2) {
            const unsigned w = pack555(src[0], src[1], src[2]);
            dst[0] = std::uint8_t(w);
            dst[1] = std::uint8_t(w >> 8);
        }
        break;
    }
    case DirectPath::From15To24:
        widen15Row<3>(src, width, dst);
        break;
    case DirectPath::From15To32:
        widen15Row<4>(src, width, dst);
        break;
    case DirectPath::From24To32:
        for (int x = 0; x < width; ++x, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            // The fourth byte is derived from the colours, as RowDecoder::put does.
            dst[3] = fourthByte(src[0], src[1], src[2]);
        }
        break;
    case DirectPath::From32To24:
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
        break;
    case DirectPath::From8To24:
        for (int x = 0; x < width; ++x, dst += 3) {
            const PaletteEntry& e = palette[src[x]];
            dst[0] = e.blue;
            dst[1] = e.green;
            dst[2] = e.red;
        }
        break;
    case DirectPath::None:
        break;
    }
}

} // namespace

// Gives 1 bit a black and white palette, 4 bits the system 16 and 8 bits the halftone palette.
// bd15Bit is unmasked 16-bit and bd16Bit carries the 565 masks. bdCustom has no single form, so it
// throws.
BitmapFormat formatFor(TBitDepth depth)
{
    BitmapFormat f;
    switch (depth) {
    case bdDevice: f.bitsPerPixel = 32; f.device = true; break;
    case bd1Bit: f.bitsPerPixel = 1; f.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}}; break;
    case bd4Bit: f.bitsPerPixel = 4; f.palette.assign(kSystem16.begin(), kSystem16.end()); break;
    case bd8Bit: f.bitsPerPixel = 8; f.palette = halftonePalette(); break;
    case bd15Bit: f.bitsPerPixel = 16; break;
    case bd16Bit: f.bitsPerPixel = 16; f.hasMasks = true; f.masks = kMasks565; break;
    case bd24Bit: f.bitsPerPixel = 24; break;
    case bd32Bit: f.bitsPerPixel = 32; break;
    case bdCustom: throw EInvalidGraphic(kMsgInvalidPixelFormat);
    }
    return f;
}

void fillWhite(const BitmapFormat& f, std::uint8_t* row, int from, int to)
{
    if (from >= to)
        return;
    const int bpp = f.bitsPerPixel;
    // For an indexed depth, white is the reachable entry with the largest red + green + blue,
    // taking the first on ties; with no palette it is index 0. Sub-byte writes change only that
    // pixel's bits, so neighbours sharing the byte are kept.
    if (bpp <= 8) {
        unsigned white = 0;
        int best = -1;
        for (unsigned i = 0; i < f.palette.size() && i < (1u << bpp); ++i) {
            const int sum = f.palette[i].red + f.palette[i].green + f.palette[i].blue;
            if (sum > best) {
                best = sum;
                white = i;
            }
        }
        for (int x = from; x < to; ++x) {
            if (bpp == 8) {
                row[x] = std::uint8_t(white);
            } else if (bpp == 4) {
                const int s = (x & 1) ? 0 : 4;
                row[x >> 1] = std::uint8_t((row[x >> 1] & ~(0x0F << s)) | (white << s));
            } else {
                const int s = 7 - (x & 7);
                row[x >> 3] = std::uint8_t((row[x >> 3] & ~(1 << s)) | (white << s));
            }
        }
        return;
    }
    std::uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    if (bpp == 16) {
        // With masks, every mask bit is set; for 565 this is 0xF800 | 0x07E0 | 0x001F = 0xFFFF. An
        // unmasked form uses 0x7FFF, which leaves bit 15 clear.
        const std::uint32_t w = f.hasMasks ? (f.masks.red | f.masks.green | f.masks.blue | f.masks.alpha) : 0x7FFF;
        pixel[0] = std::uint8_t(w);
        pixel[1] = std::uint8_t(w >> 8);
    } else if (bpp == 32 && f.hasMasks) {
        const std::uint32_t w = f.masks.red | f.masks.green | f.masks.blue | f.masks.alpha;
        for (int i = 0; i < 4; ++i)
            pixel[i] = std::uint8_t(w >> (8 * i));
    } else if (bpp == 32 && f.device) {
        // Plain 32-bit white sets the fourth byte to 0xFF, while a device image keeps it 0, as
        // encodeRow writes it.
        pixel[3] = 0;
    }
    const int step = bpp / 8;
    for (int x = from; x < to; ++x)
        std::memcpy(row + std::size_t(x) * step, pixel, std::size_t(step));
}

void convertRows(const BitmapFormat& from, const std::uint8_t* source, std::size_t sourceStride,
                 TBitDepth to, const BitmapFormat& target, std::uint8_t* dest, std::size_t destStride,
                 int width, int height)
{
    // to only selects a direct converter; the general path encodes into target. Both buffers must
    // hold height rows at their strides.
    const DirectPath path = directPath(from, to);
    if (path != DirectPath::None) {
        // Copying into a 256-entry table means an index past a short palette reads black, not
        // beyond the vector.
        std::array<PaletteEntry, 256> palette{};  // indices past the table read as black
        std::copy_n(from.palette.begin(), std::min<std::size_t>(from.palette.size(), 256), palette.begin());
        for (int r = 0; r < height; ++r)
            convertDirect(path, source + std::size_t(r) * sourceStride, width, dest + std::size_t(r) * destStride,
                          palette);
        return;
    }
    const RowDecoder decoder(from);
    // A single row of quads is reused for every row.
    std::vector<std::uint8_t> quads(std::size_t(width) * 4);
    for (int r = 0; r < height; ++r) {
        decoder.decode(source + std::size_t(r) * sourceStride, width, quads.data());
        encodeRow(target, quads.data(), width, dest + std::size_t(r) * destStride);
    }
}

void rowToArgb32(const BitmapFormat& format, const std::uint8_t* src, int width, std::uint32_t* out)
{
    // The depths the game kinds use are drawn straight from the row; the rest go through quads.
    if (format.bitsPerPixel == 32 && (!format.hasMasks || format.device)) {
        for (int x = 0; x < width; ++x, src += 4)
            out[x] = displayWord(src[0], src[1], src[2]);
        return;
    }
    if (format.bitsPerPixel == 24) {
        for (int x = 0; x < width; ++x, src += 3)
            out[x] = displayWord(src[0], src[1], src[2]);
        return;
    }
    if (format.bitsPerPixel == 16 && !format.hasMasks) {
        for (int x = 0; x < width; ++x, src += 2) {
            const unsigned w = src[0] | (src[1] << 8);
            out[x] = displayWord(widen555(w, 0), widen555(w, 5), widen555(w, 10));
        }
        return;
    }
    // Other layouts decode to quads in a row buffer, then pack into words.
    thread_local std::vector<std::uint8_t> quads;
    // Each thread has its own buffer, resized on every call and kept between calls.
    quads.resize(std::size_t(width) * 4);
    RowDecoder(format).decode(src, width, quads.data());
    const std::uint8_t* q = quads.data();
    for (int x = 0; x < width; ++x, q += 4)
        out[x] = displayWord(q[0], q[1], q[2]);
}

} // namespace vorlane

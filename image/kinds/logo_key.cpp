/*
 * Converts between pictures with alpha and logos, which mark the pixels the game leaves out with
 * one key colour: black or magenta. keyedForWriting picks the path. For a logo kind, keyAsLogo
 * changes the picture in place: it bakes meaningful alpha into 24-bit keyed pixels with logoPixel,
 * or moves a logo from one key to another. For a kind that shows the key as transparency,
 * logoWithKeyAlpha builds a 32-bit copy. keyAlpha only tests for an exact key colour, so logoPixel
 * moves opaque key-coloured pixels one step away to keep them opaque when read back. The helpers
 * that return a pointer may point into a caller-owned `converted` bitmap, which must outlive that
 * pointer.
 */
#include "image/kinds/logo_key.h"

#include <vector>

#include "image/system/memory.h"
#include "image/kinds/rules.h"

namespace vorlane {

namespace {

// Both values are in KeyPixel's blue, green, red order; magenta is full blue and full red.
constexpr KeyPixel kBlack{0, 0, 0};
constexpr KeyPixel kMagenta{255, 0, 255};

// The name of a file without its folder, whichever separator the folder uses.
std::string_view baseName(std::string_view name)
{
    // "C:\\DATA\\LOGO512.PAK" gives "LOGO512.PAK"; a name with no separator comes back whole.
    const std::size_t cut = name.find_last_of("/\\:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The image as plain 32-bit pixels: itself when it already is, else `copy`, converted.
const TBitmap& plain32(const TBitmap& image, TBitmap& copy)
{
    const BitmapFormat& f = image.Format();
    // The result may be `copy` rather than `image`, so the caller must keep `copy` alive while it
    // uses the reference.
    if (f.bitsPerPixel == 32 && !f.hasMasks && !f.device)
        return image;
    copy.Assign(image);
    copy.SetBitDepth(bd32Bit);
    return copy;
}

// Whether every pixel's fourth byte holds one value, 0 or 255, which says nothing of a mask.
bool alphaUniform(const TBitmap& image32)
{
    // Reads the first pixel's fourth byte, so at least one pixel must exist; meaningfulAlpha
    // checks Empty first. Any value other than 0 or 255 counts as meaningful at once.
    const std::uint8_t first = image32.Pixels()[3];
    if (first != 0 && first != 255)
        return false;
    for (int r = 0; r < image32.Height(); ++r) {
        // Rows are walked by Stride, not by width times 4, so any row padding is skipped.
        const std::uint8_t* row = image32.Pixels() + std::size_t(r) * image32.Stride();
        for (int x = 0; x < image32.Width(); ++x)
            if (row[4 * std::size_t(x) + 3] != first)
                return false;
    }
    return true;
}

// The image as 32-bit pixels whose fourth byte is alpha that means something, or nothing when
// its alpha is absent, or 0 or 255 everywhere.
const TBitmap* meaningfulAlpha(const TBitmap& image, TBitmap& copy)
{
    // An empty image, or one whose format has no alpha byte, is never converted.
    if (image.Empty() || !carriesAlpha(image.Format()))
        return nullptr;
    const TBitmap& quads = plain32(image, copy);
    // The pointer is to `image` itself or to `copy`, as plain32 chose.
    return alphaUniform(quads) ? nullptr : &quads;
}

BitmapFormat plainFormat(int bitsPerPixel)
{
    BitmapFormat format;
    format.bitsPerPixel = bitsPerPixel;
    return format;
}

// The logo the key makes of an image with alpha, as 24-bit rows.
void keyIntoLogo(const TBitmap& quads, LogoKey key, TBitmap& logo)
{
    const int width = quads.Width();
    const int height = quads.Height();
    // The output rows take the stride StrideFor gives for 24 bits, not a bare width times 3, so
    // they match the layout the bitmap expects.
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), 24));
    std::vector<std::uint8_t> pixels = allocateZeroed(std::uint64_t(stride) * std::uint64_t(height));
    for (int r = 0; r < height; ++r) {
        const std::uint8_t* in = quads.Pixels() + std::size_t(r) * quads.Stride();
        std::uint8_t* out = pixels.data() + std::size_t(r) * stride;
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
            // The input bytes are blue, green, red, alpha; logoPixel returns the key colour, a
            // moved key colour, or the pixel unchanged.
            const KeyPixel p = logoPixel({in[0], in[1], in[2]}, in[3], key);
            out[0] = p.blue;
            out[1] = p.green;
            out[2] = p.red;
        }
    }
    logo.Assign(width, height, plainFormat(24), std::move(pixels));
}

// `source` as 32-bit pixels whose alpha shows the key: 0 for the key colour, 255 for every other.
void alphaFromKey(const TBitmap& source, LogoKey key, TBitmap& shown)
{
    const int width = source.Width();
    const int height = source.Height();
    // These rows are packed at exactly width times 4 bytes; a 512 x 256 logo needs 524288 bytes.
    std::vector<std::uint8_t> pixels = allocateZeroed(std::uint64_t(width) * 4 * std::uint64_t(height));
    // A 24-bit logo, as every logo file opens, is read straight from its rows.
    if (source.BitsPerPixel() == 24 && !source.Format().hasMasks && !source.IsDevice()) {
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* in = source.Pixels() + std::size_t(r) * source.Stride();
            std::uint8_t* out = pixels.data() + std::size_t(r) * std::size_t(width) * 4;
            for (int x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = keyAlpha(KeyPixel{in[0], in[1], in[2]}, key);
            }
        }
        shown.Assign(width, height, plainFormat(32), std::move(pixels));
        return;
    }
    // This is the path for every other depth: one row of ARGB words is reused for each row.
    std::vector<std::uint32_t> argb(std::size_t(width), 0);
    for (int r = 0; r < height; ++r) {
        // Colours by the bitmap's own rule for every depth; the alpha is the key's alone.
        source.RowToArgb32(r, argb.data());
        std::uint8_t* out = pixels.data() + std::size_t(r) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            // The low byte is blue, the next green, then red; the top byte is dropped because only
            // the key sets alpha.
            const KeyPixel p{std::uint8_t(argb[std::size_t(x)]), std::uint8_t(argb[std::size_t(x)] >> 8),
                             std::uint8_t(argb[std::size_t(x)] >> 16)};
            out[0] = p.blue;
            out[1] = p.green;
            out[2] = p.red;
            out[3] = keyAlpha(p, key);
        }
    }
    shown.Assign(width, height, plainFormat(32), std::move(pixels));
}

} // namespace

void logoWithKeyAlpha(const TBitmap& image, LogoKey key, TBitmap& shown)
{
    TBitmap converted;
    // An image whose alpha means something is first made the logo it would be.
    if (const TBitmap* quads = meaningfulAlpha(image, converted)) {
        TBitmap logo;
        keyIntoLogo(*quads, key, logo);
        alphaFromKey(logo, key, shown);
        return;
    }
    // With no meaningful alpha, the image's colours are taken as a logo that is already keyed.
    alphaFromKey(image, key, shown);
}

TBitmap withLogoAlpha(const TBitmap& image, LogoKey key)
{
    TBitmap converted;
    TBitmap result;
    // The soft alpha is kept as it is; Assign takes the pixels before `converted` goes out of
    // scope.
    if (const TBitmap* quads = meaningfulAlpha(image, converted))
        result.Assign(*quads);
    else
        alphaFromKey(image, key, result);
    return result;
}

bool usesLogoKey(TImageKind kind)
{
    return imageKindInfo(kind).keyed;
}

LogoKey defaultLogoKey(std::string_view fileName)
{
    const std::string_view name = baseName(fileName);
    const std::string_view extension = extensionOf(name);
    const bool logoExtension = sameTextIgnoringCase(extension, ".pak") || sameTextIgnoringCase(extension, ".raw");
    // "data\\Logo512.raw" yields the stem "Logo512", which matches, so it gets Magenta;
    // "logo512.bmp" and "uklogo.pak" get Black.
    return logoExtension && sameTextIgnoringCase(name.substr(0, name.size() - extension.size()), "logo512")
               ? LogoKey::Magenta
               : LogoKey::Black;
}

std::optional<LogoKey> carriedLogoKey(TImageKind kind, std::string_view fileName)
{
    if (!usesLogoKey(kind))
        return std::nullopt;
    return defaultLogoKey(fileName);
}

LogoKey logoKeyForWriting(TImageKind kind, std::optional<LogoKey> carried, std::optional<LogoKey> chosen,
                          std::string_view target)
{
    // For a logo kind, the carried key is ignored here; it only decides a key move later.
    if (usesLogoKey(kind))
        return chosen.value_or(defaultLogoKey(target));
    // The order of preference is the chosen key, then the carried key, then None.
    if (imageKindInfo(kind).keyAsTransparency)
        return chosen.value_or(carried.value_or(LogoKey::None));
    return LogoKey::None;
}

const char* logoKeyName(LogoKey key)
{
    switch (key) {
    case LogoKey::Black: return "black";
    case LogoKey::Magenta: return "magenta";
    case LogoKey::None: break;
    }
    // None, and any value outside the enum, gives "none".
    return "none";
}

std::optional<LogoKey> logoKeyFromName(std::string_view name)
{
    for (LogoKey key : {LogoKey::Black, LogoKey::Magenta, LogoKey::None})
        if (sameTextIgnoringCase(name, logoKeyName(key)))
            return key;
    return std::nullopt;
}

std::string logoKeyNames()
{
    return "black, magenta or none";
}

KeyPixel logoPixel(KeyPixel colour, std::uint8_t alpha, LogoKey key)
{
    switch (key) {
    case LogoKey::Black:
        // Alpha from 0 to 127 becomes the key; alpha from 128 to 255 keeps the colour.
        if (alpha < kLogoAlphaCut)
            return kBlack;
        // Exact black becomes (1,1,1) so that keyAlpha later gives it 255 rather than 0.
        return colour == kBlack ? KeyPixel{1, 1, 1} : colour;
    case LogoKey::Magenta:
        if (alpha < kLogoAlphaCut)
            return kMagenta;
        // Exact magenta loses one from blue and one from red, so it no longer equals the key.
        return colour == kMagenta ? KeyPixel{254, 0, 254} : colour;
    case LogoKey::None: break;
    }
    return colour;
}

std::uint8_t keyAlpha(KeyPixel colour, LogoKey key)
{
    switch (key) {
    case LogoKey::Black: return colour == kBlack ? 0 : 255;
    case LogoKey::Magenta: return colour == kMagenta ? 0 : 255;
    case LogoKey::None: break;
    }
    return 255;
}

bool carriesAlpha(const BitmapFormat& format)
{
    if (format.device)
        return false;
    // A device format never carries alpha; a masked format needs a nonzero alpha mask; otherwise
    // only 32 bits carry it.
    return format.hasMasks ? format.masks.alpha != 0 : format.bitsPerPixel == 32;
}

bool hasMeaningfulAlpha(const TBitmap& image)
{
    TBitmap copy;
    return meaningfulAlpha(image, copy) != nullptr;
}

bool keysDiffer(std::optional<LogoKey> from, LogoKey to)
{
    // An unknown `from`, or None on either side, means no move.
    return from && *from != LogoKey::None && to != LogoKey::None && *from != to;
}

void translateLogoKey(TBitmap& logo, LogoKey from, LogoKey to)
{
    if (!keysDiffer(from, to) || logo.Empty())
        return;
    // The logo is made 24-bit first, because the loop steps 3 bytes per pixel.
    logo.SetBitDepth(bd24Bit);
    for (int r = 0; r < logo.Height(); ++r) {
        std::uint8_t* p = logo.ScanRow(r);
        for (int x = 0; x < logo.Width(); ++x, p += 3) {
            // What the game left out under the old key, keyed again under the new one.
            const KeyPixel colour{p[0], p[1], p[2]};
            // From magenta to black, (255,0,255) gets alpha 0 and becomes black. Opaque (0,0,0)
            // gets alpha 255 and becomes (1,1,1).
            const KeyPixel moved = logoPixel(colour, keyAlpha(colour, from), to);
            p[0] = moved.blue;
            p[1] = moved.green;
            p[2] = moved.red;
        }
    }
}

bool keyMayChangePixels(TImageKind kind, const BitmapFormat& format, std::optional<LogoKey> carried, LogoKey key)
{
    if (usesLogoKey(kind))
        return (key != LogoKey::None && carriesAlpha(format)) || keysDiffer(carried, key);
    return imageKindInfo(kind).keyAsTransparency && key != LogoKey::None;
}

void keyAsLogo(TBitmap& image, std::optional<LogoKey> carried, LogoKey key)
{
    // Only 512 x 256 pictures are keyed; any other size, and the key None, leave the image
    // untouched.
    if (image.Empty() || key == LogoKey::None || !isLogoSize(image.Width(), image.Height()))
        return;
    TBitmap converted;
    if (const TBitmap* quads = meaningfulAlpha(image, converted)) {
        TBitmap logo;
        keyIntoLogo(*quads, key, logo);
        // Meaningful alpha takes precedence over a carried key.
        image.Assign(logo);
    } else if (keysDiffer(carried, key)) {
        // `carried` holds a value here, because keysDiffer returned true only if it does.
        translateLogoKey(image, *carried, key);
    }
}

std::optional<TBitmap> keyedForWriting(TImageKind kind, TBitmap& image, std::optional<LogoKey> carried, LogoKey key)
{
    if (image.Empty())
        return std::nullopt;
    if (usesLogoKey(kind)) {
        // Logo kinds are changed in place, so the caller writes `image` itself.
        keyAsLogo(image, carried, key);
        return std::nullopt;
    }
    if (imageKindInfo(kind).keyAsTransparency && key != LogoKey::None) {
        TBitmap copy;
        // The caller writes the returned copy; `image` stays unchanged.
        logoWithKeyAlpha(image, key, copy);
        return copy;
    }
    return std::nullopt;
}

bool keyApplies(TImageKind kind)
{
    return usesLogoKey(kind) || imageKindInfo(kind).keyAsTransparency;
}

bool isLogoSize(int width, int height)
{
    return width == kLogoWidth && height == kLogoHeight;
}

bool inLogoRing(int x, int y)
{
    // Each half of the logo is a square texture as high as the logo.
    const int half = kLogoHeight;
    // For x = 300, hx is 44, which is not on the ring; x = 256 gives 0 and y = 255 gives 255, both
    // on the ring.
    const int hx = x % half;
    const int hy = y % half;
    return hx == 0 || hx == half - 1 || hy == 0 || hy == half - 1;
}

} // namespace vorlane

// The logo key's pixel rules, through the one step both front ends take before writing, checked
// on the bytes of the files written.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "image/codecs/png.h"
#include "image/kinds/logo_key.h"
#include "image/files/load_save.h"

using namespace vorlane;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Compared by value, so each probe's written colour can be checked with one EXPECT_EQ.
struct Rgb {
    std::uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};

// Prints the channels as numbers, so gtest failure messages show colours rather than raw
// characters.
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << int(c.red) << "," << int(c.green) << "," << int(c.blue) << ")";
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{200, 10, 20};
// kNearBlack and kNearMagenta are one step off each key colour; the key rules turn a drawn key
// colour into these so that it is not read as the key.
constexpr Rgb kNearBlack{1, 1, 1};
constexpr Rgb kNearMagenta{254, 0, 254};

// The pixels of the table's first row: a colour and its alpha.
struct Probe {
    const char* what;
    Rgb colour;
    std::uint8_t alpha;
};
// Probe x sits at pixel x of row 0. The alpha-127 and alpha-128 pair sits on either side of the
// point where a pixel stops counting as transparent under a key.
const std::array<Probe, 9> kProbes{{
    {"white under alpha 0", kWhite, 0},
    {"black under alpha 0", kBlack, 0},
    {"magenta under alpha 0", kMagenta, 0},
    {"alpha 127", kRed, 127},
    {"alpha 128", kRed, 128},
    {"opaque black", kBlack, 255},
    {"opaque magenta", kMagenta, 255},
    {"opaque (1,1,1)", kNearBlack, 255},
    {"opaque colour", kRed, 255},
}};

// Alpha32 carries each probe's alpha, X8R8G8B8 has alpha 0 everywhere, Opaque32 has alpha 255
// everywhere, and Rgb24 has no alpha byte.
enum class Layout { Alpha32, X8R8G8B8, Opaque32, Rgb24 };

// A 512 x 256 image holding the probes in its top row, opaque grey elsewhere.
TBitmap probeImage(Layout layout)
{
    const int bytes = layout == Layout::Rgb24 ? 3 : 4;
    Bytes pixels(std::size_t(512) * 256 * std::size_t(bytes), 0x80);
    for (std::size_t i = 0; i < std::size_t(512) * 256; ++i) {
        const std::size_t x = i % 512;
        std::uint8_t* p = pixels.data() + i * std::size_t(bytes);
        // i below the 9 probes stays in row 0, so x equals i there.
        const bool probe = i < kProbes.size();
        if (probe) {
            // Pixels are stored blue, green, red, the reverse of the logo file's order.
            p[0] = kProbes[x].colour.blue;
            p[1] = kProbes[x].colour.green;
            p[2] = kProbes[x].colour.red;
        }
        if (bytes == 4)
            p[3] = layout == Layout::X8R8G8B8 ? 0 : layout == Layout::Opaque32 ? 255 : probe ? kProbes[x].alpha : 255;
    }
    BitmapFormat format;
    format.bitsPerPixel = bytes * 8;
    TBitmap image;
    image.Assign(512, 256, format, std::move(pixels));
    return image;
}

// The logo RAW written from the image under the key: the one step, then the kind's encoder.
Bytes writeLogo(TBitmap image, LogoKey key, TImageKind kind = ikLogoRaw,
               std::optional<LogoKey> carried = std::nullopt)
{
    // keyedForWriting returns a keyed copy or else has worked on image itself, so the copy is
    // encoded when there is one. image is a by-value parameter, so the caller's bitmap is not
    // changed.
    std::optional<TBitmap> copy = keyedForWriting(kind, image, carried, key);
    return encodeImage(kind, copy ? *copy : image);
}

Rgb rawPixel(const Bytes& raw, std::size_t x)
{
    // Logo RAW bytes are red, green, blue, three per pixel from offset 0.
    return {raw[3 * x], raw[3 * x + 1], raw[3 * x + 2]};
}

struct KeyCase {
    LogoKey key;
    std::array<Rgb, kProbes.size()> written;  // what the logo holds for each probe of an image with alpha
};

// Worked: under Black, the three alpha-0 probes and alpha 127 become black, alpha 128 keeps its
// red, and opaque black becomes (1,1,1). Magenta does the same with magenta and (254,0,254) but
// leaves opaque black alone. None keeps every colour.
const KeyCase kKeyCases[] = {
    {LogoKey::Black, {kBlack, kBlack, kBlack, kBlack, kRed, kNearBlack, kMagenta, kNearBlack, kRed}},
    {LogoKey::Magenta, {kMagenta, kMagenta, kMagenta, kMagenta, kRed, kBlack, kNearMagenta, kNearBlack, kRed}},
    {LogoKey::None, {kWhite, kBlack, kMagenta, kRed, kRed, kBlack, kMagenta, kNearBlack, kRed}},
};

// Every key against every layout: only Alpha32 follows the key table, and pixel 9, opaque grey, is
// unchanged in all of them.
TEST(LogoKeyTest, WritingALogoFollowsThePixelRules)
{
    for (const KeyCase& c : kKeyCases) {
        for (Layout layout : {Layout::Alpha32, Layout::X8R8G8B8, Layout::Opaque32, Layout::Rgb24}) {
            SCOPED_TRACE(std::string(logoKeyName(c.key)) + (layout == Layout::Alpha32    ? " alpha"
                                                            : layout == Layout::X8R8G8B8 ? " X8R8G8B8"
                                                            : layout == Layout::Opaque32 ? " alpha 255 everywhere"
                                                                                         : " 24-bit"));
            const Bytes raw = writeLogo(probeImage(layout), c.key);
            ASSERT_EQ(raw.size(), kLogoPayloadBytes);
            for (std::size_t x = 0; x < kProbes.size(); ++x) {
                // An image without alpha, and one whose alpha is 0 or 255 everywhere, keep their colours.
                const Rgb expected = layout == Layout::Alpha32 ? c.written[x] : kProbes[x].colour;
                EXPECT_EQ(rawPixel(raw, x), expected) << kProbes[x].what;
            }
            EXPECT_EQ(rawPixel(raw, 9), (Rgb{0x80, 0x80, 0x80}));
            // The PAK holds the same payload.
            const Bytes pak = writeLogo(probeImage(layout), c.key, ikLogoPak);
            TBitmap back;
            decodeImage(ikLogoPak, pak, back);
            // Re-encoding the decoded PAK as RAW must equal the RAW written directly, so PAK
            // writing applies the same keyed pixels.
            EXPECT_EQ(encodeImage(ikLogoRaw, back), raw);
        }
    }
}

// For a logo kind the key is applied to the image itself. No copy is returned, the image ends up
// 24-bit, and its first pixel, white under alpha 0, is now magenta (blue 255, green 0).
TEST(LogoKeyTest, TheImageWrittenAsALogoIsTheLogoAfterwards)
{
    TBitmap image = probeImage(Layout::Alpha32);
    EXPECT_EQ(keyedForWriting(ikLogoPak, image, std::nullopt, LogoKey::Magenta), std::nullopt) << "in place";
    EXPECT_EQ(image.BitDepth(), bd24Bit);
    EXPECT_EQ(image.ScanRow(0)[0], 255);  // white under alpha 0 is magenta now (blue first)
    EXPECT_EQ(image.ScanRow(0)[1], 0);

    // An image the writer refuses for its size is not touched.
    TBitmap wrongSize;
    BitmapFormat format;
    wrongSize.Assign(4, 4, format, Bytes(64, 0));
    keyedForWriting(ikLogoRaw, wrongSize, std::nullopt, LogoKey::Black);
    // The 4 x 4 image in the default format keeps its 32-bit depth, showing that no conversion
    // took place.
    EXPECT_EQ(wrongSize.BitDepth(), bd32Bit);
}

// Writing a 24-bit logo to PNG under a key returns a copy in which pixels of exactly the key
// colour are transparent. Near-key colours such as (1,1,1) stay opaque. With None no copy is made
// and the PNG stays 24-bit.
TEST(LogoKeyTest, ALogoWrittenAsPngShowsItsKeyAsTransparency)
{
    if (!pngSupported())
        GTEST_SKIP() << "no PNG support in this build";
    for (LogoKey key : {LogoKey::Black, LogoKey::Magenta, LogoKey::None}) {
        SCOPED_TRACE(logoKeyName(key));
        TBitmap logo = probeImage(Layout::Rgb24);
        std::optional<TBitmap> copy = keyedForWriting(ikPng, logo, key, key);
        EXPECT_EQ(copy.has_value(), key != LogoKey::None);
        const Bytes png = encodeImage(ikPng, copy ? *copy : logo);
        EXPECT_EQ(logo.BitDepth(), bd24Bit);  // the logo itself is not changed
        TBitmap read;
        decodeImage(ikPng, png, read);
        if (key == LogoKey::None) {
            EXPECT_EQ(read.BitDepth(), bd24Bit);
            continue;
        }
        ASSERT_EQ(read.BitDepth(), bd32Bit);
        const Rgb keyColour = key == LogoKey::Black ? kBlack : kMagenta;
        for (std::size_t x = 0; x < kProbes.size(); ++x) {
            const std::uint8_t* p = read.ScanRow(0) + 4 * x;
            EXPECT_EQ((Rgb{p[2], p[1], p[0]}), kProbes[x].colour) << kProbes[x].what;
            EXPECT_EQ(p[3], kProbes[x].colour == keyColour ? 0 : 255) << kProbes[x].what;
        }
    }
}

// Logo to PNG and back under the same key must give identical RAW bytes, even for images made only
// of a key colour.
TEST(LogoKeyTest, LogoToPngToLogoGivesTheSameBytes)
{
    if (!pngSupported())
        GTEST_SKIP() << "no PNG support in this build";
    Bytes varied(kLogoPayloadBytes);
    for (std::size_t i = 0; i < varied.size(); i += 3) {
        // Black, magenta, their neighbours and other colours, in runs.
        static constexpr Rgb kColours[] = {kBlack, kMagenta, kNearBlack, kNearMagenta, kRed, kWhite, {0, 0, 1}};
        // The colour index moves by one per pixel and shifts by one every 512-pixel row (1536
        // bytes), so key and near-key colours meet in many orders.
        const Rgb c = kColours[(i / 3 + i / 1536) % 7];
        varied[i] = c.red;
        varied[i + 1] = c.green;
        varied[i + 2] = c.blue;
    }
    const Bytes allBlack(kLogoPayloadBytes, 0);
    Bytes allMagenta(kLogoPayloadBytes, 255);
    for (std::size_t i = 1; i < allMagenta.size(); i += 3)
        allMagenta[i] = 0;
    for (LogoKey key : {LogoKey::Black, LogoKey::Magenta, LogoKey::None}) {
        // as_const makes all three pointers const Bytes*, so they fit one initializer list with
        // &allBlack.
        for (const Bytes* raw : {&std::as_const(varied), &allBlack, &std::as_const(allMagenta)}) {
            SCOPED_TRACE(std::string(logoKeyName(key)) + (raw == &varied ? " varied" : raw == &allBlack ? " all black" : " all magenta"));
            TBitmap logo;
            decodeImage(ikLogoRaw, *raw, logo);
            std::optional<TBitmap> copy = keyedForWriting(ikPng, logo, key, key);
            const Bytes png = encodeImage(ikPng, copy ? *copy : logo);
            TBitmap read;
            decodeImage(ikPng, png, read);
            // writeLogo passes no carried key, so the PNG's alpha alone must turn the transparent
            // pixels back into the key colour.
            EXPECT_EQ(writeLogo(std::move(read), key), *raw);
        }
    }
}

TEST(LogoKeyTest, NamesAndChoices)
{
    // Magenta is chosen only when the last path component is logo512 with a pak or raw extension,
    // in any case and under either separator. Any other name gets Black, including logo512.png, a
    // longer stem or an extra extension.
    const std::pair<const char*, LogoKey> names[] = {
        {"LOGO512.PAK", LogoKey::Magenta},      {"logo512.raw", LogoKey::Magenta},
        {"Logo512.Pak", LogoKey::Magenta},      {"C:\\TR5\\DATA\\LOGO512.PAK", LogoKey::Magenta},
        {"/games/tr5/data/logo512.pak", LogoKey::Magenta}, {"uklogo.pak", LogoKey::Black},
        {"logo512.png", LogoKey::Black},        {"logo5120.pak", LogoKey::Black},
        {"mylogo512.pak", LogoKey::Black},      {"logo512", LogoKey::Black},
        {"logo512.pak.bak", LogoKey::Black},    {"logo512/uklogo.pak", LogoKey::Black},
    };
    for (const auto& [name, key] : names)
        EXPECT_EQ(defaultLogoKey(name), key) << name;

    // A RAW logo named LOGO512 carries Magenta; a PNG carries no key whatever its name.
    EXPECT_EQ(carriedLogoKey(ikLogoRaw, "LOGO512.RAW"), LogoKey::Magenta);
    EXPECT_EQ(carriedLogoKey(ikPng, "LOGO512.PAK"), std::nullopt);
    // A logo takes the key chosen, else its name's, whatever key the picture carries; a PNG the
    // key chosen, else the carried one.
    struct Writing {
        TImageKind kind;
        std::optional<LogoKey> carried, chosen;
        const char* target;
        LogoKey key;
    };
    // Worked: a PAK with no key chosen takes Magenta from LOGO512.PAK even when the picture
    // carries Black. A PNG with nothing carried or chosen gets None, and a BMP gets None even when
    // keys are given.
    const Writing writing[] = {
        {ikLogoPak, std::nullopt, std::nullopt, "x/LOGO512.PAK", LogoKey::Magenta},
        {ikLogoPak, LogoKey::Black, std::nullopt, "x/LOGO512.PAK", LogoKey::Magenta},
        {ikLogoRaw, LogoKey::Magenta, std::nullopt, "uklogo.raw", LogoKey::Black},
        {ikLogoPak, LogoKey::Magenta, LogoKey::Black, "x/LOGO512.PAK", LogoKey::Black},
        {ikLogoPak, std::nullopt, LogoKey::None, "uklogo.pak", LogoKey::None},
        {ikPng, std::nullopt, std::nullopt, "logo512.png", LogoKey::None},
        {ikPng, LogoKey::Magenta, std::nullopt, "title.png", LogoKey::Magenta},
        {ikPng, LogoKey::Magenta, LogoKey::Black, "title.png", LogoKey::Black},
        {ikBmp, LogoKey::Magenta, LogoKey::Magenta, "title.bmp", LogoKey::None},
    };
    for (const Writing& w : writing)
        EXPECT_EQ(logoKeyForWriting(w.kind, w.carried, w.chosen, w.target), w.key) << w.target;

    // Names match without regard to case; an unknown name gives nullopt.
    EXPECT_EQ(logoKeyFromName("Magenta"), LogoKey::Magenta);
    EXPECT_EQ(logoKeyFromName("NONE"), LogoKey::None);
    EXPECT_EQ(logoKeyFromName("cyan"), std::nullopt);

    // plain32, the default format, counts as carrying alpha, and so do 16-bit fields with an alpha
    // mask. 24-bit, bit fields with a zero alpha mask and a device format do not.
    BitmapFormat plain32;
    BitmapFormat rgb24;
    rgb24.bitsPerPixel = 24;
    BitmapFormat alphaFields;
    alphaFields.bitsPerPixel = 16;
    alphaFields.hasMasks = true;
    alphaFields.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
    BitmapFormat noAlphaFields = alphaFields;
    noAlphaFields.bitsPerPixel = 32;
    noAlphaFields.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    BitmapFormat device;
    device.device = true;
    EXPECT_TRUE(carriesAlpha(plain32));
    EXPECT_TRUE(carriesAlpha(alphaFields));
    EXPECT_FALSE(carriesAlpha(rgb24));
    EXPECT_FALSE(carriesAlpha(noAlphaFields));
    EXPECT_FALSE(carriesAlpha(device));
    // Streamed rows step aside wherever the key may change a pixel.
    EXPECT_TRUE(keyMayChangePixels(ikLogoRaw, plain32, std::nullopt, LogoKey::Black));
    EXPECT_TRUE(keyMayChangePixels(ikPng, rgb24, LogoKey::Magenta, LogoKey::Magenta));
    EXPECT_TRUE(keyMayChangePixels(ikLogoRaw, rgb24, LogoKey::Magenta, LogoKey::Black));
    EXPECT_FALSE(keyMayChangePixels(ikLogoRaw, rgb24, LogoKey::Black, LogoKey::Black));
    EXPECT_FALSE(keyMayChangePixels(ikLogoRaw, rgb24, std::nullopt, LogoKey::Black));
    EXPECT_FALSE(keyMayChangePixels(ikLogoRaw, plain32, std::nullopt, LogoKey::None));
    EXPECT_FALSE(keyMayChangePixels(ikSkyRaw, plain32, LogoKey::Black, LogoKey::Black));
}

// Translation happens only when the carried key differs from the chosen one and neither is None.
// Pixels of the old key colour become the new key colour, and pixels already of the new key colour
// move to its near colour.
TEST(LogoKeyTest, ALogoOfOneKeyWrittenUnderTheOtherIsTranslated)
{
    // The probes' colours as a 24-bit logo keyed `from`, written under `to`.
    struct Case {
        LogoKey from, to;
        std::array<Rgb, kProbes.size()> written;
    };
    const Case cases[] = {
        // TR5 to TR4: the magenta key becomes black, drawn black becomes (1,1,1).
        {LogoKey::Magenta, LogoKey::Black, {kWhite, kNearBlack, kBlack, kRed, kRed, kNearBlack, kBlack, kNearBlack, kRed}},
        // TR4 to TR5: the black key becomes magenta, drawn magenta becomes (254,0,254).
        {LogoKey::Black, LogoKey::Magenta,
         {kWhite, kMagenta, kNearMagenta, kRed, kRed, kMagenta, kNearMagenta, kNearBlack, kRed}},
        // No translation to or from no key, nor between equal keys.
        {LogoKey::Black, LogoKey::None, {kWhite, kBlack, kMagenta, kRed, kRed, kBlack, kMagenta, kNearBlack, kRed}},
        {LogoKey::None, LogoKey::Magenta, {kWhite, kBlack, kMagenta, kRed, kRed, kBlack, kMagenta, kNearBlack, kRed}},
        {LogoKey::Black, LogoKey::Black, {kWhite, kBlack, kMagenta, kRed, kRed, kBlack, kMagenta, kNearBlack, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(logoKeyName(c.from)) + " -> " + logoKeyName(c.to));
        const Bytes raw = writeLogo(probeImage(Layout::Rgb24), c.to, ikLogoRaw, c.from);
        for (std::size_t x = 0; x < kProbes.size(); ++x)
            EXPECT_EQ(rawPixel(raw, x), c.written[x]) << kProbes[x].what;
        EXPECT_EQ(rawPixel(raw, 9), (Rgb{0x80, 0x80, 0x80}));
    }
}

TEST(LogoKeyTest, AlphaFromBitFieldsCountsAsAlpha)
{
    // A 16-bit A1R5G5B5 image: the top-left pixel transparent white, the next opaque black.
    Bytes pixels(std::size_t(512) * 256 * 2, 0);
    // Little-endian words: FF 7F is 0x7FFF, with the alpha bit clear and every colour bit set
    // (white); 00 80 is 0x8000, with alpha set and black.
    pixels[0] = 0xFF;  // alpha bit clear, white
    pixels[1] = 0x7F;
    pixels[2] = 0x00;  // alpha bit set, black
    pixels[3] = 0x80;
    // Every pixel after the first two becomes 0x8000, opaque black.
    for (std::size_t i = 4; i < pixels.size(); i += 2)
        pixels[i + 1] = 0x80;
    BitmapFormat format;
    format.bitsPerPixel = 16;
    format.hasMasks = true;
    format.masks = {0x7C00, 0x03E0, 0x001F, 0x8000};
    TBitmap image;
    image.Assign(512, 256, format, std::move(pixels));
    // Under Magenta the transparent white becomes magenta and the opaque black stays black, as
    // with 32-bit alpha.
    const Bytes raw = writeLogo(std::move(image), LogoKey::Magenta);
    EXPECT_EQ(rawPixel(raw, 0), kMagenta);
    EXPECT_EQ(rawPixel(raw, 1), kBlack);
}

} // namespace

// inLogoRing is true on the outer columns and rows of each 256 x 256 half, that is x of 0, 255,
// 256 or 511, or y of 0 or 255. (254, 254) and (257, 10) lie inside a half.
TEST(LogoRing, IsTheEdgeOfEachHalf)
{
    struct Case {
        int x, y;
        bool ring;
    };
    const Case cases[] = {
        {0, 0, true},     {1, 1, false},   {255, 10, true},  {256, 10, true},  {257, 10, false},
        {511, 100, true}, {510, 100, false}, {100, 255, true}, {100, 254, false}, {300, 0, true},
        {254, 254, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inLogoRing(c.x, c.y), c.ring) << c.x << ", " << c.y;
}

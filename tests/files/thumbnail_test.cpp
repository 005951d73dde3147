// Thumbnails: the fitted size and the box filter's averages, the picture of every kind (the key
// and the mask as transparency, a pack's first screen only), how much of a file is read, the
// memory a huge pack costs, and every hostile file refused or drawn as opening it would be.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/core/downscale.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "image/files/thumbnail.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;
using test::rowsOf;

TBitmap imageOf(int width, int height, int bits, const Bytes& rows)
{
    BitmapFormat format;
    format.bitsPerPixel = bits;
    TBitmap bitmap;
    bitmap.Assign(width, height, format, rows);
    return bitmap;
}

// Pixel x, y as blue, green, red (and alpha) bytes.
Bytes pixelAt(const TBitmap& bitmap, int x, int y)
{
    const std::size_t bytes = std::size_t(bitmap.BitsPerPixel() / 8);
    const std::uint8_t* p = bitmap.Pixels() + std::size_t(y) * bitmap.Stride() + std::size_t(x) * bytes;
    return Bytes(p, p + bytes);
}

TBitmap drawn(TImageKind kind, const Bytes& file, const std::string& name, int side = kDefaultThumbnailSide)
{
    const std::size_t wanted = std::size_t(thumbnailBytes(kind, file.size()));
    return drawThumbnail(kind, test::head(file, wanted), file.size(), name, side);
}

// A pack whose screens are each one colour: `words` holds each screen's 15-bit word.
Bytes packOf(const std::vector<std::uint16_t>& words, std::size_t tail = 0)
{
    Bytes pack;
    for (std::uint16_t w : words)
        for (std::size_t i = 0; i < kScreenBytes / 2; ++i) {
            pack.push_back(std::uint8_t(w));
            pack.push_back(std::uint8_t(w >> 8));
        }
    pack.resize(pack.size() + tail, 0x11);
    return pack;
}

} // namespace

TEST(Thumbnail, FittedSizeKeepsTheAspectAndNeverEnlarges)
{
    struct Case {
        int width, height, side;
        FittedSize expected;
    };
    const Case cases[] = {
        {640, 480, 256, {256, 192}},   // a screen
        {512, 256, 256, {256, 128}},   // a logo
        {256, 256, 256, {256, 256}},   // a font or sky, as it is
        {256, 256, 128, {128, 128}},
        {127, 64, 256, {127, 64}},     // smaller than asked: never enlarged
        {300, 200, 100, {100, 67}},    // 66.7 rounds up
        {200, 300, 100, {67, 100}},
        {1000, 1, 256, {256, 1}},      // never below 1
        {1, 262144, 64, {1, 64}},
        {640, 480, 1, {1, 1}},
        {0, 480, 256, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " in " + std::to_string(c.side));
        EXPECT_EQ(fittedSize(c.width, c.height, c.side), c.expected);
    }
}

TEST(Thumbnail, BoxFilterAveragesWhatEachPixelCoversWeightedByAlpha)
{
    // 4 x 2 in blue, green, red, alpha: the left block opaque grey levels, the right block one
    // opaque red pixel beside three transparent green ones.
    const Bytes quads = {
        10, 10, 10, 255,  30, 30, 30, 255,   0, 0, 200, 255,  0, 250, 0, 0,
        50, 50, 50, 255,  70, 70, 70, 255,   0, 250, 0, 0,    0, 250, 0, 0,
    };
    const TBitmap source = imageOf(4, 2, 32, quads);
    const TBitmap withAlpha = downscaled(source, {2, 1}, AlphaUse::FourthByte);
    ASSERT_EQ(withAlpha.BitsPerPixel(), 32);
    EXPECT_EQ(pixelAt(withAlpha, 0, 0), (Bytes{40, 40, 40, 255}));
    // The red alone gives the colour; a quarter of the block is opaque.
    EXPECT_EQ(pixelAt(withAlpha, 1, 0), (Bytes{0, 0, 200, 64}));
    const TBitmap opaque = downscaled(source, {2, 1}, AlphaUse::Opaque);
    ASSERT_EQ(opaque.BitsPerPixel(), 24);
    EXPECT_EQ(pixelAt(opaque, 1, 0), (Bytes{0, 188, 50}));  // every pixel counts, rounded

    // Uneven blocks: 5 columns into 2 take 2 and 3.
    const TBitmap row = imageOf(5, 1, 24, {0, 0, 0, 2, 2, 2, 9, 9, 9, 9, 9, 9, 10, 10, 10, 0});  // and row fill
    const TBitmap two = downscaled(row, {2, 1}, AlphaUse::Opaque);
    EXPECT_EQ(rowsOf(two), (Bytes{1, 1, 1, 9, 9, 9, 0, 0}));  // 0+2 = 1, (9+9+10)/3 = 9.33; row fill

    // The same size gives the pixels back, transparent ones keeping their colour.
    EXPECT_EQ(rowsOf(downscaled(source, {4, 2}, AlphaUse::FourthByte)), quads);
    // A 15-bit source is drawn by the bitmap's own widening.
    const TBitmap fifteen = imageOf(2, 1, 16, {0xFF, 0x7F, 0x1F, 0x00});
    EXPECT_EQ(rowsOf(downscaled(fifteen, {1, 1}, AlphaUse::Opaque)), (Bytes{255, 128, 128, 0}));
    EXPECT_THROW(downscaled(row, {6, 1}, AlphaUse::Opaque), EInvalidGraphic);
    EXPECT_THROW(downscaled(row, {2, 1}, AlphaUse::FourthByte), EInvalidGraphic);
}

TEST(Thumbnail, EveryKindAsAFileManagerShowsIt)
{
    const Bytes logoRaw = logoWithKeyRuns(5);
    const Bytes pak = test::decodeEncode(ikLogoRaw, logoRaw, ikLogoPak);
    const Bytes font = noise(kFontPayloadBytes, 6);
    const Bytes sky = noise(kSkyPayloadBytes, 7);
    const Bytes pack = noise(2 * kScreenBytes, 8);
    struct Case {
        TImageKind kind;
        Bytes file;
        std::string name;
        int side;
        FittedSize size;
        int bits;
    };
    const std::vector<Case> cases = {
        {ikLogoPak, pak, "UKLOGO.PAK", 256, {256, 128}, 32},
        {ikLogoRaw, logoRaw, "title.raw", 100, {100, 50}, 32},
        {ikFontPc, font, "FONT.PC", 64, {64, 64}, 32},
        {ikSkyRaw, sky, "sky.raw", 256, {256, 256}, 24},
        {ikScreenStr, pack, "LOAD04.STR", 256, {256, 192}, 24},
        {ikScreenStr, pack, "LOAD04.STR", 1000, {640, 480}, 24},
        {ikBmp, test::decodeEncode(ikSkyRaw, sky, ikBmp), "sky.bmp", 32, {32, 32}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " in " + std::to_string(c.side));
        const TBitmap picture = drawn(c.kind, c.file, c.name, c.side);
        EXPECT_EQ((FittedSize{picture.Width(), picture.Height()}), c.size);
        EXPECT_EQ(picture.BitsPerPixel(), c.bits);
        EXPECT_FALSE(picture.Format().hasMasks);
    }

    // At their own size the pictures are the images as their PNGs show them: the logo's key
    // colour transparent (black by the name, magenta for LOGO512), the font's mask as alpha, the
    // pack's first screen in 24 bits.
    for (const char* name : {"UKLOGO.PAK", "LOGO512.PAK"}) {
        SCOPED_TRACE(name);
        TBitmap logo = test::decoded(ikLogoPak, pak);
        const std::optional<TBitmap> shown = keyedForWriting(ikPng, logo, defaultLogoKey(name), defaultLogoKey(name));
        ASSERT_TRUE(shown);
        const TBitmap& expected = *shown;
        const TBitmap picture = drawn(ikLogoPak, pak, name, 512);
        EXPECT_TRUE(rowsOf(picture) == rowsOf(expected));
        // The runs of the key colour are the only transparent pixels.
        const std::size_t keyRun = std::string(name) == "UKLOGO.PAK" ? 0 : 1;
        EXPECT_EQ(pixelAt(picture, int(24 * keyRun), 0)[3], 0);
        EXPECT_EQ(pixelAt(picture, int(24 * (1 - keyRun)), 0)[3], 255);
    }
    EXPECT_TRUE(rowsOf(drawn(ikFontPc, font, "font.pc")) == font);
    TBitmap screen = test::decoded(ikScreenStr, test::head(pack, kScreenBytes));
    screen.SetBitDepth(bd24Bit);
    EXPECT_TRUE(rowsOf(drawn(ikScreenStr, pack, "pack.str", 640)) == rowsOf(screen));

    // A BMP's or PNG's alpha counts where it means something; 0 everywhere is no alpha.
    Bytes quads = noise(8 * 4 * 4, 9);
    for (std::size_t i = 3; i < quads.size(); i += 4)
        quads[i] = 0;
    TBitmap zeroAlpha = imageOf(8, 4, 32, quads);
    EXPECT_EQ(drawn(ikBmp, encodeImage(ikBmp, zeroAlpha), "x.bmp").BitsPerPixel(), 24);
    if (kindSupported(ikPng)) {
        quads[3] = 128;
        TBitmap someAlpha = imageOf(8, 4, 32, quads);
        const TBitmap picture = drawn(ikPng, encodeImage(ikPng, someAlpha), "x.png");
        EXPECT_EQ(picture.BitsPerPixel(), 32);
        EXPECT_EQ(pixelAt(picture, 0, 0)[3], 128);
    }
}

TEST(Thumbnail, APackShowsItsFirstScreenReadAlone)
{
    // Screens of one colour each: red, then green, then blue.
    const Bytes pack = packOf({0x7C00, 0x03E0, 0x001F});
    EXPECT_EQ(thumbnailBytes(ikScreenStr, pack.size()), kScreenBytes);
    // Handed only the first screen, the picture is red all over.
    const TBitmap picture = drawThumbnail(ikScreenStr, test::head(pack, kScreenBytes), pack.size(), "p.str", 256);
    ASSERT_EQ(picture.Height(), 192);
    for (int y : {0, 191})
        for (int x : {0, 255})
            EXPECT_EQ(pixelAt(picture, x, y), (Bytes{0, 0, 255}));

    // A pack that opens but is not whole screens: its first screen, or the rows it has.
    EXPECT_EQ(drawn(ikScreenStr, packOf({0x7C00}, 1000), "p.str").Height(), 192);
    const Bytes rows = test::head(packOf({0x001F}), 100 * kScreenRowBytes + 7);
    const TBitmap shortPack = drawn(ikScreenStr, rows, "p.str");
    EXPECT_EQ((FittedSize{shortPack.Width(), shortPack.Height()}), (FittedSize{256, 40}));
    // Less than a row holds no image.
    EXPECT_THROW(drawn(ikScreenStr, Bytes(kScreenRowBytes - 1, 0), "p.str"), EInvalidGraphic);
    // Fewer bytes than asked for are never made up.
    EXPECT_THROW(drawThumbnail(ikScreenStr, test::head(pack, 1000), pack.size(), "p.str", 256), EReadError);
}

TEST(Thumbnail, ReadsOnlyWhatTheKindUses)
{
    struct Case {
        TImageKind kind;
        std::uint64_t length;
        std::uint64_t read;  // 0: refused
    };
    const std::uint64_t tooTall = std::uint64_t(kMaxBitmapSide + 1) * kScreenRowBytes;
    const Case cases[] = {
        {ikScreenStr, 100 * kScreenBytes, kScreenBytes},
        {ikScreenStr, 1000, 1000},
        {ikScreenStr, tooTall, 0},  // longer than the program opens
        {ikFontPc, 100000, 100000},
        {ikFontPc, std::uint64_t{1} << 40, kFontPayloadBytes},
        {ikLogoRaw, kLogoPayloadBytes, kLogoPayloadBytes},
        {ikLogoRaw, kLogoPayloadBytes + 1, 0},
        {ikSkyRaw, kLogoPayloadBytes, 0},
        {ikLogoPak, 3000, 3000},
        {ikLogoPak, std::uint64_t{65} << 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(imageKindInfo(c.kind).title) + ", " + std::to_string(c.length) + " bytes");
        if (c.read == 0)
            EXPECT_THROW(thumbnailBytes(c.kind, c.length), EInvalidGraphic);
        else
            EXPECT_EQ(thumbnailBytes(c.kind, c.length), c.read);
    }
}

TEST(Thumbnail, AHugePackCostsOneScreenOfMemory)
{
    test::TemporaryFolder dir("vorlane-thumbnail-");
    // A pack as tall as the program opens, and one taller: both sparse, so they cost no disk.
    const fs::path huge = dir.at("huge.str"), bomb = dir.at("bomb.str");
    test::writeFile(huge, packOf({0x001F}));
    fs::resize_file(huge, std::uint64_t(kMaxScreens) * kScreenBytes);
    test::writeFile(bomb, {});
    fs::resize_file(bomb, std::uint64_t{1} << 32);

    test::gLargest = 0;
    test::gWatching = true;
    const TBitmap picture = thumbnailOfFile(ikScreenStr, huge, 256);
    test::gWatching = false;
    EXPECT_LE(test::gLargest.load(), kScreenBytes);
    EXPECT_EQ(pixelAt(picture, 128, 96), (Bytes{255, 0, 0}));

    test::gLargest = 0;
    test::gWatching = true;
    try {
        thumbnailOfFile(ikScreenStr, bomb, 256);
        ADD_FAILURE() << "a pack taller than the program opens was drawn";
    } catch (const EInvalidGraphic& e) {
        EXPECT_NE(e.Message().find("Cannot read \"" + test::utf8(bomb) + "\" as a screen STR file."), std::string::npos)
            << e.Message();
    }
    test::gWatching = false;
    EXPECT_LT(test::gLargest.load(), std::size_t{64} << 10);
}

// Every file that opens gets the picture of what opens, drawn from the thumbnail's bytes alone;
// every file that does not is refused. The hostile files: PAK size fields that lie, streams that
// are cut, corrupt or expand without bound, packs and fonts of any length, and both conformance
// suites, bad files included.
struct Sample {
    std::string name;
    TImageKind kind;
    Bytes file;
};

// A thumbnail is drawn of exactly the files that open, at the size the opened picture fits.
void expectDrawnAsTheyOpen(const std::vector<Sample>& samples)
{
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        TBitmap opened;
        bool opens = true;
        try {
            decodeImage(s.kind, s.file, opened);
        } catch (const Exception&) {
            opens = false;
        }
        opens = opens && !opened.Empty();
        try {
            const TBitmap picture = drawn(s.kind, s.file, s.name);
            EXPECT_TRUE(opens) << "drawn, though it does not open";
            const FittedSize size = fittedSize(opened.Width(), std::min(opened.Height(), 480), 256);
            const bool strip = s.kind == ikScreenStr;
            EXPECT_EQ((FittedSize{picture.Width(), picture.Height()}),
                      strip ? size : fittedSize(opened.Width(), opened.Height(), 256));
        } catch (const Exception& e) {
            EXPECT_FALSE(opens) << "refused, though it opens: " << e.Message();
        }
    }
}

TEST(Thumbnail, HostileFilesAreRefusedOrDrawnAsTheyOpen)
{
    const Bytes logo = noise(kLogoPayloadBytes, 11);
    const Bytes stream = test::zlibStream(logo);
    std::vector<Sample> samples = {
        {"empty.pak", ikLogoPak, {}},
        {"header-only.pak", ikLogoPak, test::pakFile(kLogoPayloadBytes, {})},
        {"cut.pak", ikLogoPak, test::pakFile(kLogoPayloadBytes, test::head(stream, stream.size() / 2))},
        {"corrupt.pak", ikLogoPak, test::pakFile(kLogoPayloadBytes, noise(5000, 12))},
        {"bomb.pak", ikLogoPak, test::pakFile(kLogoPayloadBytes, test::zlibStream(Bytes(20 << 20, 0)))},
        {"empty.str", ikScreenStr, {}},
        {"row-short.str", ikScreenStr, noise(kScreenRowBytes - 1, 13)},
        {"empty.pc", ikFontPc, {}},
        {"short.pc", ikFontPc, noise(1000, 14)},
        {"long.pc", ikFontPc, noise(kFontPayloadBytes + 1000, 15)},
        {"short.raw", ikLogoRaw, noise(kLogoPayloadBytes - 1, 16)},
    };
    for (std::uint32_t field : {0u, 1u, 393215u, 393217u, 0xFFFFFFFFu})
        samples.push_back({"size-" + std::to_string(field) + ".pak", ikLogoPak, test::pakFile(field, stream)});
    expectDrawnAsTheyOpen(samples);
}

TEST(Thumbnail, ConformanceSuitesAreRefusedOrDrawnAsTheyOpen)
{
    const fs::path shared = VORLANE_SHARED_DIR;
    std::vector<Sample> samples;
    for (const char* folder : {"bmpsuite/g", "bmpsuite/q", "bmpsuite/b", "bmpsuite/x", "pngsuite/png"}) {
        if (!fs::is_directory(shared / folder))
            continue;
        const TImageKind kind = std::string(folder).starts_with("png") ? ikPng : ikBmp;
        if (!kindSupported(kind))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(shared / folder))
            samples.push_back({folder + ("/" + test::utf8(entry.path().filename())), kind, test::readFile(entry.path())});
    }
    if (samples.empty())
        GTEST_SKIP() << "no conformance suite in " << test::utf8(shared);
    expectDrawnAsTheyOpen(samples);
}

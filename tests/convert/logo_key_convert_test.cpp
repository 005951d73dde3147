// vorlane-convert and the logo key, through the built program: logos to PNG and back for each key,
// images with alpha into logos on every path (whole, streamed, batch), the option and info.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/kinds/logo_key.h"
#include "image/files/load_save.h"
#include "tests/support/run_program.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::readFile;
using test::writeFile;

// A 512 x 256 image with alpha, as paint programs make them: white under the transparent left
// half, opaque artwork with black outlines on the right, a soft edge between.
TBitmap paintedWithAlpha()
{
    // Noise fills every byte first, so the opaque right half keeps varied colours and only the
    // channels set below are fixed.
    Bytes pixels = noise(std::size_t(512) * 256 * 4, 12);
    for (std::size_t i = 0; i < std::size_t(512) * 256; ++i) {
        // Pixels are 4 bytes and rows 512 pixels, so i % 512 is pixel i's column.
        const std::size_t x = i % 512;
        std::uint8_t* p = pixels.data() + 4 * i;
        if (x < 256) {
            p[0] = p[1] = p[2] = 255;
            // The left half is white, fully transparent up to column 250, with a partial alpha
            // only in its last six columns.
            p[3] = std::uint8_t(x < 250 ? 0 : 100 + x);  // 127..133 at the edge
        } else {
            // Every sixteenth column on the right is a black outline; column 256 is one of them.
            if (x % 16 == 0)
                p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
    }
    BitmapFormat format;
    TBitmap image;
    image.Assign(512, 256, format, std::move(pixels));
    return image;
}

// Each test gets a new temporary folder holding in, out and back, which TearDown removes whole.
class LogoKeyConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test::makeTemporaryFolder("vorlane-logo-key-");
        for (const char* folder : {"in", "out", "back"})
            fs::create_directory(dir_ / folder);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path at(const std::string& name) const { return dir_ / name; }
    std::string arg(const std::string& name) const { return test::utf8(at(name)); }
    // Takes the arguments by value so it can rewrite them: any argument holding a slash becomes
    // the full UTF-8 path inside the test folder, while options and subcommand names pass as
    // given. The program's working directory is the test folder too.
    test::ProgramRun run(std::vector<std::string> args) const
    {
        for (std::string& a : args)
            if (a.find('/') != std::string::npos)
                a = arg(a);
        return test::runProgram(VORLANE_CONVERT_EXE, args, dir_);
    }

    // The logo the image layer writes from `image` under `key`.
    static Bytes keyedLogo(TBitmap image, LogoKey key, TImageKind kind = ikLogoRaw,
                           std::optional<LogoKey> carried = std::nullopt)
    {
        std::optional<TBitmap> copy = keyedForWriting(kind, image, carried, key);
        return encodeImage(kind, copy ? *copy : image);
    }

    fs::path dir_;
};

TEST_F(LogoKeyConvertTest, LogoToPngAndBackGivesTheSameBytesForEachKey)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "no PNG support in this build";
    // The RAW logo and its PAK form hold one picture; each case must come back to the exact bytes
    // it started from.
    const Bytes raw = logoWithKeyRuns(11);
    const Bytes pak = test::decodeEncode(ikLogoRaw, raw, ikLogoPak);
    struct Case {
        const char* name;
        const Bytes* original;
        std::uint8_t keyRed, keyBlue;  // the key colour's red and blue (green is 0)
    };
    // Only the file name chooses the key: UKLOGO and logo get black (0, 0, 0), LOGO512 and logo512
    // magenta (255, 0, 255), in either case of letters.
    const Case cases[] = {
        {"UKLOGO.PAK", &pak, 0, 0},
        {"LOGO512.PAK", &pak, 255, 255},
        {"logo.raw", &raw, 0, 0},
        {"logo512.raw", &raw, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(at("in") / c.name, *c.original);
        const std::string png = std::string("out/") + c.name + ".png";
        const std::string back = std::string("back/") + c.name;
        test::ProgramRun toPng = run({std::string("in/") + c.name, png});
        ASSERT_EQ(toPng.status, 0) << toPng.err;
        TBitmap shown;
        // The PNG is decoded here directly, not through the program.
        decodeImage(ikPng, readFile(at(png)), shown);
        // The key becomes alpha, so the PNG must be 32-bit.
        ASSERT_EQ(shown.BitDepth(), bd32Bit);
        std::size_t transparent = 0;
        // Row 0 alone is checked. Bytes run blue, green, red, alpha, so p[2] is red; each pixel of
        // the key colour must be fully transparent and every other one opaque.
        for (int x = 0; x < 512; ++x) {
            const std::uint8_t* p = shown.ScanRow(0) + 4 * x;
            const bool key = p[2] == c.keyRed && p[1] == 0 && p[0] == c.keyBlue;
            EXPECT_EQ(p[3], key ? 0 : 255) << "x=" << x;
            transparent += key;
        }
        // Makes sure the row held key pixels at all, so the alpha check was not vacuous.
        EXPECT_GT(transparent, 0u);
        test::ProgramRun toLogo = run({png, back});
        ASSERT_EQ(toLogo.status, 0) << toLogo.err;
        // Back from PNG the key colour is restored and, for PAK, the same packing, byte for byte.
        EXPECT_TRUE(readFile(at(back)) == *c.original);
    }

    // With no key the PNG is plain RGB, as before the key.
    ASSERT_EQ(run({"--key", "none", "in/UKLOGO.PAK", "out/plain.png"}).status, 0);
    TBitmap plain;
    decodeImage(ikPng, readFile(at("out/plain.png")), plain);
    // Without a key nothing is transparent, so no alpha is stored.
    EXPECT_EQ(plain.BitDepth(), bd24Bit);
    // A key given makes any image written as PNG a logo.
    writeFile(at("in/title.bmp"), test::decodeEncode(ikLogoRaw, raw, ikBmp));
    ASSERT_EQ(run({"--key", "magenta", "in/title.bmp", "out/title.png"}).status, 0);
    ASSERT_EQ(run({"--key", "magenta", "out/title.png", "back/title.raw"}).status, 0);
    EXPECT_TRUE(readFile(at("back/title.raw")) == raw);
}

TEST_F(LogoKeyConvertTest, AnImageWithAlphaBecomesTheLogoItsKeyGivesOnEveryPath)
{
    const TBitmap painted = paintedWithAlpha();
    TBitmap copy;
    copy.Assign(painted);
    writeFile(at("in/art.bmp"), copy.SaveToBmpBytes());  // 32-bit rows: the streamed path
    const Bytes black = keyedLogo(paintedWithAlpha(), LogoKey::Black);
    const Bytes magenta = keyedLogo(paintedWithAlpha(), LogoKey::Magenta);
    // Transparent white is the key; an opaque black outline is (1,1,1) under the black key.
    EXPECT_EQ(black[0], 0);
    EXPECT_EQ(magenta[0], 255);
    // With three bytes a pixel this reads pixel 256, a black outline: under the black key it
    // becomes 1 so it is not taken for the key, under magenta it stays 0.
    EXPECT_EQ(black[3 * 256], 1);
    EXPECT_EQ(magenta[3 * 256], 0);

    struct Case {
        std::vector<std::string> args;
        std::string output;
        Bytes expected;
    };
    // The names pick the key as in the first test; --key overrides the name, and a name of neither
    // logo, such as art.raw in the batch, gets black.
    std::vector<Case> cases = {
        {{"in/art.bmp", "out/uklogo.raw"}, "out/uklogo.raw", black},
        {{"in/art.bmp", "out/logo512.raw"}, "out/logo512.raw", magenta},
        {{"--key", "magenta", "in/art.bmp", "out/key.raw"}, "out/key.raw", magenta},
        {{"--key", "none", "in/art.bmp", "out/none.raw"}, "out/none.raw", keyedLogo(paintedWithAlpha(), LogoKey::None)},
        {{"in/art.bmp", "out/LOGO512.PAK"}, "out/LOGO512.PAK", keyedLogo(paintedWithAlpha(), LogoKey::Magenta, ikLogoPak)},
        {{"--to", "logo-raw", "-o", "out/batch", "in/art.bmp"}, "out/batch/art.raw", black},
    };
    if (kindSupported(ikPng)) {
        TBitmap forPng;
        forPng.Assign(painted);
        writeFile(at("in/art.png"), encodeImage(ikPng, forPng));
        cases.push_back({{"in/art.png", "out/png.raw"}, "out/png.raw", black});
        // Mixed case still names the magenta logo.
        cases.push_back({{"in/art.png", "back/Logo512.Raw"}, "back/Logo512.Raw", magenta});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        test::ProgramRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(at(c.output)) == c.expected);
    }
    // Checks that the no-key logo differs from the black one, so the --key none case tells them
    // apart.
    EXPECT_NE(keyedLogo(paintedWithAlpha(), LogoKey::None), black);
}

TEST_F(LogoKeyConvertTest, ALogoWrittenUnderAnotherNameTakesThatNamesKey)
{
    // TR5's LOGO512 (magenta) written as TR4's UKLOGO (black) and back, on the whole path (PAK)
    // and the one that streams rows (RAW), as the image layer translates it; a key given keeps it.
    const Bytes raw = logoWithKeyRuns(11);
    writeFile(at("in/LOGO512.PAK"), test::decodeEncode(ikLogoRaw, raw, ikLogoPak));
    writeFile(at("in/logo512.raw"), raw);
    writeFile(at("in/uklogo.raw"), raw);
    // Decodes the RAW logo and rewrites it from one key to the other, as the program must when a
    // logo is saved under the other name.
    auto translated = [&](LogoKey from, LogoKey to) {
        TBitmap logo;
        decodeImage(ikLogoRaw, raw, logo);
        return keyedLogo(std::move(logo), to, ikLogoRaw, from);
    };
    const Bytes toBlack = translated(LogoKey::Magenta, LogoKey::Black);
    const Bytes toMagenta = translated(LogoKey::Black, LogoKey::Magenta);
    // If translating changed nothing, the cases below could not tell a translation from a copy.
    ASSERT_NE(toBlack, raw);
    ASSERT_NE(toMagenta, raw);
    struct Case {
        std::vector<std::string> args;
        std::string output;
        TImageKind kind;
        const Bytes* expected;
    };
    // Magenta becomes black under a black name and black becomes magenta under a magenta name; a
    // given --key or the same name keeps the bytes.
    const Case cases[] = {
        {{"in/LOGO512.PAK", "out/UKLOGO.PAK"}, "out/UKLOGO.PAK", ikLogoPak, &toBlack},
        {{"in/logo512.raw", "out/uklogo.raw"}, "out/uklogo.raw", ikLogoRaw, &toBlack},
        {{"in/uklogo.raw", "out/LOGO512.RAW"}, "out/LOGO512.RAW", ikLogoRaw, &toMagenta},
        {{"--key", "magenta", "in/logo512.raw", "out/kept.raw"}, "out/kept.raw", ikLogoRaw, &raw},
        {{"in/logo512.raw", "back/logo512.raw"}, "back/logo512.raw", ikLogoRaw, &raw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        test::ProgramRun r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        TBitmap written;
        // Each output is decoded by its own kind and encoded as RAW, so PAK outputs compare
        // against RAW bytes.
        decodeImage(c.kind, readFile(at(c.output)), written);
        EXPECT_TRUE(encodeImage(ikLogoRaw, written) == *c.expected);
    }
}

TEST_F(LogoKeyConvertTest, TheOptionAndInfo)
{
    writeFile(at("in/UKLOGO.PAK"), test::decodeEncode(ikLogoRaw, logoWithKeyRuns(11), ikLogoPak));
    writeFile(at("in/logo512.pak"), readFile(at("in/UKLOGO.PAK")));
    writeFile(at("in/sky.raw"), noise(kSkyPayloadBytes, 3));

    // An unknown key is a usage error, status 2, naming the accepted keys.
    test::ProgramRun unknown = run({"--key", "cyan", "in/UKLOGO.PAK", "out/x.png"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown key 'cyan' for --key (black, magenta or none)"), std::string::npos)
        << unknown.err;
    // --key with a BMP output is also a usage error, and the file is never created.
    test::ProgramRun toBmp = run({"--key", "black", "in/UKLOGO.PAK", "out/x.bmp"});
    EXPECT_EQ(toBmp.status, 2);
    EXPECT_NE(toBmp.err.find("--key applies only"), std::string::npos) << toBmp.err;
    EXPECT_FALSE(fs::exists(at("out/x.bmp")));

    // info reports a key only for logos, taken from each name; the sky line must have none.
    test::ProgramRun info = run({"info", "in/UKLOGO.PAK", "in/logo512.pak", "in/sky.raw"});
    ASSERT_EQ(info.status, 0) << info.err;
    const std::string lines = info.out;
    EXPECT_NE(lines.find("UKLOGO.PAK: kind=logo-pak"), std::string::npos) << lines;
    EXPECT_NE(lines.find("stream-bytes"), std::string::npos);
    // Returns the line that starts at name followed by a colon, or an empty string, which fails
    // the ends_with checks below.
    const auto lineOf = [&](const std::string& name) {
        const std::size_t at = lines.find(name + ":");
        return at == std::string::npos ? std::string() : lines.substr(at, lines.find('\n', at) - at);
    };
    EXPECT_TRUE(lineOf("UKLOGO.PAK").ends_with(" key=black")) << lines;
    EXPECT_TRUE(lineOf("logo512.pak").ends_with(" key=magenta")) << lines;
    EXPECT_EQ(lineOf("sky.raw").find("key="), std::string::npos) << lines;
    // A --key given to info replaces the key the name would give.
    test::ProgramRun chosen = run({"--key", "none", "info", "in/logo512.pak"});
    EXPECT_TRUE(chosen.out.find(" key=none") != std::string::npos) << chosen.out;
}

} // namespace

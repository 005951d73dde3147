// End-to-end tests of vorlane-convert: the built program runs on files the tests make, and its
// outputs are compared byte for byte with what the image layer's codecs produce.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/system/file_io.h"
#include "image/system/platform.h"
#include "image/core/bitmap.h"
#include "image/codecs/deflate.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"
#include "tests/support/run_program.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kScreenBytes = 614400;

using test::decodeEncode;
using test::readFile;
using test::writeFile;

int bmpBitsPerPixel(const Bytes& bmp)
{
    return bmp.size() < 30 ? -1 : bmp[28] | bmp[29] << 8;
}

using RunResult = test::ProgramRun;

class ConvertTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTemporaryFolder("vorlane-convert-test-"); }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path at(const std::string& name) const { return dir_ / test::fromUtf8(name); }
    std::string path(const std::string& name) const { return test::utf8(at(name)); }

    RunResult run(const std::vector<std::string>& args) { return test::runProgram(VORLANE_CONVERT_EXE, args, dir_); }

    // Game files made from noise, and BMPs made from them by the codecs.
    void makeFixtures()
    {
        logoRaw_ = noise(393216, 1);
        skyRaw_ = noise(196608, 2);
        fontPc_ = noise(262144, 3);
        pack_ = noise(2 * kScreenBytes, 4);
        writeFile(at("logo.raw"), logoRaw_);
        writeFile(at("LOGO.RAW"), logoRaw_);
        writeFile(at("sky.raw"), skyRaw_);
        writeFile(at("sky.dat"), skyRaw_);
        writeFile(at("font.pc"), fontPc_);
        writeFile(at("pack.str"), pack_);
        writeFile(at("logo.pak"), decodeEncode(ikLogoRaw, logoRaw_, ikLogoPak));
        writeFile(at("logo.bmp"), decodeEncode(ikLogoRaw, logoRaw_, ikBmp));
        writeFile(at("sky.bmp"), decodeEncode(ikSkyRaw, skyRaw_, ikBmp));
        writeFile(at("font.bmp"), decodeEncode(ikFontPc, fontPc_, ikBmp));
        writeFile(at("screen.bmp"),
                  decodeEncode(ikScreenStr, Bytes(pack_.begin(), pack_.begin() + kScreenBytes), ikBmp));
        Bytes broken = readFile(at("logo.pak"));
        for (std::size_t i = 4; i < 40 && i < broken.size(); ++i)
            broken[i] ^= 0x5A;
        writeFile(at("broken.pak"), broken);
    }

    fs::path dir_;
    Bytes logoRaw_, skyRaw_, fontPc_, pack_;
};

TEST_F(ConvertTest, ConvertsEveryKindAsTheCodecsDo)
{
    makeFixtures();
    struct Case {
        std::vector<std::string> flags;
        std::string input, output;
        TImageKind from, to;
        std::optional<TBitDepth> depth;
        int bmpBits;          // bits per pixel the BMP written must have (0: not checked)
        std::string sameAs;   // a fixture the output must equal ("": none)
    };
    const std::vector<Case> cases = {
        {{}, "logo.raw", "out.bmp", ikLogoRaw, ikBmp, {}, 24, ""},
        {{}, "sky.raw", "out.bmp", ikSkyRaw, ikBmp, {}, 24, ""},
        {{}, "logo.pak", "out.bmp", ikLogoPak, ikBmp, {}, 24, "logo.bmp"},
        {{}, "font.pc", "out.bmp", ikFontPc, ikBmp, {}, 32, ""},
        {{}, "pack.str", "out.bmp", ikScreenStr, ikBmp, {}, 16, ""},
        {{}, "logo.bmp", "out.raw", ikBmp, ikLogoRaw, {}, 0, "logo.raw"},
        {{}, "sky.bmp", "out.raw", ikBmp, ikSkyRaw, {}, 0, "sky.raw"},
        {{}, "logo.bmp", "out.pak", ikBmp, ikLogoPak, {}, 0, ""},
        {{}, "font.bmp", "out.pc", ikBmp, ikFontPc, {}, 0, "font.pc"},
        {{}, "screen.bmp", "out.str", ikBmp, ikScreenStr, {}, 0, ""},
        {{}, "logo.raw", "out.pak", ikLogoRaw, ikLogoPak, {}, 0, "logo.pak"},
        {{}, "LOGO.RAW", "OUT.Bmp", ikLogoRaw, ikBmp, {}, 24, "logo.bmp"},
        {{"--input-kind", "sky-raw"}, "sky.dat", "out.bmp", ikSkyRaw, ikBmp, {}, 24, "sky.bmp"},
        {{"--kind", "logo-pak"}, "logo.bmp", "out.bin", ikBmp, ikLogoPak, {}, 0, "logo.pak"},
        {{"--depth", "15"}, "logo.raw", "out.bmp", ikLogoRaw, ikBmp, bd15Bit, 16, ""},
        {{"--depth", "24"}, "font.pc", "out.bmp", ikFontPc, ikBmp, bd24Bit, 24, ""},
        {{"--depth", "32"}, "pack.str", "out.bmp", ikScreenStr, ikBmp, bd32Bit, 32, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.push_back(path(c.input));
        args.push_back(path(c.output));
        SCOPED_TRACE(c.input + " -> " + c.output + (c.flags.empty() ? "" : " " + c.flags[0] + " " + c.flags[1]));
        RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // A font of noise draws outside its glyph cells, which is said (and only that).
        EXPECT_TRUE(r.err.empty() || (c.to == ikFontPc && r.err.rfind("vorlane-convert: note: ", 0) == 0 &&
                                      r.err.find("outside every glyph cell") != std::string::npos))
            << r.err;
        Bytes written = readFile(at(c.output));
        EXPECT_EQ(written, decodeEncode(c.from, readFile(at(c.input)), c.to, c.depth));
        if (c.bmpBits != 0) {
            EXPECT_EQ(bmpBitsPerPixel(written), c.bmpBits);
        }
        if (!c.sameAs.empty()) {
            EXPECT_EQ(written, readFile(at(c.sameAs)));
        }
        fs::remove(at(c.output));
    }
}

namespace {

// The header fields and transparency table of a PNG file.
struct PngForm {
    int colourType = -1;
    int depth = -1;
    std::optional<Bytes> transparency;
};

PngForm pngForm(const Bytes& file)
{
    PngForm form;
    if (file.size() < 33)
        return form;
    form.depth = file[24];
    form.colourType = file[25];
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = (std::size_t(file[at]) << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        if (std::string(file.begin() + std::ptrdiff_t(at + 4), file.begin() + std::ptrdiff_t(at + 8)) == "tRNS")
            form.transparency = Bytes(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length));
        at += length + 12;
    }
    return form;
}

// A logo of noise with every seventh pixel in the key colour (red, green, blue as the file holds
// them), and no other pixel of it.
Bytes keyedLogo(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint32_t seed)
{
    Bytes raw = noise(393216, seed);
    for (std::size_t p = 0; p < 512 * 256; ++p) {
        std::uint8_t* px = raw.data() + 3 * p;
        if (p % 7 == 0) {
            px[0] = red, px[1] = green, px[2] = blue;
        } else if (px[0] == red && px[1] == green && px[2] == blue) {
            px[1] ^= 1;
        }
    }
    return raw;
}

// A font as the game's sample has it: light glyphs drawn where the mask is 255, black where it is
// 0, no opaque black; so its mask could be one key colour, and is kept as an alpha channel all the same.
Bytes sampleFont()
{
    Bytes font(262144, 0);
    const Bytes shade = noise(65536, 9);
    for (std::size_t p = 0; p < 65536; ++p)
        if ((p / 7 + p / 256 / 5) % 3 == 0) {
            const std::uint8_t v = std::uint8_t(128 | shade[p]);
            font[4 * p] = font[4 * p + 1] = font[4 * p + 2] = v;
            font[4 * p + 3] = 255;
        }
    return font;
}

} // namespace

// Every game kind saved as PNG opens in a paint program's RGB mode: 8-bit colour (type 2), a
// logo's key colour marked transparent, a font's mask as an alpha channel (type 6). Saved back, the
// PNG gives the game file byte for byte (a pack its colours: bit 15 lives only in a 16-bit BMP).
TEST_F(ConvertTest, EveryGameKindBecomesAnRgbPngAndComesBackExactly)
{
    Bytes pack = noise(3 * kScreenBytes, 5);
    Bytes colours = pack;
    for (std::size_t i = 1; i < colours.size(); i += 2)
        colours[i] &= 0x7F;
    const Bytes blackKeyed = keyedLogo(0, 0, 0, 6);
    const Bytes magentaKeyed = keyedLogo(255, 0, 255, 7);
    const struct {
        const char* name;
        Bytes file;
        TImageKind kind;
        int colourType;
        std::optional<Bytes> transparency;
        Bytes back;  // what the PNG saved back under the same name gives
    } cases[] = {
        {"LOGO.RAW", blackKeyed, ikLogoRaw, 2, Bytes{0, 0, 0, 0, 0, 0}, blackKeyed},
        {"UKLOGO.PAK", decodeEncode(ikLogoRaw, blackKeyed, ikLogoPak), ikLogoPak, 2, Bytes{0, 0, 0, 0, 0, 0},
         decodeEncode(ikLogoRaw, blackKeyed, ikLogoPak)},
        {"LOGO512.PAK", decodeEncode(ikLogoRaw, magentaKeyed, ikLogoPak), ikLogoPak, 2, Bytes{0, 255, 0, 0, 0, 255},
         decodeEncode(ikLogoRaw, magentaKeyed, ikLogoPak)},
        {"SKY.RAW", noise(196608, 8), ikSkyRaw, 2, std::nullopt, noise(196608, 8)},
        {"FONT.PC", sampleFont(), ikFontPc, 6, std::nullopt, sampleFont()},
        {"NOISE.PC", noise(262144, 10), ikFontPc, 6, std::nullopt, noise(262144, 10)},
        {"LOAD.STR", pack, ikScreenStr, 2, std::nullopt, colours},
    };
    fs::create_directories(at("back"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(at(c.name), c.file);
        RunResult r = run({path(c.name), path("out.png")});
        ASSERT_EQ(r.status, 0) << r.err;
        const PngForm form = pngForm(readFile(at("out.png")));
        EXPECT_EQ(form.colourType, c.colourType);
        EXPECT_EQ(form.depth, 8);
        EXPECT_EQ(form.transparency, c.transparency);
        r = run({path("out.png"), path("back/" + std::string(c.name))});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(readFile(at("back/" + std::string(c.name))) == c.back);
        fs::remove(at("out.png"));
    }
}

TEST_F(ConvertTest, SplitThenJoinGivesBackThePack)
{
    const Bytes pack = noise(3 * kScreenBytes, 7);  // bit 15 set in about half the words
    writeFile(at("pack.str"), pack);
    RunResult split = run({"split", path("pack.str"), path("screens")});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_FALSE(fs::exists(at("screens/screen-04.bmp")));
    std::vector<std::string> screens;
    for (int i = 0; i < 3; ++i) {
        screens.push_back(path("screens/screen-0" + std::to_string(i + 1) + ".bmp"));
        Bytes bmp = readFile(screens.back());
        EXPECT_EQ(bmpBitsPerPixel(bmp), 16);
        Bytes slice(pack.begin() + i * kScreenBytes, pack.begin() + (i + 1) * kScreenBytes);
        EXPECT_EQ(bmp, decodeEncode(ikScreenStr, slice, ikBmp)) << screens.back();
    }

    RunResult join = run({"join", path("joined.str"), screens[0], screens[1], screens[2]});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(readFile(at("joined.str")), pack);

    // The screens go in the order given.
    ASSERT_EQ(run({"join", path("swapped.str"), screens[2], screens[0]}).status, 0);
    Bytes expected(pack.begin() + 2 * kScreenBytes, pack.end());
    expected.insert(expected.end(), pack.begin(), pack.begin() + kScreenBytes);
    EXPECT_EQ(readFile(at("swapped.str")), expected);
}

// Noise pictures of 640 x 480 in every kind a picture of that size can be, with the pack bytes
// each becomes; a 24-bit picture's colours are narrowed to the pack's 5 bits on the way.
struct ScreenPicture {
    std::string name;
    TImageKind kind;
    Bytes file;
};

std::vector<ScreenPicture> screenPictures()
{
    const Bytes words = noise(kScreenBytes, 31);  // bit 15 set in about half the words
    std::vector<ScreenPicture> pictures = {
        {"picture16.bmp", ikBmp, decodeEncode(ikScreenStr, words, ikBmp)},
        {"picture24.bmp", ikBmp, decodeEncode(ikScreenStr, words, ikBmp, bd24Bit)},
        {"picture.str", ikScreenStr, words},
    };
    TBitmap colours;
    BitmapFormat format;
    format.bitsPerPixel = 24;
    colours.Assign(640, 480, format, noise(std::size_t(TBitmap::StrideFor(640, 24)) * 480, 32));
    pictures.push_back({"noise24.bmp", ikBmp, encodeImage(ikBmp, colours)});
    if (kindSupported(ikPng)) {
        pictures.push_back({"picture.png", ikPng, encodeImage(ikPng, colours)});
        colours.SetBitDepth(bd32Bit);
        pictures.push_back({"alpha.png", ikPng, encodeImage(ikPng, colours)});
    }
    return pictures;
}

// Whether a write left a temporary file beside its target.
bool holdsTemporaryFiles(const fs::path& folder)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (test::utf8(entry.path().filename()).find(".vorlane-") != std::string::npos)
            return true;
    return false;
}

TEST_F(ConvertTest, ScreenWritesOneScreenAsEveryPictureKind)
{
    const Bytes pack = noise(3 * kScreenBytes, 21);
    writeFile(at("pack.str"), pack);
    struct Case {
        std::vector<std::string> flags;
        int number;
        std::string output;
        TImageKind kind;
        std::optional<TBitDepth> depth;
    };
    std::vector<Case> cases = {
        {{}, 1, "one.bmp", ikBmp, {}},
        {{}, 3, "three.bmp", ikBmp, {}},
        {{"--depth", "24"}, 2, "two24.bmp", ikBmp, bd24Bit},
        {{}, 2, "two.str", ikScreenStr, {}},
        {{"--kind", "bmp"}, 2, "two.img", ikBmp, {}},
    };
    if (kindSupported(ikPng))
        cases.push_back({{}, 2, "two.png", ikPng, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = c.flags;
        args.insert(args.end(), {"screen", path("pack.str"), std::to_string(c.number), path(c.output)});
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const Bytes slice(pack.begin() + std::ptrdiff_t((c.number - 1) * kScreenBytes),
                          pack.begin() + std::ptrdiff_t(c.number * kScreenBytes));
        // The 16-bit BMP and the one-screen pack keep bit 15; every kind is what Save as writes.
        EXPECT_EQ(readFile(at(c.output)), decodeEncode(ikScreenStr, slice, c.kind, c.depth));
        if (c.kind == ikScreenStr) {
            EXPECT_EQ(readFile(at(c.output)), slice);
        }
    }
    EXPECT_EQ(readFile(at("pack.str")), pack);

    // An existing picture is kept without --force.
    const RunResult again = run({"screen", path("pack.str"), "1", path("one.bmp")});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("--force"), std::string::npos) << again.err;
}

TEST_F(ConvertTest, ReplacePutsAPictureOfEveryKindInPlaceOfOneScreen)
{
    const Bytes pack = noise(3 * kScreenBytes, 22);
    for (const ScreenPicture& picture : screenPictures()) {
        writeFile(at(picture.name), picture.file);
        const Bytes screen = decodeEncode(picture.kind, picture.file, ikScreenStr);
        ASSERT_EQ(screen.size(), kScreenBytes);
        for (const int number : {1, 2, 3}) {
            SCOPED_TRACE(picture.name + " as screen " + std::to_string(number));
            writeFile(at("pack.str"), pack);
            const RunResult r = run({"replace", path("pack.str"), std::to_string(number), path(picture.name)});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            Bytes expected = pack;
            std::copy(screen.begin(), screen.end(), expected.begin() + std::ptrdiff_t((number - 1) * kScreenBytes));
            EXPECT_TRUE(readFile(at("pack.str")) == expected) << "every other screen byte for byte, same length";
        }
    }
    EXPECT_FALSE(holdsTemporaryFiles(dir_));

    // A name that does not say the picture's kind; the 16-bit BMP gives its words back exactly.
    writeFile(at("pack.str"), pack);
    writeFile(at("picture.dat"), screenPictures()[0].file);
    const RunResult r = run({"--input-kind", "bmp", "replace", path("pack.str"), "2", path("picture.dat")});
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes expected = pack;
    const Bytes words = noise(kScreenBytes, 31);
    std::copy(words.begin(), words.end(), expected.begin() + std::ptrdiff_t(kScreenBytes));
    EXPECT_TRUE(readFile(at("pack.str")) == expected);
}

TEST_F(ConvertTest, ScreenAndReplaceRefuseAndWriteNothing)
{
    const Bytes pack = noise(3 * kScreenBytes, 23);
    const Bytes partial = noise(2 * kScreenBytes + 1280, 24);
    TBitmap wide;
    wide.SetWidth(800);
    wide.SetHeight(600);
    wide.SetBitDepth(bd24Bit);
    writeFile(at("wide.bmp"), encodeImage(ikBmp, wide));
    writeFile(at("short.str"), noise(kScreenBytes - 1280, 25));  // a 640 x 479 picture
    writeFile(at("screen.bmp"), decodeEncode(ikScreenStr, noise(kScreenBytes, 26), ikBmp));
    writeFile(at("partial.str"), partial);
    struct Case {
        std::string job;
        std::string packName;
        std::string number;
        std::string other;  // the picture read or written
        int status;
        std::vector<std::string> said;  // what the message must hold
    };
    const std::vector<Case> cases = {
        {"replace", "pack.str", "4", "screen.bmp", 1, {"screen 4", "pack.str", "3 screens", "1 to 3"}},
        {"replace", "pack.str", "0", "screen.bmp", 1, {"screen 0", "pack.str", "3 screens"}},
        {"replace", "pack.str", "2", "wide.bmp", 1, {"screen 2", "pack.str", "wide.bmp", "800 x 600"}},
        {"replace", "pack.str", "1", "short.str", 1, {"screen 1", "pack.str", "640 x 479"}},
        {"replace", "partial.str", "1", "screen.bmp", 1, {"screen 1", "partial.str", "whole number", "1230080"}},
        {"replace", "pack.str", "two", "screen.bmp", 2, {"'two'"}},
        {"replace", "pack.str", "-1", "screen.bmp", 2, {"'-1'"}},
        {"screen", "pack.str", "4", "out.bmp", 1, {"screen 4", "pack.str", "3 screens"}},
        {"screen", "partial.str", "1", "out.bmp", 1, {"screen 1", "partial.str", "whole number"}},
        {"screen", "pack.str", "1", "out.pak", 1, {"out.pak", "512 x 256"}},
        {"screen", "pack.str", "x", "out.bmp", 2, {"'x'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job + " " + c.packName + " " + c.number + " " + c.other);
        writeFile(at("pack.str"), pack);
        const RunResult r = run({c.job, path(c.packName), c.number, path(c.other)});
        EXPECT_EQ(r.status, c.status);
        for (const std::string& said : c.said)
            EXPECT_NE(r.err.find(said), std::string::npos) << said << " not in: " << r.err;
        EXPECT_TRUE(readFile(at("pack.str")) == pack);
        EXPECT_TRUE(readFile(at("partial.str")) == partial);
        EXPECT_FALSE(fs::exists(at("out.bmp")));
        EXPECT_FALSE(fs::exists(at("out.pak")));
        EXPECT_FALSE(holdsTemporaryFiles(dir_));
    }
}

TEST_F(ConvertTest, SplitAndJoinWriteNothingWhenRefused)
{
    makeFixtures();
    // A pack with a partial screen at its end: splitting it would drop rows.
    Bytes partial = noise(kScreenBytes + 1280 * 10, 9);
    writeFile(at("partial.str"), partial);
    RunResult r = run({"split", path("partial.str"), path("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("partial.str"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("out")));

    // One screen name taken: no screen is written.
    fs::create_directory(at("taken"));
    writeFile(at("taken/screen-02.bmp"), {1, 2, 3});
    r = run({"split", path("pack.str"), path("taken")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("screen-02.bmp"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("taken/screen-01.bmp")));
    EXPECT_EQ(readFile(at("taken/screen-02.bmp")), (Bytes{1, 2, 3}));

    // A screen of the wrong size is named, and no pack is written.
    r = run({"join", path("joined.str"), path("screen.bmp"), path("sky.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sky.bmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("640 x 480"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("joined.str")));
}

TEST_F(ConvertTest, NamesMadeUpInAFolderNeverFollowLinks)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    makeFixtures();
    fs::create_directory(at("outside"));
    writeFile(at("outside/victim.txt"), {'k', 'e', 'e', 'p'});
    // A link planted where split and a batch put their outputs: refused, with or without --force.
    fs::create_directory(at("shared"));
    fs::create_symlink(at("outside/victim.txt"), at("shared/screen-01.bmp"));
    fs::create_symlink(at("outside/victim.txt"), at("shared/logo.bmp"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"split", path("pack.str"), path("shared")},
          std::vector<std::string>{"--force", "split", path("pack.str"), path("shared")},
          std::vector<std::string>{"--force", "--to", "bmp", "-o", path("shared"), path("logo.raw")}}) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("link"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(at("outside/victim.txt")), (Bytes{'k', 'e', 'e', 'p'}));
        EXPECT_TRUE(fs::is_symlink(at("shared/screen-01.bmp")));
    }
    EXPECT_FALSE(fs::exists(at("shared/screen-02.bmp"))) << "a refused split writes no screen";

    // A single output the user names keeps pointing at its file, which is replaced.
    fs::create_symlink(at("outside/victim.txt"), at("named.bmp"));
    ASSERT_EQ(run({"--force", path("logo.raw"), path("named.bmp")}).status, 0);
    EXPECT_TRUE(fs::is_symlink(at("named.bmp")));
    EXPECT_EQ(readFile(at("outside/victim.txt")), readFile(at("logo.bmp")));
}

TEST_F(ConvertTest, NamesOutsideAsciiWork)
{
    makeFixtures();
    // Spelt out as UTF-8 bytes: título-日本
    const std::string name = "t\xC3\xADtulo-\xE6\x97\xA5\xE6\x9C\xAC";
    writeFile(at(name + ".raw"), logoRaw_);
    RunResult r = run({path(name + ".raw"), path(name + ".bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at(name + ".bmp")), readFile(at("logo.bmp")));
    r = run({"--to", "logo-pak", "-o", path(name), path(name + ".bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at(name + "/" + name + ".pak")), readFile(at("logo.pak")));
    r = run({"info", path(name + ".raw")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(name + ".raw: kind=logo-raw"), std::string::npos) << r.out;
}

TEST_F(ConvertTest, SplitNamesSortInPackOrderFromAHundredScreens)
{
    // 100 screens of one colour each, so the names' order shows in the joined pack.
    Bytes pack(100 * kScreenBytes);
    for (std::size_t i = 0; i < 100; ++i)
        std::fill(pack.begin() + std::ptrdiff_t(i * kScreenBytes), pack.begin() + std::ptrdiff_t((i + 1) * kScreenBytes),
                  std::uint8_t(i));
    writeFile(at("big.str"), pack);
    ASSERT_EQ(run({"split", path("big.str"), path("big")}).status, 0);
    EXPECT_TRUE(fs::exists(at("big/screen-001.bmp")));
    EXPECT_TRUE(fs::exists(at("big/screen-100.bmp")));
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(at("big")))
        names.push_back(test::utf8(entry.path()));
    std::sort(names.begin(), names.end());  // as the shell's * lists them
    std::vector<std::string> args{"join", path("again.str")};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(run(args).status, 0);
    EXPECT_TRUE(readFile(at("again.str")) == pack);
}

TEST_F(ConvertTest, InterruptedSplitLeavesNoTemporaryFiles)
{
#ifdef _WIN32
    GTEST_SKIP() << "console control events cannot be sent to a program without a console";
#else
    writeFile(at("pack.str"), noise(40 * kScreenBytes, 3));
    auto temporaryIn = [](const fs::path& folder) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
            if (test::utf8(entry.path().filename()).find(".vorlane-") != std::string::npos)
                return true;
        return false;
    };
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path out = at("out-" + std::to_string(signal));
        fs::create_directory(out);
        // Interrupted while its screens are written beside their targets.
        const int ended = test::runAndSignalWhen(VORLANE_CONVERT_EXE, {"split", path("pack.str"), test::utf8(out)},
                                                 [&] { return temporaryIn(out); }, signal);
        EXPECT_EQ(ended, signal) << "ends as the signal would have ended it";
        EXPECT_FALSE(temporaryIn(out));
    }
#endif
}

TEST_F(ConvertTest, EmptyInputsAndPartialScreensAreRefused)
{
    makeFixtures();
    // A file that yields no pixels at all is refused with one message, no warning before it.
    const std::string text = "This is not a screen pack, just text.\n";
    const Bytes logoBmp = decodeEncode(ikLogoRaw, logoRaw_, ikBmp);
    const Bytes bmpHeaderOnly(logoBmp.begin(), logoBmp.begin() + 54);
    const std::pair<const char*, Bytes> empties[] = {
        {"empty.pc", {}},
        {"empty.str", {}},
        {"text.str", Bytes(text.begin(), text.end())},
        {"empty.bmp", {}},
        {"header.bmp", bmpHeaderOnly},
    };
    for (const auto& [name, bytes] : empties) {
        SCOPED_TRACE(name);
        writeFile(at(name), bytes);
        RunResult r = run({path(name), path("out.png")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(path(name)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("holds no picture"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(at("out.png")));
    }

    // The game reads whole 640 x 480 screens.
    TBitmap strip;
    strip.SetWidth(640);
    strip.SetHeight(500);
    strip.SetBitDepth(bd24Bit);
    writeFile(at("strip.bmp"), encodeImage(ikBmp, strip));
    RunResult r = run({path("strip.bmp"), path("strip.str")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("640 x 500"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("strip.str")));
}

TEST_F(ConvertTest, AlphaFromKeepsTheOriginalMask)
{
    // A font whose black outline pixels are opaque and some coloured pixels transparent: the two
    // cases that rebuilding the alpha from the colours gets wrong.
    Bytes font = noise(262144, 11);
    for (std::size_t p = 0; p < 65536; ++p) {
        std::uint8_t* px = &font[4 * p];
        if (p % 3 == 0)
            px[0] = px[1] = px[2] = 0;
        px[3] = (p % 5 == 0) ? 0 : 255;
    }
    writeFile(at("font.pc"), font);
    ASSERT_EQ(run({"--depth", "24", path("font.pc"), path("font.bmp")}).status, 0);
    ASSERT_EQ(bmpBitsPerPixel(readFile(at("font.bmp"))), 24);

    RunResult r = run({"--alpha-from", path("font.pc"), path("font.bmp"), path("back.pc")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("back.pc")), font);

    // Without it the mask is rebuilt and the outline is lost, which is what the option is for.
    ASSERT_EQ(run({path("font.bmp"), path("rebuilt.pc")}).status, 0);
    EXPECT_NE(readFile(at("rebuilt.pc")), font);
}

TEST_F(ConvertTest, AFontWithoutAMeaningfulMaskSaysItsMaskComesFromColours)
{
    // Pixels black and coloured; as a flattened picture keeps them, with alpha of one value.
    Bytes rgba = noise(262144, 12);
    for (std::size_t p = 0; p < 65536; ++p)
        if (p % 3 == 0)
            rgba[4 * p] = rgba[4 * p + 1] = rgba[4 * p + 2] = 0;
    auto picture = [&](int bits, std::uint8_t alpha) {
        Bytes pixels;
        for (std::size_t p = 0; p < 65536; ++p) {
            pixels.insert(pixels.end(), rgba.begin() + std::ptrdiff_t(4 * p), rgba.begin() + std::ptrdiff_t(4 * p + 3));
            if (bits == 32)
                pixels.push_back(alpha);
        }
        BitmapFormat format;
        format.bitsPerPixel = bits;
        TBitmap image;
        image.Assign(256, 256, format, pixels);
        return image.SaveToBmpBytes();
    };
    // What every such picture gives: the colours, the mask 0 on black and 255 elsewhere.
    Bytes expected = rgba;
    for (std::size_t p = 0; p < 65536; ++p)
        expected[4 * p + 3] = (expected[4 * p] | expected[4 * p + 1] | expected[4 * p + 2]) == 0 ? 0 : 255;
    writeFile(at("rgb.bmp"), picture(24, 0));        // streamed
    writeFile(at("opaque.bmp"), picture(32, 255));   // a paint program's alpha channel, 255 everywhere
    writeFile(at("x8r8g8b8.bmp"), picture(32, 0));
    for (const char* name : {"rgb.bmp", "opaque.bmp", "x8r8g8b8.bmp"}) {
        SCOPED_TRACE(name);
        const std::string font = std::string(name) + ".pc";
        RunResult r = run({path(name), path(font)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile(at(font)), expected);
        EXPECT_EQ(r.err.rfind("vorlane-convert: warning: \"" + path(font) + "\" is saved. The picture has no alpha", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find("give --alpha-from FONT.pc"), std::string::npos) << r.err;
    }
    // A font's own fourth byte is its mask, whatever its values: copied, and nothing said of its mask
    // (only that it draws outside its glyph cells).
    writeFile(at("opaque.pc"), Bytes(262144, 255));
    RunResult r = run({path("opaque.pc"), path("copy.pc")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("copy.pc")), Bytes(262144, 255));
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

TEST_F(ConvertTest, RefusesToOverwriteWithoutForce)
{
    makeFixtures();
    const Bytes old = {'k', 'e', 'e', 'p'};
    writeFile(at("out.bmp"), old);
    RunResult r = run({path("logo.raw"), path("out.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("out.bmp")), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--force"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(at("out.bmp")), old);

    r = run({"--force", path("logo.raw"), path("out.bmp")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("out.bmp")), readFile(at("logo.bmp")));
}

TEST_F(ConvertTest, BatchGoesOnAfterABadFile)
{
    makeFixtures();
    fs::create_directory(at("out"));
    writeFile(at("out/font.bmp"), {'o', 'l', 'd'});
    RunResult r = run({"--to", "bmp", "-o", path("out"), path("logo.raw"), path("broken.pak"), path("missing.pc"),
                  path("font.pc"), path("sky.raw")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(readFile(at("out/logo.bmp")), readFile(at("logo.bmp")));
    EXPECT_EQ(readFile(at("out/sky.bmp")), readFile(at("sky.bmp")));
    EXPECT_FALSE(fs::exists(at("out/broken.bmp")));
    EXPECT_FALSE(fs::exists(at("out/missing.bmp")));
    EXPECT_EQ(readFile(at("out/font.bmp")), (Bytes{'o', 'l', 'd'}));
    for (const char* named : {"broken.pak", "missing.pc", "font.bmp"})
        EXPECT_NE(r.err.find(named), std::string::npos) << named << " not named in:\n" << r.err;
    EXPECT_NE(r.err.find("converted 2 of 5"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "progress bar drawn on a non-terminal";
}

TEST_F(ConvertTest, BatchDoesNotReplaceItsOwnOutputs)
{
    makeFixtures();
    // Both inputs are named "logo": even with --force the second must not replace the first's output.
    fs::create_directory(at("sub"));
    fs::copy_file(at("sky.raw"), at("sub/logo.raw"));
    RunResult r = run({"--force", "--to", "bmp", "-o", path("out"), path("logo.raw"), path("sub/logo.raw")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(path("sub/logo.raw")), std::string::npos) << r.err;
    EXPECT_EQ(readFile(at("out/logo.bmp")), readFile(at("logo.bmp")));
}

// The names of the files a folder lists.
std::vector<std::string> listed(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(test::utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// Two inputs whose outputs differ only in letter case are one file where the folder ignores case
// (Windows, and this test under wine): the second is refused, naming itself, and the first's
// output stays. Where the folder tells case apart, both are written.
TEST_F(ConvertTest, BatchOutputsOneFileByTheFoldersRulesAreNeverOverwritten)
{
    makeFixtures();
    fs::create_directories(at("DATA"));
    fs::create_directories(at("LOGO"));
    fs::copy_file(at("logo.pak"), at("DATA/uklogo.pak"));
    writeFile(at("LOGO/UKLOGO.RAW"), skyRaw_);
    fs::create_directory(at("out"));
    const bool oneFile = folderIgnoresCase(at("out"));
    RunResult r = run({"--to", "png", "-o", path("out"), path("DATA/uklogo.pak"), path("LOGO/UKLOGO.RAW")});
    if (oneFile) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(path("LOGO/UKLOGO.RAW")), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("converted 1 of 2"), std::string::npos) << r.err;
        ASSERT_EQ(listed(at("out")), std::vector<std::string>{"uklogo.png"});
        EXPECT_EQ(test::decoded(ikPng, readFile(at("out/uklogo.png"))).Width(), 512) << "the first input's";
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(listed(at("out")), (std::vector<std::string>{"UKLOGO.png", "uklogo.png"}));
    }
}

// A file replaced keeps the spelling its folder lists, whatever spelling named it: the game's
// UKLOGO.PAK stays UKLOGO.PAK. Where the folder tells case apart, the other spelling is another file.
TEST_F(ConvertTest, AReplacedFileKeepsItsSpellingOnDisk)
{
    makeFixtures();
    fs::create_directory(at("DATA"));
    writeFile(at("DATA/UKLOGO.PAK"), {'o', 'l', 'd'});
    const bool oneFile = folderIgnoresCase(at("DATA"));
    RunResult r = run({"--force", path("logo.raw"), path("DATA/uklogo.pak")});
    ASSERT_EQ(r.status, 0) << r.err;
    if (oneFile) {
        EXPECT_EQ(listed(at("DATA")), std::vector<std::string>{"UKLOGO.PAK"});
        EXPECT_EQ(readFile(at("DATA/UKLOGO.PAK")), readFile(at("logo.pak")));
    } else {
        EXPECT_EQ(listed(at("DATA")), (std::vector<std::string>{"UKLOGO.PAK", "uklogo.pak"}));
        EXPECT_EQ(readFile(at("DATA/UKLOGO.PAK")), (Bytes{'o', 'l', 'd'}));
    }
}

TEST_F(ConvertTest, AFolderGivenAsAnInputIsSaidToBeOneAndNothingIsMade)
{
    makeFixtures();
    fs::create_directory(at("DATA"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--to", "png", "-o", path("out"), path("DATA")},
          std::vector<std::string>{path("DATA"), path("DATA.png")}}) {
        RunResult r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(path("DATA") + ": is a folder"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("kind from its name"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(at("out"))) << "an output folder made for nothing";
    // A folder that existed before stays, empty as it was.
    fs::create_directory(at("kept"));
    EXPECT_EQ(run({"--to", "png", "-o", path("kept"), path("broken.pak")}).status, 1);
    EXPECT_TRUE(fs::is_directory(at("kept")));
}

TEST_F(ConvertTest, SplitRefusesAFolderHoldingAnotherPacksScreens)
{
    makeFixtures();
    fs::create_directory(at("scr"));
    for (const char* name : {"screen-001.bmp", "screen-002.bmp", "screen-100.bmp", "Screen-7.PNG"})
        writeFile(at(std::string("scr/") + name), {'o', 'l', 'd'});
    writeFile(at("scr/notes.txt"), {'n'});
    RunResult r = run({"split", path("pack.str"), path("scr")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Screen-7.PNG, screen-001.bmp, screen-002.bmp and 1 more"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("scr/screen-01.bmp")));
    // With --force the split goes ahead and says what stays.
    r = run({"--force", "split", path("pack.str"), path("scr")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("stay beside this pack's 2"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(at("scr/screen-02.bmp")));
    EXPECT_EQ(readFile(at("scr/screen-100.bmp")), (Bytes{'o', 'l', 'd'}));
    // Its own screens are no obstacle to splitting again.
    EXPECT_EQ(run({"split", path("pack.str"), path("scr2")}).status, 0);
    EXPECT_EQ(run({"--force", "split", path("pack.str"), path("scr2")}).status, 0);
    // --force is taken by replace too, as everywhere else.
    EXPECT_EQ(run({"--force", "replace", path("pack.str"), "1", path("screen.bmp")}).status, 0);
}

// Without any write permission a file is read-only, for root as for anyone.
TEST_F(ConvertTest, AFileWithoutWritePermissionIsNeverReplaced)
{
    makeFixtures();
    writeFile(at("locked.bmp"), {'o', 'l', 'd'});
    fs::permissions(at("locked.bmp"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    RunResult r = run({"--force", path("logo.raw"), path("locked.bmp")});
    fs::permissions(at("locked.bmp"), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(at("locked.bmp")), (Bytes{'o', 'l', 'd'}));
}

TEST_F(ConvertTest, FailedConversionsNameTheFileAndWriteNothing)
{
    makeFixtures();
    writeFile(at("short.raw"), noise(393215, 5));
    writeFile(at("empty.bmp"), {});
    writeFile(at("notes.txt"), {'h', 'i'});
    struct Case {
        std::vector<std::string> flags;
        std::string input, output;
        std::string named;  // the file the message must name
    };
    const std::vector<Case> cases = {
        {{}, "short.raw", "out.bmp", "short.raw"},
        {{}, "missing.bmp", "out.pak", "missing.bmp"},
        {{}, "broken.pak", "out.bmp", "broken.pak"},
        {{}, "empty.bmp", "out.pak", "empty.bmp"},
        {{}, "notes.txt", "out.bmp", "notes.txt"},
        {{}, "sky.bmp", "out.pak", "out.pak"},
        {{}, "logo.bmp", "out.pc", "out.pc"},
        {{}, "screen.bmp", "out.raw", "out.raw"},
        {{"--input-kind", "logo-raw"}, "sky.dat", "out.bmp", "sky.dat"},
        {{"--alpha-from", path("logo.raw")}, "font.bmp", "out.pc", "logo.raw"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.flags;
        args.push_back(path(c.input));
        args.push_back(path(c.output));
        SCOPED_TRACE(c.input + " -> " + c.output);
        RunResult r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(at(c.output)));
    }
}

TEST_F(ConvertTest, UsageErrorsExitWithTwo)
{
    makeFixtures();
    const std::string logo = path("logo.raw");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {logo},
        {logo, path("a.bmp"), path("b.bmp")},
        {"--bogus", logo, path("out.bmp")},
        {logo, path("out.bmp"), "--kind"},
        {"--depth", "16", logo, path("out.bmp")},
        {"--depth", "24", logo, path("out.pak")},
        {"--kind", "gif", logo, path("out.bmp")},
        {logo, path("out.gif")},
        {"--alpha-from", path("font.pc"), logo, path("out.bmp")},
        {"--to", "bmp", logo},
        {"-o", path("out"), logo},
        {"--kind", "bmp", "--to", "bmp", "-o", path("out"), logo},
        {"--to", "bmp", "-o", path("out")},
        {"split", path("pack.str")},
        {"--depth", "24", "split", path("pack.str"), path("out")},
        {"join", path("out.bmp"), path("screen.bmp")},
        {"screen", path("pack.str"), "1"},
        {"--input-kind", "bmp", "screen", path("pack.str"), "1", path("out.bmp")},
        {"--depth", "24", "screen", path("pack.str"), "1", path("out.str")},
        {"replace", path("pack.str"), "1", path("screen.bmp"), path("logo.bmp")},
        {"info"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        RunResult r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("--help"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(at("out.bmp")));
    EXPECT_FALSE(fs::exists(at("out")));
}

// The help is compared whole with the committed text of a build with PNG support on a system whose
// shell expands wildcards. The Windows build adds its wildcard note before the exit status; a
// build without PNG names fewer kinds and says why, so only that is checked there.
TEST_F(ConvertTest, HelpAndVersion)
{
    RunResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    RunResult version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // A build without PNG says so where users look.
    EXPECT_EQ(version.out, kindSupported(ikPng) ? "vorlane-convert 2.0.0\n" : "vorlane-convert 2.0.0 (without PNG)\n");

    std::string shown = help.out;
    if (commandLineHabits().programExpandsWildcards) {
        const std::string note =
            "\nNames may hold the wildcards * and ?; a pattern that matches no file is an error.\n\nExit status:";
        const std::size_t at = shown.find(note);
        ASSERT_NE(at, std::string::npos) << shown;
        shown.erase(at, note.size() - std::string("\nExit status:").size());
    }
    if (!kindSupported(ikPng)) {
        EXPECT_NE(shown.find("(This build has no PNG support.)"), std::string::npos) << shown;
        GTEST_SKIP() << "the committed help is a PNG build's";
    }
    const fs::path golden = fs::path(VORLANE_TEST_DATA_DIR) / "help.txt";
    if (std::getenv("VORLANE_UPDATE_OUTCOMES")) {
        std::ofstream(golden, std::ios::binary) << shown;
        return;
    }
    EXPECT_EQ(shown, test::readText(golden))
        << "the help changed; if intended, rerun with VORLANE_UPDATE_OUTCOMES=1 and commit " << golden;
}

// Names as a user types them at a prompt: relative to the working folder, replacing files that
// exist, and on Windows with wildcards the program expands itself.
TEST_F(ConvertTest, NamesAsUsersTypeThemReplaceFilesAndExpandWildcards)
{
    makeFixtures();
    const auto runHere = [this](const std::vector<std::string>& args) {
        return test::runProgram(VORLANE_CONVERT_EXE, args, dir_, dir_);
    };
    writeFile(at("exists.bmp"), {'o', 'l', 'd'});
    RunResult r = runHere({"--force", "logo.raw", "exists.bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("exists.bmp")), readFile(at("logo.bmp")));
    r = runHere({"--force", "logo.raw", "logo.pak"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("logo.pak")), decodeEncode(ikLogoRaw, logoRaw_, ikLogoPak));

    fs::create_directory(at("screens"));
    const Bytes pack = noise(3 * kScreenBytes, 8);
    const char* names[] = {"screen-b.bmp", "Screen-a.bmp", "screen-c.bmp"};  // listed order: a, b, c
    const int packIndex[] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) {
        const Bytes slice(pack.begin() + packIndex[i] * kScreenBytes, pack.begin() + (packIndex[i] + 1) * kScreenBytes);
        writeFile(at(std::string("screens/") + names[i]), decodeEncode(ikScreenStr, slice, ikBmp));
    }
    const std::string separator = commandLineHabits().programExpandsWildcards ? "\\" : "/";
    r = runHere({"join", "joined.str", "screens" + separator + "screen-*.bmp"});
    RunResult batch = runHere({"--to", "bmp", "-o", "out", "s?y.r*"});
    RunResult none = runHere({"--to", "bmp", "-o", "out", "nothing*.raw"});
    RunResult help = runHere({"/?"});
    if (!commandLineHabits().programExpandsWildcards) {
        // The shell has expanded what it would; the tool takes the rest as names.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(none.err.find("Cannot open file"), std::string::npos) << none.err;
        EXPECT_EQ(help.status, 2) << help.err;
        return;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(at("joined.str")), pack);
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(readFile(at("out/sky.bmp")), readFile(at("sky.bmp")));
    EXPECT_FALSE(fs::exists(at("out/sky.bmp.bmp")));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no file matches \"nothing*.raw\""), std::string::npos) << none.err;
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, run({"--help"}).out);

    // A read-only file is still refused, and kept.
    writeFile(at("locked.bmp"), {'o', 'l', 'd'});
    fs::permissions(at("locked.bmp"), fs::perms::owner_write, fs::perm_options::remove);
    r = runHere({"--force", "logo.raw", "locked.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(at("locked.bmp")), (Bytes{'o', 'l', 'd'}));
    fs::permissions(at("locked.bmp"), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ConvertTest, InfoDescribesEachFile)
{
    makeFixtures();
    writeFile(at("long.str"), noise(kScreenBytes + 1300, 6));
    writeFile(at("short.pc"), noise(100000, 7));
    const std::size_t pakBytes = fs::file_size(at("logo.pak"));
    RunResult r = run({"info", path("logo.pak"), path("broken.pak"), path("pack.str"), path("long.str"),
                  path("font.pc"), path("sky.raw"), path("short.pc")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, path("logo.pak") + ": kind=logo-pak width=512 height=256 depth=24 size-field=393216" +
                         " stream-bytes=" + std::to_string(pakBytes - 4) + " key=black\n" +
                         path("pack.str") + ": kind=screen-str width=640 height=960 depth=15 screens=2 bit15=some\n" +
                         path("long.str") +
                         ": kind=screen-str width=640 height=481 depth=15 screens=1 extra-bytes=1300 bit15=some"
                         " ends-early=615700/1228800\n" +
                         // Noise draws pixels outside the glyph cells too; a short font's black has no alpha.
                         path("font.pc") +
                         ": kind=font-pc width=256 height=256 depth=32 cells-empty=0 pixels-outside-cells=50309\n" +
                         path("sky.raw") + ": kind=sky-raw width=256 height=256 depth=24\n" + path("short.pc") +
                         ": kind=font-pc width=256 height=256 depth=32 cells-empty=0 pixels-outside-cells=9948"
                         " ends-early=100000/262144\n");
    EXPECT_NE(r.err.find("broken.pak"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("vorlane-convert: warning: " + path("short.pc") + " ends early"), std::string::npos) << r.err;
}

TEST_F(ConvertTest, FilesThatEndEarlyConvertWithAWarning)
{
    // A font of 100000 bytes, a PAK whose whole stream holds 200000 bytes, a 512 x 256 BMP cut
    // inside its rows: shown black where bytes are missing, as the codecs show them, and said so.
    writeFile(at("short.pc"), noise(100000, 1));
    const Bytes payload = noise(200000, 3);
    Bytes pak = {0x00, 0x00, 0x06, 0x00};  // the size field: 393216
    const Bytes stream = DeflateBuffer(payload.data(), payload.size());
    pak.insert(pak.end(), stream.begin(), stream.end());
    writeFile(at("short.pak"), pak);
    const Bytes logoBmp = decodeEncode(ikLogoRaw, noise(393216, 4), ikBmp);
    writeFile(at("cut.bmp"), Bytes(logoBmp.begin(), logoBmp.begin() + 54 + 300000));
    // A pack cut inside its second screen, as head -c leaves it.
    writeFile(at("part.str"), noise(1000000, 5));
    // A whole logo whose size field says 2147483647.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F};
    const Bytes logoStream = DeflateBuffer(noise(393216, 6).data(), 393216);
    huge.insert(huge.end(), logoStream.begin(), logoStream.end());
    writeFile(at("huge.pak"), huge);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        TImageKind from;
        std::string output;
        TImageKind to;
        std::string said;
    };
    const Case cases[] = {
        {{}, "short.pc", ikFontPc, "font.bmp", ikBmp, " ends early: 100000 of 262144 bytes; the rest is black"},
        {{}, "short.pak", ikLogoPak, "logo.bmp", ikBmp, " ends early: 200000 of 393216 bytes; the rest is black"},
        {{}, "cut.bmp", ikBmp, "logo.raw", ikLogoRaw, " ends early: 300000 of 393216 bytes; the rest is black"},
        {{"--to", "bmp", "-o", path("batch")}, "short.pc", ikFontPc, "batch/short.bmp", ikBmp, " ends early: 100000 of"},
        {{}, "part.str", ikScreenStr, "part.bmp", ikBmp, " ends early: 1000000 of 1228800 bytes; the last screen is cut short"},
        {{}, "huge.pak", ikLogoPak, "huge.pak.bmp", ikBmp, " has a wrong size field: 2147483647 bytes, where the logo is 393216"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " -> " + c.output);
        std::vector<std::string> args = c.args;
        args.push_back(path(c.input));
        if (c.args.empty())
            args.push_back(path(c.output));
        RunResult r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.rfind("vorlane-convert: warning: " + path(c.input) + c.said, 0), 0u) << r.err;
        EXPECT_EQ(readFile(at(c.output)), decodeEncode(c.from, readFile(at(c.input)), c.to));
    }
}

TEST_F(ConvertTest, OnlyASixteenBitBmpKeepsBit15OfAPack)
{
    // Bit 15 set in every word, which the game ignores and only the 5-5-5 BMP carries.
    Bytes pack = noise(kScreenBytes, 5);
    for (std::size_t i = 1; i < pack.size(); i += 2)
        pack[i] |= 0x80;
    writeFile(at("pack.str"), pack);
    Bytes cleared = pack;
    for (std::size_t i = 1; i < cleared.size(); i += 2)
        cleared[i] &= 0x7F;

    struct Case {
        std::vector<std::string> toPicture;
        const char* picture;
        bool keepsBit15;
    };
    std::vector<Case> cases = {{{}, "pack.bmp", true}, {{"--depth", "24"}, "pack24.bmp", false}};
    if (kindSupported(ikPng))
        cases.push_back({{}, "pack.png", false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        std::vector<std::string> args = c.toPicture;
        args.insert(args.end(), {path("pack.str"), path(c.picture)});
        ASSERT_EQ(run(args).status, 0);
        const std::string back = std::string("back-") + c.picture + ".str";
        ASSERT_EQ(run({"--kind", "screen-str", path(c.picture), path(back)}).status, 0);
        // The colours come back exactly either way; bit 15 only from the 16-bit BMP.
        EXPECT_EQ(readFile(at(back)), c.keepsBit15 ? pack : cleared);
        RunResult info = run({"info", path(back)});
        EXPECT_NE(info.out.find(c.keepsBit15 ? " bit15=all\n" : " bit15=none\n"), std::string::npos) << info.out;
    }
}

} // namespace

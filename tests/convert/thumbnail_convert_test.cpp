// vorlane-convert thumbnail, through the built program: the PNG holds the image layer's picture of
// every kind at the size asked for, an output is replaced only with --force (as a thumbnailing
// service hands one over), and refusals and usage errors write nothing.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/codecs/png.h"
#include "image/files/load_save.h"
#include "image/files/thumbnail.h"
#include "tests/support/run_program.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::readFile;
using test::rowsOf;
using test::writeFile;

class ThumbnailConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kindSupported(ikPng))
            GTEST_SKIP() << "thumbnails are PNG files, which this build does not write";
        const Bytes logo = logoWithKeyRuns(21);
        writeFile(at("UKLOGO.PAK"), test::decodeEncode(ikLogoRaw, logo, ikLogoPak));
        writeFile(at("LOGO512.PAK"), readFile(at("UKLOGO.PAK")));
        writeFile(at("logo.raw"), logo);
        writeFile(at("sky.raw"), noise(kSkyPayloadBytes, 22));
        writeFile(at("FONT.PC"), noise(kFontPayloadBytes, 23));
        writeFile(at("LOAD04.STR"), noise(3 * kScreenBytes, 24));
        writeFile(at("picture.bmp"), test::decodeEncode(ikSkyRaw, readFile(at("sky.raw")), ikBmp));
    }

    fs::path at(const std::string& name) const { return dir_.at(name); }
    std::string arg(const std::string& name) const { return test::utf8(at(name)); }
    test::ProgramRun run(const std::vector<std::string>& args) const
    {
        return test::runProgram(VORLANE_CONVERT_EXE, args, dir_.path());
    }

    test::TemporaryFolder dir_{"vorlane-thumbnail-convert-"};
};

} // namespace

TEST_F(ThumbnailConvertTest, WritesTheImageLayersPictureOfEveryKind)
{
    struct Case {
        std::vector<std::string> options;
        std::string input;
        TImageKind kind;
        int side;
    };
    const std::vector<Case> cases = {
        {{}, "UKLOGO.PAK", ikLogoPak, 256},
        {{"-s", "64"}, "LOGO512.PAK", ikLogoPak, 64},
        {{"--size=512"}, "logo.raw", ikLogoRaw, 512},
        {{"-s128"}, "sky.raw", ikSkyRaw, 128},
        {{}, "FONT.PC", ikFontPc, 256},
        {{"--size", "100"}, "LOAD04.STR", ikScreenStr, 100},
        {{}, "picture.bmp", ikBmp, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + " at " + std::to_string(c.side));
        std::vector<std::string> args = {"thumbnail"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(arg(c.input));
        args.push_back(arg("thumb.png"));
        const test::ProgramRun r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const TBitmap written = test::decoded(ikPng, readFile(at("thumb.png")));
        const TBitmap expected = thumbnailOfFile(c.kind, at(c.input), c.side);
        EXPECT_EQ(written.Width(), expected.Width());
        EXPECT_EQ(written.Height(), expected.Height());
        EXPECT_EQ(written.BitsPerPixel(), expected.BitsPerPixel());
        EXPECT_TRUE(rowsOf(written) == rowsOf(expected));
        // Nobody paints on a thumbnail: it keeps the smallest form, where a PNG to edit is colour.
        EXPECT_TRUE(readFile(at("thumb.png")) == writeThumbnailPng(expected));
        fs::remove(at("thumb.png"));
    }
}

// A thumbnailing service names the output itself, and some create it empty first; the entry
// gives --force for them. Without it, an existing file stays.
TEST_F(ThumbnailConvertTest, ReplacesAnOutputOnlyWithForce)
{
    writeFile(at("service.png"), {});
    test::ProgramRun refused = run({"thumbnail", arg("FONT.PC"), arg("service.png")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("already exists"), std::string::npos) << refused.err;
    EXPECT_TRUE(readFile(at("service.png")).empty());

    // The service reads the picture through the handle it holds (as tumbler does), so the empty
    // file it made is filled in place rather than replaced.
    std::ifstream held(at("service.png"), std::ios::binary);
    test::ProgramRun forced = run({"thumbnail", "--force", "-s", "128", arg("FONT.PC"), arg("service.png")});
    ASSERT_EQ(forced.status, 0) << forced.err;
    const Bytes seen{std::istreambuf_iterator<char>(held), std::istreambuf_iterator<char>()};
    EXPECT_EQ(test::decoded(ikPng, seen).Width(), 128);
    EXPECT_EQ(seen, readFile(at("service.png")));
    held.close();  // Windows replaces no file that is still open
    // A file with a picture in it is replaced whole, as every output is.
    ASSERT_EQ(run({"thumbnail", "--force", "-s", "64", arg("FONT.PC"), arg("service.png")}).status, 0);
    EXPECT_EQ(test::decoded(ikPng, readFile(at("service.png"))).Width(), 64);
    // A name without a kind's extension, as temporary names are, still gets a PNG.
    ASSERT_EQ(run({"thumbnail", arg("LOAD04.STR"), arg("tumbler-XYZ123")}).status, 0);
    EXPECT_EQ(test::decoded(ikPng, readFile(at("tumbler-XYZ123"))).Height(), 192);
}

TEST_F(ThumbnailConvertTest, RefusalsAndUsageErrorsWriteNothing)
{
    writeFile(at("broken.pak"), test::pakFile(kLogoPayloadBytes, noise(3000, 25)));
    writeFile(at("odd.raw"), noise(1000, 26));
    writeFile(at("row.str"), noise(kScreenRowBytes - 1, 27));
    struct Failure {
        std::string input;
        std::string says;
    };
    const Failure failures[] = {
        {"broken.pak", "Cannot read \"" + arg("broken.pak") + "\" as a logo PAK file. The file is damaged"},
        {"odd.raw", "wrong size for a RAW file"},
        {"row.str", "holds no image"},
        {"missing.pc", "Cannot open file"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.input);
        const test::ProgramRun r = run({"thumbnail", arg(f.input), arg("out.png")});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
    }
    const std::vector<std::vector<std::string>> usage = {
        {"thumbnail", arg("FONT.PC")},
        {"thumbnail", "-s", "0", arg("FONT.PC"), arg("out.png")},
        {"thumbnail", "-s", "big", arg("FONT.PC"), arg("out.png")},
        {"thumbnail", arg("FONT.PC"), arg("out.bmp")},
        {"thumbnail", "--depth", "24", arg("FONT.PC"), arg("out.png")},
        {"-s", "64", arg("FONT.PC"), arg("out.png")},
    };
    for (const auto& args : usage) {
        SCOPED_TRACE(args[1]);
        const test::ProgramRun r = run(args);
        EXPECT_EQ(r.status, 2) << r.err;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path())) {
        const std::string name = test::utf8(entry.path().filename());
        EXPECT_TRUE(name.find("out.") == std::string::npos && name.find(".vorlane-") == std::string::npos) << name;
    }
}

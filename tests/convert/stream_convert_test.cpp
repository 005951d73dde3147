// vorlane-convert where it streams rows: the files it writes, alone, in place and in a batch, are
// those of a whole load and save.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/core/bitmap.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::decodeEncode;
using test::readFile;
using test::writeFile;

// A top-down BMP of noise rows, fill included.
Bytes topDownBmp(int width, int height, int bits)
{
    BmpBuilder b;
    b.width = width;
    b.height = -height;
    b.bitCount = std::uint16_t(bits);
    b.pixels = noise(std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits)) * std::size_t(height), 77);
    return b.build();
}

class StreamConvertTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test::makeTemporaryFolder("vorlane-stream-convert-");
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path at(const std::string& name) const { return dir_ / name; }

    // Runs the tool; its exit status.
    int run(const std::vector<std::string>& args) const
    {
        return test::runProgram(VORLANE_CONVERT_EXE, args, dir_).status;
    }
    std::string arg(const std::string& name) const { return test::utf8(at(name)); }

    fs::path dir_;
};

TEST_F(StreamConvertTest, ConversionsInPlaceReadTheOldFileWhole)
{
    // The output replaces the input it is read from: the rows must all come from the old file, and
    // the new one takes its place.
    const Bytes strip = noise(3 * 614400 + 5, 11);  // three screens, more than one block of rows
    writeFile(at("pack.str"), strip);
    EXPECT_EQ(run({"--force", "--input-kind", "screen-str", "--kind", "screen-str", arg("pack.str"), arg("pack.str")}), 0);
    EXPECT_EQ(readFile(at("pack.str")), decodeEncode(ikScreenStr, strip, ikScreenStr));

    const Bytes bmp = topDownBmp(7, 300, 24);
    writeFile(at("odd.bmp"), bmp);
    EXPECT_EQ(run({"--force", "--depth", "15", arg("odd.bmp"), arg("odd.bmp")}), 0);
    EXPECT_EQ(readFile(at("odd.bmp")), decodeEncode(ikBmp, bmp, ikBmp, bd15Bit));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(StreamConvertTest, BatchesOfStreamedFilesMatchTheWholePath)
{
    const Bytes sky = noise(196608, 12);
    const Bytes font = noise(262144, 13);
    const Bytes strip = noise(2 * 614400, 14);
    const Bytes wide = topDownBmp(640, 480, 32);
    writeFile(at("sky.raw"), sky);
    writeFile(at("font.pc"), font);
    writeFile(at("pack.str"), strip);
    writeFile(at("wide.bmp"), wide);
    EXPECT_EQ(run({"--to", "bmp", "-o", arg("out"), arg("sky.raw"), arg("font.pc"), arg("pack.str")}),
              0);
    EXPECT_EQ(readFile(at("out/sky.bmp")), decodeEncode(ikSkyRaw, sky, ikBmp));
    EXPECT_EQ(readFile(at("out/font.bmp")), decodeEncode(ikFontPc, font, ikBmp));
    EXPECT_EQ(readFile(at("out/pack.bmp")), decodeEncode(ikScreenStr, strip, ikBmp));
    EXPECT_EQ(run({"--to", "screen-str", "-o", arg("strips"), arg("wide.bmp"), arg("out/pack.bmp")}), 0);
    EXPECT_EQ(readFile(at("strips/wide.str")), decodeEncode(ikBmp, wide, ikScreenStr));
    EXPECT_EQ(readFile(at("strips/pack.str")), strip);
}

} // namespace

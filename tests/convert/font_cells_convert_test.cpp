// vorlane-convert and the font's glyph cells, through the built program: font-cells writes the
// guide (the image layer's, its frames at the table's places), info counts a font's empty cells
// and the drawn pixels outside them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/files/load_save.h"
#include "image/kinds/font_cells.h"
#include "tests/support/game_files.h"
#include "tests/support/run_program.h"
#include "tests/support/test_files.h"

namespace {

using namespace vorlane;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class FontCellsConvertTest : public ::testing::Test {
protected:
    fs::path at(const std::string& name) const { return dir_.at(name); }
    std::string arg(const std::string& name) const { return ::test::utf8(at(name)); }
    ::test::ProgramRun run(const std::vector<std::string>& args) const
    {
        return ::test::runProgram(VORLANE_CONVERT_EXE, args, dir_.path());
    }

    ::test::TemporaryFolder dir_{"vorlane-font-cells-convert-"};
};

std::uint32_t argbAt(const TBitmap& image, int x, int y)
{
    const std::uint8_t* p = image.Pixels() + std::size_t(y) * image.Stride() + 4 * std::size_t(x);
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Writing a font says on standard error where its glyphs will not draw; the exit status is that of
// a conversion that worked.
TEST_F(FontCellsConvertTest, WritingAFontNotesPixelsOutsideItsCells)
{
    ::test::writeFile(at("edited.pc"), vorlane::test::cellsFont());
    const ::test::ProgramRun r = run({arg("edited.pc"), arg("new.pc")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("vorlane-convert: note: \"" + arg("new.pc") + "\": 1 drawn pixel lies outside every glyph cell"),
              std::string::npos)
        << r.err;
    // The font replaced drew every cell: `A`, empty now, is named, and the font is written.
    ::test::writeFile(at("full.pc"), std::vector<std::uint8_t>(vorlane::kFontPayloadBytes, 0xFF));
    const ::test::ProgramRun over = run({"--force", arg("edited.pc"), arg("full.pc")});
    EXPECT_EQ(over.status, 0) << over.err;
    EXPECT_NE(over.err.find("`A`"), std::string::npos) << over.err;
    EXPECT_EQ(::test::readFile(at("full.pc")), vorlane::test::cellsFont());
}

} // namespace

TEST_F(FontCellsConvertTest, TheGuideIsTheImageLayersWithItsFramesAtTheTablesPlaces)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "the guide is a PNG, which this build does not write";
    const ::test::ProgramRun r = run({"font-cells", arg("guide.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    TBitmap guide = glyphCellGuide();
    EXPECT_EQ(::test::readFile(at("guide.png")), encodeImage(ikPng, guide));

    TBitmap read;
    loadImageFile(ikPng, at("guide.png"), read);
    read.SetBitDepth(bd32Bit);
    for (const GlyphCell& c : glyphCells()) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(argbAt(read, c.x, c.y), kFrameTopLeft);
        EXPECT_EQ(argbAt(read, c.x + c.width - 2, c.y), kFrameTopLeft);
        EXPECT_EQ(argbAt(read, c.x + c.width - 1, c.y + c.height - 1), kFrameBottomRight);
        EXPECT_EQ(argbAt(read, c.x + 1, c.y + c.height - 1), kFrameBottomRight);
        EXPECT_EQ(argbAt(read, c.x + 1, c.y + 1), 0u) << "inside, transparent";
    }
    EXPECT_EQ(argbAt(read, vorlane::test::kStrayX, vorlane::test::kStrayY), 0u) << "between cells, transparent";
    EXPECT_EQ(argbAt(read, 100, 200), 0u) << "below the cells, transparent";

    // Replaced only with --force; a name of another kind is a usage error that writes nothing.
    EXPECT_EQ(run({"font-cells", arg("guide.png")}).status, 1);
    EXPECT_EQ(run({"--force", "font-cells", arg("guide.png")}).status, 0);
    const ::test::ProgramRun bmp = run({"font-cells", arg("guide.bmp")});
    EXPECT_EQ(bmp.status, 2);
    EXPECT_NE(bmp.err.find("font-cells writes a PNG"), std::string::npos) << bmp.err;
    EXPECT_FALSE(fs::exists(at("guide.bmp")));
    EXPECT_EQ(run({"font-cells"}).status, 2);
    EXPECT_EQ(run({"--kind", "png", "font-cells", arg("other.png")}).status, 2);
}

TEST_F(FontCellsConvertTest, InfoCountsAFontsEmptyCellsAndItsPixelsOutsideThem)
{
    // One cell empty and one pixel drawn one right of a cell, in the gap before the next.
    ::test::writeFile(at("FONT.PC"), vorlane::test::cellsFont());
    const ::test::ProgramRun r = run({"info", arg("FONT.PC")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, arg("FONT.PC") + ": kind=font-pc width=256 height=256 depth=32 cells-empty=1 pixels-outside-cells=1\n");

    // Other kinds have no cells, even at the font's size.
    ::test::writeFile(at("sky.raw"), Bytes(kSkyPayloadBytes, 0));
    const ::test::ProgramRun sky = run({"info", arg("sky.raw")});
    ASSERT_EQ(sky.status, 0) << sky.err;
    EXPECT_EQ(sky.out.find(" cells-"), std::string::npos) << sky.out;
}

// The game's glyph cells: the table against the game's own where it is at hand, the cells' places,
// which bytes draw which cell, what the readout says of a cell, the survey of what a font draws in
// and out of its cells, the note a save gives, and the frames of the guide.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/kinds/font_cells.h"

namespace vorlane {
namespace {

const std::filesystem::path kSharedTable = std::filesystem::path(VORLANE_SHARED_DIR) / "font-cells.tsv";

// Splits a line at each tab. `getline` drops one trailing empty field, so "a\tb\t" gives two
// fields and an empty line gives none.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> out;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    return out;
}

// A font: 32 bits, every byte 0 (nothing drawn).
TBitmap blankFont()
{
    // The page is 256 x 256 at 4 bytes a pixel, the size the cells are laid out on. Every byte is
    // zero, so the fourth byte, which the mask reads as alpha, is 0 everywhere.
    TBitmap font;
    BitmapFormat format;
    format.bitsPerPixel = 32;
    font.Assign(256, 256, format, std::vector<std::uint8_t>(256 * 256 * 4, 0));
    return font;
}

void draw(TBitmap& font, int x, int y, std::uint8_t alpha = 255)
{
    // `ScanRow` gives the start of row y, and 4 * x steps to the pixel's four bytes. The three
    // colour bytes are set nonzero so that a mask read from the colours sees the pixel even when
    // the alpha passed in is 0.
    std::uint8_t* p = font.ScanRow(y) + 4 * x;
    p[0] = p[1] = p[2] = 200;
    p[3] = alpha;
}

// A font with one pixel drawn in the middle of every cell.
TBitmap fontWithEveryCell()
{
    TBitmap font = blankFont();
    // The middle always lies inside the cell because width / 2 < width. For example, a 14 x 13
    // cell at (130, 13) gets its pixel at (137, 19).
    for (const GlyphCell& c : glyphCells())
        draw(font, c.x + c.width / 2, c.y + c.height / 2);
    return font;
}

std::uint32_t argbAt(const TBitmap& image, int x, int y)
{
    // Steps rows by `Stride()` rather than 4 * width, so padded rows are still addressed right.
    // The bytes are packed with the fourth as the top byte and the first as the lowest.
    const std::uint8_t* p = image.Pixels() + std::size_t(y) * image.Stride() + 4 * std::size_t(x);
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

int cellOf(char c)
{
    // Dereferences without a check, so it is only for characters that have a cell; a byte with no
    // cell would dereference an empty optional.
    return *cellOfByte(std::uint8_t(c));
}

TEST(FontCellsTest, TheTableIsTheGamesOwn)
{
    std::ifstream in(kSharedTable);
    if (!in)
        GTEST_SKIP() << "the game's table is not at " << kSharedTable;
    int cells = 0;
    int accents = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = fields(line);
        if (line.rfind("#A\t", 0) == 0) {
            // #A  byte  base  accent
            ASSERT_EQ(f.size(), 4u) << line;
            const int byte = std::stoi(f[1]);
            SCOPED_TRACE(byte);
            const std::optional<AccentRow> row = accentRow(std::uint8_t(byte));
            ASSERT_TRUE(row);
            EXPECT_EQ(std::string(1, row->base), f[2]);
            EXPECT_EQ(std::string(1, row->accent), f[3]);
            // A letter is named exactly where the game draws one.
            EXPECT_EQ(std::string(row->letter).empty(), row->base == ' ');
            ++accents;
            continue;
        }
        if (line.empty() || line[0] == '#')
            continue;
        // index  byte  char  x  y  w  h  yoffset  top_shade  bottom_shade
        ASSERT_EQ(f.size(), 10u) << line;
        const int index = std::stoi(f[0]);
        SCOPED_TRACE(index);
        // The assert stops this row before `glyphCells()` is indexed past its end.
        ASSERT_LT(index, kGlyphCellCount);
        const GlyphCell& c = glyphCells()[std::size_t(index)];
        const int byte = std::stoi(f[1]);
        EXPECT_EQ(byteOfCell(index), byte);
        // Both directions must match the table: the cell gives back the byte, and the byte gives
        // back the cell.
        EXPECT_EQ(cellOfByte(std::uint8_t(byte)), index);
        // Bytes below 33 carry no printable character in the table. The table writes a backslash
        // doubled, so that field is reduced to one backslash before comparing.
        if (byte >= 33) {
            EXPECT_EQ(f[2] == "\\\\" ? "\\" : f[2], std::string(1, char(byte)));
        }
        EXPECT_EQ(c.x, std::stoi(f[3]));
        EXPECT_EQ(c.y, std::stoi(f[4]));
        EXPECT_EQ(c.width, std::stoi(f[5]));
        EXPECT_EQ(c.height, std::stoi(f[6]));
        EXPECT_EQ(c.yOffset, std::stoi(f[7]));
        EXPECT_EQ(c.topShade, std::stoi(f[8]));
        EXPECT_EQ(c.bottomShade, std::stoi(f[9]));
        ++cells;
    }
    // The two counts catch a table with rows missing or extra, which the per-row checks alone
    // would not notice.
    EXPECT_EQ(cells, kGlyphCellCount);
    EXPECT_EQ(accents, kLastAccented - kFirstAccented + 1);
}

TEST(FontCellsTest, CellsLieInTheTopRowsOfThePageAndNeverOverlap)
{
    // Checks every page pixel by brute force. Each pixel lies in at most one cell, `cellAt` must
    // name that same cell, and every covered pixel lies above `kGlyphCellRows`.
    ASSERT_EQ(glyphCells().size(), 106u);
    int covered = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            std::vector<int> holding;
            for (int i = 0; i < kGlyphCellCount; ++i)
                if (glyphCells()[std::size_t(i)].contains(x, y))
                    holding.push_back(i);
            ASSERT_LE(holding.size(), 1u) << "x " << x << ", y " << y;
            EXPECT_EQ(cellAt(x, y), holding.empty() ? std::nullopt : std::optional<int>(holding[0]))
                << "x " << x << ", y " << y;
            if (!holding.empty()) {
                EXPECT_LT(y, kGlyphCellRows);
                ++covered;
            }
        }
    int area = 0;
    for (const GlyphCell& c : glyphCells())
        area += c.width * c.height;
    // Overlap is already ruled out, so the covered count equals the summed areas only if every
    // cell lies wholly on the 256 x 256 page.
    EXPECT_EQ(covered, area);
    // Coordinates off either side of the page give no cell rather than wrapping to the next row.
    EXPECT_EQ(cellAt(-1, 0), std::nullopt);
    EXPECT_EQ(cellAt(256, 0), std::nullopt);
}

TEST(FontCellsTest, EachByteDrawsItsCell)
{
    // Printable bytes 33..126 take cells 0..93 in order, and bytes 20..31 take the following cells
    // 94..105. So byte 20 gives cell 94 and byte 31 gives cell 105, accounting for all 106 cells.
    for (int byte = 33; byte <= 126; ++byte)
        EXPECT_EQ(cellOfByte(std::uint8_t(byte)), byte - 33) << byte;
    for (int byte = 20; byte <= 31; ++byte)
        EXPECT_EQ(cellOfByte(std::uint8_t(byte)), byte + 74) << byte;
    struct Case {
        int byte;
        std::optional<int> cell;
    };
    const Case cases[] = {
        // Accented letters draw their base's cell; the special letters a cell of their own.
        {132, cellOf('a')}, {142, cellOf('A')}, {165, cellOf('N')}, {139, cellOf('|')},
        {128, cellOf('{')}, {135, cellOf('{')}, {168, cellOf('}')}, {173, cellOf('~')},
        // Rows of the accent table without a base, and bytes no cell draws.
        {145, std::nullopt}, {172, std::nullopt}, {174, std::nullopt}, {127, std::nullopt},
        {32, std::nullopt}, {19, std::nullopt}, {9, std::nullopt}, {0, std::nullopt}, {255, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellOfByte(std::uint8_t(c.byte)), c.cell) << c.byte;
}

TEST(FontCellsTest, CellsServeTheirAccentedLettersAndAccentCellsTheLettersTheyAreOver)
{
    using Bytes = std::vector<std::uint8_t>;
    // The lists come back in ascending byte order. A cell that no accented letter uses gives an
    // empty list.
    EXPECT_EQ(bytesWithBase(cellOf('A')), (Bytes{142, 143}));
    EXPECT_EQ(bytesWithBase(cellOf('{')), (Bytes{128, 135}));
    EXPECT_EQ(bytesWithBase(cellOf('B')), Bytes{});
    // The `^` cell lies over nine accented bytes. Only the five accent cells have a name, so a
    // letter cell gives `std::nullopt`.
    EXPECT_EQ(bytesWithAccent(cellOf('^')), (Bytes{129, 132, 137, 139, 142, 148, 152, 153, 154}));
    EXPECT_EQ(bytesWithAccent(cellOf('_')), (Bytes{164, 165}));
    EXPECT_EQ(bytesWithAccent(cellOf('A')), Bytes{});
    const std::pair<char, const char*> accents[] = {
        {'^', "diaeresis"}, {']', "circumflex"}, {'[', "grave"}, {'\\', "acute"}, {'_', "tilde"}};
    for (const auto& [c, name] : accents)
        EXPECT_EQ(accentName(cellOf(c)), name) << c;
    EXPECT_EQ(accentName(cellOf('a')), std::nullopt);
}

TEST(FontCellsTest, TheReadoutNamesTheCellItsPlaceAndWhatElseItDraws)
{
    struct Case {
        int cell;
        bool empty;
        const char* text;
    };
    // Each readout gives the character in backticks when it has one, then its byte, its cell
    // index, x, y and width x height. "(empty)" is added only when the flag is set. A base cell
    // lists "also draws" and its accented letters, and an accent cell names its accent and the
    // letters it sits over. Cell 94 is byte 20 and has no printable character, so its readout
    // begins with the byte.
    const Case cases[] = {
        {cellOf('A'), false, "`A` (byte 65), cell 32: 130, 13, 14 x 13; also draws Ä Â"},
        {cellOf('!'), false, "`!` (byte 33), cell 0: 174, 52, 4 x 13"},
        {94, false, "byte 20, cell 94: 0, 13, 24 x 13"},
        {cellOf('|'), false, "`|` (byte 124), cell 91: 130, 57, 6 x 9; also draws ï î ì í"},
        {cellOf('^'), true, "`^` (byte 94), cell 61: 142, 60, 7 x 3 (empty); the diaeresis of ü ä ë ï Ä ö ÿ Ö Ü"},
        {cellOf('\\'), false, "`\\` (byte 92), cell 59: 248, 59, 6 x 4; the acute of é á É Ó á í ó ú"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellText(c.cell, c.empty), c.text);
}

TEST(FontCellsTest, TheSurveyFindsEmptyCellsAndDrawnPixelsInNoCell)
{
    const std::optional<FontCellSurvey> blank = surveyFontCells(blankFont(), FontMaskFrom::FourthByte);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->emptyCount, kGlyphCellCount);
    EXPECT_TRUE(blank->outside.empty());
    EXPECT_EQ(cellSurveyFields(*blank), " cells-empty=106 pixels-outside-cells=0");

    // One pixel right of the widest button glyph (0, 0, 41 x 13), in the gap before the next, and
    // one below `J`, whose cell reaches the last row the cells use; `A` left blank.
    TBitmap font = blankFont();
    // Every cell but `A` gets a pixel at its bottom-right corner with alpha 1, the smallest
    // nonzero mask. This shows any nonzero fourth byte counts as drawn and that the corner pixel
    // is inside the cell.
    for (int i = 0; i < kGlyphCellCount; ++i) {
        const GlyphCell& c = glyphCells()[std::size_t(i)];
        if (i != cellOf('A'))
            draw(font, c.x + c.width - 1, c.y + c.height - 1, 1);
    }
    // The first cell spans x 0..40, so x 41 is just past it.
    draw(font, 41, 5);
    draw(font, 56, 68);
    const std::optional<FontCellSurvey> survey = surveyFontCells(font, FontMaskFrom::FourthByte);
    ASSERT_TRUE(survey);
    EXPECT_EQ(survey->emptyCount, 1);
    EXPECT_TRUE(survey->empty[std::size_t(cellOf('A'))]);
    EXPECT_EQ(survey->outside, (std::vector<PagePixel>{{41, 5}, {56, 68}}));
    EXPECT_EQ(cellSurveyFields(*survey), " cells-empty=1 pixels-outside-cells=2");

    // Only the font's size has cells.
    TBitmap sky;
    BitmapFormat format;
    format.bitsPerPixel = 24;
    sky.Assign(256, 128, format, std::vector<std::uint8_t>(256 * 128 * 3, 0));
    // A 256 x 128 page is not the font's size. It yields no survey at all, rather than one with
    // every cell empty.
    EXPECT_EQ(surveyFontCells(sky, FontMaskFrom::FourthByte), std::nullopt);
}

TEST(FontCellsTest, DrawnIsTheMaskAsWrittenOrTheColoursWhereTheAlphaMeansNothing)
{
    // Colour without alpha: the fourth byte hides it, the colours show it.
    TBitmap font = blankFont();
    // The pixel has colour but alpha 0. Under `FourthByte` it is not drawn, and under `Colours` it
    // counts as a pixel outside the cells.
    draw(font, 41, 5, 0);
    EXPECT_TRUE(surveyFontCells(font, FontMaskFrom::FourthByte)->outside.empty());
    EXPECT_EQ(surveyFontCells(font, FontMaskFrom::Colours)->outside.size(), 1u);

    // A 24-bit picture takes the mask its conversion gives: black is not drawn, any colour is.
    TBitmap picture;
    BitmapFormat format;
    format.bitsPerPixel = 24;
    std::vector<std::uint8_t> pixels(256 * 256 * 3, 0);
    // The pixel at x 41, y 5 starts at byte (5 * 256 + 41) * 3. The third of its three bytes is
    // set to 1, and the survey counts that pixel as drawn.
    pixels[std::size_t(5 * 256 + 41) * 3 + 2] = 1;  // the faintest red
    picture.Assign(256, 256, format, std::move(pixels));
    EXPECT_EQ(surveyFontCells(picture, FontMaskFrom::FourthByte)->outside, (std::vector<PagePixel>{{41, 5}}));
    // The drawn pixel lies outside every cell, so all 106 cells stay empty.
    EXPECT_EQ(surveyFontCells(picture, FontMaskFrom::FourthByte)->emptyCount, kGlyphCellCount);
}

TEST(FontCellsTest, TheSaveNoteSaysWhatLiesOutsideAndWhatTheReplacedFontDrew)
{
    const TBitmap full = fontWithEveryCell();
    // No note is given when every cell is drawn and nothing lies outside, whether there is no
    // replaced font or the replaced font is the same page.
    EXPECT_EQ(fontCellsNote(full, nullptr, "FONT.PC"), std::nullopt);
    EXPECT_EQ(fontCellsNote(full, &full, "FONT.PC"), std::nullopt);
    // Empty cells alone are the builder's choice when no font drew them.
    EXPECT_EQ(fontCellsNote(blankFont(), nullptr, "FONT.PC"), std::nullopt);

    TBitmap stray;
    stray.Assign(full);
    draw(stray, 41, 5);
    // With one stray pixel the wording is singular and gives its exact place.
    EXPECT_EQ(fontCellsNote(stray, nullptr, "FONT.PC"),
              "\"FONT.PC\": 1 drawn pixel lies outside every glyph cell, where the game never reads (at x 41, y 5).");

    TBitmap lost = fontWithEveryCell();
    const GlyphCell& a = glyphCells()[std::size_t(cellOf('A'))];
    // Alpha 0 on `A`'s only pixel clears its mask under the fourth byte. `A` becomes empty where
    // the replaced font drew it.
    draw(lost, a.x + a.width / 2, a.y + a.height / 2, 0);
    draw(lost, 56, 68);
    draw(lost, 41, 5);
    // (41, 5) was drawn after (56, 68) yet is named as the first. So "first" follows the order of
    // the page, not the order of drawing.
    EXPECT_EQ(fontCellsNote(lost, &full, "FONT.PC"),
              "\"FONT.PC\": 2 drawn pixels lie outside every glyph cell, where the game never reads (the first at "
              "x 41, y 5); 1 glyph cell that the font replaced drew is empty: `A`.");

    // Many lost cells: a few by name, then how many more.
    const std::optional<std::string> many = fontCellsNote(blankFont(), &full, "font.pc");
    ASSERT_TRUE(many);
    EXPECT_EQ(*many, "\"font.pc\": 106 glyph cells that the font replaced drew are empty: `!`, `\"`, `#`, `$`, `%`, "
                     "`&` and 100 more.");
}

TEST(FontCellsTest, FramesLieOnEachCellsOwnEdgeInTwoColoursThatDifferWhereCellsTouch)
{
    struct Case {
        int x, y;
        FrameSide side;
    };
    // A box of 4 x 3 at (10, 20).
    const Case cases[] = {
        {10, 20, FrameSide::TopLeft},     {11, 20, FrameSide::TopLeft},     {10, 21, FrameSide::TopLeft},
        {13, 21, FrameSide::BottomRight}, {12, 22, FrameSide::BottomRight}, {13, 22, FrameSide::BottomRight},
        {13, 20, FrameSide::None},        {10, 22, FrameSide::None},        {11, 21, FrameSide::None},
        {9, 20, FrameSide::None},         {14, 21, FrameSide::None},        {11, 23, FrameSide::None},
    };
    // The box's right and bottom bounds are exclusive, so it spans x 10..13 and y 20..22. The top
    // row and left column are `TopLeft`, and the right column and bottom row are `BottomRight`.
    // The top-right and bottom-left corners belong to neither side, and neither does the inside.
    for (const Case& c : cases)
        EXPECT_EQ(frameSide(c.x, c.y, 10, 20, 14, 23), c.side) << c.x << ", " << c.y;

    const TBitmap guide = glyphCellGuide();
    ASSERT_EQ(guide.Width(), 256);
    ASSERT_EQ(guide.Height(), 256);
    for (const GlyphCell& c : glyphCells()) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Each cell's frame should follow the same rule as the box above. Its top-right corner and
        // first inner pixel stay transparent.
        EXPECT_EQ(argbAt(guide, c.x, c.y), kFrameTopLeft);
        EXPECT_EQ(argbAt(guide, c.x, c.y + c.height - 2), kFrameTopLeft);
        EXPECT_EQ(argbAt(guide, c.x + c.width - 1, c.y + c.height - 1), kFrameBottomRight);
        EXPECT_EQ(argbAt(guide, c.x + c.width - 1, c.y + 1), kFrameBottomRight);
        EXPECT_EQ(argbAt(guide, c.x + c.width - 1, c.y), 0u);
        EXPECT_EQ(argbAt(guide, c.x + 1, c.y + 1), 0u);
    }
    // Transparent outside the cells; and wherever two cells touch, their frames differ.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::optional<int> cell = cellAt(x, y);
            if (!cell) {
                ASSERT_EQ(argbAt(guide, x, y), 0u) << x << ", " << y;
                continue;
            }
            // Only the right and lower neighbours are compared, so each touching pair is seen
            // once, from its upper or left pixel. A difference is required only where this pixel
            // is framed, that is, nonzero.
            for (const auto& [nx, ny] : {std::pair{x + 1, y}, std::pair{x, y + 1}}) {
                const std::optional<int> next = cellAt(nx, ny);
                if (next && next != cell && argbAt(guide, x, y) != 0) {
                    EXPECT_NE(argbAt(guide, x, y), argbAt(guide, nx, ny)) << x << ", " << y;
                }
            }
        }
}

} // namespace
} // namespace vorlane

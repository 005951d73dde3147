// The game's glyph cells in the 256 x 256 font page: where its text renderer reads each character
// of a font, which bytes of a text each cell draws, and what of a font lies in the cells and out of
// them. The game does not read the font as a grid, so a glyph drawn a pixel outside its cell is cut.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/registry.h"

namespace vorlane {

// One cell: the texels x .. x + width - 1 and y .. y + height - 1 of the page, with what the game
// draws it by (the glyph's top in rows of a 240-line screen from the text's baseline, and the two
// rows of its colour gradient, 0 to 15).
struct GlyphCell {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int yOffset = 0;
    int topShade = 0;
    int bottomShade = 0;

    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

inline constexpr int kGlyphCellCount = 106;
// Every cell lies in the page's top rows.
inline constexpr int kGlyphCellRows = 68;

// The cells, by index: 0 to 93 for bytes 33 ('!') to 126 ('~'), 94 to 105 for bytes 20 to 31 (the
// game's button and special glyphs).
std::span<const GlyphCell, kGlyphCellCount> glyphCells();

// The byte of a text that draws cell `cell` on its own.
std::uint8_t byteOfCell(int cell);
// The cell a byte of a text draws: its own for 33 to 126 and 20 to 31; for 128 to 173 the cell of
// the letter an accent is drawn over (accentRow). None for every other byte (a space, a tab, the
// colour bytes 1 to 19, the bytes of the accent table the game leaves blank).
std::optional<int> cellOfByte(std::uint8_t byte);
// The cell under pixel (x, y) of the page; none between cells and below them.
std::optional<int> cellAt(int x, int y);

// A row of the game's accent table: byte 128 + row is drawn as the cell of `base` with the cell of
// `accent` over it (at x + base.width / 2 - 3, at the base's own yOffset). A space means none:
// without a base the byte draws nothing; without an accent it is one of the font's own special
// letters, drawn by the cell of a character the game has no other use for ('{' for ç).
struct AccentRow {
    char base = ' ';
    char accent = ' ';
    const char* letter = "";  // what the game draws, in UTF-8; empty when it draws nothing
};
inline constexpr std::uint8_t kFirstAccented = 128;
inline constexpr std::uint8_t kLastAccented = 173;
// Bytes 128 to 173; none outside them.
std::optional<AccentRow> accentRow(std::uint8_t byte);
// The accent an accent cell draws ("diaeresis" for '^'); none for any other cell.
std::optional<std::string_view> accentName(int cell);

// The bytes 128 to 173 drawn from a cell: those whose letter it is, and those it is the accent of.
std::vector<std::uint8_t> bytesWithBase(int cell);
std::vector<std::uint8_t> bytesWithAccent(int cell);

// What the readout says of a cell: "`A` (byte 65), cell 32: 130, 13, 14 x 13; also draws Ä Â",
// "byte 20, cell 94: 0, 13, 24 x 13", with " (empty)" after the size of a cell with no pixel
// drawn and, for an accent cell, "; the accent of ü ä ...".
std::string cellText(int cell, bool empty);
// The short name of a cell in lists: "`A`", "byte 20".
std::string cellName(int cell);

// Which of a picture's pixels the game would draw as a font. The game draws a pixel of a font
// wherever its mask, the fourth byte, is not 0: FourthByte takes the picture's fourth byte as
// converting it to 32 bits makes it (from a depth without alpha: 0 where the pixel is pure black),
// which is what writing it as a font keeps; Colours takes every pixel that is not pure black, the
// mask a picture whose alpha means nothing gets (setMaskFromColours).
enum class FontMaskFrom { FourthByte, Colours };

struct PagePixel {
    int x = 0;
    int y = 0;
    bool operator==(const PagePixel&) const = default;
};

// What of a font lies in the cells: which cells have no pixel drawn, and which drawn pixels lie in
// no cell, where the game never reads them (row by row, from the top).
struct FontCellSurvey {
    std::array<bool, kGlyphCellCount> empty{};
    int emptyCount = 0;
    std::vector<PagePixel> outside;
};

// The survey of a picture of the font's size; none for any other size.
std::optional<FontCellSurvey> surveyFontCells(const TBitmap& picture, FontMaskFrom from);

// What vorlane-convert's info adds for a font: " cells-empty=N pixels-outside-cells=M".
std::string cellSurveyFields(const FontCellSurvey& survey);

// What both front ends and vorlane-convert say once the font `fontName` is written from
// `written` (its mask as written: FourthByte), when it has drawn pixels outside every cell, or
// empty cells that `replaced` (the font it takes the place of, if any) drew; none when neither.
// Nothing is refused: the builder may mean it.
std::optional<std::string> fontCellsNote(const TBitmap& written, const TBitmap* replaced, std::string_view fontName);

// The frame drawn around each cell, in the view and in the guide: one pixel wide on the cell's
// own outermost pixels, since cells touch each other without a gap in many places and a frame
// outside a cell would lie on its neighbour. The top and left sides take one colour and the
// bottom and right the other, so wherever two cells touch, the sides that meet differ; the
// top-right and bottom-left corners, where the two would meet on one pixel, are left out.
enum class FrameSide { None, TopLeft, BottomRight };
// The side of the frame of a box [left, right) x [top, bottom) that (x, y) lies on.
FrameSide frameSide(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t top, std::int64_t right,
                    std::int64_t bottom);
inline constexpr std::uint32_t kFrameTopLeft = 0xFF00E0FFu;      // cyan
inline constexpr std::uint32_t kFrameBottomRight = 0xFFFFB000u;  // amber
inline constexpr std::uint32_t frameColour(FrameSide side)
{
    return side == FrameSide::TopLeft ? kFrameTopLeft : kFrameBottomRight;
}

// The guide to lay over a font in a paint program: the font's size, 32 bits, transparent (all four
// bytes 0) but for every cell's frame, opaque.
TBitmap glyphCellGuide();

} // namespace vorlane

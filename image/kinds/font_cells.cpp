/*
 * Describes the font page's glyph cells and checks pictures against them. A constant table gives
 * each cell's rectangle: bytes 33 to 126 map to cells 0 to 93, bytes 20 to 31 map to cells 94 to
 * 105, and accented bytes 128 to 173 draw their base character's cell together with an accent
 * cell. A per-pixel map built at compile time from the table answers which cell covers a point.
 * The survey, the written-font note and the text helpers all build on that lookup and on the byte
 * mapping. glyphCellGuide draws the same rectangles as frames.
 */
#include "image/kinds/font_cells.h"

#include <algorithm>

#include "image/kinds/registry.h"

namespace vorlane {

namespace {

// The game's own table of character cells, by index (see glyphCells).
constexpr std::array<GlyphCell, kGlyphCellCount> kCells{{
    {.x = 174, .y = 52, .width = 4, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 0: !
    {.x = 98, .y = 58, .width = 7, .height = 5, .yOffset = -10, .topShade = 1, .bottomShade = 5},  // 1: "
    {.x = 82, .y = 26, .width = 14, .height = 12, .yOffset = -10, .topShade = 1, .bottomShade = 11},  // 2: #
    {.x = 78, .y = 38, .width = 10, .height = 14, .yOffset = -10, .topShade = 1, .bottomShade = 13},  // 3: $
    {.x = 214, .y = 13, .width = 15, .height = 12, .yOffset = -9, .topShade = 2, .bottomShade = 12},  // 4: %
    {.x = 40, .y = 26, .width = 14, .height = 12, .yOffset = -10, .topShade = 1, .bottomShade = 11},  // 5: &
    {.x = 158, .y = 57, .width = 5, .height = 5, .yOffset = -11, .topShade = 0, .bottomShade = 4},  // 6: '
    {.x = 204, .y = 39, .width = 6, .height = 16, .yOffset = -12, .topShade = 0, .bottomShade = 13},  // 7: (
    {.x = 34, .y = 40, .width = 6, .height = 16, .yOffset = -11, .topShade = 0, .bottomShade = 14},  // 8: )
    {.x = 184, .y = 59, .width = 5, .height = 5, .yOffset = -11, .topShade = 0, .bottomShade = 4},  // 9: *
    {.x = 22, .y = 40, .width = 11, .height = 11, .yOffset = -9, .topShade = 2, .bottomShade = 11},  // 10: +
    {.x = 178, .y = 59, .width = 5, .height = 5, .yOffset = -2, .topShade = 8, .bottomShade = 12},  // 11: ,
    {.x = 106, .y = 60, .width = 8, .height = 3, .yOffset = -4, .topShade = 6, .bottomShade = 9},  // 12: -
    {.x = 114, .y = 60, .width = 5, .height = 4, .yOffset = -2, .topShade = 8, .bottomShade = 11},  // 13: .
    {.x = 212, .y = 38, .width = 9, .height = 15, .yOffset = -12, .topShade = 0, .bottomShade = 12},  // 14: /
    {.x = 88, .y = 49, .width = 10, .height = 10, .yOffset = -8, .topShade = 3, .bottomShade = 11},  // 15: 0
    {.x = 200, .y = 55, .width = 6, .height = 10, .yOffset = -8, .topShade = 3, .bottomShade = 11},  // 16: 1
    {.x = 46, .y = 52, .width = 9, .height = 10, .yOffset = -8, .topShade = 3, .bottomShade = 11},  // 17: 2
    {.x = 88, .y = 38, .width = 8, .height = 11, .yOffset = -8, .topShade = 3, .bottomShade = 12},  // 18: 3
    {.x = 62, .y = 40, .width = 11, .height = 11, .yOffset = -8, .topShade = 3, .bottomShade = 12},  // 19: 4
    {.x = 142, .y = 48, .width = 9, .height = 12, .yOffset = -9, .topShade = 2, .bottomShade = 12},  // 20: 5
    {.x = 232, .y = 50, .width = 9, .height = 11, .yOffset = -9, .topShade = 2, .bottomShade = 11},  // 21: 6
    {.x = 120, .y = 47, .width = 9, .height = 12, .yOffset = -9, .topShade = 2, .bottomShade = 12},  // 22: 7
    {.x = 22, .y = 51, .width = 9, .height = 11, .yOffset = -9, .topShade = 2, .bottomShade = 11},  // 23: 8
    {.x = 110, .y = 49, .width = 9, .height = 11, .yOffset = -8, .topShade = 3, .bottomShade = 12},  // 24: 9
    {.x = 152, .y = 57, .width = 5, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 25: :
    {.x = 136, .y = 57, .width = 5, .height = 10, .yOffset = -7, .topShade = 4, .bottomShade = 12},  // 26: ;
    {.x = 178, .y = 40, .width = 12, .height = 10, .yOffset = -8, .topShade = 3, .bottomShade = 11},  // 27: <
    {.x = 210, .y = 53, .width = 11, .height = 7, .yOffset = -7, .topShade = 4, .bottomShade = 9},  // 28: =
    {.x = 240, .y = 40, .width = 12, .height = 10, .yOffset = -8, .topShade = 3, .bottomShade = 11},  // 29: >
    {.x = 12, .y = 39, .width = 10, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 30: ?
    {.x = 66, .y = 13, .width = 16, .height = 14, .yOffset = -10, .topShade = 1, .bottomShade = 13},  // 31: @
    {.x = 130, .y = 13, .width = 14, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 32: A
    {.x = 214, .y = 25, .width = 13, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 33: B
    {.x = 132, .y = 35, .width = 11, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 34: C
    {.x = 0, .y = 26, .width = 13, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 35: D
    {.x = 14, .y = 26, .width = 13, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 36: E
    {.x = 66, .y = 27, .width = 12, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 37: F
    {.x = 182, .y = 27, .width = 12, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 38: G
    {.x = 200, .y = 13, .width = 14, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 39: H
    {.x = 222, .y = 54, .width = 5, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 40: I
    {.x = 56, .y = 52, .width = 5, .height = 16, .yOffset = -11, .topShade = 0, .bottomShade = 14},  // 41: J
    {.x = 230, .y = 15, .width = 13, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 42: K
    {.x = 144, .y = 35, .width = 11, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 43: L
    {.x = 48, .y = 13, .width = 18, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 44: M
    {.x = 144, .y = 13, .width = 14, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 45: N
    {.x = 54, .y = 26, .width = 12, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 46: O
    {.x = 200, .y = 26, .width = 12, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 47: P
    {.x = 240, .y = 0, .width = 14, .height = 15, .yOffset = -11, .topShade = 0, .bottomShade = 13},  // 48: Q
    {.x = 158, .y = 13, .width = 14, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 49: R
    {.x = 156, .y = 35, .width = 11, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 50: S
    {.x = 172, .y = 13, .width = 14, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 51: T
    {.x = 98, .y = 13, .width = 15, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 52: U
    {.x = 82, .y = 13, .width = 15, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 53: V
    {.x = 24, .y = 13, .width = 23, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 54: W
    {.x = 186, .y = 13, .width = 13, .height = 14, .yOffset = -11, .topShade = 0, .bottomShade = 12},  // 55: X
    {.x = 114, .y = 13, .width = 15, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 56: Y
    {.x = 228, .y = 28, .width = 12, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 57: Z
    {.x = 62, .y = 60, .width = 6, .height = 4, .yOffset = -4, .topShade = 6, .bottomShade = 9},  // 58: [
    {.x = 248, .y = 59, .width = 6, .height = 4, .yOffset = -4, .topShade = 6, .bottomShade = 9},  // 59: backslash
    {.x = 88, .y = 59, .width = 8, .height = 4, .yOffset = -4, .topShade = 6, .bottomShade = 9},  // 60: ]
    {.x = 142, .y = 60, .width = 7, .height = 3, .yOffset = -3, .topShade = 7, .bottomShade = 9},  // 61: ^
    {.x = 120, .y = 59, .width = 8, .height = 4, .yOffset = -4, .topShade = 6, .bottomShade = 9},  // 62: _
    {.x = 242, .y = 59, .width = 5, .height = 5, .yOffset = -11, .topShade = 0, .bottomShade = 4},  // 63: `
    {.x = 98, .y = 49, .width = 11, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 64: a
    {.x = 96, .y = 35, .width = 11, .height = 14, .yOffset = -12, .topShade = 0, .bottomShade = 11},  // 65: b
    {.x = 72, .y = 52, .width = 9, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 66: c
    {.x = 0, .y = 39, .width = 11, .height = 12, .yOffset = -10, .topShade = 1, .bottomShade = 11},  // 67: d
    {.x = 164, .y = 52, .width = 9, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 68: e
    {.x = 168, .y = 38, .width = 10, .height = 14, .yOffset = -12, .topShade = 0, .bottomShade = 11},  // 69: f
    {.x = 120, .y = 35, .width = 12, .height = 12, .yOffset = -7, .topShade = 4, .bottomShade = 14},  // 70: g
    {.x = 108, .y = 35, .width = 11, .height = 14, .yOffset = -12, .topShade = 0, .bottomShade = 11},  // 71: h
    {.x = 194, .y = 27, .width = 6, .height = 12, .yOffset = -10, .topShade = 1, .bottomShade = 11},  // 72: i
    {.x = 40, .y = 51, .width = 6, .height = 16, .yOffset = -10, .topShade = 1, .bottomShade = 14},  // 73: j
    {.x = 28, .y = 26, .width = 12, .height = 14, .yOffset = -12, .topShade = 0, .bottomShade = 11},  // 74: k
    {.x = 82, .y = 52, .width = 6, .height = 13, .yOffset = -11, .topShade = 0, .bottomShade = 11},  // 75: l
    {.x = 96, .y = 26, .width = 18, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 76: m
    {.x = 152, .y = 48, .width = 12, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 77: n
    {.x = 62, .y = 51, .width = 10, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 78: o
    {.x = 244, .y = 15, .width = 11, .height = 13, .yOffset = -7, .topShade = 4, .bottomShade = 14},  // 79: p
    {.x = 52, .y = 39, .width = 10, .height = 13, .yOffset = -7, .topShade = 4, .bottomShade = 14},  // 80: q
    {.x = 10, .y = 52, .width = 10, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 81: r
    {.x = 190, .y = 52, .width = 9, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 82: s
    {.x = 0, .y = 51, .width = 9, .height = 11, .yOffset = -9, .topShade = 2, .bottomShade = 11},  // 83: t
    {.x = 178, .y = 50, .width = 11, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 84: u
    {.x = 130, .y = 48, .width = 12, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 85: v
    {.x = 132, .y = 26, .width = 18, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 86: w
    {.x = 242, .y = 50, .width = 11, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 87: x
    {.x = 40, .y = 38, .width = 11, .height = 13, .yOffset = -7, .topShade = 4, .bottomShade = 14},  // 88: y
    {.x = 232, .y = 41, .width = 8, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 89: z
    {.x = 222, .y = 41, .width = 9, .height = 13, .yOffset = -7, .topShade = 4, .bottomShade = 14},  // 90: {
    {.x = 130, .y = 57, .width = 6, .height = 9, .yOffset = -7, .topShade = 4, .bottomShade = 11},  // 91: |
    {.x = 194, .y = 39, .width = 10, .height = 13, .yOffset = -10, .topShade = 1, .bottomShade = 12},  // 92: }
    {.x = 32, .y = 56, .width = 5, .height = 12, .yOffset = -10, .topShade = 1, .bottomShade = 11},  // 93: ~
    {.x = 0, .y = 13, .width = 24, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 94: byte 20
    {.x = 192, .y = 0, .width = 24, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 95: byte 21
    {.x = 168, .y = 0, .width = 24, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 96: byte 22
    {.x = 216, .y = 0, .width = 24, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 97: byte 23
    {.x = 150, .y = 26, .width = 18, .height = 9, .yOffset = -8, .topShade = 6, .bottomShade = 11},  // 98: byte 24
    {.x = 168, .y = 26, .width = 13, .height = 12, .yOffset = -9, .topShade = 6, .bottomShade = 11},  // 99: byte 25
    {.x = 114, .y = 26, .width = 18, .height = 9, .yOffset = -8, .topShade = 6, .bottomShade = 11},  // 100: byte 26
    {.x = 240, .y = 28, .width = 13, .height = 12, .yOffset = -9, .topShade = 6, .bottomShade = 11},  // 101: byte 27
    {.x = 0, .y = 0, .width = 41, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 102: byte 28
    {.x = 84, .y = 0, .width = 41, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 103: byte 29
    {.x = 42, .y = 0, .width = 41, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 104: byte 30
    {.x = 126, .y = 0, .width = 41, .height = 13, .yOffset = -10, .topShade = 6, .bottomShade = 11},  // 105: byte 31
}};

constexpr int kFirstPrintable = 33;  // '!', cell 0
constexpr int kLastPrintable = 126;  // '~', cell 93
constexpr int kFirstSpecial = 20;    // the first button glyph, cell 94
// Byte 31 lands on cell 31 - 20 + 94 = 105, the table's last row.
constexpr int kLastSpecial = 31;

// Bytes 128 to 173, in order.
constexpr std::array<AccentRow, kLastAccented - kFirstAccented + 1> kAccents{{
    {.base = '{', .accent = ' ', .letter = "Ç"},  // 128
    {.base = 'u', .accent = '^', .letter = "ü"},
    {.base = 'e', .accent = '\\', .letter = "é"},  // 130
    {.base = 'a', .accent = ']', .letter = "â"},
    {.base = 'a', .accent = '^', .letter = "ä"},
    {.base = 'a', .accent = '[', .letter = "à"},
    {.base = 'a', .accent = '\\', .letter = "á"},
    {.base = '{', .accent = ' ', .letter = "ç"},  // 135
    {.base = 'e', .accent = ']', .letter = "ê"},
    {.base = 'e', .accent = '^', .letter = "ë"},
    {.base = 'e', .accent = '[', .letter = "è"},
    {.base = '|', .accent = '^', .letter = "ï"},
    {.base = '|', .accent = ']', .letter = "î"},  // 140
    {.base = '|', .accent = '[', .letter = "ì"},
    {.base = 'A', .accent = '^', .letter = "Ä"},
    {.base = 'A', .accent = ']', .letter = "Â"},
    {.base = 'E', .accent = '\\', .letter = "É"},
    {},  // 145
    {},
    {.base = 'o', .accent = ']', .letter = "ô"},
    {.base = 'o', .accent = '^', .letter = "ö"},
    {.base = 'o', .accent = '[', .letter = "ò"},
    {.base = 'u', .accent = ']', .letter = "û"},  // 150
    {.base = 'u', .accent = '[', .letter = "ù"},
    {.base = 'y', .accent = '^', .letter = "ÿ"},
    {.base = 'O', .accent = '^', .letter = "Ö"},
    {.base = 'U', .accent = '^', .letter = "Ü"},
    {},  // 155
    {.base = 'O', .accent = '\\', .letter = "Ó"},
    {},
    {},
    {},
    {.base = 'a', .accent = '\\', .letter = "á"},  // 160
    {.base = '|', .accent = '\\', .letter = "í"},
    {.base = 'o', .accent = '\\', .letter = "ó"},
    {.base = 'u', .accent = '\\', .letter = "ú"},
    {.base = 'n', .accent = '_', .letter = "ñ"},
    {.base = 'N', .accent = '_', .letter = "Ñ"},  // 165
    {},
    {},
    {.base = '}', .accent = ' ', .letter = "¿"},
    {},
    {},  // 170
    {},
    {},
    {.base = '~', .accent = ' ', .letter = "¡"},  // 173
}};

// Every rectangle must have a positive size and lie within 256 columns and kGlyphCellRows rows.
// This keeps kCellMap's writes in bounds and ensures cellAt's range test excludes no cell. A
// zero-size row left by a short initializer would also fail here.
constexpr bool cellsInsideTheRows()
{
    for (const GlyphCell& c : kCells)
        if (c.x < 0 || c.y < 0 || c.width <= 0 || c.height <= 0 || c.x + c.width > 256 || c.y + c.height > kGlyphCellRows)
            return false;
    return true;
}
static_assert(cellsInsideTheRows(), "the lookup below covers the top rows of the page only");

// The cell under each pixel of the top rows, plus one (0: none); cells never overlap.
constexpr std::array<std::uint8_t, 256 * kGlyphCellRows> kCellMap = [] {
    // Each entry stores the index plus one, so zero-initialised entries mean no cell; cell 0's
    // top-left pixel, (174, 52), holds 1. A uint8_t is enough because the table has far fewer than
    // 255 rows.
    std::array<std::uint8_t, 256 * kGlyphCellRows> map{};
    for (int i = 0; i < kGlyphCellCount; ++i) {
        const GlyphCell& c = kCells[std::size_t(i)];
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x)
                map[std::size_t(y * 256 + x)] = std::uint8_t(i + 1);
    }
    return map;
}();

// Casting through unsigned char makes bytes above 127 compare as 128 to 255 rather than as
// negatives. '!' gives 0 and '~' gives 93; a space or any control character gives nothing.
std::optional<int> cellOfCharacter(char c)
{
    const int byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte > kLastPrintable)
        return std::nullopt;
    return byte - kFirstPrintable;
}

// Pairs an accent character, as written in the accent table, with the word cellText uses for it.
struct AccentName {
    char cell;
    std::string_view name;
};
// What each accent cell draws, as the accent table's rows make plain.
constexpr AccentName kAccentNames[] = {
    {'^', "diaeresis"}, {']', "circumflex"}, {'[', "grave"}, {'\\', "acute"}, {'_', "tilde"},
};

// The bytes 128 to 173 that draw `cell` as the part `part` of their row.
std::vector<std::uint8_t> accentedBytes(int cell, char AccentRow::*part)
{
    // The pointer to member picks the base or the accent column, so one scan serves both
    // bytesWithBase and bytesWithAccent. Results come in byte order.
    std::vector<std::uint8_t> bytes;
    for (int byte = kFirstAccented; byte <= kLastAccented; ++byte) {
        // A row whose accent is a space matches no accent cell, because cellOfCharacter rejects
        // bytes below 33. So byte 128, base '{' and accent ' ', counts only for the '{' cell.
        const AccentRow& row = kAccents[std::size_t(byte - kFirstAccented)];
        // Without a base nothing is drawn, the accent neither.
        if (row.base != ' ' && cellOfCharacter(row.*part) == cell)
            bytes.push_back(std::uint8_t(byte));
    }
    return bytes;
}

// Each byte must lie in 128 to 173, since accentRow's result is dereferenced unchecked; the
// results of accentedBytes always do. Letters are joined by single spaces.
std::string letters(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (std::uint8_t byte : bytes)
        text += (text.empty() ? "" : " ") + std::string(accentRow(byte)->letter);
    return text;
}

// Whether the game draws each pixel, read from the picture's 32-bit pixels (from a copy converted
// by the bitmap's own rule when it has another depth).
class MaskReader {
public:
    // A 32-bit picture is only pointed to, so it must outlive the reader. Any other depth is
    // converted once into copy_, and reads come from there.
    MaskReader(const TBitmap& picture, FontMaskFrom from) : from_(from)
    {
        if (picture.BitDepth() == bd32Bit) {
            source_ = &picture;
        } else {
            copy_.Assign(picture);
            copy_.SetBitDepth(bd32Bit);
            source_ = &copy_;
        }
    }
    bool drawn(int x, int y) const
    {
        // Four bytes per pixel, in the order blue, green, red, alpha. x and y are not checked and
        // must lie inside the picture.
        const std::uint8_t* p = source_->Pixels() + std::size_t(y) * source_->Stride() + 4 * std::size_t(x);
        // With FourthByte, a pixel counts as drawn when its alpha is non-zero. Otherwise any
        // non-zero colour channel counts, so pure black is never drawn whatever its alpha.
        return from_ == FontMaskFrom::FourthByte ? p[3] != 0 : (p[0] | p[1] | p[2]) != 0;
    }

private:
    FontMaskFrom from_;
    TBitmap copy_;
    const TBitmap* source_ = nullptr;
};

} // namespace

// The span views the static table itself, so it stays valid for the whole run.
std::span<const GlyphCell, kGlyphCellCount> glyphCells()
{
    return kCells;
}

// There is no range check. Cells below 94 map to bytes 33 to 126 and the rest to 20 onward: cell
// 93 gives 126 and cell 94 gives 20.
std::uint8_t byteOfCell(int cell)
{
    const int printable = kLastPrintable - kFirstPrintable + 1;
    return std::uint8_t(cell < printable ? cell + kFirstPrintable : cell - printable + kFirstSpecial);
}

// An accented byte resolves to its base character's cell: 129, whose row has base 'u', gives cell
// 117 - 33 = 84. Bytes 0 to 19, 32, 127 and those above 173 give nothing.
std::optional<int> cellOfByte(std::uint8_t byte)
{
    if (byte >= kFirstPrintable && byte <= kLastPrintable)
        return byte - kFirstPrintable;
    if (byte >= kFirstSpecial && byte <= kLastSpecial)
        return byte - kFirstSpecial + (kLastPrintable - kFirstPrintable + 1);
    if (const std::optional<AccentRow> row = accentRow(byte))
        return cellOfCharacter(row->base);
    return std::nullopt;
}

// Points outside the 256-column band of the top kGlyphCellRows rows have no cell, and neither do
// points between cells.
std::optional<int> cellAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= 256 || y >= kGlyphCellRows)
        return std::nullopt;
    const int entry = kCellMap[std::size_t(y * 256 + x)];
    if (entry == 0)
        return std::nullopt;
    return entry - 1;
}

// Returns the row by value. A byte in range whose row is a gap still yields a row, not nullopt, so
// callers must test the row's fields.
std::optional<AccentRow> accentRow(std::uint8_t byte)
{
    if (byte < kFirstAccented || byte > kLastAccented)
        return std::nullopt;
    return kAccents[std::size_t(byte - kFirstAccented)];
}

// Matches by cell, not by character: the cell of '^' (byte 94, cell 61) is named diaeresis. A cell
// used by no accent character gives nothing.
std::optional<std::string_view> accentName(int cell)
{
    for (const AccentName& accent : kAccentNames)
        if (cellOfCharacter(accent.cell) == cell)
            return accent.name;
    return std::nullopt;
}

std::vector<std::uint8_t> bytesWithBase(int cell)
{
    return accentedBytes(cell, &AccentRow::base);
}

std::vector<std::uint8_t> bytesWithAccent(int cell)
{
    return accentedBytes(cell, &AccentRow::accent);
}

// A cell whose byte is 33 or more is named by its character in backticks, so cell 0 gives `!`. The
// special cells are named by number, so cell 94 gives byte 20.
std::string cellName(int cell)
{
    const std::uint8_t byte = byteOfCell(cell);
    if (byte >= kFirstPrintable)
        return "`" + std::string(1, char(byte)) + "`";
    return "byte " + std::to_string(byte);
}

// cell must be a valid index, since kCells is read unchecked; for cell 0 the text starts "`!`
// (byte 33), cell 0: 174, 52, 4 x 13". accentName is dereferenced only when some byte uses this
// cell as its accent. Every accent in the filled rows other than a space, which matches no cell,
// appears in kAccentNames, so that result has a value.
std::string cellText(int cell, bool empty)
{
    const GlyphCell& c = kCells[std::size_t(cell)];
    const std::uint8_t byte = byteOfCell(cell);
    std::string text = byte >= kFirstPrintable ? cellName(cell) + " (byte " + std::to_string(byte) + ")" : cellName(cell);
    text += ", cell " + std::to_string(cell) + ": " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
            std::to_string(c.width) + " x " + std::to_string(c.height);
    if (empty)
        text += " (empty)";
    if (const std::vector<std::uint8_t> drawn = bytesWithBase(cell); !drawn.empty())
        text += "; also draws " + letters(drawn);
    if (const std::vector<std::uint8_t> over = bytesWithAccent(cell); !over.empty())
        text += "; the " + std::string(*accentName(cell)) + " of " + letters(over);
    return text;
}

// Answers only for a picture of the font's own size. Every cell starts empty and is cleared by its
// first drawn pixel. A drawn pixel that cellAt places in no cell, including any below the top
// kGlyphCellRows rows, goes to outside in row-major order.
std::optional<FontCellSurvey> surveyFontCells(const TBitmap& picture, FontMaskFrom from)
{
    const ImageKindInfo& font = imageKindInfo(ikFontPc);
    if (picture.Width() != font.width || picture.Height() != font.height)
        return std::nullopt;
    const MaskReader mask(picture, from);
    FontCellSurvey survey;
    survey.empty.fill(true);
    for (int y = 0; y < font.height; ++y)
        for (int x = 0; x < font.width; ++x) {
            if (!mask.drawn(x, y))
                continue;
            if (const std::optional<int> cell = cellAt(x, y))
                survey.empty[std::size_t(*cell)] = false;
            else
                survey.outside.push_back({x, y});
        }
    // emptyCount is the number of flags still true after the scan.
    survey.emptyCount = int(std::count(survey.empty.begin(), survey.empty.end(), true));
    return survey;
}

// Each field starts with a space so the result can be appended to a line as it is, e.g. "
// cells-empty=3 pixels-outside-cells=0".
std::string cellSurveyFields(const FontCellSurvey& survey)
{
    return " cells-empty=" + std::to_string(survey.emptyCount) +
           " pixels-outside-cells=" + std::to_string(survey.outside.size());
}

// Both pictures are read by their fourth byte. A replaced font that is absent or not font-sized
// adds no lost cells. A written picture that is not font-sized gives no note at all.
std::optional<std::string> fontCellsNote(const TBitmap& written, const TBitmap* replaced, std::string_view fontName)
{
    const std::optional<FontCellSurvey> now = surveyFontCells(written, FontMaskFrom::FourthByte);
    if (!now)
        return std::nullopt;
    // A cell is lost when the replaced font drew it and the written one leaves it empty. Cells
    // that are empty in both fonts are not reported.
    std::vector<int> lost;
    if (replaced)
        if (const std::optional<FontCellSurvey> before = surveyFontCells(*replaced, FontMaskFrom::FourthByte))
            for (int cell = 0; cell < kGlyphCellCount; ++cell)
                if (now->empty[std::size_t(cell)] && !before->empty[std::size_t(cell)])
                    lost.push_back(cell);
    if (now->outside.empty() && lost.empty())
        return std::nullopt;

    std::vector<std::string> parts;
    if (const std::size_t count = now->outside.size(); count > 0) {
        // The first outside pixel is the topmost, then leftmost, one, because the survey scans
        // rows from the top.
        const PagePixel first = now->outside.front();
        parts.push_back(std::to_string(count) + (count == 1 ? " drawn pixel lies" : " drawn pixels lie") +
                        " outside every glyph cell, where the game never reads (" + (count == 1 ? "at" : "the first at") +
                        " x " + std::to_string(first.x) + ", y " + std::to_string(first.y) + ")");
    }
    if (!lost.empty()) {
        // A few by name; the count says the rest.
        constexpr std::size_t kNamed = 6;
        std::string names;
        // With 8 lost cells, six are named and " and 2 more" follows.
        for (std::size_t i = 0; i < std::min(lost.size(), kNamed); ++i)
            names += (i == 0 ? "" : ", ") + cellName(lost[i]);
        if (lost.size() > kNamed)
            names += " and " + std::to_string(lost.size() - kNamed) + " more";
        parts.push_back(std::to_string(lost.size()) + (lost.size() == 1 ? " glyph cell" : " glyph cells") +
                        " that the font replaced drew " + (lost.size() == 1 ? "is" : "are") + " empty: " + names);
    }
    // The parts follow the quoted font name, are joined by "; ", and end with a full stop.
    std::string text = "\"" + std::string(fontName) + "\": ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : "; ") + parts[i];
    return text + ".";
}

// A point outside the half-open box [left, right) x [top, bottom) gets None. For left 0, top 0,
// right 4, bottom 3: (0, 1) is TopLeft and (3, 1) is BottomRight. (3, 0) and (0, 2) lie on both
// edges and get None. The interior point (1, 1) lies on neither, and the same equality test gives
// it None too.
FrameSide frameSide(std::int64_t x, std::int64_t y, std::int64_t left, std::int64_t top, std::int64_t right,
                    std::int64_t bottom)
{
    if (x < left || x >= right || y < top || y >= bottom)
        return FrameSide::None;
    const bool topLeft = x == left || y == top;
    const bool bottomRight = x == right - 1 || y == bottom - 1;
    // On both at once (the two open corners, or a box one pixel across) the sides would meet.
    if (topLeft == bottomRight)
        return FrameSide::None;
    return topLeft ? FrameSide::TopLeft : FrameSide::BottomRight;
}

// Builds a page of the font's size, all zero, so it is transparent black. Only each cell's outline
// is painted: top and left edges in frameColour(TopLeft), bottom and right edges in
// frameColour(BottomRight). Every other pixel keeps alpha 0.
TBitmap glyphCellGuide()
{
    const ImageKindInfo& font = imageKindInfo(ikFontPc);
    BitmapFormat format;
    format.bitsPerPixel = 32;
    TBitmap guide;
    guide.Assign(font.width, font.height, format,
                 std::vector<std::uint8_t>(std::size_t(font.width) * std::size_t(font.height) * 4, 0));
    for (const GlyphCell& c : kCells)
        for (int y = c.y; y < c.y + c.height; ++y) {
            std::uint8_t* row = guide.ScanRow(y);
            for (int x = c.x; x < c.x + c.width; ++x) {
                const FrameSide side = frameSide(x, y, c.x, c.y, c.x + c.width, c.y + c.height);
                if (side == FrameSide::None)
                    continue;
                // frameColour packs alpha, red, green and blue from the high byte down. The shifts
                // below unpack it into the page's blue, green, red, alpha byte order.
                const std::uint32_t argb = frameColour(side);
                std::uint8_t* p = row + 4 * std::size_t(x);
                p[0] = std::uint8_t(argb);        // blue
                p[1] = std::uint8_t(argb >> 8);   // green
                p[2] = std::uint8_t(argb >> 16);  // red
                p[3] = std::uint8_t(argb >> 24);  // alpha
            }
        }
    return guide;
}

} // namespace vorlane

// The arithmetic and pixel rules of the view aids (zoom, the tiled view, game transparency, the
// font's mask, the screens of a pack, the pixel under the cursor), free of widgets so they can
// be tested without a display. The aids change only how the image is drawn, never the image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "image/core/bitmap.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/kinds/screens.h"

namespace vorlane {

// The zoom steps, in percent of the image's natural size.
inline constexpr int kZoomSteps[] = {25, 50, 100, 200, 300, 400, 800, 1600};
inline constexpr int kNaturalZoom = 100;

// The next step above and below `percent` (a value between steps goes to the nearer step in that
// direction); the last step stays where it is.
int zoomIn(int percent);
int zoomOut(int percent);

// How the image is shown. Zoom and tiling change the view's size; the rest only its pixels.
struct ViewAids {
    int zoomPercent = kNaturalZoom;
    bool tiled = false;         // the image drawn 3 x 3 times, edge to edge
    bool transparency = false;  // the pixels the game leaves out shown over a checkerboard
    bool mask = false;          // the alpha shown as grey in place of the colours
    bool glyphCells = false;    // a font's glyph cells framed, what lies outside them marked
    bool operator==(const ViewAids&) const = default;
};

inline constexpr int kTiles = 3;

// One direction of the view, in device pixels: the image's side drawn `tiles` times, each image
// pixel `scaleNum / scaleDen` device pixels wide. Nearest neighbour: view pixel v shows the image
// pixel that covers its left (top) edge, so pixels stay sharp at every zoom.
struct ViewAxis {
    int imageSide = 0;
    int scaleNum = 1;
    int scaleDen = 1;
    int tiles = 1;

    // Extent of one copy of the image, and of the whole view.
    std::int64_t tileExtent() const;
    std::int64_t extent() const { return tileExtent() * tiles; }
    // The image coordinate shown at view coordinate v; none outside the view.
    std::optional<int> imageAt(std::int64_t v) const;
    // The copy (0 to tiles - 1) that view coordinate v lies in; none outside the view.
    std::optional<int> tileAt(std::int64_t v) const;
    // The first view coordinate that shows image coordinate `image` of copy `tile`.
    std::int64_t startOf(int image, int tile = 0) const;
};

// The axis of a view: `zoomPercent` of the natural size, with `devicePerPixel` device pixels to
// one image pixel at 100 % (a whole number, so a fractional display scale never blurs).
ViewAxis viewAxis(int imageSide, int zoomPercent, int devicePerPixel, bool tiled);

// Device pixels to one image pixel at 100 % on a display of that scale: the whole part of the
// scale, at least 1, so 100 % stays one image pixel per device pixel (or a whole number of them).
int devicePixelsPerImagePixel(double devicePixelRatio);

// The scroll offset after a change of zoom or tiling that keeps the image point at `anchor` (a
// view coordinate of `before`, `offset` from the viewport's edge) at the same place in the
// viewport: the same pixel of the same copy, at the same fraction across it. Not clamped.
std::int64_t anchoredScroll(const ViewAxis& before, const ViewAxis& after, std::int64_t anchor, std::int64_t offset);

// The scroll offset that centres the middle copy of a tiled view in a viewport of `viewport`.
std::int64_t middleCopyScroll(const ViewAxis& tiled, std::int64_t viewport);

// A screen of a pack, counted from 1.
struct ScreenPlace {
    int number = 0;
    int count = 0;
    bool operator==(const ScreenPlace&) const = default;
};

// The screen that holds image row `row` of a strip `height` rows tall; none off the strip.
std::optional<ScreenPlace> screenAt(int row, int height);
// "Screen 3 of 21".
std::string screenText(ScreenPlace place);
// The screen at the top of a vertical view scrolled to `top`; none unless it shows a strip.
std::optional<ScreenPlace> screenAtTop(const ViewAxis& vertical, std::int64_t top);

enum class ScreenStep { Next, Previous };
// Where a view scrolled to `top` goes to show the next or the previous screen from its top edge:
// the top of the screen after the one at the top, or of the one at the top when the view is
// partly down it, else the one before. Across copies of a tiled view the screens run on. Not
// clamped to the scroll range.
std::int64_t screenStepScroll(const ViewAxis& vertical, std::int64_t top, ScreenStep step);

// The pixel at (x, y) as the image stores it: "x 12, y 400: 0x7FFF (r 31, g 31, b 31)" for the
// 16-bit words of a pack, "x 3, y 5: r 255, g 0, b 128" for 24 bits, with ", a 0" where the image
// carries alpha, and the palette index for indexed images. None outside the image.
std::optional<std::string> pixelReadout(const TBitmap& image, int x, int y);

// What the file is: "screen STR, 640 × 10080, 15-bit, 12902400 bytes, 21 screens"; a font adds
// how many drawn pixels lie outside every glyph cell, where it has any.
std::string fileFacts(TImageKind kind, const TBitmap& image, std::uint64_t fileLength);

// What game transparency hides: the logo's key colour, or pixels whose alpha is 0.
enum class HiddenBy { Nothing, LogoKey, Alpha };

// How the pixels of a row are drawn, from the aids and what the image is.
struct ShowRules {
    HiddenBy hidden = HiddenBy::Nothing;
    LogoKey key = LogoKey::None;  // with HiddenBy::LogoKey
    bool mask = false;            // the alpha as grey
    bool ring = false;            // the logo's ring dimmed
    int checkerCell = 8;          // image pixels to one square of the checkerboard
    int alphaCut = 1;             // with HiddenBy::Alpha, alpha below this is hidden
    bool outsideCells = false;    // drawn pixels in no glyph cell shown in the warning colour
    FontMaskFrom drawnBy = FontMaskFrom::FourthByte;  // with outsideCells, which pixels are drawn
};

// The rules for an image shown with `aids`: `logoKey` is the key it carries as a logo (none: no
// logo), `alphaMeans` whether its fourth byte is alpha the game or a paint program uses, and
// `gameAlpha` whether it is the game's own (a font's). A logo hides its key colour and dims its
// ring; a font hides alpha 0, where the game draws nothing; any other image with alpha hides
// alpha below 128, the cut a save as a logo makes; the mask needs alpha.
ShowRules showRules(const ViewAids& aids, int width, int height, std::optional<LogoKey> logoKey, bool alphaMeans,
                    bool gameAlpha);

// The squares of the checkerboard under hidden pixels.
inline constexpr std::uint32_t kCheckerLight = 0xFFC8C8C8u;
inline constexpr std::uint32_t kCheckerDark = 0xFF8C8C8Cu;
// A drawn pixel of a font that lies in no glyph cell, and the hatching of an empty cell.
inline constexpr std::uint32_t kOutsideCellColour = 0xFFFF2040u;
inline constexpr std::uint32_t kEmptyCellHatch = kFrameTopLeft;
inline constexpr int kEmptyCellHatchStep = 4;  // view pixels between the hatch's diagonals
// A dimmed colour: halfway to a dark grey, so dark pixels dim visibly too.
std::uint32_t dimmed(std::uint32_t argb);

// Row `y` of an image as drawn under `rules`: `colours` holds the row's display words (from
// RowToArgb32) and becomes the words to draw, for pixels [from, to). `alpha` points at the fourth
// byte of the row's first pixel of a 32-bit image (4 bytes apart), or is null without alpha, when
// a pixel counts as drawn where it is not black, as converting it to 32 bits makes it.
void showRow(const ShowRules& rules, int y, std::span<std::uint32_t> colours, const std::uint8_t* alpha, int from,
             int to);

} // namespace vorlane

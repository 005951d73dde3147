/*
 * Computes the view aids' geometry and pixels without widgets. ViewAxis maps view coordinates to
 * copies and image pixels by exact integer ratios, and anchoredScroll, middleCopyScroll and the
 * screen functions build on its tileAt, imageAt and startOf, so zoom, tiling and screen steps
 * agree on which view pixel shows which image pixel. pixelReadout and fileFacts make the status
 * texts, and showRules settles per image what showRow then does to each row of display words.
 */
#include "desktop/view_aids.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "image/kinds/rules.h"
#include "image/kinds/screens.h"

namespace vorlane {

namespace {

std::int64_t ceilDiv(std::int64_t a, std::int64_t b)
{
    // Rounds up when a ≥ 0 and b > 0.
    return (a + b - 1) / b;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Rounds toward minus infinity for b > 0, unlike /: floorDiv(-3, 2) is -2 where -3 / 2 is -1.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

std::uint16_t wordAt(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::string rgb(unsigned r, unsigned g, unsigned b)
{
    return "r " + std::to_string(r) + ", g " + std::to_string(g) + ", b " + std::to_string(b);
}

std::string hexWord(unsigned word)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(word >> shift) & 15];
    return text;
}

// The palette index of pixel x of an indexed row; the leftmost pixel is in the high bits.
unsigned indexAt(const std::uint8_t* row, int x, int bits)
{
    const int perByte = 8 / bits;
    // At 4 bits and x 3: 2 pixels a byte, byte 1, shift 8 - 4 * 2 = 0, the low nibble; at 1 bit, x
    // 0 shifts by 7.
    const int shift = 8 - bits * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1u << bits) - 1);
}

} // namespace

int zoomIn(int percent)
{
    // The first step strictly above: 100 and 150 both give 200; from 1600 up no step is larger and
    // the last is returned.
    for (int step : kZoomSteps)
        if (step > percent)
            return step;
    return kZoomSteps[std::size(kZoomSteps) - 1];
}

int zoomOut(int percent)
{
    // Scanned from the top down, the first step strictly below: 150 gives 100; at 25 or below the
    // first step is returned.
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
        if (*it < percent)
            return *it;
    return kZoomSteps[0];
}

std::int64_t ViewAxis::tileExtent() const
{
    if (imageSide <= 0)
        return 0;
    // Rounded up so every copy has a length: a side of 640 at 25 % is 160, a side of 3 is 1.
    return ceilDiv(std::int64_t{imageSide} * scaleNum, scaleDen);
}

std::optional<int> ViewAxis::tileAt(std::int64_t v) const
{
    const std::int64_t tile = tileExtent();
    if (v < 0 || tile == 0 || v >= tile * tiles)
        return std::nullopt;
    return static_cast<int>(v / tile);
}

std::optional<int> ViewAxis::imageAt(std::int64_t v) const
{
    // v lies in pixel i's span exactly when i ≤ v * den / num < i + 1, so the floor within the
    // copy is the pixel: at 25 % (num 25, den 100) view pixel 1 gives 4, pixels 1 to 3 having no
    // width.
    if (!tileAt(v))
        return std::nullopt;
    // Within a copy, pixel i covers [ceil(i * num / den), ceil((i + 1) * num / den)).
    return static_cast<int>((v % tileExtent()) * scaleDen / scaleNum);
}

std::int64_t ViewAxis::startOf(int image, int tile) const
{
    // Copy `tile` begins at tile * tileExtent; within it pixel i begins at ceil(i * num / den),
    // the rule imageAt inverts.
    return std::int64_t{tile} * tileExtent() + ceilDiv(std::int64_t{image} * scaleNum, scaleDen);
}

ViewAxis viewAxis(int imageSide, int zoomPercent, int devicePerPixel, bool tiled)
{
    // The scale is a fraction over kNaturalZoom: 200 % with 2 device pixels a pixel gives 400 /
    // 100, 4 device pixels to an image pixel.
    return ViewAxis{imageSide, zoomPercent * devicePerPixel, kNaturalZoom, tiled ? kTiles : 1};
}

int devicePixelsPerImagePixel(double devicePixelRatio)
{
    // A ratio a hair below a whole number (1.9999) counts as that number.
    return std::max(1, static_cast<int>(std::floor(devicePixelRatio + 1e-6)));
}

std::int64_t anchoredScroll(const ViewAxis& before, const ViewAxis& after, std::int64_t anchor, std::int64_t offset)
{
    const std::optional<int> image = before.imageAt(anchor);
    // Off the view the scroll stays where it was, anchor - offset.
    if (!image)
        return anchor - offset;
    // The same copy; turning tiling on puts the single copy's point into the middle copy.
    const int tile = before.tileAt(anchor).value_or(0);
    // Turning tiling on puts the point in copy 1 of 3; turning it off puts it in the only copy.
    int newTile = tile;
    if (after.tiles != before.tiles)
        newTile = after.tiles > before.tiles ? after.tiles / 2 : 0;
    // The same fraction across the pixel: (anchor - start) / width before, times width after.
    const std::int64_t start = before.startOf(*image, tile);
    const std::int64_t width = before.startOf(*image + 1, tile) - start;
    // At 400 %, anchor 1002 lies in image pixel 250, which starts at 1000 and is 4 wide; at 800 %
    // it starts at 2000 and is 8 wide, so into is 2 * 8 / 4 = 4 and the result is 2004 less the
    // offset.
    std::int64_t newStart = after.startOf(*image, newTile);
    const std::int64_t newWidth = after.startOf(*image + 1, newTile) - newStart;
    if (newWidth == 0)
        // Zoomed out, a pixel another one covers: the view pixel it lies in.
        return newStart - 1 - offset;
    const std::int64_t into = width > 0 ? (anchor - start) * newWidth / width : 0;
    return newStart + into - offset;
}

std::int64_t middleCopyScroll(const ViewAxis& tiled, std::int64_t viewport)
{
    const std::int64_t tile = tiled.tileExtent();
    // With copies 640 wide and a viewport of 1000 the scroll is 640 - 180 = 460, putting the
    // middle copy's centre, 960, at the viewport's centre; floorDiv keeps this right when the
    // viewport is wider than a copy.
    return tile * (tiled.tiles / 2) + floorDiv(tile - viewport, 2);
}

std::optional<ScreenPlace> screenAt(int row, int height)
{
    const int screen = kScreenHeight;
    // The strip must be a whole number of screens tall; row / screen counts from 0, so 1 is added,
    // and the count is height / screen.
    if (row < 0 || row >= height || screen <= 0 || height % screen != 0)
        return std::nullopt;
    return ScreenPlace{row / screen + 1, height / screen};
}

std::string screenText(ScreenPlace place)
{
    return "Screen " + std::to_string(place.number) + " of " + std::to_string(place.count);
}

std::optional<ScreenPlace> screenAtTop(const ViewAxis& vertical, std::int64_t top)
{
    const std::optional<int> row = vertical.imageAt(std::max<std::int64_t>(top, 0));
    if (!row)
        return std::nullopt;
    return screenAt(*row, vertical.imageSide);
}

std::int64_t screenStepScroll(const ViewAxis& vertical, std::int64_t top, ScreenStep step)
{
    const std::optional<ScreenPlace> place = screenAtTop(vertical, top);
    if (!place)
        return top;
    const int screen = kScreenHeight;
    // Screens counted from 0 across all copies.
    const int tile = vertical.tileAt(std::max<std::int64_t>(top, 0)).value_or(0);
    // With 21 screens a copy and the top in screen 5 of copy 1, at is 21 + 4 = 25; Next goes to
    // index 26, which topOf maps back to row 5 * screen of copy 1.
    const int at = tile * place->count + place->number - 1;
    const int last = vertical.tiles * place->count - 1;
    auto topOf = [&](int index) {
        return vertical.startOf((index % place->count) * screen, index / place->count);
    };
    if (step == ScreenStep::Next)
        return topOf(std::min(at + 1, last));
    // A top partway down the current screen goes back to that screen's top; a top exactly on it
    // goes to the screen before, held at index 0.
    if (top > topOf(at))
        return topOf(at);
    return topOf(std::max(at - 1, 0));
}

std::optional<std::string> pixelReadout(const TBitmap& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.Width() || y >= image.Height())
        return std::nullopt;
    const std::string at = "x " + std::to_string(x) + ", y " + std::to_string(y) + ": ";
    const std::uint8_t* row = image.Pixels() + std::size_t(y) * image.Stride();
    switch (image.BitDepth()) {
    case bd15Bit: {
        const unsigned w = wordAt(row + 2 * std::size_t(x));
        // The words are 5-5-5 with bit 15 left out: 0x7FFF gives r 31, g 31, b 31.
        return at + hexWord(w) + " (" + rgb((w >> 10) & 31, (w >> 5) & 31, w & 31) + ")";
    }
    case bd16Bit: {
        const unsigned w = wordAt(row + 2 * std::size_t(x));
        // 5-6-5, green taking 6 bits: 0xF800 gives r 31, g 0, b 0.
        return at + hexWord(w) + " (" + rgb((w >> 11) & 31, (w >> 5) & 63, w & 31) + ")";
    }
    case bd24Bit: {
        const std::uint8_t* p = row + 3 * std::size_t(x);
        // The bytes lie blue, green, red, so they are read back to front.
        return at + rgb(p[2], p[1], p[0]);
    }
    case bd32Bit: {
        const std::uint8_t* p = row + 4 * std::size_t(x);
        return at + rgb(p[2], p[1], p[0]) + ", a " + std::to_string(p[3]);
    }
    case bd1Bit:
    case bd4Bit:
    case bd8Bit: {
        const unsigned index = indexAt(row, x, image.BitsPerPixel());
        const std::vector<PaletteEntry>& palette = image.Format().palette;
        if (index >= palette.size())
            return at + "index " + std::to_string(index);
        const PaletteEntry& e = palette[index];
        return at + "index " + std::to_string(index) + " (" + rgb(e.red, e.green, e.blue) + ")";
    }
    case bdDevice:
    case bdCustom: break;
    }
    // Bit fields of other layouts: the colour as drawn.
    std::vector<std::uint32_t> words(std::size_t(image.Width()));
    image.RowToArgb32(y, words.data());
    const std::uint32_t c = words[std::size_t(x)];
    return at + rgb((c >> 16) & 255, (c >> 8) & 255, c & 255);
}

std::string fileFacts(TImageKind kind, const TBitmap& image, std::uint64_t fileLength)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    const int depth = image.BitDepth() == bd15Bit ? 15 : image.BitsPerPixel();
    std::string text = std::string(info.title) + ", " + std::to_string(image.Width()) + " x " +
                       std::to_string(image.Height()) + ", " + std::to_string(depth) + "-bit, " +
                       std::to_string(fileLength) + " bytes";
    if (info.heightStep > 0 && image.Height() > 0) {
        const int screens = image.Height() / info.heightStep;
        text += ", " + std::to_string(screens) + (screens == 1 ? " screen" : " screens");
    }
    // What the game would lose of a font; its empty cells may be meant, and info counts them.
    if (info.masked)
        if (const std::optional<FontCellSurvey> cells = surveyFontCells(image, FontMaskFrom::FourthByte))
            if (const std::size_t outside = cells->outside.size(); outside > 0)
                text += ", " + std::to_string(outside) + (outside == 1 ? " pixel" : " pixels") + " outside the cells";
    return text;
}

ShowRules showRules(const ViewAids& aids, int width, int height, std::optional<LogoKey> logoKey, bool alphaMeans,
                    bool gameAlpha)
{
    ShowRules rules;
    // Checkerboard squares of about 8 view pixels at every zoom.
    rules.checkerCell = std::max(1, 8 * kNaturalZoom / std::max(1, aids.zoomPercent));
    rules.mask = aids.mask && alphaMeans;
    if (!aids.transparency)
        return rules;
    // A logo-sized image with a key takes this branch even when its fourth byte is alpha; with
    // LogoKey::None only the ring applies.
    if (logoKey && isLogoSize(width, height)) {
        rules.ring = true;
        if (*logoKey != LogoKey::None) {
            rules.hidden = HiddenBy::LogoKey;
            rules.key = *logoKey;
        }
    } else if (alphaMeans) {
        rules.hidden = HiddenBy::Alpha;
        // The game draws a font wherever its alpha is not 0; any other picture becomes a logo or a
        // screen cut at half, as a save will cut it.
        rules.alphaCut = gameAlpha ? 1 : kLogoAlphaCut;
    }
    return rules;
}

std::uint32_t dimmed(std::uint32_t argb)
{
    // Each channel is halved (the mask keeps a channel's low bit out of the next) and 0x20 is
    // added, alpha forced opaque: white becomes 0x9F9F9F and black 0x202020, and 0x7F + 0x20 never
    // carries.
    return 0xFF000000u | (((argb >> 1) & 0x7F7F7Fu) + 0x202020u);
}

void showRow(const ShowRules& rules, int y, std::span<std::uint32_t> colours, const std::uint8_t* alpha, int from,
             int to)
{
    const int cell = std::max(1, rules.checkerCell);
    // x and y are image pixels, so the squares follow the image; a square is light where its
    // column parity matches the row's.
    const int rowParity = (y / cell) & 1;
    for (int x = from; x < to; ++x) {
        std::uint32_t c = colours[std::size_t(x)];
        const std::uint8_t a = alpha ? alpha[4 * std::size_t(x)] : 255;
        bool hidden = false;
        if (rules.hidden == HiddenBy::LogoKey)
            hidden = keyAlpha(KeyPixel{std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)}, rules.key) == 0;
        else if (rules.hidden == HiddenBy::Alpha)
            hidden = a < rules.alphaCut;
        // Drawn as the font would be: by its mask, or where it is not black.
        const bool outside = rules.outsideCells &&
                             (rules.drawnBy == FontMaskFrom::Colours || !alpha ? (c & 0xFFFFFFu) != 0 : a != 0) &&
                             !cellAt(x, y);
        // The overrides run in order: mask grey, then the checker for hidden pixels, then the
        // warning colour, and the ring dims whichever won; without alpha the mask is white, a
        // being 255.
        if (rules.mask)
            c = 0xFF000000u | (std::uint32_t{a} * 0x010101u);
        if (hidden)
            c = ((x / cell) & 1) == rowParity ? kCheckerLight : kCheckerDark;
        if (outside)
            c = kOutsideCellColour;
        if (rules.ring && inLogoRing(x, y))
            c = dimmed(c);
        colours[std::size_t(x)] = c;
    }
}

} // namespace vorlane

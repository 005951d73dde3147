// A picture of any size fitted to a game kind's size, and the picture as the game will show it.
// The conversion path, the desktop's "Fit to ..." dialog and vorlane-convert's --fit all call these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "image/core/bitmap.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"

namespace vorlane {

// The ways to fit a picture to the part of a kind the game shows (its canvas, below):
enum class FitWay {
    Inside,   // scaled, aspect kept, to fit whole; centred; what it leaves is the kind's empty colour
    Fill,     // scaled, aspect kept, to cover the canvas; the overhang cropped (cropX, cropY)
    Stretch,  // scaled to the canvas, aspect not kept
    Centre,   // not scaled: cropped (cropX, cropY) where larger, centred where smaller
};

// "inside", "fill", "stretch", "centre", and back, letter case aside.
const char* fitWayName(FitWay way);
std::optional<FitWay> fitWayFromName(std::string_view name);
// The four names, for messages: "inside, fill, stretch or centre".
std::string fitWayNames();

// A colour written "#rrggbb" or "rrggbb" (hexadecimal, either case), for --fit-colour.
std::optional<KeyPixel> colourFromText(std::string_view text);

struct FitRequest {
    FitWay way = FitWay::Inside;
    // Where an overhang is cut, per axis, when the picture is larger than the canvas (Fill, Centre):
    // 0 keeps its left (top) edge, 1 its right (bottom) edge, 0.5 cuts equally from both sides.
    // Values outside 0 to 1 count as the nearer end; a value that is no number as 0.5.
    double cropX = 0.5;
    double cropY = 0.5;
    // The colour of what the picture leaves, instead of the kind's empty colour (transparent for a
    // logo, black for a screen, the picture's own edges for a sky).
    std::optional<KeyPixel> bandColour = std::nullopt;
    // For a logo: the colour of an opaque picture that the game leaves out, so that it stays out
    // once fitted. The key the picture carries as a logo, else the key it will be written under
    // (what writing it unfitted would leave out); None: every pixel of an opaque picture is drawn.
    // A picture whose alpha means something keeps its alpha instead.
    LogoKey sourceKey = LogoKey::None;
};

// Why a `width` x `height` picture cannot be fitted to `kind`: a font is never fitted (its glyphs
// sit in fixed cells), and a kind of any size (BMP, PNG) has no size to fit to. Nothing otherwise.
std::optional<std::string> fitRefusal(TImageKind kind, int width, int height);

// Where a picture lands. The canvas is the part of the kind the game shows: a 640 x 480 screen (one
// screen of a pack), the 256 x 256 sky, and for a logo its two 256 x 256 halves without the ring
// the game never shows (inLogoRing), side by side: 508 x 254. The whole picture, scaled to
// scaledWidth x scaledHeight, lies with its top-left corner at (left, top) of the canvas (negative
// where it is cropped); source pixel (x, y) covers canvas columns [left + x * scaledWidth / width,
// left + (x + 1) * scaledWidth / width), rows alike, and its centre lands at left + (x + 0.5) *
// scaledWidth / width.
// - Inside: the scaled size is scaledInside's (one side the canvas's, the other within half a pixel
//   of its exact share, at least 1); left = (canvasWidth - scaledWidth) / 2, rounded down, so an odd
//   pixel left over goes to the right (top alike, to the bottom).
// - Fill: the scaled size is scaledCovering's; left = -round(cropX * (scaledWidth - canvasWidth)).
// - Stretch: the canvas's size, at (0, 0).
// - Centre: the picture's own size; on each axis as Fill where it is larger than the canvas, as
//   Inside where smaller.
struct FitLayout {
    int canvasWidth = 0;
    int canvasHeight = 0;
    int scaledWidth = 0;
    int scaledHeight = 0;
    int left = 0;
    int top = 0;
    bool operator==(const FitLayout&) const = default;
};

// The layout of a `width` x `height` picture fitted to `kind`. Fails with EInvalidOperation and
// fitRefusal's reason where there is one.
FitLayout fitLayout(TImageKind kind, int width, int height, const FitRequest& request);

// `source` fitted to `kind`'s size; a picture that already fits (sizeMismatch says nothing) comes
// back as it is. The canvas's pixels are the source's, resampled (resampled(), linear light, alpha
// weighted; a sky across its left and right edges); what the picture leaves of the canvas is:
// - for a logo, transparent (alpha 0), for the keying step before writing to make the key;
// - for a screen, black;
// - for a sky, the picture itself: repeated left and right, as the game wraps it, and its top and
//   bottom rows drawn on upwards and downwards; a sky has no bands;
// - with a band colour, that colour, opaque, whatever the kind.
// A logo's canvas is split into its halves around the ring, which is transparent. A logo comes back
// as a 32-bit picture with alpha (alpha 0 somewhere always, so the keying step always keys it),
// anything else 24-bit. Fails with EInvalidOperation for a picture fitRefusal refuses.
TBitmap fitted(TImageKind kind, const TBitmap& source, const FitRequest& request);

// A picture of `kind` as the game will show it, as 32-bit pixels whose fourth byte is 255 where the
// game draws a pixel and 0 where it leaves it out: a logo under `key` with its key transparent, a
// screen in its 15-bit colours, a font where its fourth byte is not 0, anything else opaque in the
// kind's depth. `picture` is not changed.
TBitmap gamePreview(TImageKind kind, const TBitmap& picture, LogoKey key);

} // namespace vorlane

// The logo key: the one colour the game leaves out when it draws a logo (it has no alpha for
// logos). TR4 and TRLE key black, TR5 (DATA\LOGO512.PAK) magenta. The pixel rules that turn an
// image with alpha into a logo, and a logo into an image with alpha, live here and nowhere else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/core/bitmap.h"
#include "image/kinds/registry.h"

namespace vorlane {

enum class LogoKey { Black, Magenta, None };

// Whether the game draws files of `kind` with the key (the logo RAW and the logo PAK): a fact of
// the kind's row.
bool usesLogoKey(TImageKind kind);

// The key of a logo file by its own name: magenta for LOGO512.PAK or LOGO512.RAW (any letter
// case, any folder), black for every other name.
LogoKey defaultLogoKey(std::string_view fileName);
// The key an image read from a file of `kind` carries: the name's key for a logo, none otherwise.
std::optional<LogoKey> carriedLogoKey(TImageKind kind, std::string_view fileName);
// The key used to write `kind` to `target`: a logo takes the key chosen (vorlane-convert's --key,
// the desktop's key menu), else the target name's, so TR4's UKLOGO.PAK keys black and TR5's
// LOGO512.PAK magenta whatever the picture was; a PNG takes the key chosen, else the one the
// image carries as a logo, if any; nothing else has one.
LogoKey logoKeyForWriting(TImageKind kind, std::optional<LogoKey> carried, std::optional<LogoKey> chosen,
                          std::string_view target);

// "black", "magenta", "none", and back, letter case aside.
const char* logoKeyName(LogoKey key);
std::optional<LogoKey> logoKeyFromName(std::string_view name);
// The three names, for messages: "black, magenta or none".
std::string logoKeyNames();

// One pixel as blue, green, red, the bitmap's order.
struct KeyPixel {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    bool operator==(const KeyPixel&) const = default;
};

// Alpha below this becomes the key when an image with alpha is written as a logo.
inline constexpr int kLogoAlphaCut = 128;

// The pixel rules. A pixel of an image with alpha, written into a logo: alpha below 128 gives the
// key colour (the game has no partial transparency); an opaque pixel that is exactly the key
// colour moves to its nearest neighbour, (1,1,1) or (254,0,254), so it stays visible; any other
// stays as it is. With no key, every pixel stays as it is.
KeyPixel logoPixel(KeyPixel colour, std::uint8_t alpha, LogoKey key);
// The alpha a logo pixel is shown with: 0 for the key colour, 255 for every other.
std::uint8_t keyAlpha(KeyPixel colour, LogoKey key);

// Whether an image stored in `format` has a fourth byte that may be alpha: plain 32-bit pixels,
// or bit fields with an alpha mask. Any other image gets its fourth byte from its colours when
// it becomes 32-bit.
bool carriesAlpha(const BitmapFormat& format);
// Whether the image's alpha means something: it carries alpha that is neither 0 everywhere (the
// X8R8G8B8 layout, which means "no alpha") nor 255 everywhere (a paint program that keeps an
// alpha channel on a flattened picture). Either says nothing about which pixels to leave out.
bool hasMeaningfulAlpha(const TBitmap& image);

// The image as 32-bit pixels whose fourth byte says, softly, how much of each pixel a logo keeps,
// for work that must keep soft edges soft (a picture fitted to a logo's size): its own alpha where
// that means something, else 0 for the key colour and 255 for every other (no key: 255).
TBitmap withLogoAlpha(const TBitmap& image, LogoKey key);

// Whether a logo keyed `from` must be moved to `to`: both are keys, and they differ.
bool keysDiffer(std::optional<LogoKey> from, LogoKey to);
// Moves a logo from one key to the other, in place: pixels of the old key's colour become the new
// key's, and drawn pixels of exactly the new key's colour move to its nearest neighbour, so what
// the game drew under one key it draws under the other (TR5 to TR4: magenta becomes black, opaque
// black becomes (1,1,1); and back). Nothing changes when the keys do not differ.
void translateLogoKey(TBitmap& logo, LogoKey from, LogoKey to);

// Whether writing an image stored in `format`, carrying `carried` as a logo, as `kind` under `key`
// may change its pixels beyond the kind's own conversion; a conversion that streams rows must then
// leave it to the whole path.
bool keyMayChangePixels(TImageKind kind, const BitmapFormat& format, std::optional<LogoKey> carried, LogoKey key);

// A logo's size, and whether a picture has it: only such a picture can be saved as a logo.
inline constexpr int kLogoWidth = 512;
inline constexpr int kLogoHeight = 256;
bool isLogoSize(int width, int height);
// Whether pixel (x, y) of a logo lies in the one-pixel ring of its 256 x 256 halves (rows 0 and
// 255, columns 0, 255, 256 and 511), which the game never shows: each half is a square texture
// whose edge the game's drawing leaves out.
bool inLogoRing(int x, int y);

// Makes a picture of the logo's size the logo `key` gives, in place: a picture whose alpha means
// something becomes the 24-bit logo the pixel rules give; a logo of another key (`carried`) is moved
// to `key` (translateLogoKey). Any other picture, and any under no key, stays as it is.
void keyAsLogo(TBitmap& image, std::optional<LogoKey> carried, LogoKey key);

// The step before writing `image` (which carries `carried` as a logo, none when it is no logo) as
// `kind` under `key`:
// - a logo kind: keyAsLogo, in place; it stays so, as every game kind's writer leaves the image in
//   its depth. Nothing is returned.
// - a kind that shows the key as transparency (PNG) under a key: the logo as 32 bits whose alpha
//   shows the key, as a copy; `image` is not changed.
// - anything else, or no key: nothing; `image` is written as it is.
std::optional<TBitmap> keyedForWriting(TImageKind kind, TBitmap& image, std::optional<LogoKey> carried, LogoKey key);

// The logo as 32-bit pixels whose alpha shows the key (0 for the key colour, 255 for every other),
// as a PNG of it and a thumbnail show it, into `shown`.
void logoWithKeyAlpha(const TBitmap& image, LogoKey key, TBitmap& shown);

// Whether a key applies to writing `kind` (a logo kind, or a kind that shows it as transparency).
bool keyApplies(TImageKind kind);

} // namespace vorlane

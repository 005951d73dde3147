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

// Whether the game draws files of `kind` with the key: the logo RAW and the logo PAK.
bool usesLogoKey(TImageKind kind);

// The key of a logo file by its own name: magenta for LOGO512.PAK or LOGO512.RAW (any letter
// case, any folder), black for every other name.
LogoKey defaultLogoKey(std::string_view fileName);
// The key an image read from a file of `kind` carries: the name's key for a logo, none otherwise.
std::optional<LogoKey> carriedLogoKey(TImageKind kind, std::string_view fileName);
// The key used to write `kind` to `target`: a logo takes the key the image carries, else the
// target name's; a PNG takes the carried key, if any (the image is then a logo); nothing else
// has one.
LogoKey logoKeyForWriting(TImageKind kind, std::optional<LogoKey> carried, std::string_view target);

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
// Whether the image's alpha means something: it carries alpha that is not 0 everywhere (0
// everywhere is the X8R8G8B8 layout, which means "no alpha").
bool hasMeaningfulAlpha(const TBitmap& image);

// Whether writing an image stored in `format` as `kind` under `key` may change its pixels beyond
// the kind's own conversion; a conversion that streams rows must then leave it to the whole path.
bool keyMayChangePixels(TImageKind kind, const BitmapFormat& format, LogoKey key);

// The one step both front ends take before writing `image` as `kind` under `key`; returns the
// image to write.
// - A logo kind: an image whose alpha means something (it carries alpha that is not 0
//   everywhere; 0 everywhere is the X8R8G8B8 layout, which means "no alpha") becomes, in place,
//   the 24-bit logo the pixel rules give; it stays so, as every game kind's writer leaves the
//   image in its depth. Any other image is left to the writer, as before.
// - PNG under a key: `pngCopy` becomes the logo as 32 bits whose alpha shows the key, and is
//   returned; `image` is not changed.
// - Anything else, or no key: `image`, unchanged.
TBitmap& keyedForWriting(TImageKind kind, TBitmap& image, LogoKey key, TBitmap& pngCopy);

} // namespace vorlane

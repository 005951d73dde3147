// A screen pack as its screens: the pack split into 640 x 480 screens and joined from them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/core/bitmap.h"
#include "image/kinds/kind.h"

namespace vorlane {

// The most screens a strip can hold and be opened again.
inline constexpr int kMaxScreens = kMaxBitmapSide / kScreenHeight;

// Whether an image's size is that of a screen pack: 640 wide, a whole, non-zero number of 640 x 480
// screens.
bool isScreenStrip(int width, int height);

// The number of screens of a pack of that length; fails with EInvalidGraphic, saying why, unless
// the pack is a whole, non-zero number of screens, since only then does joining the screens give
// the pack back.
int wholeScreens(std::uint64_t fileLength);

// Screen `index` (from 0) of a strip, as a 640 x 480 image in the strip's depth.
TBitmap screenOf(TBitmap& strip, int index);

// The pack bytes of one 640 x 480 screen: the screen is converted to the pack's depth as saving
// does (the conversion stays), and its rows then lie as a pack holds them, so the bytes are its
// own pixels, valid while it is unchanged. Refuses any other size with EInvalidGraphic, before
// converting.
std::span<const std::uint8_t> screenBytes(TBitmap& screen);

// "screen-01.bmp" for screen 1 of a pack of `count` screens; the number is padded to the width of
// `count` (at least two digits), so the names sort in pack order.
std::string screenFileName(int number, int count, std::string_view extension = ".bmp");

} // namespace vorlane

// The TR5 level-screen pack: 640 x 480 screens of 5-5-5 words stacked into one strip, read and
// written whole, split into its screens and joined from them.
#pragma once

#include <cstdint>
#include <string>

#include "image/kinds/registry.h"

namespace vorlane {

std::optional<Shortfall> decodeStr(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress);
std::vector<std::uint8_t> encodeStr(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress);
// " screens=N", " extra-bytes=M" for bytes past the last whole screen, and " bit15=" bit15Use.
std::string describeStr(std::span<const std::uint8_t> file, std::uint64_t fileLength, const TBitmap& strip);

// Whether the strip's words use bit 15, which the game ignores and only a 16-bit BMP keeps: "none",
// "some" or "all" of them (a strip of another depth has no such bit: "none").
const char* bit15Use(const TBitmap& strip);

// The most screens a strip can hold and be opened again.
inline constexpr int kMaxScreens = kMaxBitmapSide / kScreenHeight;

// The number of screens of a pack of that length; fails with EInvalidGraphic, saying why, unless
// the pack is a whole, non-zero number of screens, since only then does joining the screens give
// the pack back.
int wholeScreens(std::uint64_t fileLength);

// Screen `index` (from 0) of a strip, as a 640 x 480 image in the strip's depth.
TBitmap screenOf(TBitmap& strip, int index);

// Appends the pack bytes of one 640 x 480 screen; refuses any other size with EInvalidGraphic.
void appendScreen(std::vector<std::uint8_t>& pack, TBitmap& screen);

// "screen-01.bmp" for screen 1 of a pack of `count` screens; the number is padded to the width of
// `count` (at least two digits), so the names sort in pack order.
std::string screenFileName(int number, int count, std::string_view extension = ".bmp");

} // namespace vorlane

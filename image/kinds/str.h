// The TR5 level-screen pack: 640 x 480 screens of 5-5-5 words stacked into one strip.
#pragma once

#include <cstdint>
#include <string>

#include "image/kinds/kind.h"

namespace vorlane {

std::optional<Shortfall> decodeStr(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress);
std::vector<std::uint8_t> encodeStr(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress);
// " screens=N", " extra-bytes=M" for bytes past the last whole screen, and " bit15=" bit15Use.
std::string describeStr(std::span<const std::uint8_t> file, std::uint64_t fileLength, const TBitmap& strip);

// Whether the strip's words use bit 15, which the game ignores and only a 16-bit BMP keeps: "none",
// "some" or "all" of them (a strip of another depth has no such bit: "none").
const char* bit15Use(const TBitmap& strip);

} // namespace vorlane

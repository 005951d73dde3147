// The TR4, TR5 and TRLE logo PAK: a 4-byte little-endian payload size, then one zlib stream of the
// logo RAW's bytes.
#pragma once

#include <cstdint>
#include <optional>

#include "image/kinds/kind.h"

namespace vorlane {

inline constexpr std::size_t kPakHeaderBytes = 4;

std::optional<Shortfall> decodePak(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress);
std::vector<std::uint8_t> encodePak(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress);
// " size-field=N stream-bytes=M"
std::string describePak(std::span<const std::uint8_t> file, std::uint64_t fileLength, const TBitmap& image);

// The size field of a PAK file, when the bytes are long enough to hold it.
std::optional<std::uint32_t> pakSizeField(std::span<const std::uint8_t> file);

} // namespace vorlane

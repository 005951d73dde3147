// The TRLE logo and sky RAW files: the image's rows as red, green, blue bytes, nothing else. The
// two kinds differ only in geometry, which their rows in the registry give.
#pragma once

#include "image/kinds/kind.h"

namespace vorlane {

std::optional<Shortfall> decodeRaw(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress);
std::vector<std::uint8_t> encodeRaw(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress);

} // namespace vorlane

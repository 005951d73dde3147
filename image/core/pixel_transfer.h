// Moving pixels between packed buffers (rows back to back, no row fill) and the bitmap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/core/bitmap.h"

namespace vorlane {

// Fills every row of `bitmap` from `buffer`, which holds at least Width * BytesPerPixel * Height bytes.
void RawToBitmap(const std::uint8_t* buffer, TBitmap& bitmap);

// Copies every row of `bitmap` into `buffer`, which has room for Width * BytesPerPixel * Height bytes.
void BitmapToRaw(TBitmap& bitmap, std::uint8_t* buffer);

// Exchanges bytes 0 and 2 of each of the first `count` 3-byte groups.
void SwapRedBlue(std::uint8_t* buffer, std::int64_t count);

// Copies `pixels` 3-byte groups from `source` to `target` exchanging bytes 0 and 2 of each, in one
// pass; `source` may be `target`. The same as a copy followed by SwapRedBlue.
void copySwappingRedBlue(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels);

} // namespace vorlane

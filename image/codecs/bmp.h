// Reading and writing BMP files in memory; TBitmap::LoadFromBmpBytes and SaveToBmpBytes use these.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

struct BmpReadLimits {
    std::uint64_t maxPixelBytes = kMaxPixelBytes;
};

// Replaces `bitmap` by the image in `bytes`; on failure the bitmap keeps its previous image. An
// uncompressed file that ends inside its pixel data loads with the rows it lacks black, and says
// how many of the pixel bytes it held.
std::optional<Shortfall> readBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap,
                                 const BmpReadLimits& limits = {});

// The BMP file of the image (empty for an image without pixels).
std::vector<std::uint8_t> writeBmp(const TBitmap& bitmap);

// Where the rows of an uncompressed BMP lie, learnt from its header and colour table alone.
struct BmpRowLayout {
    int width = 0;
    int height = 0;
    BitmapFormat format;  // the stored form readBmp gives the bitmap
    BmpDetails details;
    std::uint64_t pixelStart = 0;  // file offset of the first stored row
    std::uint64_t stride = 0;      // bytes of each stored row, row fill included
    bool topDown = false;          // the first stored row is the top row
};

// The layout of a BMP of `fileLength` bytes whose first bytes are `head`, when readBmp would take
// every row whole from the file as it lies; nothing otherwise (run-length coding, a file without
// all its rows, a header readBmp refuses or whose table runs past `head`), where readBmp decides.
std::optional<BmpRowLayout> uncompressedBmpLayout(std::span<const std::uint8_t> head, std::uint64_t fileLength,
                                                  const BmpReadLimits& limits = {});

// The header and colour table writeBmp puts before the rows of an image of that size and form.
std::vector<std::uint8_t> bmpHeaderFor(int width, int height, const BitmapFormat& format, const BmpDetails& details);

} // namespace vorlane

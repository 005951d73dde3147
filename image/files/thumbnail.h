// Thumbnails: the small picture of a file that a file manager shows beside its name, drawn the
// same way for every front end (vorlane-convert thumbnail and the Windows Explorer handler). Only
// the start of a file the picture needs is read, so a thumbnail costs little whatever the file's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/kind.h"

namespace vorlane {

// The longer side of a thumbnail when none is asked for, the size file managers ask for most.
inline constexpr int kDefaultThumbnailSide = 256;

// How many bytes from the start of a file of `kind`, `fileLength` bytes long, its thumbnail reads:
// a screen pack's first screen (less where the pack is shorter), a font's 262144 bytes, the whole
// file of every other kind. Fails with EInvalidGraphic, saying why, for a length the kind cannot
// be opened with (a RAW of another length, a file longer than its kind can use).
std::uint64_t thumbnailBytes(TImageKind kind, std::uint64_t fileLength);

// The thumbnail of a file named `name`, `fileLength` bytes long, of which `head` holds the first
// thumbnailBytes: the whole image (a screen pack's first screen only), fitted into a square of
// `side` pixels with its aspect kept and never enlarged, each pixel the average of those it
// covers. A logo shows its key colour (by the file's name, as opening it gives) as transparency, a
// font its mask, a BMP or PNG its alpha when it has alpha that means something: those come out
// 32-bit with the fourth byte alpha, everything else 24-bit. Fails as opening the file fails, and
// with EInvalidGraphic for a file that holds no image; only `head` is ever read.
TBitmap drawThumbnail(TImageKind kind, std::vector<std::uint8_t> head, std::uint64_t fileLength,
                      std::string_view name, int side);

// The thumbnail of the file at `path`, read as `kind`: only its first thumbnailBytes are read.
// Every failure names the file and the step that failed, as loading it would.
TBitmap thumbnailOfFile(TImageKind kind, const std::filesystem::path& path, int side);

// The kind a thumbnail's file is (PNG, which file managers read), and the bytes of that file for a
// drawn thumbnail, a PNG in the smallest lossless form (nobody paints on it); fails as encoding
// fails, naming `path`.
const ImageKindInfo& thumbnailFileKind();
std::vector<std::uint8_t> thumbnailFileBytes(TBitmap& thumbnail, const std::filesystem::path& path);

} // namespace vorlane

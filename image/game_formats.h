// Decoding and encoding of every file kind to and from the bitmap, in memory and on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/bitmap.h"
#include "image/image_kinds.h"

namespace vorlane {

// Steps a load or a save reports as it passes them; front ends map them to their own progress.
enum class CodecStep {
    FileRead,     // the whole file is in memory
    Inflated,     // PAK: the payload is inflated
    Swapped,      // red and blue exchanged in the buffer
    Shaped,       // the bitmap has the kind's width, height and depth
    Transferred,  // the pixels are in the bitmap
    Packed,       // the payload is copied out of the bitmap
    Compressed,   // PAK: the payload is deflated
    Written,      // the file is in place
};
using ProgressCallback = std::function<void(CodecStep)>;
// The steps each kind reports, in order (FileRead comes from loadImageFile, Written from
// saveImageFile; decodeImage and encodeImage report the others):
//   load  ikBmp                   FileRead, Transferred
//         ikLogoRaw, ikSkyRaw     FileRead, Swapped, Shaped, Transferred
//         ikLogoPak               FileRead, Inflated, Swapped, Shaped, Transferred
//         ikScreenStr, ikFontPc   FileRead, Shaped, Transferred
//   save  ikBmp                   Packed, Written
//         ikLogoRaw, ikSkyRaw     Packed, Swapped, Written
//         ikLogoPak               Packed, Swapped, Compressed, Written
//         ikScreenStr, ikFontPc   Packed, Written
// A step that fails is not reported, nor any after it.

// Fills `bitmap` from the bytes of a file of `kind`. Fails before touching the bitmap when the
// bytes cannot be decoded: a RAW kind of any other length than its own, a PAK shorter than its
// 4-byte size field or whose stream fails to inflate, an STR of more rows than a bitmap holds.
// A PAK stream or a font that falls short of the image leaves the rest black.
void decodeImage(TImageKind kind, std::span<const std::uint8_t> file, TBitmap& bitmap,
                 const ProgressCallback& progress = {});

// A message naming the kind, the size it needs and the size the image has, when a non-empty
// image cannot be saved as `kind`; nothing when it fits.
std::optional<std::string> sizeMismatch(TImageKind kind, const TBitmap& bitmap);

// The bytes of a file of `kind` holding the image. Game kinds first convert the bitmap to their
// depth, which stays. Fails with EInvalidGraphic when sizeMismatch has a message.
std::vector<std::uint8_t> encodeImage(TImageKind kind, TBitmap& bitmap,
                                      const ProgressCallback& progress = {});

// Reads the file and decodes it.
void loadImageFile(TImageKind kind, const std::string& path, TBitmap& bitmap,
                   const ProgressCallback& progress = {});
// Encodes the image and replaces the file only once all of it is written.
void saveImageFile(TImageKind kind, const std::string& path, TBitmap& bitmap,
                   const ProgressCallback& progress = {});

} // namespace vorlane

// The rules that choose a file's kind from its name, its length and the image, the size check for
// saving, and the wording of what went wrong. The desktop program and vorlane-convert both use
// these, so neither holds a rule the other lacks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "image/system/text.h"
#include "image/kinds/registry.h"

namespace vorlane {


// The kind an extension names; ".raw" gives ikLogoRaw, since the extension alone cannot tell the
// two RAW kinds apart.
std::optional<TImageKind> kindFromExtension(std::string_view extension);
// Whether another kind shares the kind's extension (".raw"), so length and size tell them apart.
bool isRawKind(TImageKind kind);
// 393216 bytes: logo RAW; 196608 bytes: sky RAW.
std::optional<TImageKind> rawKindFromLength(std::uint64_t length);
// 512 x 256: logo RAW; 256 x 256: sky RAW.
std::optional<TImageKind> rawKindFromImage(int width, int height);

struct KindChoice {
    std::optional<TImageKind> kind;  // none: the name says no kind, or a RAW could not be told
    bool raw = false;                // the name ends in ".raw"
};

// The kind of a file being opened: its extension, and for ".raw" its length (asked of
// `fileLength` only then), which must be a logo's or a sky's.
KindChoice kindForOpening(std::string_view name, const std::function<std::uint64_t()>& fileLength);

// The kind of a file being saved: its extension, and for ".raw" first the length of the file last
// opened (when there is one), then the image's size.
KindChoice kindForSaving(std::string_view name, std::optional<std::uint64_t> lastOpenedLength, int width,
                         int height);

// The same with a kind chosen where the name alone cannot say (the save dialog's logo or sky entry):
// a ".raw" name chosen as one of the RAW kinds is that kind, whatever the file last opened and the
// image say (the size check then refuses an image of the wrong size). Otherwise, as kindForSaving.
KindChoice kindForSavingAs(std::optional<TImageKind> chosen, std::string_view name,
                           std::optional<std::uint64_t> lastOpenedLength, int width, int height);

// What is wrong when a non-empty image of that size cannot be saved as `kind`, naming the size it
// needs and the size it has; nothing when it fits.
std::optional<std::string> sizeMismatch(TImageKind kind, int width, int height);

// Why a file of that length is neither RAW kind: the lengths that are right.
std::string rawLengthReason(std::uint64_t length);
// How the kinds sharing an extension are told apart, for a help text: ".raw, which is a logo or a
// sky RAW by the file's length when read, and when written by the input's length (393216 or 196608
// bytes), else by the image's size (512 x 256 or 256 x 256)".
std::string rawKindsRule();
// Why an image of that size is neither RAW kind.
std::string rawImageReason(int width, int height);
// The desktop program's reason for refusing a ".raw" save of the picture open now, of that size,
// with what to do instead.
std::string rawSaveReason(int width, int height);
// The extensions this build writes, and so opens, for a message: ".bmp, .raw, .pak, .str, .pc and
// .png".
std::string writableExtensions();

// The step of a load or save that failed; each has its own wording in front of the reason.
enum class FileStep { Reading, Decoding, Encoding, Writing };

// "Cannot read "<name>" as a logo PAK file. <reason>" and its siblings. `name` is shown as given.
std::string failureMessage(FileStep step, TImageKind kind, std::string_view name, std::string_view reason);


} // namespace vorlane

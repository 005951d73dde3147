// The registry of file kinds: one row per kind holds its codec facts (extension, names, geometry,
// depth, how its file lies, decoder and encoder, description), which the image layer's rules, the
// desktop core and the command-line tool read instead of naming kinds. Adding a kind means its
// enum value, its row and, for a new layout, its unit. Only the registry includes the kind units.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/kinds/kind.h"

namespace vorlane {

std::span<const ImageKindInfo> imageKinds();
const ImageKindInfo& imageKindInfo(TImageKind kind);
// The kind a command-line name ("logo-pak") names, ignoring letter case.
std::optional<TImageKind> imageKindFromName(std::string_view name);
// "bmp, logo-raw, ..." in registry order.
std::string imageKindNames();

// The kinds some jobs are about by their nature, found by their facts: the font (whose fourth byte
// is the game's mask) and the screen pack (whose height is a whole number of screens).
const ImageKindInfo& maskedKind();
const ImageKindInfo& screenPackKind();
// The kind a picture with transparency is written in for other programs (PNG): thumbnails and the
// glyph cell guide, which only it can hold as file managers and paint programs read them.
const ImageKindInfo& transparentPictureKind();

// Whether this build can read and write the kind (PNG needs a library a build may lack).
bool kindSupported(TImageKind kind);

// Whether another kind has the same extension (".raw": the logo and the sky), so that a file's
// length or an image's size must tell them apart.
bool sharesExtension(TImageKind kind);
// The kinds with the extension of `kind`, in registry order.
std::vector<TImageKind> kindsSharingExtension(TImageKind kind);

} // namespace vorlane

// The registry of file kinds: one row per kind holds everything the dialogs, both front ends and
// the codecs know of it, its decoder and encoder included. Adding a kind means its enum value, its
// row and, for a new layout, its unit. Only the registry includes the kind units.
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

// The dialogs' filter list, built from the rows: entry 1 lists every kind's pattern once, the
// entries after it are the kinds in order.
std::string filterString();

// Whether this build can read and write the kind (PNG needs a library a build may lack).
bool kindSupported(TImageKind kind);

// Whether another kind has the same extension (".raw": the logo and the sky), so that a file's
// length or an image's size must tell them apart.
bool sharesExtension(TImageKind kind);
// The kinds with the extension of `kind`, in registry order.
std::vector<TImageKind> kindsSharingExtension(TImageKind kind);

} // namespace vorlane

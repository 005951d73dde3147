// The jobs of vorlane-convert: one conversion, a batch into a folder, splitting and joining screen
// packs, one screen out of a pack or into it, thumbnails, file information and the font's guide. Each returns the exit status; errors go to standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/files/thumbnail.h"

namespace vorlane::convert {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct JobOptions {
    std::optional<TImageKind> inputKind;   // --input-kind: how to read inputs whatever their names
    std::optional<TImageKind> outputKind;  // --kind or --to
    std::optional<TBitDepth> depth;        // --depth, for BMP and PNG output
    std::string alphaFrom;                 // --alpha-from, for font output
    std::optional<LogoKey> key;            // --key, for logo and PNG output and info
    std::string outputDir;                 // -o, for a batch
    bool force = false;                    // --force: replace existing outputs
    int thumbnailSide = kDefaultThumbnailSide;  // -s, for a thumbnail: its longer side at most
};

int convertOne(const JobOptions& options, const std::string& input, const std::string& output);
int convertBatch(const JobOptions& options, const std::vector<std::string>& inputs, const std::string& folder);
int splitPack(const JobOptions& options, const std::string& pack, const std::string& folder);
int joinPack(const JobOptions& options, const std::string& output, const std::vector<std::string>& screens);
// Screen `number` (from 1) of a pack written as a picture of the kind OUTPUT names.
int writeScreen(const JobOptions& options, const std::string& pack, int number, const std::string& output);
// A 640 x 480 picture put in place of screen `number` of a pack, every other byte kept.
int replaceScreen(const JobOptions& options, const std::string& pack, int number, const std::string& picture);
// The thumbnail of a file of any kind as a PNG, at most `options.thumbnailSide` on its longer side.
int writeThumbnail(const JobOptions& options, const std::string& input, const std::string& output);
int printInfo(const JobOptions& options, const std::vector<std::string>& files);
// The guide to lay over a font in a paint program: a PNG of the glyph cells' frames.
int writeCellGuide(const JobOptions& options, const std::string& output);

} // namespace vorlane::convert

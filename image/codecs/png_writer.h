// The program's own PNG writer over zlib, the same on every system: it picks the smallest lossless
// form of the picture (grey, palette, colour, with a transparent colour or an alpha channel),
// filters the rows and deflates them. writePng (png.h) is this writer at its chosen settings;
// the settings are open here for the benchmarks that chose them.
#pragma once

#include <cstdint>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

// How the rows of 8-bit samples are filtered before deflate. Palette images and grey below 8 bits
// are never filtered: their bytes are indexes or packed samples, which filters do not predict.
enum class PngFilters {
    None,
    Paeth,
    // Each row takes the filter whose output has the least sum of magnitudes (the estimate other
    // writers use), chosen among all five.
    LeastSumAllFive,
    // The same estimate among None, Sub and Up alone: less work, and rows that read back cheaply.
    LeastSumCheapThree,
    // Each row takes the filter whose output bytes have the least entropy (the fewest bits a code
    // made for that row alone would take), among all five.
    LeastEntropyAllFive,
    // The same among None, Sub and Up.
    LeastEntropyCheapThree,
};

struct PngWriteSettings {
    // Pictures of 8-bit samples (colour, grey, with or without alpha), whose rows are filtered:
    int level = 6;          // zlib's compression level, 1 to 9
    int strategy = 0;       // zlib's strategy (Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE, ...)
    PngFilters filters = PngFilters::LeastSumAllFive;
    // Palette pictures and grey below 8 bits, whose rows are never filtered: the level, with zlib's
    // default strategy.
    int unfilteredLevel = 6;
};

// The settings writePng uses, chosen by measurement on the game's pictures (bench/README.md).
PngWriteSettings defaultPngWriteSettings();

// writePng with the given settings.
std::vector<std::uint8_t> writePngWith(const TBitmap& bitmap, const PngWriteSettings& settings);

} // namespace vorlane

// The program's own PNG writer, the same on every system. A picture to edit is written in 8-bit
// truecolour, the form paint programs open in their RGB mode; a thumbnail in the smallest
// lossless form. Rows are filtered and deflated whole by the deflate engine (deflate_engine.h), or
// for the game's screens and very large pictures in pieces of our own blocks, side by side on the
// machine's cores. writePng and writeThumbnailPng (png.h) are this writer at its chosen settings;
// the settings are open here for the benchmarks that chose them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "image/core/bitmap.h"

namespace vorlane {

enum class PngPurpose {
    // To be edited: colour (type 2), colour with one transparent colour in a tRNS chunk (a logo's
    // key), or colour with an alpha channel (type 6: a font's mask, any other alpha); never grey,
    // a palette or 16 bits, which GIMP and Photoshop open in their Grayscale and Indexed modes.
    Editing,
    // To be shown beside a file's name: the smallest lossless form (grey, a palette, colour).
    Thumbnail,
};

// How rows of 8-bit samples are filtered before deflate. Palette pictures and grey below 8 bits
// are never filtered: their bytes are indexes or packed samples, which filters do not predict.
enum class PngFilters {
    None,
    Sub,
    Up,
    Paeth,
    // Each row takes the filter whose output has the least sum of magnitudes (what libpng and the
    // other writers use), among all five.
    LeastSumAllFive,
    // Each row takes the filter whose output bytes have the least entropy, among all five.
    LeastEntropyAllFive,
    // The same among None, Sub and Up.
    LeastEntropyCheapThree,
    // Least entropy among all five, the row above's filter kept unless another is 2 % better:
    // rows filtered alike repeat each other's strings, which a deflater finds.
    SteadyEntropyAllFive,
};

enum class PngCoder {
    // The deflate engine over all the image data at once.
    Whole,
    // Our own blocks (deflate_pieces.h), in pieces of rows compressed side by side; a chunk ahead
    // of the image data says so, and readers of ours decode the pieces side by side too.
    Pieces,
};

struct PngWriteSettings {
    // Whole: the engine's level and the filters of each trial, for colour pictures and for those
    // with an alpha channel. The trials run side by side and the smaller file is kept.
    int level = 5;
    std::vector<PngFilters> trials{PngFilters::SteadyEntropyAllFive};
    int alphaLevel = 6;
    std::vector<PngFilters> alphaTrials{PngFilters::SteadyEntropyAllFive, PngFilters::None};
    // Pieces: the filter of every row, and the filtered bytes a piece holds at most.
    PngFilters pieceFilters = PngFilters::Up;
    std::size_t pieceBytes = std::size_t{512} << 10;
    // The coder; by default pieces for pictures of 15- or 16-bit colours (the game's screens) and
    // for pictures whose image data is too large to hold whole, else whole.
    std::optional<PngCoder> coder;
};

// The settings writePng uses, chosen by measurement on the game's pictures (bench/README.md).
PngWriteSettings defaultPngWriteSettings();

// The PNG file of `bitmap` (an empty vector for an image without pixels) for `purpose`, with the
// given settings. Read back, it gives the same pixels: 32-bit with alpha where the fourth byte of
// a 32-bit image is alpha, else 24-bit.
std::vector<std::uint8_t> writePngWith(const TBitmap& bitmap, PngPurpose purpose, const PngWriteSettings& settings);

// How the rows handed to a PngRowEncoder lie: the bitmap's 24-bit blue, green, red, or 32-bit
// with the fourth byte alpha.
enum class PngRowLayout { Bgr, Bgra };

// A PNG file for editing written as its rows come, so no whole image is held: colour (type 2) for
// Bgr rows, colour with alpha (type 6) for Bgra. The file's bytes go to `write` as they are made;
// they are those writePng gives for the same picture held as a bitmap of 24 bits (Bgr), of 15 or
// 16 (Bgr with `fromWords`: rows widened from 15- or 16-bit words) or of 32 bits whose alpha is a
// mask.
class PngRowEncoder {
public:
    using Write = std::function<void(std::span<const std::uint8_t>)>;

    PngRowEncoder(int width, int height, PngRowLayout layout, bool fromWords, Write write);
    ~PngRowEncoder();
    PngRowEncoder(const PngRowEncoder&) = delete;
    PngRowEncoder& operator=(const PngRowEncoder&) = delete;

    // The next `count` rows, `stride` bytes apart.
    void addRows(const std::uint8_t* rows, std::size_t stride, int count);
    // Writes the rest of the file once every row is in.
    void finish();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
    bool alpha_ = false;
};

} // namespace vorlane

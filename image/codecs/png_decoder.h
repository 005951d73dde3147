// A PNG file's image data decoded into rows of samples, the same in every build: the chunks read
// by png_chunks, the stream inflated whole by the deflate engine, in our writer's pieces side by
// side, or through zlib a block at a time, and the rows' filters undone. Rows come top to bottom,
// so a file of any size can be converted holding only a few of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/codecs/png_chunks.h"

namespace vorlane {

enum class PngHolding {
    // As much as is quickest: image data of up to 64 MiB inflated in one go.
    Whole,
    // A few pieces or a small image at a time, whatever the file's size.
    Bounded,
    // The stream inflated a block at a time whatever its size, pieces or not: the least memory,
    // and the reading every other program does, for checking the other ways against.
    Streamed,
};

class PngRowDecoder {
public:
    // Reads and checks the chunks of `source`, which must outlive the decoder, and gets ready to
    // decode. Fails as readPngChunks does.
    PngRowDecoder(PngSource& source, PngHolding holding);
    ~PngRowDecoder();
    PngRowDecoder(const PngRowDecoder&) = delete;
    PngRowDecoder& operator=(const PngRowDecoder&) = delete;

    const PngLayout& layout() const { return layout_; }
    // The bytes of one row of samples as the file holds them: at its bit depth, 16-bit samples
    // big-endian, samples below 8 bits packed.
    std::size_t rowBytes() const { return rowBytes_; }

    // The next row, top to bottom, its filter undone; valid until the next call. An interlaced
    // image's passes are decoded and put together at the first call. Fails with EInvalidGraphic
    // ("The PNG image is damaged (...).") when the image data cannot give the row.
    const std::uint8_t* nextRow();
    // Once every row is taken: the image data must end there, with the right checksum.
    void finish();

    class Inflow;

private:
    void assembleInterlaced();

    PngLayout layout_;
    std::size_t rowBytes_ = 0;
    std::unique_ptr<Inflow> inflow_;
    std::vector<std::uint8_t> prior_, current_;
    std::uint32_t row_ = 0;
    // An interlaced image, put together whole.
    std::vector<std::uint8_t> assembled_;
};

} // namespace vorlane

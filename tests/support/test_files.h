// Files as bytes, for tests that write their inputs and read back what a program or command
// wrote; and the codecs' own answer to compare an output with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "image/bitmap.h"
#include "image/image_files.h"

namespace test {

// The whole file; empty when it cannot be opened.
inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file the codecs make of `file` read as `from` and written as `to`.
inline std::vector<std::uint8_t> decodeEncode(vorlane::TImageKind from, const std::vector<std::uint8_t>& file,
                                              vorlane::TImageKind to, std::optional<vorlane::TBitDepth> depth = {})
{
    vorlane::TBitmap image;
    vorlane::decodeImage(from, file, image);
    if (depth)
        image.SetBitDepth(*depth);
    return vorlane::encodeImage(to, image);
}

} // namespace test

// What the tool's end-to-end tests share: files as bytes, and the codecs' own answer to compare with.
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

using FileBytes = std::vector<std::uint8_t>;

inline FileBytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const FileBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The file the codecs make of `file` read as `from` and written as `to`.
inline FileBytes decodeEncode(vorlane::TImageKind from, const FileBytes& file, vorlane::TImageKind to,
                              std::optional<vorlane::TBitDepth> depth = {})
{
    vorlane::TBitmap image;
    vorlane::decodeImage(from, file, image);
    if (depth)
        image.SetBitDepth(*depth);
    return vorlane::encodeImage(to, image);
}

} // namespace test

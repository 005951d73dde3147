// Files as bytes, for tests that write their inputs and read back what a program or command
// wrote, in folders of their own; the codecs' own answer to compare an output with; and a small
// image that refused reads must leave in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "image/core/bitmap.h"
#include "image/files/load_save.h"

namespace test {

// A name as UTF-8, whatever the system's own encoding of names.
inline std::string utf8(const std::filesystem::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

inline std::filesystem::path fromUtf8(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A new empty folder in the system's temporary folder.
inline std::filesystem::path makeTemporaryFolder(const std::string& prefix)
{
    std::random_device random;
    for (;;) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / (prefix + std::to_string(random()) + std::to_string(random()));
        if (std::filesystem::create_directory(dir))
            return dir;
    }
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new empty folder that goes with everything in it when the test ends.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "vorlane-test-") : path_(makeTemporaryFolder(prefix)) {}
    // A folder the system will not remove is left behind rather than ending the test program.
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path at(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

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

// Every byte of a bitmap's rows, padding included, top row first.
inline std::vector<std::uint8_t> rowsOf(const vorlane::TBitmap& bitmap)
{
    return {bitmap.Pixels(), bitmap.Pixels() + bitmap.Stride() * std::size_t(bitmap.Height())};
}

// The image the codecs read from `file` as `kind`.
inline vorlane::TBitmap decoded(vorlane::TImageKind kind, const std::vector<std::uint8_t>& file)
{
    vorlane::TBitmap image;
    vorlane::decodeImage(kind, file, image);
    return image;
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

// A 3 x 2 24-bit image, for the reads that fail to leave as it was.
inline vorlane::TBitmap markerImage()
{
    vorlane::TBitmap b;
    vorlane::BitmapFormat f;
    f.bitsPerPixel = 24;
    b.Assign(3, 2, f, std::vector<std::uint8_t>(std::size_t(vorlane::TBitmap::StrideFor(3, 24)) * 2, 0x5A));
    return b;
}

} // namespace test

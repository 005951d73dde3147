// Splits arbitrary screen packs into screens and joins them back, reads and replaces one screen of
// a pack file of any length and of its opened strip, moves a font's mask onto an arbitrary image,
// and draws the thumbnail of a file of any kind: the first byte picks which, the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "image/system/errors.h"
#include "image/core/downscale.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "image/files/screen_pack.h"
#include "image/files/thumbnail.h"

using namespace vorlane;

namespace {

// Packs are made of whole screens by repeating the input, so short inputs still reach the split;
// two screens only now and then, since every run moves whole screens.
void splitAndJoin(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    const std::size_t screens = bytes[0] % 8 == 0 ? 2 : 1;
    std::vector<std::uint8_t> pack(screens * kScreenBytes);
    for (std::size_t i = 0; i < pack.size(); ++i)
        pack[i] = bytes[i % bytes.size()];
    TBitmap strip;
    decodeImage(ikScreenStr, pack, strip);
    if (wholeScreens(pack.size()) != int(screens))
        __builtin_trap();
    std::vector<std::uint8_t> joined;
    for (int i = 0; i < int(screens); ++i) {
        TBitmap screen = screenOf(strip, i);
        const std::span<const std::uint8_t> screenPack = screenBytes(screen);
        joined.insert(joined.end(), screenPack.begin(), screenPack.end());
    }
    if (joined != pack)
        __builtin_trap();
}

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes readBack(const fs::path& path)
{
    Bytes bytes(std::size_t(fs::file_size(path)));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// `size` bytes of `fill` repeated, copied in doubling blocks: a byte at a time is slow under the
// sanitizers, and every run makes screens.
Bytes repeated(std::span<const std::uint8_t> fill, std::size_t size)
{
    Bytes bytes(size);
    std::size_t done = std::min(size, fill.size());
    std::copy(fill.begin(), fill.begin() + std::ptrdiff_t(done), bytes.begin());
    while (done < size) {
        const std::size_t n = std::min(done, size - done);
        std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(n), bytes.begin() + std::ptrdiff_t(done));
        done += n;
    }
    return bytes;
}

// A folder of this process's own for the pack files, removed when the run ends.
const fs::path& scratchFolder()
{
    struct Folder {
        fs::path path;
        Folder()
        {
            std::random_device random;
            path = fs::temp_directory_path() / ("vorlane-fuzz-screens-" + std::to_string(random()));
            fs::create_directories(path);
        }
        ~Folder()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Only the pack may be in the folder after a replace, whatever its outcome.
void requireNoStrayFiles()
{
    for (const fs::directory_entry& entry : fs::directory_iterator(scratchFolder()))
        if (entry.path().filename() != "pack.str")
            __builtin_trap();
}

// The rows of a bitmap, top first, as a pack holds a 16-bit image's.
Bytes rowsOf(const TBitmap& bitmap)
{
    return Bytes(bitmap.Pixels(), bitmap.Pixels() + bitmap.Stride() * std::size_t(bitmap.Height()));
}

// Three control bytes, then the bytes the pack and the picture are made of. The pack is the bytes
// as they are (any length) or repeated into one screen (now and then two or three, since every run
// moves whole screens), with or without a tail; the
// screen number runs from -4 to 4, past every end; the picture is 640 x 480 or one off, at 16, 24
// or 32 bits. Reading and both replaces must succeed exactly when the pack is whole screens, the
// number names one and the picture fits, and must then change that screen only, as saving the
// picture as a pack would write it; otherwise they change nothing and leave no file behind.
void oneScreen(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4)
        return;
    const int number = static_cast<std::int8_t>(bytes[0]) % 5;
    const std::uint8_t shape = bytes[1];
    const std::uint8_t length = bytes[2];
    const std::span<const std::uint8_t> fill = bytes.subspan(3);
    Bytes pack;
    if (length % 4 == 0) {
        pack.assign(fill.begin(), fill.end());
    } else {
        const std::size_t tail = length % 4 == 3 ? fill.size() % 1280 + 1 : 0;
        const std::size_t screens = length / 4 % 8 == 0 ? 2 + length / 32 % 2 : 1;
        pack = repeated(fill, screens * kScreenBytes + tail);
    }
    static constexpr int kSizes[][2] = {{640, 480}, {640, 479}, {641, 480}, {640, 960}};
    const int width = kSizes[shape % 4][0], height = kSizes[shape % 4][1];
    const int bits = 16 + 8 * (shape / 4 % 3);
    BitmapFormat format;
    format.bitsPerPixel = bits;
    // The picture's bytes start where the pack's do not, so a replace changes something.
    const std::size_t skip = fill.size() > 1 ? 1 : 0;
    const Bytes pixels =
        repeated(fill.subspan(skip), std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits)) * std::size_t(height));
    TBitmap picture;
    picture.Assign(width, height, format, pixels);

    const fs::path path = scratchFolder() / "pack.str";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    }
    const std::uint64_t count = pack.size() / kScreenBytes;
    const bool whole = !pack.empty() && pack.size() % kScreenBytes == 0 && count <= std::uint64_t(kMaxScreens);
    const bool named = whole && number >= 1 && std::uint64_t(number) <= count;
    const bool fits = width == kScreenWidth && height == kScreenHeight;
    const std::size_t at = named ? std::size_t(number - 1) * kScreenBytes : 0;

    bool read = true;
    try {
        const TBitmap screen = readPackScreen(path, number);
        if (!named || !std::equal(pack.begin() + std::ptrdiff_t(at), pack.begin() + std::ptrdiff_t(at + kScreenBytes),
                                  screen.Pixels()))
            __builtin_trap();
    } catch (const Exception&) {
        read = false;
    }
    if (read != named)
        __builtin_trap();

    // The picture as saving it as a pack writes it.
    Bytes screen;
    if (fits) {
        TBitmap converted;
        converted.Assign(picture);
        const std::span<const std::uint8_t> bytes = screenBytes(converted);
        screen.assign(bytes.begin(), bytes.end());
    }
    Bytes expected = pack;
    if (named && fits)
        std::copy(screen.begin(), screen.end(), expected.begin() + std::ptrdiff_t(at));
    TBitmap forFile;
    forFile.Assign(picture);
    bool replaced = true;
    try {
        replacePackScreen(path, number, forFile, "picture");
    } catch (const Exception&) {
        replaced = false;
    }
    if (replaced != (named && fits) || readBack(path) != expected)
        __builtin_trap();
    requireNoStrayFiles();

    // The strip of the opened pack, where it opens at all; a tail shorter than a row is not shown,
    // so the strip may be whole screens where the file is not.
    TBitmap strip;
    try {
        decodeImage(ikScreenStr, pack, strip);
    } catch (const Exception&) {
        return;
    }
    Bytes shown = rowsOf(strip);
    const int screens = strip.Height() / kScreenHeight;
    const bool stripNamed = strip.Height() > 0 && strip.Height() % kScreenHeight == 0 && number >= 1 &&
                            number <= screens;
    TBitmap forStrip;
    forStrip.Assign(picture);
    bool changed = true;
    try {
        replaceStripScreen(strip, number, forStrip, "pack.str", "picture");
    } catch (const Exception&) {
        changed = false;
    }
    if (changed != (stripNamed && fits))
        __builtin_trap();
    if (changed)
        std::copy(screen.begin(), screen.end(), shown.begin() + std::ptrdiff_t(number - 1) * std::ptrdiff_t(kScreenBytes));
    if (rowsOf(strip) != shown)
        __builtin_trap();
}

// The image is a font file of the input; the mask comes from the input read backwards.
void transplant(std::span<const std::uint8_t> bytes)
{
    TBitmap image;
    decodeImage(ikFontPc, bytes, image);
    std::vector<std::uint8_t> reversed(bytes.rbegin(), bytes.rend());
    TBitmap font;
    decodeImage(ikFontPc, reversed, font);
    image.SetBitDepth(bytes.empty() || bytes[0] % 2 ? bd24Bit : bd32Bit);
    transplantAlpha(font, image);
    const std::vector<std::uint8_t> out = encodeImage(ikFontPc, image);
    for (std::size_t i = 3; i < out.size(); i += 4)
        if (out[i] != (i < reversed.size() ? reversed[i] : 0))
            __builtin_trap();
}

// Three control bytes, then the file: its kind, the side asked for (1 to 1021, so the pictures
// that keep their size come too), and whether a logo is named for the magenta key and, now and
// then (a whole screen costs time), a pack or font runs on past the bytes given (them repeated,
// as a long pack). The thumbnail must be drawn
// exactly when the file opens with an image (a pack: its first screen, read alone), at the size
// fitted from what opens, with alpha exactly where the kind shows transparency.
void thumbnail(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 3)
        return;
    static constexpr TImageKind kKinds[] = {ikScreenStr, ikFontPc, ikLogoPak, ikLogoRaw, ikSkyRaw, ikBmp, ikPng};
    const TImageKind kind = kKinds[bytes[0] % std::size(kKinds)];
    const int side = 1 + 4 * bytes[1];
    const char* name = bytes[2] & 1 ? "LOGO512.PAK" : "uklogo.pak";
    const bool longer = (bytes[2] >> 1) % 8 == 0;
    Bytes file(bytes.begin() + 3, bytes.end());
    if (longer && !file.empty() && (kind == ikScreenStr || kind == ikFontPc))
        file = repeated(file, kind == ikScreenStr ? 2 * kScreenBytes + bytes[2] : kFontPayloadBytes + bytes[2]);
    std::uint64_t wanted = 0;
    try {
        wanted = thumbnailBytes(kind, file.size());
    } catch (const Exception&) {
        return;
    }
    if (wanted > file.size() || (kind == ikScreenStr && wanted > kScreenBytes))
        __builtin_trap();
    const Bytes head(file.begin(), file.begin() + std::ptrdiff_t(wanted));

    // What opening the file shows: for a pack, the rows of its first screen.
    TBitmap opened;
    bool opens = true;
    try {
        decodeImage(kind, kind == ikScreenStr ? head : file, opened);
    } catch (const Exception&) {
        opens = false;
    }
    opens = opens && !opened.Empty();
    TBitmap picture;
    try {
        picture = drawThumbnail(kind, head, file.size(), name, side);
    } catch (const Exception&) {
        if (opens)
            __builtin_trap();
        return;
    }
    if (!opens)
        __builtin_trap();
    const FittedSize size = fittedSize(opened.Width(), opened.Height(), side);
    if (picture.Width() != size.width || picture.Height() != size.height || picture.Width() > side ||
        picture.Height() > side)
        __builtin_trap();
    const bool alpha = kind == ikFontPc || usesLogoKey(kind) || (takesAnyDepth(imageKindInfo(kind)) && hasMeaningfulAlpha(opened));
    if (picture.BitsPerPixel() != (alpha ? 32 : 24) || picture.Format().hasMasks)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    try {
        switch (data[0] % 4) {
        case 0: splitAndJoin(rest); break;
        case 1: transplant(rest); break;
        case 2: oneScreen(rest); break;
        default: thumbnail(rest); break;
        }
    } catch (const Exception&) {
    }
    return 0;
}

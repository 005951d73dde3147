// Splits arbitrary screen packs into screens and joins them back, reads and replaces one screen of
// a pack file of any length and of its opened strip, moves a font's mask onto an arbitrary image,
// and draws the thumbnail of a file of any kind: the first byte picks which, the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
#include "image/kinds/registry.h"

#include "kept_blocks.h"

using namespace vorlane;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The harness's own screen-sized blocks are kept from run to run and refilled in place: under the
// sanitizers a fresh block of that size costs more in page faults than the code it is given to.

// `out` becomes `size` bytes of `fill` repeated (zeros where there is no fill), copied in doubling
// blocks: a byte at a time is slow under the sanitizers, and every run makes screens.
void repeatInto(Bytes& out, std::span<const std::uint8_t> fill, std::size_t size)
{
    out.resize(size);
    if (fill.empty()) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return;
    }
    std::size_t done = std::min(size, fill.size());
    std::memcpy(out.data(), fill.data(), done);
    while (done < size) {
        const std::size_t n = std::min(done, size - done);
        std::memcpy(out.data() + done, out.data(), n);
        done += n;
    }
}

// Packs are made of whole screens by repeating the input, so short inputs still reach the split;
// two screens only now and then, since every run moves whole screens. Each screen's pack bytes
// must be the pack's own, in order, so joining them gives the pack back.
void splitAndJoin(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    const std::size_t screens = bytes[0] % 8 == 0 ? 2 : 1;
    static Bytes pack;
    repeatInto(pack, bytes, screens * kScreenBytes);
    TBitmap strip;
    decodeImage(ikScreenStr, pack, strip);
    if (wholeScreens(pack.size()) != int(screens))
        __builtin_trap();
    for (int i = 0; i < int(screens); ++i) {
        TBitmap screen = screenOf(strip, i);
        const std::span<const std::uint8_t> screenPack = screenBytes(screen);
        if (screenPack.size() != kScreenBytes ||
            !std::equal(screenPack.begin(), screenPack.end(), pack.begin() + std::ptrdiff_t(i) * std::ptrdiff_t(kScreenBytes)))
            __builtin_trap();
    }
}

// The file's bytes, in a block kept for the next run.
const Bytes& readBack(const fs::path& path)
{
    static Bytes bytes;
    bytes.resize(std::size_t(fs::file_size(path)));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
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
std::span<const std::uint8_t> rowsOf(const TBitmap& bitmap)
{
    return {bitmap.Pixels(), bitmap.Stride() * std::size_t(bitmap.Height())};
}

bool same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// A `width` x `height` picture at `bits` bits, its rows `paint` repeated.
TBitmap paintedPicture(int width, int height, int bits, std::span<const std::uint8_t> paint)
{
    BitmapFormat format;
    format.bitsPerPixel = bits;
    Bytes pixels;
    repeatInto(pixels, paint, std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits)) * std::size_t(height));
    TBitmap picture;
    picture.Assign(width, height, format, std::move(pixels));
    return picture;
}

// A picture for a replace that must refuse it: refusing changes nothing, so one of each size and
// depth serves every run, repainted in place. Made again should a replace have changed it.
TBitmap& refusedPicture(int shape, int width, int height, int bits, std::span<const std::uint8_t> paint)
{
    static TBitmap kept[4][3];
    TBitmap& picture = kept[shape][(bits - 16) / 8];
    if (picture.Width() != width || picture.Height() != height || picture.BitsPerPixel() != bits ||
        picture.Format().hasMasks) {
        picture.Assign(paintedPicture(width, height, bits, paint));
        return picture;
    }
    // The rows lie one after another from the top row's address.
    static Bytes pixels;
    repeatInto(pixels, paint, picture.Stride() * std::size_t(height));
    std::memcpy(picture.ScanRow(0), pixels.data(), pixels.size());
    return picture;
}

// Whether a replace that refused left the picture as it was given.
bool unchanged(const TBitmap& picture, int width, int height, int bits)
{
    return picture.Width() == width && picture.Height() == height && picture.BitsPerPixel() == bits &&
           !picture.Format().hasMasks;
}

// Three control bytes, then the bytes the pack and the picture are made of. The pack is the bytes
// as they are (any length) or repeated into one screen (now and then two or three, since every run
// moves whole screens), with or without a tail; the
// screen number runs from -4 to 4, past every end; the picture is 640 x 480 or one off, at 16, 24
// or 32 bits. Reading and both replaces must succeed exactly when the pack is whole screens, the
// number names one and the picture fits, and must then change that screen only, as saving the
// picture as a pack would write it; otherwise they change nothing (the picture included) and leave
// no file behind.
void oneScreen(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4)
        return;
    const int number = static_cast<std::int8_t>(bytes[0]) % 5;
    const std::uint8_t shape = bytes[1];
    const std::uint8_t length = bytes[2];
    const std::span<const std::uint8_t> fill = bytes.subspan(3);
    static Bytes pack;
    if (length % 4 == 0) {
        pack.assign(fill.begin(), fill.end());
    } else {
        const std::size_t tail = length % 4 == 3 ? fill.size() % 1280 + 1 : 0;
        const std::size_t screens = length / 4 % 8 == 0 ? 2 + length / 32 % 2 : 1;
        repeatInto(pack, fill, screens * kScreenBytes + tail);
    }
    static constexpr int kSizes[][2] = {{640, 480}, {640, 479}, {641, 480}, {640, 960}};
    const int width = kSizes[shape % 4][0], height = kSizes[shape % 4][1];
    const int bits = 16 + 8 * (shape / 4 % 3);
    // The picture's bytes start where the pack's do not, so a replace changes something.
    const std::span<const std::uint8_t> paint = fill.subspan(fill.size() > 1 ? 1 : 0);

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

    // The picture as saving it as a pack writes it, made once a replace is to take it.
    TBitmap converted;
    std::span<const std::uint8_t> screen;
    const auto saved = [&] {
        if (screen.empty()) {
            converted = paintedPicture(width, height, bits, paint);
            screen = screenBytes(converted);
        }
        return screen;
    };
    // A replace that is to succeed converts the picture it is given, so it gets one of its own.
    const auto pictureFor = [&](bool taken, TBitmap& own) -> TBitmap& {
        if (!taken)
            return refusedPicture(shape % 4, width, height, bits, paint);
        own = paintedPicture(width, height, bits, paint);
        return own;
    };

    TBitmap ownForFile;
    TBitmap& forFile = pictureFor(named && fits, ownForFile);
    bool replaced = true;
    try {
        replacePackScreen(path, number, forFile, "picture");
    } catch (const Exception&) {
        replaced = false;
    }
    if (replaced != (named && fits) || (!replaced && !unchanged(forFile, width, height, bits)))
        __builtin_trap();
    // The pack with that screen only changed, as saving the picture writes it.
    const std::span<const std::uint8_t> file = readBack(path);
    const std::span<const std::uint8_t> before(pack);
    if (file.size() != before.size())
        __builtin_trap();
    if (replaced) {
        if (!same(file.first(at), before.first(at)) || !same(file.subspan(at, kScreenBytes), saved()) ||
            !same(file.subspan(at + kScreenBytes), before.subspan(at + kScreenBytes)))
            __builtin_trap();
    } else if (!same(file, before)) {
        __builtin_trap();
    }
    requireNoStrayFiles();

    // The strip of the opened pack, where it opens at all; a tail shorter than a row is not shown,
    // so the strip may be whole screens where the file is not.
    TBitmap strip;
    try {
        decodeImage(ikScreenStr, pack, strip);
    } catch (const Exception&) {
        return;
    }
    static Bytes shown;
    const std::span<const std::uint8_t> rows = rowsOf(strip);
    shown.assign(rows.begin(), rows.end());
    const int screens = strip.Height() / kScreenHeight;
    const bool stripNamed = strip.Height() > 0 && strip.Height() % kScreenHeight == 0 && number >= 1 &&
                            number <= screens;
    TBitmap ownForStrip;
    TBitmap& forStrip = pictureFor(stripNamed && fits, ownForStrip);
    bool changed = true;
    try {
        replaceStripScreen(strip, number, forStrip, "pack.str", "picture");
    } catch (const Exception&) {
        changed = false;
    }
    if (changed != (stripNamed && fits) || (!changed && !unchanged(forStrip, width, height, bits)))
        __builtin_trap();
    if (changed) {
        const std::span<const std::uint8_t> picture = saved();
        std::copy(picture.begin(), picture.end(), shown.begin() + std::ptrdiff_t(number - 1) * std::ptrdiff_t(kScreenBytes));
    }
    if (!same(rowsOf(strip), shown))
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
// then (a whole screen costs time), a file runs on past the bytes given (them repeated): a pack to
// two screens and more, a font past its image, a RAW to the one length it opens at. The thumbnail
// must be drawn exactly when the file opens with an image (a pack: its first screen, read alone),
// at the size fitted from what opens, with alpha exactly where the kind shows transparency.
void thumbnail(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 3)
        return;
    static constexpr TImageKind kKinds[] = {ikScreenStr, ikFontPc, ikLogoPak, ikLogoRaw, ikSkyRaw, ikBmp, ikPng};
    const TImageKind kind = kKinds[bytes[0] % std::size(kKinds)];
    const ImageKindInfo& info = imageKindInfo(kind);
    const int side = 1 + 4 * bytes[1];
    const char* name = bytes[2] & 1 ? "LOGO512.PAK" : "uklogo.pak";
    const bool longer = (bytes[2] >> 1) % 8 == 0;
    const std::span<const std::uint8_t> given = bytes.subspan(3);
    std::uint64_t length = given.size();
    if (longer && !given.empty()) {
        if (kind == ikScreenStr)
            length = 2 * kScreenBytes + bytes[2];
        else if (kind == ikFontPc)
            length = kFontPayloadBytes + bytes[2];
        else if (info.use == FileUse::Exact)
            length = info.maxFileBytes;
    }
    std::uint64_t wanted = 0;
    try {
        wanted = thumbnailBytes(kind, length);
    } catch (const Exception&) {
        return;
    }
    if (wanted > length || (kind == ikScreenStr && wanted > kScreenBytes))
        __builtin_trap();
    // The file's bytes as far as anything reads them: a pack's first screen, which is all the
    // thumbnail and the check need, the whole file of every other kind.
    static Bytes file;
    repeatInto(file, given, std::size_t(kind == ikScreenStr ? wanted : length));
    const std::span<const std::uint8_t> head = std::span<const std::uint8_t>(file).first(std::size_t(wanted));

    // What opening the file shows: for a pack, the rows of its first screen.
    TBitmap opened;
    bool opens = true;
    try {
        decodeImage(kind, kind == ikScreenStr ? head : std::span<const std::uint8_t>(file), opened);
    } catch (const Exception&) {
        opens = false;
    }
    opens = opens && !opened.Empty();
    TBitmap picture;
    try {
        picture = drawThumbnail(kind, Bytes(head.begin(), head.end()), length, name, side);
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
    const bool alpha = kind == ikFontPc || usesLogoKey(kind) || (takesAnyDepth(info) && hasMeaningfulAlpha(opened));
    if (picture.BitsPerPixel() != (alpha ? 32 : 24) || picture.Format().hasMasks)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kept_blocks::startRun();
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

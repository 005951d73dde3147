#include "image/kinds/registry.h"

#include <algorithm>
#include <array>

#include "image/system/text.h"
#include "image/codecs/bmp.h"
#include "image/codecs/png.h"
#include "image/kinds/pak.h"
#include "image/kinds/pc.h"
#include "image/kinds/raw.h"
#include "image/kinds/str.h"

namespace vorlane {

namespace {

std::optional<Shortfall> decodeBmpFile(const ImageKindInfo&, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                       const ProgressCallback& progress)
{
    const std::optional<Shortfall> shortfall = readBmp(file, bitmap);
    report(progress, CodecStep::Transferred);
    return shortfall;
}

std::vector<std::uint8_t> encodeBmpFile(const ImageKindInfo&, TBitmap& bitmap, const ProgressCallback& progress)
{
    std::vector<std::uint8_t> bytes = bitmap.SaveToBmpBytes();
    report(progress, CodecStep::Packed);
    return bytes;
}

std::optional<Shortfall> decodePngFile(const ImageKindInfo&, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                       const ProgressCallback& progress)
{
    readPng(file, bitmap);
    report(progress, CodecStep::Transferred);
    return std::nullopt;
}

std::vector<std::uint8_t> encodePngFile(const ImageKindInfo&, TBitmap& bitmap, const ProgressCallback& progress)
{
    std::vector<std::uint8_t> bytes = writePng(bitmap);
    report(progress, CodecStep::Packed);
    return bytes;
}

// The longest BMP or PNG file read: more than any image the bitmap can hold needs.
constexpr std::uint64_t kMaxPictureFileBytes = kMaxPixelBytes + (std::uint64_t{64} << 20);
// The longest PAK read: far more than a stream of one logo can take, even stored uncompressed.
constexpr std::uint64_t kMaxPakFileBytes = std::uint64_t{64} << 20;
// The longest STR read: the tallest strip a bitmap holds, and a tail shorter than a row.
constexpr std::uint64_t kMaxStrFileBytes = std::uint64_t{kMaxBitmapSide} * kScreenRowBytes + kScreenRowBytes - 1;

// Gauge stages of the desktop's loaders and writers.
constexpr GaugeStage kAt(CodecStep step, int percent)
{
    return {step, percent};
}
constexpr KindCommand kLoadWhole(const char* name)
{
    return {name, 60, {}, false};
}
constexpr KindCommand kSaveWhole(const char* name)
{
    return {name, 60, {}, false};
}
constexpr KindCommand kSavePacked(const char* name)
{
    return {name, 30, {kAt(CodecStep::Packed, 60)}, false};
}

// In TImageKind order, which is also the order extensions are matched in (".raw" finds the logo).
constexpr std::array kKinds{
    ImageKindInfo{ikBmp, ".bmp", 2, "Windows or OS/2 Bitmaps (*.bmp)", "*.BMP", "bmp", "BMP", 0, 0, 0, bdDevice, 0,
                  0, FileUse::Whole, kMaxPictureFileBytes, FileLayout::BmpRows, decodeBmpFile, encodeBmpFile, nullptr,
                  nullptr, false, false, kLoadWhole("LoadBmp"), kSaveWhole("SaveBmp")},
    ImageKindInfo{ikLogoRaw, ".raw", 3, "TRLE Logo Image (*.raw)", "*.RAW", "logo-raw", "logo RAW", 512, 256, 0,
                  bd24Bit, 3, kLogoPayloadBytes, FileUse::Exact, kLogoPayloadBytes, FileLayout::RowsRedFirst,
                  decodeRaw, encodeRaw, nullptr, nullptr, false, true,
                  {"LoadLogoRaw", 10, {kAt(CodecStep::FileRead, 25), kAt(CodecStep::Shaped, 50)}, true},
                  kSavePacked("SaveLogoRaw")},
    ImageKindInfo{ikLogoPak, ".pak", 4, "TRLE, TR4, TR5 Logo Image (*.pak)", "*.PAK", "logo-pak", "logo PAK", 512,
                  256, 0, bd24Bit, 3, kLogoPayloadBytes, FileUse::Whole, kMaxPakFileBytes, FileLayout::Encoded,
                  decodePak, encodePak, describePak, nullptr, false, true,
                  {"LoadLogoPak",
                   10,
                   {kAt(CodecStep::Inflated, 20), kAt(CodecStep::Swapped, 40), kAt(CodecStep::Shaped, 60)},
                   true},
                  kSavePacked("SaveLogoPak")},
    ImageKindInfo{ikScreenStr, ".str", 5, "TR5 Screen Images (*.str)", "*.STR", "screen-str", "screen STR",
                  kScreenWidth, 0, kScreenHeight, bd15Bit, 2, 0, FileUse::Whole, kMaxStrFileBytes, FileLayout::Rows,
                  decodeStr, encodeStr, describeStr, nullptr, false, false,
                  {"LoadScreenStr", 10, {kAt(CodecStep::FileRead, 25), kAt(CodecStep::Shaped, 60)}, false},
                  kSavePacked("SaveScreenStr")},
    ImageKindInfo{ikFontPc, ".pc", 6, "TRLE Font File (*.pc)", "*.PC", "font-pc", "font PC", 256, 256, 0, bd32Bit, 4,
                  kFontPayloadBytes, FileUse::Prefix, kFontPayloadBytes, FileLayout::Rows, decodePc, encodePc,
                  nullptr, nullptr, false, false,
                  {"LoadFontPc", 10, {kAt(CodecStep::FileRead, 25), kAt(CodecStep::Shaped, 50)}, true},
                  kSavePacked("SaveFontPc")},
    ImageKindInfo{ikSkyRaw, ".raw", 7, "TRLE Sky Graphics (*.raw)", "*.RAW", "sky-raw", "sky RAW", 256, 256, 0,
                  bd24Bit, 3, kSkyPayloadBytes, FileUse::Exact, kSkyPayloadBytes, FileLayout::RowsRedFirst,
                  decodeRaw, encodeRaw, nullptr, nullptr, false, false,
                  {"LoadSkyRaw", 10, {kAt(CodecStep::FileRead, 25), kAt(CodecStep::Shaped, 50)}, true},
                  kSavePacked("SaveSkyRaw")},
    ImageKindInfo{ikPng, ".png", 8, "PNG Images (*.png)", "*.PNG", "png", "PNG", 0, 0, 0, bdDevice, 0, 0,
                  FileUse::Whole, kMaxPictureFileBytes, FileLayout::Encoded, decodePngFile, encodePngFile, nullptr,
                  pngSupported, true, false, kLoadWhole("LoadPng"), kSaveWhole("SavePng")},
};
static_assert(kKinds.size() == kImageKindCount, "one row per kind");

constexpr bool tableInKindOrder()
{
    for (int i = 0; i < kImageKindCount; ++i)
        if (kKinds[i].kind != i || kKinds[i].filterIndex != i + 2)
            return false;
    return true;
}
static_assert(tableInKindOrder(), "imageKindInfo indexes the table by kind");

// A kind a build may lack is left out of the dialogs' filter list; the entries after it would then
// move, so such kinds come last.
constexpr bool optionalKindsLast()
{
    bool optionalSeen = false;
    for (const ImageKindInfo& info : kKinds) {
        if (optionalSeen && !info.mayBeMissing)
            return false;
        optionalSeen = optionalSeen || info.mayBeMissing;
    }
    return true;
}
static_assert(optionalKindsLast(), "kinds a build may lack come after every other kind");

// Kinds that share an extension are told apart by a file's length and an image's size, so each
// has one length and one size of its own.
constexpr bool sameExtensionKindsApart()
{
    for (const ImageKindInfo& a : kKinds)
        for (const ImageKindInfo& b : kKinds)
            if (a.kind < b.kind && std::string_view(a.extension) == b.extension &&
                (a.use != FileUse::Exact || b.use != FileUse::Exact || a.maxFileBytes == b.maxFileBytes ||
                 a.width == 0 || a.height == 0 || (a.width == b.width && a.height == b.height)))
                return false;
    return true;
}
static_assert(sameExtensionKindsApart(), "kinds sharing an extension need their own length and size");

} // namespace

std::span<const ImageKindInfo> imageKinds()
{
    return kKinds;
}

const ImageKindInfo& imageKindInfo(TImageKind kind)
{
    return kKinds.at(static_cast<std::size_t>(kind));
}

std::optional<TImageKind> imageKindFromName(std::string_view name)
{
    for (const ImageKindInfo& info : kKinds)
        if (sameTextIgnoringCase(name, info.name))
            return info.kind;
    return std::nullopt;
}

std::string imageKindNames()
{
    std::string names;
    for (const ImageKindInfo& info : kKinds) {
        if (!kindSupported(info.kind))
            continue;
        if (!names.empty())
            names += ", ";
        names += info.name;
    }
    return names;
}

std::string filterString()
{
    std::string combined;
    std::string entries;
    std::vector<std::string_view> seen;
    for (const ImageKindInfo& info : kKinds) {
        // A kind this build cannot read is left out; it is always a last entry, so the others keep
        // their indexes.
        if (!kindSupported(info.kind))
            continue;
        const std::string_view pattern = info.filterPattern;
        if (std::find(seen.begin(), seen.end(), pattern) == seen.end()) {
            // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about a literal + string.
            combined.append(seen.empty() ? "" : ";").append(pattern);
            seen.push_back(pattern);
        }
        entries.append("|").append(info.filterEntry).append("|").append(info.filterPattern);
    }
    return "TR Special Image Files|" + combined + entries;
}

bool kindSupported(TImageKind kind)
{
    const ImageKindInfo& info = imageKindInfo(kind);
    return !info.supported || info.supported();
}

bool sharesExtension(TImageKind kind)
{
    return kindsSharingExtension(kind).size() > 1;
}

std::vector<TImageKind> kindsSharingExtension(TImageKind kind)
{
    const std::string_view extension = imageKindInfo(kind).extension;
    std::vector<TImageKind> kinds;
    for (const ImageKindInfo& info : kKinds)
        if (extension == info.extension)
            kinds.push_back(info.kind);
    return kinds;
}

} // namespace vorlane

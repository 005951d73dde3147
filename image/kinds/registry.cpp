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

// In TImageKind order, which is also the order extensions are matched in (".raw" finds the logo).
constexpr std::array kKinds{
    ImageKindInfo{.kind = ikBmp, .extension = ".bmp", .name = "bmp", .title = "BMP",
                  .description = "Windows or OS/2 Bitmaps (*.bmp)", .use = FileUse::Whole,
                  .maxFileBytes = kMaxPictureFileBytes, .layout = FileLayout::BmpRows, .decode = decodeBmpFile,
                  .encode = encodeBmpFile},
    ImageKindInfo{.kind = ikLogoRaw, .extension = ".raw", .name = "logo-raw", .title = "logo RAW",
                  .description = "TRLE Logo Image (*.raw)", .width = 512, .height = 256, .depth = bd24Bit,
                  .bytesPerPixel = 3, .payloadBytes = kLogoPayloadBytes, .use = FileUse::Exact,
                  .maxFileBytes = kLogoPayloadBytes, .layout = FileLayout::RowsRedFirst, .decode = decodeRaw,
                  .encode = encodeRaw, .keyed = true, .fit = FitRule::Bands},
    ImageKindInfo{.kind = ikLogoPak, .extension = ".pak", .name = "logo-pak", .title = "logo PAK",
                  .description = "TRLE, TR4, TR5 Logo Image (*.pak)", .width = 512, .height = 256,
                  .depth = bd24Bit, .bytesPerPixel = 3, .payloadBytes = kLogoPayloadBytes, .use = FileUse::Whole,
                  .maxFileBytes = kMaxPakFileBytes, .layout = FileLayout::Encoded, .decode = decodePak,
                  .encode = encodePak, .describe = describePak, .keyed = true, .fit = FitRule::Bands},
    ImageKindInfo{.kind = ikScreenStr, .extension = ".str", .name = "screen-str", .title = "screen STR",
                  .description = "TR5 Screen Images (*.str)", .width = kScreenWidth, .heightStep = kScreenHeight,
                  .depth = bd15Bit, .bytesPerPixel = 2, .use = FileUse::Whole, .maxFileBytes = kMaxStrFileBytes,
                  .layout = FileLayout::Rows, .decode = decodeStr, .encode = encodeStr, .describe = describeStr,
                  .fit = FitRule::Bands},
    ImageKindInfo{.kind = ikFontPc, .extension = ".pc", .name = "font-pc", .title = "font PC",
                  .description = "TRLE Font File (*.pc)", .width = 256, .height = 256, .depth = bd32Bit,
                  .bytesPerPixel = 4, .payloadBytes = kFontPayloadBytes, .use = FileUse::Prefix,
                  .maxFileBytes = kFontPayloadBytes, .layout = FileLayout::Rows, .decode = decodePc,
                  .encode = encodePc, .masked = true, .fit = FitRule::FixedCells},
    ImageKindInfo{.kind = ikSkyRaw, .extension = ".raw", .name = "sky-raw", .title = "sky RAW",
                  .description = "TRLE Sky Graphics (*.raw)", .width = 256, .height = 256, .depth = bd24Bit,
                  .bytesPerPixel = 3, .payloadBytes = kSkyPayloadBytes, .use = FileUse::Exact,
                  .maxFileBytes = kSkyPayloadBytes, .layout = FileLayout::RowsRedFirst, .decode = decodeRaw,
                  .encode = encodeRaw, .fit = FitRule::WrapsAround},
    ImageKindInfo{.kind = ikPng, .extension = ".png", .name = "png", .title = "PNG",
                  .description = "PNG Images (*.png)", .use = FileUse::Whole, .maxFileBytes = kMaxPictureFileBytes,
                  .layout = FileLayout::Encoded, .decode = decodePngFile, .encode = encodePngFile,
                  .supported = pngSupported, .keyAsTransparency = true},
};
static_assert(kKinds.size() == kImageKindCount, "one row per kind");

constexpr bool tableInKindOrder()
{
    for (int i = 0; i < kImageKindCount; ++i)
        if (kKinds[i].kind != i)
            return false;
    return true;
}
static_assert(tableInKindOrder(), "imageKindInfo indexes the table by kind");

// A kind a build may lack is left out of lists of the kinds a build has (the dialogs' filter
// entries among them); the kinds after it would then move, so such kinds come last. The registry's
// test checks it: g++'s null-pointer sanitizer makes a function's address no constant, so a
// static_assert on `supported` fails the sanitizer build.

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

// A kind takes any size exactly when its row gives it none; only a kind of a fixed size is fitted.
constexpr bool fitRulesMatchSizes()
{
    for (const ImageKindInfo& info : kKinds)
        if ((info.fit == FitRule::AnySize) != (info.width == 0))
            return false;
    return true;
}
static_assert(fitRulesMatchSizes(), "only the kinds of no fixed size take any size");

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

const ImageKindInfo& maskedKind()
{
    static_assert(std::count_if(kKinds.begin(), kKinds.end(), [](const ImageKindInfo& i) { return i.masked; }) == 1,
                  "one kind whose fourth byte is the game's mask");
    return *std::find_if(kKinds.begin(), kKinds.end(), [](const ImageKindInfo& i) { return i.masked; });
}

const ImageKindInfo& screenPackKind()
{
    static_assert(std::count_if(kKinds.begin(), kKinds.end(), [](const ImageKindInfo& i) { return i.heightStep != 0; }) == 1,
                  "one kind of screen packs");
    return *std::find_if(kKinds.begin(), kKinds.end(), [](const ImageKindInfo& i) { return i.heightStep != 0; });
}

const ImageKindInfo& transparentPictureKind()
{
    static_assert(std::count_if(kKinds.begin(), kKinds.end(),
                                [](const ImageKindInfo& i) { return i.keyAsTransparency; }) == 1,
                  "one kind shows transparency for other programs");
    return *std::find_if(kKinds.begin(), kKinds.end(), [](const ImageKindInfo& i) { return i.keyAsTransparency; });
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

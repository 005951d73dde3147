/*
 * Keeps one constant table describing the six image kinds and answers lookups against it: by kind,
 * by command-line name, by file extension, and, for the two kinds that share ".raw", by payload
 * length or picture size. The extension and case-insensitive comparison helpers serve these
 * lookups and other callers. A compile-time check ties each row's position to its kind, so
 * imageKindInfo can index the table directly.
 */
#include "image/image_kinds.h"

#include <array>

namespace vorlane {

namespace {

// In TImageKind order, which is also the order extensions are matched in (".raw" finds the logo).
constexpr std::array<TImageKindInfo, kImageKindCount> kKinds{{
    {ikBmp, ".bmp", 2, "Windows or OS/2 Bitmaps (*.bmp)", "bmp", "BMP", 0, 0, bdDevice, 0, false, 0},
    {ikLogoRaw, ".raw", 3, "TRLE Logo Image (*.raw)", "logo-raw", "logo RAW", 512, 256, bd24Bit, 3,
     true, kLogoPayloadBytes},
    {ikLogoPak, ".pak", 4, "TRLE, TR4, TR5 Logo Image (*.pak)", "logo-pak", "logo PAK", 512, 256,
     bd24Bit, 3, true, kLogoPayloadBytes},
    {ikScreenStr, ".str", 5, "TR5 Screen Images (*.str)", "screen-str", "screen STR", kScreenWidth, 0,
     bd15Bit, 2, false, 0},
    {ikFontPc, ".pc", 6, "TRLE Font File (*.pc)", "font-pc", "font PC", 256, 256, bd32Bit, 4, false,
     kFontPayloadBytes},
    {ikSkyRaw, ".raw", 7, "TRLE Sky Graphics (*.raw)", "sky-raw", "sky RAW", 256, 256, bd24Bit, 3, true,
     kSkyPayloadBytes},
}};

// Row i must hold kind i and filter entry i + 2, since entry 1 lists every kind; ikSkyRaw, value
// 5, sits at index 5 with filter 7.
constexpr bool tableInKindOrder()
{
    for (int i = 0; i < kImageKindCount; ++i)
        if (kKinds[i].kind != i || kKinds[i].filterIndex != i + 2)
            return false;
    return true;
}
static_assert(tableInKindOrder(), "imageKindInfo indexes the table by kind");

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

} // namespace

std::span<const TImageKindInfo> imageKinds()
{
    return kKinds;
}

const TImageKindInfo& imageKindInfo(TImageKind kind)
{
    // .at() throws std::out_of_range for a value outside the six kinds rather than reading past
    // the table.
    return kKinds.at(static_cast<std::size_t>(kind));
}

std::optional<TImageKind> imageKindFromName(std::string_view name)
{
    for (const TImageKindInfo& info : kKinds)
        if (sameTextIgnoringCase(name, info.name))
            return info.kind;
    return std::nullopt;
}

std::string_view extensionOf(std::string_view name)
{
    // Scans backwards; i-- > 0 runs from size - 1 down to 0 and stops at once on an empty name.
    // "dir/a.tar.gz" gives ".gz"; "x.d/file" gives nothing, since '/' is met before any dot.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.')
            return name.substr(i);
        if (isSeparator(name[i]))
            break;
    }
    return {};
}

std::string replaceExtension(std::string_view name, std::string_view extension)
{
    // Cuts off only the old extension: "pic.bmp" with ".raw" gives "pic.raw", and "pic" simply
    // gets ".raw" appended.
    std::string_view stem = name.substr(0, name.size() - extensionOf(name).size());
    std::string result(stem);
    result += extension;
    return result;
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::optional<TImageKind> kindFromExtension(std::string_view extension)
{
    if (extension.empty())
        return std::nullopt;
    for (const TImageKindInfo& info : kKinds)
        if (sameTextIgnoringCase(extension, info.extension))
            return info.kind;
    return std::nullopt;
}

std::optional<TImageKind> rawKindFromLength(std::uint64_t length)
{
    if (length == kLogoPayloadBytes)
        return ikLogoRaw;
    if (length == kSkyPayloadBytes)
        return ikSkyRaw;
    return std::nullopt;
}

std::optional<TImageKind> rawKindFromImage(int width, int height)
{
    // Compares with the table's sizes, 512 x 256 for the logo and 256 x 256 for the sky; any other
    // size gets no RAW kind.
    for (TImageKind kind : {ikLogoRaw, ikSkyRaw}) {
        const TImageKindInfo& info = imageKindInfo(kind);
        if (width == info.width && height == info.height)
            return kind;
    }
    return std::nullopt;
}

} // namespace vorlane

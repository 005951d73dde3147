// The six file kinds and everything the dialogs, both commands and the codecs need to know of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/bitmap.h"

namespace vorlane {

enum TImageKind { ikBmp, ikLogoRaw, ikLogoPak, ikScreenStr, ikFontPc, ikSkyRaw };
inline constexpr int kImageKindCount = 6;

struct TImageKindInfo {
    TImageKind kind;
    const char* extension;     // lower case, with the dot
    int filterIndex;           // 1-based index of the kind's entry in the dialogs' filter list
    const char* filterEntry;   // the entry's description
    const char* name;          // short name for the command line ("logo-raw")
    const char* title;         // name for messages ("logo RAW")
    int width;                 // 0: taken from the file
    int height;                // 0: taken from the file
    TBitDepth depth;           // depth of the decoded image (bdDevice: as the file says)
    int bytesPerPixel;         // bytes of one pixel in the file (0: as the file says)
    bool swapRedBlue;          // file pixels are red, green, blue
    std::uint32_t payloadBytes;  // fixed payload length (0: none)
};

inline constexpr std::uint32_t kLogoPayloadBytes = 512 * 256 * 3;  // 393216
inline constexpr std::uint32_t kSkyPayloadBytes = 256 * 256 * 3;   // 196608
inline constexpr std::uint32_t kFontPayloadBytes = 256 * 256 * 4;  // 262144
inline constexpr std::uint32_t kScreenRowBytes = 640 * 2;          // 1280
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

// The dialogs' filter list: entry 1 lists every kind, entries 2 to 7 the kinds in order.
inline constexpr const char* kFilterString =
    "TR Special Image Files|*.BMP;*.RAW;*.PAK;*.STR;*.PC|Windows or OS/2 Bitmaps (*.bmp)|*.BMP|"
    "TRLE Logo Image (*.raw)|*.RAW|TRLE, TR4, TR5 Logo Image (*.pak)|*.PAK|"
    "TR5 Screen Images (*.str)|*.STR|TRLE Font File (*.pc)|*.PC|TRLE Sky Graphics (*.raw)|*.RAW";

std::span<const TImageKindInfo> imageKinds();
const TImageKindInfo& imageKindInfo(TImageKind kind);
std::optional<TImageKind> imageKindFromName(std::string_view name);

// The part of a name from its last dot on, when no path separator or drive colon follows the dot.
std::string_view extensionOf(std::string_view name);
// `name` with its extension replaced (or removed, for an empty `extension`).
std::string replaceExtension(std::string_view name, std::string_view extension);
// ASCII comparison ignoring letter case.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);

// The kind an extension names; ".raw" gives ikLogoRaw, since the extension alone cannot tell the
// two RAW kinds apart (see rawKindFromLength and rawKindFromImage).
std::optional<TImageKind> kindFromExtension(std::string_view extension);
// 393216 bytes: logo RAW; 196608 bytes: sky RAW.
std::optional<TImageKind> rawKindFromLength(std::uint64_t length);
// 512 x 256: logo RAW; 256 x 256: sky RAW.
std::optional<TImageKind> rawKindFromImage(int width, int height);

} // namespace vorlane

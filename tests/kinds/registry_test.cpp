#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "image/codecs/png.h"
#include "image/kinds/registry.h"

using namespace vorlane;

namespace {

std::vector<std::string> splitBars(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    return parts;
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

// The seven entries the dialogs have always had, byte for byte.
constexpr const char* kClassicFilter =
    "TR Special Image Files|*.BMP;*.RAW;*.PAK;*.STR;*.PC|Windows or OS/2 Bitmaps (*.bmp)|*.BMP|"
    "TRLE Logo Image (*.raw)|*.RAW|TRLE, TR4, TR5 Logo Image (*.pak)|*.PAK|"
    "TR5 Screen Images (*.str)|*.STR|TRLE Font File (*.pc)|*.PC|TRLE Sky Graphics (*.raw)|*.RAW";

TEST(ImageKinds, FilterStringKeepsTheSevenEntriesAndAddsOthersAfterThem)
{
    const std::string filter = filterString();
    if (!pngSupported() && imageKinds().size() == 7) {
        EXPECT_EQ(filter, kClassicFilter);
        GTEST_SKIP() << "this build has no PNG support";
    }
    // The combined entry lists the seven entries' patterns first, then those of later kinds.
    const std::string classic = kClassicFilter;
    const std::size_t combinedEnd = classic.find('|', classic.find('|') + 1);
    EXPECT_EQ(filter.rfind(classic.substr(0, combinedEnd), 0), 0u) << filter;
    // Entries 2 to 7 stand as they always have, one after another.
    EXPECT_NE(filter.find(classic.substr(combinedEnd)), std::string::npos) << filter;
    // PNG, which a build may lack, is the last entry.
    if (pngSupported()) {
        EXPECT_TRUE(filter.ends_with("|PNG Images (*.png)|*.PNG")) << filter;
    }
}

TEST(ImageKinds, TableAgreesWithTheFilterListAndItsOwnGeometry)
{
    std::vector<std::string> filter = splitBars(filterString());
    const std::span<const ImageKindInfo> kinds = imageKinds();
    const auto supported = std::count_if(kinds.begin(), kinds.end(), [](auto& info) { return kindSupported(info.kind); });
    ASSERT_EQ(filter.size(), std::size_t(supported + 1) * 2);
    for (const ImageKindInfo& info : imageKinds()) {
        if (!kindSupported(info.kind))
            continue;
        SCOPED_TRACE(info.name);
        std::size_t entry = std::size_t(info.filterIndex - 1) * 2;
        std::string mask = "*";
        mask += upper(info.extension);
        EXPECT_EQ(filter[entry], info.filterEntry);
        EXPECT_EQ(filter[entry + 1], mask);
        EXPECT_NE(filter[1].find(mask), std::string::npos) << "combined entry";
        EXPECT_EQ(imageKindFromName(info.name), info.kind);
        if (info.payloadBytes != 0) {
            EXPECT_EQ(info.payloadBytes, std::uint32_t(info.width * info.height * info.bytesPerPixel));
        }
        if (info.bytesPerPixel != 0) {
            EXPECT_EQ(BytesPerPixel(info.depth), info.bytesPerPixel);
        }
    }
    EXPECT_EQ(imageKindFromName("LOGO-PAK"), ikLogoPak);
    EXPECT_EQ(imageKindFromName("pak"), std::nullopt);
}


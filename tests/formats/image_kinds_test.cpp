/*
 * Checks the image kind table against the file dialog's filter string and each kind's own
 * geometry, then the name helpers: taking and replacing extensions, finding a kind by extension, a
 * raw kind by byte length or picture size, and ASCII-only case-insensitive comparison. splitBars
 * and upper turn the filter string into its parts and build each kind's expected upper-case mask
 * for the table test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_kinds.h"

using namespace vorlane;

namespace {

// Splits at every bar and keeps empty parts, so "a||b" gives "a", "", "b", and text with no bar
// gives one part holding all of it.
std::vector<std::string> splitBars(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Only ASCII letters change; every other byte stays as it is, which is enough to build the "*EXT"
// mask from a kind's extension.
std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

} // namespace

TEST(ImageKinds, TableAgreesWithTheFilterListAndItsOwnGeometry)
{
    std::vector<std::string> filter = splitBars(kFilterString);
    // The parts alternate title and mask, so 14 parts are seven pairs; filter[1] is the combined
    // mask in which every kind's own mask must appear.
    ASSERT_EQ(filter.size(), 14u);
    for (const TImageKindInfo& info : imageKinds()) {
        SCOPED_TRACE(info.name);
        EXPECT_EQ(&imageKindInfo(info.kind), &info);
        // filterIndex counts from 1, so the kind with index 2 has its title at part 2 and its mask
        // at part 3.
        std::size_t entry = std::size_t(info.filterIndex - 1) * 2;
        std::string mask = "*";
        mask += upper(info.extension);
        EXPECT_EQ(filter[entry], info.filterEntry);
        EXPECT_EQ(filter[entry + 1], mask);
        EXPECT_NE(filter[1].find(mask), std::string::npos) << "combined entry";
        EXPECT_EQ(imageKindFromName(info.name), info.kind);
        // Kinds with a payload of 0 are skipped; any other payload must equal width times height
        // times bytes per pixel.
        if (info.payloadBytes != 0) {
            EXPECT_EQ(info.payloadBytes, std::uint32_t(info.width * info.height * info.bytesPerPixel));
        }
        if (info.kind != ikBmp) {
            EXPECT_EQ(BytesPerPixel(info.depth), info.bytesPerPixel);
        }
    }
    EXPECT_EQ(imageKindFromName("LOGO-PAK"), ikLogoPak);
    EXPECT_EQ(imageKindFromName("pak"), std::nullopt);
}

TEST(ImageKinds, ExtensionsOfNames)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\work\\Title.PAK", ".PAK"},
        {"/home/lara/logo.tar.raw", ".raw"},
        {"/home/lara.d/notes", ""},
        {"C:\\dir.x\\notes", ""},
        {"C:notes", ""},
        {"a.b:c", ""},
        {"name.", "."},
        {".str", ".str"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extensionOf(c.name), c.extension) << c.name;

    EXPECT_EQ(replaceExtension("C:\\work\\Title.PAK", ".pak"), "C:\\work\\Title.pak");
    EXPECT_EQ(replaceExtension("/x/logo.raw", ""), "/x/logo");
    EXPECT_EQ(replaceExtension("/x.d/notes", ".bmp"), "/x.d/notes.bmp");
    EXPECT_EQ(replaceExtension("", ""), "");
}

TEST(ImageKinds, KindFromExtensionLengthAndImage)
{
    EXPECT_EQ(kindFromExtension(".BMP"), ikBmp);
    EXPECT_EQ(kindFromExtension(".Raw"), ikLogoRaw);
    EXPECT_EQ(kindFromExtension(".pak"), ikLogoPak);
    EXPECT_EQ(kindFromExtension(".sTr"), ikScreenStr);
    EXPECT_EQ(kindFromExtension(".PC"), ikFontPc);
    for (const char* other : {"", ".", ".tga", ".pcx", "raw", ".raw "})
        EXPECT_EQ(kindFromExtension(other), std::nullopt) << other;

    EXPECT_EQ(rawKindFromLength(393216), ikLogoRaw);
    EXPECT_EQ(rawKindFromLength(196608), ikSkyRaw);
    // Only the two exact lengths map to a kind; one byte short or over, other sizes and a length
    // past 32 bits all give no kind.
    for (std::uint64_t other : {0ull, 393215ull, 393217ull, 196607ull, 262144ull, 393216ull << 32})
        EXPECT_EQ(rawKindFromLength(other), std::nullopt) << other;

    EXPECT_EQ(rawKindFromImage(512, 256), ikLogoRaw);
    EXPECT_EQ(rawKindFromImage(256, 256), ikSkyRaw);
    EXPECT_EQ(rawKindFromImage(256, 512), std::nullopt);
    EXPECT_EQ(rawKindFromImage(0, 0), std::nullopt);

    EXPECT_TRUE(sameTextIgnoringCase("Title.PAK", "title.pak"));
    EXPECT_FALSE(sameTextIgnoringCase("title.pak", "title.pa"));
    EXPECT_FALSE(sameTextIgnoringCase("\xC3\x89", "\xC3\xA9")) << "ASCII only";
}

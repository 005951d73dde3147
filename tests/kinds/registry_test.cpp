/*
 * Checks each entry of the image-kind table against its own fields, looks kinds up by name, picks
 * out the kinds some jobs need by their facts, and checks that kinds a build may lack sit at the
 * end of the table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <vector>

#include "image/codecs/png.h"
#include "image/kinds/registry.h"

using namespace vorlane;

namespace {

} // namespace

TEST(ImageKinds, TableAgreesWithItsOwnGeometry)
{
    for (const ImageKindInfo& info : imageKinds()) {
        SCOPED_TRACE(info.name);
        EXPECT_EQ(imageKindFromName(info.name), info.kind);
        // The stored extension must equal its own lower-case copy.
        EXPECT_EQ(std::string(info.extension), [&] {
            std::string lower = info.extension;
            for (char& c : lower)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            return lower;
        }());
        EXPECT_EQ(std::string(info.description).find(std::string("(*") + info.extension + ")") == std::string::npos,
                  false)
            << "the description names its extension";
        // Zero marks a kind with no fixed payload or no fixed pixel width, so the check is
        // skipped.
        if (info.payloadBytes != 0) {
            EXPECT_EQ(info.payloadBytes, std::uint32_t(info.width * info.height * info.bytesPerPixel));
        }
        if (info.bytesPerPixel != 0) {
            EXPECT_EQ(BytesPerPixel(info.depth), info.bytesPerPixel);
        }
    }
    EXPECT_EQ(imageKindFromName("LOGO-PAK"), ikLogoPak);
    // Lookup is by table name; an extension alone such as "pak" finds nothing.
    EXPECT_EQ(imageKindFromName("pak"), std::nullopt);
    // The kinds some jobs are about, by their facts.
    EXPECT_EQ(maskedKind().kind, ikFontPc);
    EXPECT_EQ(screenPackKind().kind, ikScreenStr);
    // A kind a build may lack comes after every other, so leaving it out moves none.
    const std::span<const ImageKindInfo> kinds = imageKinds();
    // The first entry with a supported hook starts the optional tail, and every entry after it
    // must have a hook too, so no fixed kind follows an optional one.
    const auto firstOptional = std::find_if(kinds.begin(), kinds.end(), [](const ImageKindInfo& i) { return i.supported; });
    EXPECT_TRUE(std::all_of(firstOptional, kinds.end(), [](const ImageKindInfo& i) { return i.supported != nullptr; }));
}


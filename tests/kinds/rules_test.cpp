// The rules that choose a kind for a name being opened or saved, and the wording of failures.
// The size check is tested with the encoders that refuse the same sizes (game_formats_test).
#include <gtest/gtest.h>

#include <string>

#include "image/kinds/rules.h"

using namespace vorlane;

TEST(KindRules, ExtensionsOfNames)
{
    struct Case {
        const char* name;
        const char* extension;
    };
    // The extension runs from the last dot to the end, but only when that dot comes after the last
    // '\\', '/' or ':'. So a dot in a folder name or before a colon gives none, a trailing dot
    // gives ".", and a name that is only ".str" is all extension.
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

    // Only the extension is swapped and the rest keeps its case. An empty one strips it, and a
    // name without one gets the new one appended.
    EXPECT_EQ(replaceExtension("C:\\work\\Title.PAK", ".pak"), "C:\\work\\Title.pak");
    EXPECT_EQ(replaceExtension("/x/logo.raw", ""), "/x/logo");
    EXPECT_EQ(replaceExtension("/x.d/notes", ".bmp"), "/x.d/notes.bmp");
    EXPECT_EQ(replaceExtension("", ""), "");
}

TEST(KindRules, KindFromExtensionLengthAndImage)
{
    // Each known extension matches in any mix of case.
    EXPECT_EQ(kindFromExtension(".BMP"), ikBmp);
    EXPECT_EQ(kindFromExtension(".Raw"), ikLogoRaw);
    EXPECT_EQ(kindFromExtension(".pak"), ikLogoPak);
    EXPECT_EQ(kindFromExtension(".sTr"), ikScreenStr);
    EXPECT_EQ(kindFromExtension(".PC"), ikFontPc);
    EXPECT_EQ(kindFromExtension(".Png"), ikPng);
    // Only whole extensions with their dot are known. No dot, a trailing space or another picture
    // type gives none.
    for (const char* other : {"", ".", ".tga", ".pcx", "raw", ".raw "})
        EXPECT_EQ(kindFromExtension(other), std::nullopt) << other;

    // Only exact payload lengths choose a RAW kind: 393216 is 512 x 256 x 3 bytes and 196608 is
    // 256 x 256 x 3. One byte off either way, or a length far past any kind, gives none.
    EXPECT_EQ(rawKindFromLength(393216), ikLogoRaw);
    EXPECT_EQ(rawKindFromLength(196608), ikSkyRaw);
    for (std::uint64_t other : {0ull, 393215ull, 393217ull, 196607ull, 262144ull, 393216ull << 32})
        EXPECT_EQ(rawKindFromLength(other), std::nullopt) << other;

    // From a picture, the size alone decides, so 256 x 512, the logo's size turned on its side, is
    // no kind.
    EXPECT_EQ(rawKindFromImage(512, 256), ikLogoRaw);
    EXPECT_EQ(rawKindFromImage(256, 256), ikSkyRaw);
    EXPECT_EQ(rawKindFromImage(256, 512), std::nullopt);
    EXPECT_EQ(rawKindFromImage(0, 0), std::nullopt);

    EXPECT_TRUE(sameTextIgnoringCase("Title.PAK", "title.pak"));
    EXPECT_FALSE(sameTextIgnoringCase("title.pak", "title.pa"));
    // Only ASCII letters are folded; bytes above 0x7F must match exactly.
    EXPECT_FALSE(sameTextIgnoringCase("\xC3\x89", "\xC3\xA9")) << "ASCII only";
}

TEST(KindRules, KindForOpeningAsksTheLengthOnlyOfRawFiles)
{
    int asked = 0;
    // Makes a length callback that counts its calls, so the test sees whether kindForOpening
    // measured the file.
    auto length = [&](std::uint64_t n) {
        return [&asked, n] {
            ++asked;
            return n;
        };
    };
    KindChoice c = kindForOpening("/x/Title.PAK", length(5));
    EXPECT_EQ(c.kind, ikLogoPak);
    EXPECT_FALSE(c.raw);
    // A PAK is chosen from its name alone, and its length is never asked.
    EXPECT_EQ(asked, 0);
    c = kindForOpening("/x/sky.RAW", length(196608));
    EXPECT_EQ(c.kind, ikSkyRaw);
    EXPECT_TRUE(c.raw);
    // A RAW name whose length fits no kind keeps raw set with no kind, unlike the unknown
    // extension below, which clears both.
    c = kindForOpening("/x/odd.raw", length(1000));
    EXPECT_EQ(c.kind, std::nullopt);
    EXPECT_TRUE(c.raw);
    EXPECT_EQ(asked, 2);
    c = kindForOpening("/x/notes.txt", length(5));
    EXPECT_EQ(c.kind, std::nullopt);
    EXPECT_FALSE(c.raw);
}

TEST(KindRules, KindForSavingRawTakesTheLastOpenedLengthFirstThenTheImage)
{
    struct Case {
        const char* name;
        std::optional<std::uint64_t> lastOpened;
        int width, height;
        std::optional<TImageKind> kind;
    };
    // For ".raw" names the length of the file last opened is tried first. When it is missing or
    // fits no kind, the picture's size decides: for example, a 256 x 256 picture after a 1000-byte
    // file gives sky.
    const Case cases[] = {
        {"a.raw", 393216, 256, 256, ikLogoRaw},        // the file last opened decides first
        {"a.raw", 196608, 512, 256, ikSkyRaw},
        {"a.RAW", 1000, 256, 256, ikSkyRaw},           // then the image
        {"a.raw", std::nullopt, 512, 256, ikLogoRaw},
        {"a.raw", 1000, 300, 200, std::nullopt},
        {"a.pak", 196608, 300, 200, ikLogoPak},        // only ".raw" looks at lengths and sizes
        {"a.png", std::nullopt, 1, 1, ikPng},
        {"a.jpg", std::nullopt, 512, 256, std::nullopt},
        {"a", std::nullopt, 512, 256, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kindForSaving(c.name, c.lastOpened, c.width, c.height).kind, c.kind);
    }
}

TEST(KindRules, ARawKindChosenInTheSaveDialogDecidesTheRawKind)
{
    struct Case {
        std::optional<TImageKind> chosen;
        const char* name;
        std::optional<std::uint64_t> lastOpened;
        int width, height;
        std::optional<TImageKind> kind;
    };
    // A chosen RAW kind wins for ".raw" names, even where the size check will refuse the picture.
    // A chosen non-RAW kind such as BMP is ignored, and a chosen kind never overrides another
    // extension.
    const Case cases[] = {
        {ikSkyRaw, "a.raw", 393216, 512, 256, ikSkyRaw},  // over the file last opened and the picture
        {ikLogoRaw, "a.RAW", 196608, 256, 256, ikLogoRaw},
        {ikSkyRaw, "a.raw", std::nullopt, 300, 200, ikSkyRaw},  // the size check refuses it afterwards
        {std::nullopt, "a.raw", 196608, 512, 256, ikSkyRaw},    // no kind chosen: the rule as before
        {std::nullopt, "a.raw", 1000, 300, 200, std::nullopt},
        {ikBmp, "a.raw", 393216, 256, 256, ikLogoRaw},
        {ikSkyRaw, "a.pak", std::nullopt, 512, 256, ikLogoPak},  // only ".raw" names
        {ikLogoRaw, "a.txt", std::nullopt, 512, 256, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chosen ? imageKindInfo(*c.chosen).name : "none") + " " + c.name);
        const KindChoice choice = kindForSavingAs(c.chosen, c.name, c.lastOpened, c.width, c.height);
        EXPECT_EQ(choice.kind, c.kind);
        // The raw flag follows the name's ending alone, whatever kind was chosen.
        EXPECT_EQ(choice.raw, std::string_view(c.name).ends_with("raw") || std::string_view(c.name).ends_with("RAW"));
    }
}

TEST(KindRules, MessagesNameTheFileAndTheStepAndEndSentences)
{
    // A reason already ending in a full stop gets no second one, as the Encoding case shows;
    // "Error" gets one added.
    EXPECT_EQ(failureMessage(FileStep::Decoding, ikLogoPak, "/x/a.pak", "Error"),
              "Cannot read \"/x/a.pak\" as a logo PAK file. Error.");
    EXPECT_EQ(failureMessage(FileStep::Encoding, ikFontPc, "f.pc", "Out of memory."),
              "Cannot save the image as a font PC file \"f.pc\". Out of memory.");
    // The length reason names both valid RAW lengths and the length that was found.
    EXPECT_NE(rawLengthReason(1000).find("393216"), std::string::npos);
    EXPECT_NE(rawLengthReason(1000).find("196608"), std::string::npos);
    EXPECT_NE(rawLengthReason(1000).find("1000"), std::string::npos);
    const std::string writable = writableExtensions();
    for (const char* extension : {".bmp", ".raw", ".pak", ".str", ".pc"})
        EXPECT_NE(writable.find(extension), std::string::npos) << writable;
    // Two RAW kinds share ".raw", yet the list names it only once.
    EXPECT_EQ(writable.find(".raw"), writable.rfind(".raw")) << "named once";
}

TEST(KindRules, RawSaveRefusalSpeaksOfThePictureOpenNow)
{
    // Only the picture can have decided: a logo or sky RAW opened last would have chosen the kind.
    // What every RAW kind holds comes first; a kind added to the family joins that list.
    const std::string kinds = "A RAW file holds a 512 x 256 logo";
    struct Case {
        int width, height;
        std::string ending;
    };
    const Case cases[] = {
        {300, 200,
         "; the picture open now is 300 x 200. Make it one of those sizes in a paint program, or save it as another "
         "kind of file."},
        {256, 512,
         "; the picture open now is 256 x 512. Make it one of those sizes in a paint program, or save it as another "
         "kind of file."},
        {0, 0, ", and no picture is open now."},
    };
    for (const Case& c : cases) {
        const std::string reason = rawSaveReason(c.width, c.height);
        // rfind from position 0 can only match at the start, so this is a starts-with test.
        EXPECT_EQ(reason.rfind(kinds, 0), 0u) << reason;
        EXPECT_NE(reason.find("a 256 x 256 sky"), std::string::npos) << reason;
        EXPECT_TRUE(reason.ends_with(c.ending)) << reason;
    }
}

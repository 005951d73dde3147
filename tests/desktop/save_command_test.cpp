// The Save-as command: every kind and the bytes written, the names it presets and keeps, how a RAW
// kind is told, and every refusal and failure, which write nothing and leave the picture as it was.
#include "desktop_fixture.h"
#include "desktop/kind_dialogs.h"

#include "image/files/load_save.h"

namespace vorlane {
namespace {

using test::Bytes;
using test::contains;

std::uint32_t le32(const Bytes& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

class SaveCommandTest : public test::DesktopTest {};

TEST_F(SaveCommandTest, SavesEveryKindAndGameFilesComeBackIdentical)
{
    const Bytes logo = test::logoRaw();
    const Bytes sky = test::skyRaw();
    const Bytes screens = test::screenStr(1);
    const Bytes font = test::fontPc();
    struct Case {
        const char* source;
        Bytes sourceBytes;
        const char* target;
        Bytes expected;  // exact bytes; empty: checked below by kind
        std::size_t length;
        TBitDepth depthAfter;
        std::vector<int> gauge;
    };
    const Case cases[] = {
        {"logo.raw", logo, "again.raw", logo, kLogoPayloadBytes, bd24Bit, {30, 60, 100}},
        {"sky.raw", sky, "again.raw", sky, kSkyPayloadBytes, bd24Bit, {30, 60, 100}},
        {"screens.str", screens, "again.str", screens, 614400, bd15Bit, {30, 60, 100}},
        {"font.pc", font, "again.pc", font, kFontPayloadBytes, bd32Bit, {30, 60, 100}},
        {"logo.raw", logo, "again.pak", {}, 0, bd24Bit, {30, 60, 100}},
        {"logo.raw", logo, "logo.bmp", {}, 393270, bd24Bit, {60, 100}},
        {"screens.str", screens, "screens.bmp", {}, 614454, bd15Bit, {60, 100}},
        {"font.pc", font, "font.bmp", {}, 262198, bd32Bit, {60, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        test::Desktop fresh;
        open(write(c.source, c.sourceBytes), fresh);
        const std::string target = path(c.target);
        fresh.window.clear();
        save(target, 0, &fresh);

        const Bytes written = readFile(target);
        if (!c.expected.empty()) {
            EXPECT_EQ(written.size(), c.length);
            EXPECT_TRUE(written == c.expected);
        } else if (std::string(c.target).ends_with(".pak")) {
            ASSERT_GT(written.size(), 6u);
            EXPECT_EQ(le32(written, 0), kLogoPayloadBytes);
            EXPECT_EQ(written[4], 0x78);
            EXPECT_EQ(written[5], 0xDA);
            EXPECT_TRUE(test::zlibInflated(Bytes(written.begin() + 4, written.end()), kLogoPayloadBytes) == logo);
        } else {
            ASSERT_EQ(written.size(), c.length);
            EXPECT_EQ(written[0], 'B');
            EXPECT_EQ(le32(written, 10), 54u);  // no masks, no colour table
            EXPECT_EQ(written[28], c.depthAfter == bd15Bit ? 16 : c.depthAfter == bd24Bit ? 24 : 32);
        }
        EXPECT_EQ(fresh.document.WorkingBitmap().BitDepth(), c.depthAfter);
        EXPECT_EQ(fresh.window.gauge, c.gauge);
        EXPECT_EQ(fresh.window.refreshes, 1);
        EXPECT_EQ(fresh.window.fits, 0) << "a save does not refit the window";
        EXPECT_TRUE(fresh.prompts.informations.empty());
    }
}

TEST_F(SaveCommandTest, BmpToEveryGameKindAndBack)
{
    struct Case {
        int width;
        int height;
        const char* gameFile;
        TBitDepth depth;
        std::size_t gameLength;
        const char* facts;  // what the view panel says of the picture once it is saved
    };
    const Case cases[] = {
        {512, 256, "logo.raw", bd24Bit, kLogoPayloadBytes, "logo RAW, 512 x 256, 24-bit, 393216 bytes"},
        {512, 256, "logo.pak", bd24Bit, 0, "logo PAK, 512 x 256, 24-bit, "},
        {256, 256, "sky.raw", bd24Bit, kSkyPayloadBytes, "sky RAW, 256 x 256, 24-bit, 196608 bytes"},
        {256, 256, "font.pc", bd32Bit, kFontPayloadBytes, "font PC, 256 x 256, 32-bit, 262144 bytes"},
        {640, 480, "screens.str", bd15Bit, 614400, "screen STR, 640 x 480, 15-bit, 614400 bytes, 1 screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameFile);
        const Bytes original = test::bmp24(c.width, c.height, 5);
        const std::string bmp = write("in.bmp", original);
        open(bmp);
        TBitmap expected;
        expected.LoadFromBmpBytes(original);
        expected.SetBitDepth(c.depth);
        const Bytes rows = test::packedRows(expected);

        save(path(c.gameFile));
        const Bytes game = readFile(path(c.gameFile));
        EXPECT_EQ(picture().BitDepth(), c.depth);
        if (c.gameLength == 0) {
            EXPECT_TRUE(test::zlibInflated(Bytes(game.begin() + 4, game.end()), kLogoPayloadBytes) ==
                        test::swapped(rows));
        } else {
            EXPECT_EQ(game.size(), c.gameLength);
            EXPECT_TRUE(game == (c.depth == bd24Bit ? test::swapped(rows) : rows));
        }
        // The view panel describes the picture the window now shows.
        EXPECT_TRUE(document().facts().starts_with(c.facts)) << document().facts();

        // Back to BMP: the converted image, in its new depth.
        save(path("out.bmp"));
        TBitmap back;
        back.LoadFromBmpBytes(readFile(path("out.bmp")));
        EXPECT_EQ(back.BitDepth(), c.depth);
        EXPECT_TRUE(test::packedRows(back) == rows);
        if (c.depth == bd24Bit) {
            EXPECT_TRUE(readFile(path("out.bmp")) == original);  // nothing lost
        }
    }
}

TEST_F(SaveCommandTest, RemembersTheLastNameAndRewritesTheExtension)
{
    const std::string logo = write("logo.raw", test::logoRaw());
    open(logo);
    desktop.commands.SaveDialog.FilterIndex = 5;
    save("");  // first run: the opened file's name without extension, kept though cancelled
    ASSERT_EQ(prompts().dialogs.size(), 2u);
    EXPECT_EQ(prompts().dialogs[1].title, "   --- Save Tomb Raider Special Image Files ---");
    EXPECT_EQ(prompts().dialogs[1].fileName, path("logo"));
    EXPECT_EQ(prompts().dialogs[1].filterIndex, 1);
    EXPECT_EQ(document().FLastSaveName, path("logo"));

    open(write("sky.raw", test::skyRaw()));
    save("");
    EXPECT_EQ(prompts().dialogs.back().fileName, path("logo"));  // still the first name

    // The file written is the one the user named; the preset gets the kind's lower-case extension.
    open(logo);
    save(path("Title.PAK"));
    EXPECT_TRUE(exists(path("Title.PAK")));
    EXPECT_EQ(folder(), (std::vector<std::string>{"Title.PAK", "logo.raw", "sky.raw"}));
    EXPECT_EQ(document().FLastSaveName, path("Title.pak"));
    EXPECT_EQ(document().FSavePath[ikLogoPak], path("Title.PAK"));
    save("");
    EXPECT_EQ(prompts().dialogs.back().fileName, path("Title"));

    // A bare name takes the chosen entry's extension; the combined entry gives ".bmp".
    save(path("Picture"));
    EXPECT_TRUE(exists(path("Picture.bmp")));
    EXPECT_EQ(document().FSavePath[ikBmp], path("Picture.bmp"));
    save(path("Load"), filterIndexOf(ikLogoPak));
    EXPECT_TRUE(exists(path("Load.pak")));
    EXPECT_FALSE(exists(path("Load.bmp")));
    EXPECT_EQ(document().FLastSaveName, path("Load.pak"));
    EXPECT_TRUE(prompts().informations.empty());

    // A name of no kind writes nothing and says so, naming the extensions that are written.
    const std::vector<std::string> before = folder();
    save(path("notes.txt"));
    EXPECT_EQ(folder(), before);
    ASSERT_EQ(prompts().informations.size(), 1u);
    const std::string& said = prompts().informations[0];
    EXPECT_TRUE(contains(said, "notes.txt")) << said;
    for (const char* extension : {".bmp", ".raw", ".pak", ".str", ".pc"})
        EXPECT_TRUE(contains(said, extension)) << said;
    EXPECT_EQ(document().FLastSaveName, path("notes.txt"));
    save("");
    EXPECT_EQ(prompts().dialogs.back().fileName, path("notes"));
}

TEST_F(SaveCommandTest, RawKindFromTheOpenedFileThenFromTheImage)
{
    const std::string logo = write("logo.raw", test::logoRaw());
    const std::string sky = write("sky.raw", test::skyRaw());

    open(logo);
    save(path("a.raw"));
    EXPECT_TRUE(readFile(path("a.raw")) == test::logoRaw());

    open(sky);
    save(path("b.Raw"));
    EXPECT_TRUE(readFile(path("b.Raw")) == test::skyRaw());

    // The sky's round trip through a paint program: the BMP's length says nothing, its size does.
    save(path("sky.bmp"));
    open(path("sky.bmp"));
    save(path("sky2.raw"));
    EXPECT_TRUE(readFile(path("sky2.raw")) == test::skyRaw());

    open(write("wide.bmp", test::bmp24(512, 256, 7)));
    save(path("c.raw"));
    EXPECT_EQ(readFile(path("c.raw")).size(), kLogoPayloadBytes);

    // The file last opened has gone: the image decides.
    open(logo);
    std::filesystem::remove(::test::fromUtf8(logo));
    save(path("d.raw"));
    EXPECT_TRUE(readFile(path("d.raw")) == test::logoRaw());
    EXPECT_TRUE(prompts().informations.empty());
    EXPECT_TRUE(prompts().errors.empty());

    // Neither the file nor the image fits either RAW kind.
    open(write("odd.bmp", test::bmp24(300, 200, 1)));
    const std::vector<std::string> before = folder();
    save(path("e.RAW"));
    ASSERT_EQ(prompts().informations.size(), 1u);
    const std::string& said = prompts().informations[0];
    EXPECT_TRUE(contains(said, "Error saving the RAW file: wrong size.")) << said;
    EXPECT_TRUE(contains(said, path("e.RAW"))) << said;
    EXPECT_TRUE(contains(said, "512 x 256") && contains(said, "300 x 200")) << said;
    // Said of what is open now, not of the lengths of files that are not.
    EXPECT_TRUE(contains(said, "the picture open now is 300 x 200")) << said;
    EXPECT_FALSE(contains(said, "last opened")) << said;
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(document().FLastSaveName, path("e.RAW"));
    EXPECT_TRUE(document().FSavePath[ikLogoRaw].ends_with("d.raw"));
}

TEST_F(SaveCommandTest, RawEntryChosenDecidesTheRawKind)
{
    const int logoEntry = filterIndexOf(ikLogoRaw);
    const int skyEntry = filterIndexOf(ikSkyRaw);
    open(write("wide.bmp", test::bmp24(512, 256, 7)));
    save(path("sky.raw"), skyEntry);
    save(path("Logo.RAW"), logoEntry);
    EXPECT_FALSE(exists(path("sky.raw")));
    EXPECT_EQ(readFile(path("Logo.RAW")).size(), kLogoPayloadBytes);

    // The entry decides over the length of the file last opened, and a picture of the wrong size
    // is refused with the size needed, before anything is converted or written.
    open(write("font.pc", test::fontPc()));
    open(write("logo.raw", test::logoRaw()));
    const std::vector<std::string> before = folder();
    prompts().clear();
    save(path("again.raw"), skyEntry);
    ASSERT_EQ(prompts().informations.size(), 1u);
    EXPECT_TRUE(contains(prompts().informations[0], "256 x 256") && contains(prompts().informations[0], "512 x 256"))
        << prompts().informations[0];
    EXPECT_EQ(folder(), before);

    open(path("font.pc"));
    save(path("font.raw"), logoEntry);
    ASSERT_EQ(prompts().informations.size(), 2u);
    EXPECT_TRUE(contains(prompts().informations[1], "512 x 256")) << prompts().informations[1];
    EXPECT_EQ(picture().BitDepth(), bd32Bit) << "not converted";
    EXPECT_EQ(folder(), before);

    // A bare name under the sky entry is a sky.
    save(path("wrap"), skyEntry);
    EXPECT_EQ(readFile(path("wrap.raw")).size(), kSkyPayloadBytes);

    // Under another entry a typed ".raw" keeps the rule of the file last opened, then the picture.
    open(path("logo.raw"));
    save(path("typed.raw"), filterIndexOf(ikBmp));
    EXPECT_TRUE(readFile(path("typed.raw")) == test::logoRaw());
}

TEST_F(SaveCommandTest, NothingIsWrittenWithoutAPicture)
{
    // The game's logo beside; nothing may replace it with a black one.
    const std::string gameLogo = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});
    // A file that holds no picture, opened, leaves none to save either.
    open(write("stub.str", Bytes(100, 1)));
    ASSERT_EQ(prompts().errors.size(), 1u);
    for (const char* target : {"UKLOGO.PAK", "font.pc", "shot.png", "shot.bmp", "pack.str", "sky.raw"}) {
        SCOPED_TRACE(target);
        prompts().clear();
        const std::vector<std::string> before = folder();
        save(path(target));
        ASSERT_EQ(prompts().informations.size(), 1u);
        EXPECT_TRUE(contains(prompts().informations[0], "no picture to save")) << prompts().informations[0];
        EXPECT_TRUE(prompts().dialogs.empty()) << "no dialog asks for a name";
        EXPECT_EQ(folder(), before);
        prompts().choices.clear();
    }
    EXPECT_EQ(readFile(gameLogo), Bytes({'o', 'l', 'd'}));
    EXPECT_TRUE(document().FLastSaveName.empty());
}

TEST_F(SaveCommandTest, ARefusedSaveLeavesThePictureAsItWas)
{
    // The size: refused before anything is converted or written.
    open(write("odd.bmp", test::bmp24(300, 200, 1)));
    const std::vector<std::string> before = folder();
    for (const char* target : {"x.pak", "x.str", "x.pc"}) {
        SCOPED_TRACE(target);
        prompts().clear();
        window().clear();
        save(path(target));
        ASSERT_EQ(prompts().informations.size(), 1u);
        EXPECT_TRUE(contains(prompts().informations[0], "300 x 200")) << prompts().informations[0];
        EXPECT_EQ(folder(), before);
        EXPECT_EQ(picture().BitDepth(), bd24Bit);
        EXPECT_TRUE(window().gauge.empty());
    }
    for (int k = ikLogoRaw; k <= ikSkyRaw; ++k)
        EXPECT_TRUE(document().FSavePath[k].empty());

    // The game reads whole screens: a strip of a partial screen is refused too.
    for (const int height : {500, 240}) {
        open(write("strip.bmp", test::bmp24(640, height, 2)));
        prompts().clear();
        save(path("strip.str"));
        ASSERT_EQ(prompts().informations.size(), 1u);
        EXPECT_TRUE(contains(prompts().informations[0], "640 x " + std::to_string(height)));
        EXPECT_TRUE(contains(prompts().informations[0], "640 x 480"));
        EXPECT_FALSE(exists(path("strip.str")));
    }

    // A target that cannot be written (a folder of that name): refused before the picture, here a
    // 32-bit one with alpha, is converted or keyed; the old file is not touched.
    Bytes art = test::bmp(512, 256, 32, 8);
    open(write("art.bmp", art));
    const Bytes before32 = test::packedRows(picture());
    for (const char* target : {"taken.pak", "taken.raw", "taken.pc", "taken.str"}) {
        SCOPED_TRACE(target);
        std::filesystem::create_directory(::test::fromUtf8(path(target)));
    }
    const std::vector<std::string> withFolders = folder();
    for (const char* target : {"taken.pak", "taken.raw"}) {
        SCOPED_TRACE(target);
        prompts().clear();
        window().clear();
        save(path(target));
        ASSERT_EQ(prompts().errors.size(), 1u);
        EXPECT_TRUE(contains(prompts().errors[0], target)) << prompts().errors[0];
        EXPECT_EQ(folder(), withFolders);
        EXPECT_EQ(picture().BitDepth(), bd32Bit);
        EXPECT_TRUE(test::packedRows(picture()) == before32);
        EXPECT_EQ(document().logoKey(), std::nullopt);
        EXPECT_TRUE(window().changes.empty());
    }
    open(write("font.bmp", test::bmp24(256, 256, 4)));
    prompts().clear();
    save(path("taken.pc"));
    ASSERT_EQ(prompts().errors.size(), 1u);
    EXPECT_TRUE(prompts().questions.empty()) << "nothing is asked of a save that cannot be written";
    EXPECT_EQ(picture().BitDepth(), bd24Bit);
}

TEST_F(SaveCommandTest, TheGamesUpperCaseNameIsTheFileReplaced)
{
    open(write("logo.raw", test::logoRaw()));
    const std::string existing = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});

    // Asked about UKLOGO.PAK, that file, not a lower-case sibling, is replaced.
    save(existing);
    EXPECT_EQ(prompts().questions, std::vector<std::string>{"UKLOGO.PAK already exists.\nDo you want to replace it?"});
    EXPECT_EQ(le32(readFile(existing), 0), kLogoPayloadBytes);
    EXPECT_EQ(folder(), (std::vector<std::string>{"UKLOGO.PAK", "logo.raw"}));
    EXPECT_EQ(document().FLastSaveName, path("UKLOGO.pak"));
}

TEST_F(SaveCommandTest, ABareNameIsTheFileItNamesButForLetterCase)
{
    open(write("logo.raw", test::logoRaw()));
    const int pakEntry = filterIndexOf(ikLogoPak);
    const std::string game = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});

    // Declined: nothing is written, and the command ends as if cancelled.
    prompts().answer = Answer::No;
    save(path("UKLOGO"), pakEntry);
    ASSERT_EQ(prompts().questions.size(), 1u);
    EXPECT_TRUE(prompts().questions[0].starts_with("UKLOGO.PAK already exists.")) << prompts().questions[0];
    EXPECT_EQ(prompts().questionDefaults[0], Answer::No);
    EXPECT_EQ(readFile(game), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(document().FLastSaveName, path("logo"));

    // Confirmed: the game's file is replaced under its own spelling, whatever letter case the
    // system's names ignore, and no second one is made beside it.
    prompts().answer = Answer::Yes;
    for (const char* typed : {"UKLOGO", "uklogo"}) {
        SCOPED_TRACE(typed);
        prompts().clear();
        write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});
        save(path(typed), pakEntry);
        ASSERT_EQ(prompts().questions.size(), 1u);
        EXPECT_TRUE(prompts().questions[0].starts_with("UKLOGO.PAK already exists.")) << prompts().questions[0];
        EXPECT_EQ(le32(readFile(game), 0), kLogoPayloadBytes);
        EXPECT_EQ(document().FSavePath[ikLogoPak], game);
        EXPECT_EQ(folder(), (std::vector<std::string>{"UKLOGO.PAK", "logo.raw"}));
    }

    // A bare name whose file exists as it would be named is asked about too; a new one is not.
    prompts().clear();
    save(path("UKLOGO"), filterIndexOf(ikBmp));
    save(path("UKLOGO"), filterIndexOf(ikBmp));
    EXPECT_EQ(prompts().questions, (std::vector<std::string>{"UKLOGO.bmp already exists.\nDo you want to replace it?"}));
}

} // namespace
} // namespace vorlane

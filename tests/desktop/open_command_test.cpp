// The Open command: every kind, the gauge, the dialog's presets, refusals and failures that leave
// the picture shown as it was, and what the status bar says.
#include "desktop_fixture.h"

#include "image/files/load_save.h"

namespace vorlane {
namespace {

using test::Bytes;
using test::contains;

class OpenCommandTest : public test::DesktopTest {};

TEST_F(OpenCommandTest, OpensEveryKind)
{
    const Bytes logo = test::logoRaw();
    const Bytes screens = test::screenStr(2);
    Bytes screensWithTail = test::screenStr(1);
    screensWithTail.resize(screensWithTail.size() + 1279, 0xAB);
    // A BMP's rows as its own bitmap holds them.
    const Bytes bmpFile = test::bmp24(300, 7, 9);
    TBitmap fromBmp;
    fromBmp.LoadFromBmpBytes(bmpFile);
    // A PAK whose stream ends after half the image: the lower half stays black.
    Bytes halfLogo(logo.begin(), logo.begin() + kLogoPayloadBytes / 2);
    Bytes halfLogoShown = test::swapped(halfLogo);
    halfLogoShown.resize(kLogoPayloadBytes, 0);

    struct Case {
        const char* fileName;
        Bytes bytes;
        TImageKind kind;
        int width, height;
        TBitDepth depth;
        Bytes rows;
        std::vector<int> gauge;
        int imageRepaints;
        const char* status = "";  // what the status bar says after the file's name
    };
    const Case cases[] = {
        {"logo.raw", logo, ikLogoRaw, 512, 256, bd24Bit, test::swapped(logo), {10, 25, 50, 100}, 1},
        {"SKY.RAW", test::skyRaw(), ikSkyRaw, 256, 256, bd24Bit, test::swapped(test::skyRaw()), {10, 25, 50, 100}, 1},
        {"Title.Pak", test::logoPak(logo), ikLogoPak, 512, 256, bd24Bit, test::swapped(logo), {10, 20, 40, 60, 100}, 1},
        {"short.pak", test::logoPak(halfLogo), ikLogoPak, 512, 256, bd24Bit, halfLogoShown, {10, 20, 40, 60, 100}, 1,
         " ends early: 196608 of 393216 bytes; the rest is black"},
        {"screens.str", screens, ikScreenStr, 640, 960, bd15Bit, screens, {10, 25, 60, 100}, 0},
        // A pack cut inside its second screen shows the rows it holds and says it is cut short.
        {"tail.str", screensWithTail, ikScreenStr, 640, 480, bd15Bit, test::screenStr(1), {10, 25, 60, 100}, 0,
         " ends early: 615679 of 1228800 bytes; the last screen is cut short"},
        {"font.pc", test::fontPc(), ikFontPc, 256, 256, bd32Bit, test::fontPc(), {10, 25, 50, 100}, 1},
        {"picture.bmp", bmpFile, ikBmp, 300, 7, bd24Bit, test::packedRows(fromBmp), {60, 100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        test::Desktop fresh;  // every case starts from program start
        const std::string file = write(c.fileName, c.bytes);
        open(file, fresh);
        const TBitmap& bitmap = fresh.document.WorkingBitmap();
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.BitDepth(), c.depth);
        EXPECT_TRUE(test::packedRows(bitmap) == c.rows);
        EXPECT_EQ(fresh.window.gauge, c.gauge);
        EXPECT_EQ(fresh.window.imageRepaints, c.imageRepaints);
        EXPECT_EQ(fresh.window.refreshes, 1);
        EXPECT_EQ(fresh.window.fits, 1);
        EXPECT_EQ(fresh.window.changes, std::vector<PictureChange>{PictureChange::Loaded});
        EXPECT_EQ(fresh.document.pathStatus(), file + c.status);
        EXPECT_EQ(fresh.document.FCurrentFile, file);
        EXPECT_EQ(fresh.document.FLoadPath[c.kind], file);
        EXPECT_TRUE(fresh.prompts.errors.empty());
    }
}

TEST_F(OpenCommandTest, FilesThatEndEarlySaySoInTheStatusBar)
{
    // Shown with black where bytes are missing; the status bar says so after the file's name.
    const Bytes picture = test::bmp24(512, 256, 5);
    struct Case {
        const char* fileName;
        Bytes bytes;
        const char* status;
    };
    const Case cases[] = {
        {"short.pc", noise(100000, 3), " ends early: 100000 of 262144 bytes; the rest is black"},
        {"short.pak", test::logoPak(noise(200000, 6)), " ends early: 200000 of 393216 bytes; the rest is black"},
        {"cut.bmp", Bytes(picture.begin(), picture.begin() + 54 + 1000),
         " ends early: 1000 of 393216 bytes; the rest is black"},
        // The whole logo under a size field the game would allocate 2 GiB for.
        {"huge.pak", test::pakFile(2147483647u, test::zlibStream(noise(393216, 7))),
         " has a wrong size field: 2147483647 bytes, where the logo is 393216 (the game allocates what it says); a "
         "save writes it right"},
    };
    const std::string whole = write("whole.pc", test::fontPc());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const std::string file = write(c.fileName, c.bytes);
        open(file);
        EXPECT_TRUE(prompts().errors.empty());
        EXPECT_EQ(document().pathStatus(), file + c.status);
        // The picture stays when the next Open is cancelled, and so does what it lacks.
        open("");
        EXPECT_EQ(document().pathStatus(), file + c.status);
        // The next whole file shows its name alone.
        open(whole);
        EXPECT_EQ(document().pathStatus(), whole);
    }
}

TEST_F(OpenCommandTest, NextRunPresetsNameAndFilterFromTheCurrentFile)
{
    open("");  // first run: nothing chosen yet
    ASSERT_EQ(prompts().dialogs.size(), 1u);
    EXPECT_EQ(prompts().dialogs[0].title, "   --- Load Tomb Raider Special Image Files ---");
    EXPECT_EQ(prompts().dialogs[0].fileName, "");
    EXPECT_EQ(prompts().dialogs[0].filterIndex, 1);

    struct Preset {
        const char* fileName;
        Bytes bytes;
        int filterIndex;
    };
    const Preset presets[] = {
        {"Title.PAK", test::logoPak(test::logoRaw()), 4},
        {"sky.raw", test::skyRaw(), 3},  // the logo entry, whatever the RAW's size
        {"shot.Bmp", test::bmp24(2, 2, 1), 2},
        {"all.str", test::screenStr(1), 5},
        {"font.PC", test::fontPc(), 6},
        {"notes.txt", Bytes(10), 6},  // no kind: the index stays as it was
    };
    for (const Preset& p : presets) {
        SCOPED_TRACE(p.fileName);
        const std::string file = write(p.fileName, p.bytes);
        open(file);
        open("");
        EXPECT_EQ(prompts().dialogs.back().fileName, file);
        EXPECT_EQ(prompts().dialogs.back().filterIndex, p.filterIndex);
    }
}

TEST_F(OpenCommandTest, WrongSizeRawIsRefusedButBecomesTheCurrentFile)
{
    const std::string logo = write("logo.raw", test::logoRaw());
    open(logo);
    for (const std::size_t length : {std::size_t{0}, std::size_t{kLogoPayloadBytes - 1}}) {
        SCOPED_TRACE(length);
        prompts().clear();
        window().clear();
        const std::string bad = write("bad" + std::to_string(length) + ".raw", Bytes(length, 7));
        open(bad);
        ASSERT_EQ(prompts().informations.size(), 1u);
        const std::string& said = prompts().informations[0];
        EXPECT_TRUE(contains(said, "Error opening the RAW file: wrong size.")) << said;
        // The file, and the lengths that are right.
        EXPECT_TRUE(contains(said, bad)) << said;
        EXPECT_TRUE(contains(said, "393216") && contains(said, "196608")) << said;
        EXPECT_EQ(document().FCurrentFile, bad);
        EXPECT_EQ(document().pathStatus(), bad);
        EXPECT_EQ(window().statusChanges, 0) << "no status text";
        EXPECT_EQ(window().fits, 0) << "no refit";
        EXPECT_TRUE(window().gauge.empty());
        EXPECT_TRUE(test::packedRows(picture()) == test::swapped(test::logoRaw()));
        EXPECT_TRUE(document().FLoadPath[ikSkyRaw].empty());
    }
}

TEST_F(OpenCommandTest, CancelRefitsAndNamesOfNoKindAreRefused)
{
    open("");
    EXPECT_EQ(document().pathStatus(), "");
    EXPECT_EQ(window().fits, 1);
    EXPECT_EQ(window().statusChanges, 1);

    const std::string sky = write("sky.raw", test::skyRaw());
    open(sky);
    desktop.view.setAids(desktop.view.aidsWithZoom(400));
    window().clear();
    open("");
    // A cancelled Open still shows the current file and fits the window, at 100 %.
    EXPECT_EQ(document().pathStatus(), sky);
    EXPECT_EQ(window().fits, 1);
    EXPECT_EQ(desktop.view.aids().zoomPercent, 100);
    EXPECT_EQ(picture().Width(), 256);

    // A name of no kind is refused with a word, like a RAW of the wrong size: the picture and the
    // window stay as they were; the name still becomes the current file.
    for (const char* name : {"picture.jpg", "notes.txt", "README"}) {
        SCOPED_TRACE(name);
        prompts().clear();
        window().clear();
        const std::string other = write(name, Bytes(100, 1));
        open(other);
        ASSERT_EQ(prompts().informations.size(), 1u);
        const std::string& said = prompts().informations[0];
        EXPECT_TRUE(contains(said, other)) << said;
        EXPECT_TRUE(contains(said, "cannot open this kind of file")) << said;
        for (const char* extension : {".bmp", ".raw", ".pak", ".str", ".pc"})
            EXPECT_TRUE(contains(said, extension)) << said;
        EXPECT_EQ(window().fits, 0);
        EXPECT_TRUE(test::packedRows(picture()) == test::swapped(test::skyRaw()));
        EXPECT_EQ(document().FCurrentFile, other);
    }
}

TEST_F(OpenCommandTest, FailedLoadsAreReportedAndChangeNothingShown)
{
    const std::string logo = write("logo.raw", test::logoRaw());
    open(logo);

    Bytes corruptStream = test::logoPak(test::logoRaw());
    corruptStream[10] ^= 0xFF;
    corruptStream[11] ^= 0x55;
    struct Failure {
        const char* fileName;
        Bytes bytes;
        bool vanishes;
        int gaugeAfter;
        const char* messagePart;
    };
    const Failure failures[] = {
        {"gone.pak", test::logoPak(test::logoRaw()), true, 10, "gone.pak"},
        {"gone.raw", test::logoRaw(), true, 100, "gone.raw"},  // the size probe fails: no loader ran
        {"gone.bmp", test::bmp24(4, 4, 1), true, 60, "gone.bmp"},
        // What was being done, what it means for the file, and zlib's own text last.
        {"corrupt.pak", corruptStream, false, 10, "as a logo PAK file. The file is damaged: "},
        {"stub.pak", Bytes{0, 0, 6, 0}, false, 10, "as a logo PAK file. The file is cut short: "},
        {"cut.pak", test::head(test::logoPak(test::logoRaw()), 300), false, 10,
         "The file is cut short: its compressed picture stops before its end"},
        {"bad.bmp", Bytes{'X', 'Y', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, false, 60,
         "as a BMP file. Bitmap image is not valid."},
        // Files that yield no pixels at all: one message, and the picture shown stays.
        {"empty.str", Bytes{}, false, 60, "as a screen STR file. It holds no picture: the file is empty."},
        {"text.str", Bytes(42, 'x'), false, 60, "It holds no picture: it is 42 bytes long, less than one row"},
        {"empty.pc", Bytes{}, false, 50, "as a font PC file. It holds no picture: the file is empty."},
        {"empty.bmp", Bytes{}, false, 60, "as a BMP file. It holds no picture: the file is empty."},
    };
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.fileName);
        prompts().clear();
        window().clear();
        window().gaugeNow = 100;
        const std::string file = write(c.fileName, c.bytes);
        if (c.vanishes)
            std::filesystem::remove(::test::fromUtf8(file));
        open(file);
        ASSERT_EQ(prompts().errors.size(), 1u);
        EXPECT_TRUE(prompts().informations.empty());
        const std::string& said = prompts().errors[0];
        EXPECT_TRUE(contains(said, c.messagePart)) << said;
        EXPECT_TRUE(contains(said, file)) << said;
        EXPECT_EQ(document().FCurrentFile, file);
        EXPECT_EQ(window().statusChanges, 0);  // no status text
        EXPECT_EQ(window().fits, 0);           // no refit
        EXPECT_TRUE(window().changes.empty());
        EXPECT_EQ(window().gaugeNow, c.gaugeAfter);
        EXPECT_TRUE(test::packedRows(picture()) == test::swapped(test::logoRaw()));
        // Save as still has the picture shown to save.
        EXPECT_FALSE(picture().Empty());
    }
    // The window still works.
    const std::string sky = write("sky.raw", test::skyRaw());
    open(sky);
    EXPECT_EQ(document().pathStatus(), sky);
}

TEST_F(OpenCommandTest, AReadOnlyRawFileOpens)
{
    const std::string sky = write("sky.raw", test::skyRaw());
    std::filesystem::permissions(::test::fromUtf8(sky), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    open(sky);
    std::filesystem::permissions(::test::fromUtf8(sky), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_TRUE(prompts().errors.empty());
    EXPECT_EQ(picture().Width(), 256);
    EXPECT_EQ(document().FLoadPath[ikSkyRaw], sky);
}

TEST_F(OpenCommandTest, AFileNamedFromOutsideOpensAsIfChosenInTheDialog)
{
    const std::string logo = write("UKLOGO.PAK", test::logoPak(test::logoRaw()));
    test::Desktop chosen;
    open(logo, chosen);
    desktop.commands.openFile(logo);
    EXPECT_TRUE(test::packedRows(picture()) == test::packedRows(chosen.document.WorkingBitmap()));
    EXPECT_EQ(document().FCurrentFile, chosen.document.FCurrentFile);
    EXPECT_EQ(document().pathStatus(), chosen.document.pathStatus());
    EXPECT_EQ(window().gauge, chosen.window.gauge);
    EXPECT_EQ(window().fits, 1);
    EXPECT_TRUE(prompts().dialogs.empty());
    // And the next Save as presets from it, as after the dialog.
    save("");
    ASSERT_EQ(prompts().dialogs.size(), 1u);
    EXPECT_EQ(prompts().dialogs[0].fileName, path("UKLOGO"));
}

} // namespace
} // namespace vorlane

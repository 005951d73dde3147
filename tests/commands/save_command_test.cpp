#include <sys/stat.h>
#include <unistd.h>

#include "image/system/errors.h"
#include "command_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;
using Access = MainFormTestAccess;

class SaveCommandTest : public test::CommandTest {
protected:
    // Every file name in the folder, temporary ones included.
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); }
    static std::uint32_t le32(const Bytes& b, std::size_t at)
    {
        return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
               std::uint32_t(b[at + 3]) << 24;
    }
};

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
        Bytes expected;         // exact bytes; empty: checked below by kind
        std::size_t length;
        TBitDepth depthAfter;
        std::vector<int> gauge;
    };
    const Case cases[] = {
        {"logo.raw", logo, "again.raw", logo, kLogoPayloadBytes, bd24Bit, {100, 30, 60, 100}},
        {"sky.raw", sky, "again.raw", sky, kSkyPayloadBytes, bd24Bit, {100, 30, 60, 100}},
        {"screens.str", screens, "again.str", screens, 614400, bd15Bit, {100, 30, 60, 100}},
        {"font.pc", font, "again.pc", font, kFontPayloadBytes, bd32Bit, {100, 30, 60, 100}},
        {"logo.raw", logo, "again.pak", {}, 0, bd24Bit, {100, 30, 60, 100}},
        {"logo.raw", logo, "logo.bmp", {}, 393270, bd24Bit, {100, 60, 100}},
        {"screens.str", screens, "screens.bmp", {}, 614454, bd15Bit, {100, 60, 100}},
        {"font.pc", font, "font.bmp", {}, 262198, bd32Bit, {100, 60, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " -> " + c.target);
        test::Windows fresh;
        TMainForm& f = *fresh.main;
        fresh.show();
        const QString source = write(c.source, c.sourceBytes);
        f.OpenDialog->OnExecute = [&](TFileDialog& d) { d.FileName = source; return true; };
        f.btnOpenClick();
        const QString target = path(c.target);
        f.SaveDialog->OnExecute = [&](TFileDialog& d) { d.FileName = target; return true; };
        test::GaugeRecorder gauge(f.Gauge);
        f.btnSaveAsClick();

        const Bytes written = test::readFile(target);
        if (!c.expected.empty()) {
            EXPECT_EQ(written.size(), c.length);
            EXPECT_TRUE(written == c.expected);
        } else if (QString(c.target).endsWith(".pak")) {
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
        EXPECT_EQ(f.WorkingBitmap().BitDepth(), c.depthAfter);
        EXPECT_EQ(gauge.values, c.gauge);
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
    };
    const Case cases[] = {
        {512, 256, "logo.raw", bd24Bit, kLogoPayloadBytes},
        {512, 256, "logo.pak", bd24Bit, 0},
        {256, 256, "sky.raw", bd24Bit, kSkyPayloadBytes},
        {256, 256, "font.pc", bd32Bit, kFontPayloadBytes},
        {640, 480, "screens.str", bd15Bit, 614400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameFile);
        const Bytes original = test::bmp24(c.width, c.height, 5);
        const QString bmp = write("in.bmp", original);
        open(bmp);
        TBitmap expected;
        expected.LoadFromBmpBytes(original);
        expected.SetBitDepth(c.depth);
        const Bytes rows = test::packedRows(expected);

        save(path(c.gameFile));
        const Bytes game = test::readFile(path(c.gameFile));
        EXPECT_EQ(form.WorkingBitmap().BitDepth(), c.depth);
        if (c.gameLength == 0) {
            EXPECT_TRUE(test::zlibInflated(Bytes(game.begin() + 4, game.end()), kLogoPayloadBytes) == test::swapped(rows));
        } else {
            EXPECT_EQ(game.size(), c.gameLength);
            EXPECT_TRUE(game == (c.depth == bd24Bit ? test::swapped(rows) : rows));
        }

        // Back to BMP: the converted image, in its new depth.
        save(path("out.bmp"));
        TBitmap back;
        back.LoadFromBmpBytes(test::readFile(path("out.bmp")));
        EXPECT_EQ(back.BitDepth(), c.depth);
        EXPECT_TRUE(test::packedRows(back) == rows);
        if (c.depth == bd24Bit) {
            EXPECT_TRUE(test::readFile(path("out.bmp")) == original);  // nothing lost
        }
    }
}

TEST_F(SaveCommandTest, RemembersTheLastNameAndRewritesTheExtension)
{
    const QString logo = write("logo.raw", test::logoRaw());
    open(logo);
    form.SaveDialog->FilterIndex = 5;
    save("");  // first run: the opened file's name without extension, kept though cancelled
    ASSERT_EQ(savePresets.size(), 1);
    EXPECT_EQ(savePresets[0], qMakePair(path("logo"), 1));
    EXPECT_EQ(Access::lastSaveName(form), path("logo"));

    open(write("sky.raw", test::skyRaw()));
    form.SaveDialog->FilterIndex = 3;
    save("");
    EXPECT_EQ(savePresets.back(), qMakePair(path("logo"), 1));  // still the first name

    // The file written is the one the user named; the preset gets the kind's lower-case extension.
    open(logo);
    save(path("Title.PAK"));
    EXPECT_TRUE(QFile::exists(path("Title.PAK")));
    EXPECT_FALSE(QFile::exists(path("Title.pak")));
    EXPECT_EQ(Access::lastSaveName(form), path("Title.pak"));
    EXPECT_EQ(Access::savePath(form, ikLogoPak), path("Title.PAK"));
    save("");
    EXPECT_EQ(savePresets.back(), qMakePair(path("Title"), 1));

    // A bare name takes the chosen entry's extension; the combined entry gives ".bmp".
    save(path("Picture"));
    EXPECT_TRUE(QFile::exists(path("Picture.bmp")));
    EXPECT_EQ(Access::savePath(form, ikBmp), path("Picture.bmp"));
    save(path("Load"), imageKindInfo(ikLogoPak).filterIndex);
    EXPECT_TRUE(QFile::exists(path("Load.pak")));
    EXPECT_FALSE(QFile::exists(path("Load.bmp")));
    EXPECT_EQ(Access::lastSaveName(form), path("Load.pak"));
    EXPECT_TRUE(informations.isEmpty());

    // A name of no kind writes nothing and says so, naming the extensions that are written.
    const QStringList before = folder();
    save(path("notes.txt"));
    EXPECT_EQ(folder(), before);
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations[0].contains("notes.txt")) << informations[0].toStdString();
    for (const char* extension : {".bmp", ".raw", ".pak", ".str", ".pc"})
        EXPECT_TRUE(informations[0].contains(extension)) << informations[0].toStdString();
    EXPECT_EQ(Access::lastSaveName(form), path("notes.txt"));
    save("");
    EXPECT_EQ(savePresets.back(), qMakePair(path("notes"), 1));
}

TEST_F(SaveCommandTest, RawKindFromTheOpenedFileThenFromTheImage)
{
    const QString logo = write("logo.raw", test::logoRaw());
    const QString sky = write("sky.raw", test::skyRaw());

    open(logo);
    save(path("a.raw"));
    EXPECT_TRUE(test::readFile(path("a.raw")) == test::logoRaw());

    open(sky);
    save(path("b.Raw"));
    EXPECT_TRUE(test::readFile(path("b.Raw")) == test::skyRaw());

    // The sky's round trip through a paint program: the BMP's length says nothing, its size does.
    save(path("sky.bmp"));
    open(path("sky.bmp"));
    save(path("sky2.raw"));
    EXPECT_TRUE(test::readFile(path("sky2.raw")) == test::skyRaw());

    open(write("wide.bmp", test::bmp24(512, 256, 7)));
    save(path("c.raw"));
    EXPECT_EQ(test::readFile(path("c.raw")).size(), kLogoPayloadBytes);

    // The file last opened has gone: the image decides.
    open(logo);
    QFile::remove(logo);
    save(path("d.raw"));
    EXPECT_TRUE(test::readFile(path("d.raw")) == test::logoRaw());
    EXPECT_TRUE(informations.isEmpty());
    EXPECT_TRUE(errors.isEmpty());

    // Neither the file nor the image fits either RAW kind.
    open(write("odd.bmp", test::bmp24(300, 200, 1)));
    const QStringList before = folder();
    save(path("e.RAW"));
    ASSERT_TRUE(test::keepDescribedTexts(informations, {"Error saving the RAW file: wrong size."}));
    EXPECT_TRUE(informations[0].contains(path("e.RAW"))) << informations[0].toStdString();
    EXPECT_TRUE(informations[0].contains("512 x 256") && informations[0].contains("300 x 200"));
    // Said of what is open now, not of the lengths of files that are not.
    EXPECT_TRUE(informations[0].contains("the picture open now is 300 x 200")) << informations[0].toStdString();
    EXPECT_FALSE(informations[0].contains("last opened")) << informations[0].toStdString();
    EXPECT_EQ(folder(), before);
    EXPECT_EQ(Access::lastSaveName(form), path("e.RAW"));
    EXPECT_TRUE(Access::savePath(form, ikLogoRaw).endsWith("d.raw"));
}

TEST_F(SaveCommandTest, RawEntryChosenDecidesTheRawKind)
{
    const int logoEntry = imageKindInfo(ikLogoRaw).filterIndex;
    const int skyEntry = imageKindInfo(ikSkyRaw).filterIndex;
    open(write("wide.bmp", test::bmp24(512, 256, 7)));
    save(path("sky.raw"), skyEntry);
    save(path("Logo.RAW"), logoEntry);
    EXPECT_FALSE(QFile::exists(path("sky.raw")));
    EXPECT_EQ(test::readFile(path("Logo.RAW")).size(), kLogoPayloadBytes);

    // The entry decides over the length of the file last opened, and a picture of the wrong size
    // is refused with the size needed, before anything is converted or written.
    open(write("font.pc", test::fontPc()));
    open(write("logo.raw", test::logoRaw()));
    const QStringList before = folder();
    informations.clear();
    save(path("again.raw"), skyEntry);
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations[0].contains("256 x 256") && informations[0].contains("512 x 256"))
        << informations[0].toStdString();
    EXPECT_EQ(folder(), before);

    open(path("font.pc"));
    save(path("font.raw"), logoEntry);
    ASSERT_EQ(informations.size(), 2);
    EXPECT_TRUE(informations[1].contains("512 x 256")) << informations[1].toStdString();
    EXPECT_EQ(form.WorkingBitmap().BitDepth(), bd32Bit) << "not converted";
    EXPECT_EQ(folder(), before);

    // A bare name under the sky entry is a sky.
    save(path("wrap"), skyEntry);
    EXPECT_EQ(test::readFile(path("wrap.raw")).size(), kSkyPayloadBytes);

    // Under another entry a typed ".raw" keeps the rule of the file last opened, then the picture.
    open(path("logo.raw"));
    save(path("typed.raw"), imageKindInfo(ikBmp).filterIndex);
    EXPECT_TRUE(test::readFile(path("typed.raw")) == test::logoRaw());
}

TEST_F(SaveCommandTest, NothingIsWrittenWithoutAPicture)
{
    // The game's logo beside; nothing may replace it with a black one.
    const QString gameLogo = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});
    {
        for (const char* target : {"UKLOGO.PAK", "font.pc", "shot.png", "shot.bmp", "pack.str", "sky.raw"}) {
            SCOPED_TRACE(target);
            informations.clear();
            savePresets.clear();
            const QStringList before = folder();
            save(path(target));
            ASSERT_EQ(informations.size(), 1);
            EXPECT_TRUE(informations[0].contains("no picture to save")) << informations[0].toStdString();
            EXPECT_TRUE(savePresets.isEmpty()) << "no dialog asks for a name";
            EXPECT_EQ(folder(), before);
        }
    }
    EXPECT_EQ(test::readFile(gameLogo), Bytes({'o', 'l', 'd'}));
    EXPECT_TRUE(Access::lastSaveName(form).isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(SaveCommandTest, ImageOfTheWrongSizeIsRefusedBeforeAnythingChanges)
{
    open(write("odd.bmp", test::bmp24(300, 200, 1)));
    const QStringList before = folder();
    for (const char* target : {"x.pak", "x.str", "x.pc"}) {
        SCOPED_TRACE(target);
        informations.clear();
        test::GaugeRecorder gauge(form.Gauge);
        save(path(target));
        ASSERT_EQ(informations.size(), 1);
        EXPECT_TRUE(informations[0].contains("300 x 200")) << informations[0].toStdString();
        EXPECT_EQ(folder(), before);
        EXPECT_EQ(form.WorkingBitmap().BitDepth(), bd24Bit);
        EXPECT_TRUE(gauge.values.empty());
    }
    for (int k = ikLogoRaw; k <= ikSkyRaw; ++k)
        EXPECT_TRUE(Access::savePath(form, TImageKind(k)).isEmpty());

    // The game reads whole screens: a strip of a partial screen is refused too.
    for (const int height : {500, 240}) {
        open(write("strip.bmp", test::bmp24(640, height, 2)));
        informations.clear();
        save(path("strip.str"));
        ASSERT_EQ(informations.size(), 1);
        EXPECT_TRUE(informations[0].contains(QString("640 x %1").arg(height))) << informations[0].toStdString();
        EXPECT_TRUE(informations[0].contains("640 x 480")) << informations[0].toStdString();
        EXPECT_FALSE(QFile::exists(path("strip.str")));
    }
}

TEST_F(SaveCommandTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile)
{
    open(write("logo.raw", test::logoRaw()));

    // A target that cannot be replaced: a folder of that name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.raw"));
    const QStringList before = folder();
    clickSave(path("taken.raw"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("taken.raw")) << errors[0].toStdString();
    EXPECT_EQ(folder(), before);
    EXPECT_TRUE(QFileInfo(path("taken.raw")).isDir());
    EXPECT_EQ(form.Gauge->Progress(), 60);

    // A folder the program may not write to.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root: folder permissions do not stop writes";
    QTemporaryDir locked;
    const QString old = locked.filePath("old.raw");
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(locked.path()).constData(), 0555), 0);
    errors.clear();
    clickSave(old);
    ::chmod(QFile::encodeName(locked.path()).constData(), 0755);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("old.raw"));
    EXPECT_EQ(test::readFile(old), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(QDir(locked.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.raw"});
}

TEST_F(SaveCommandTest, TheGamesUpperCaseNameIsTheFileReplaced)
{
    open(write("logo.raw", test::logoRaw()));
    const QString existing = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});

    // The dialog has asked about UKLOGO.PAK; that file, not a lower-case sibling, is replaced.
    save(existing);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(le32(test::readFile(existing), 0), kLogoPayloadBytes);
    EXPECT_FALSE(folder().contains("UKLOGO.pak")) << folder().join(' ').toStdString();
    EXPECT_EQ(Access::lastSaveName(form), path("UKLOGO.pak"));
}

TEST_F(SaveCommandTest, ABareNameIsTheFileItNamesButForLetterCase)
{
    open(write("logo.raw", test::logoRaw()));
    const int pakEntry = imageKindInfo(ikLogoPak).filterIndex;
    const QString game = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});

    // Declined: nothing is written, and the command ends as if cancelled.
    answerYes = false;
    save(path("UKLOGO"), pakEntry);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("UKLOGO.PAK already exists.")) << questions[0].toStdString();
    EXPECT_EQ(test::readFile(game), Bytes({'o', 'l', 'd'}));
    EXPECT_EQ(Access::lastSaveName(form), path("logo"));

    // Confirmed: the game's file is replaced, and no second one is made beside it.
    answerYes = true;
    for (const char* typed : {"UKLOGO", "uklogo"}) {
        SCOPED_TRACE(typed);
        questions.clear();
        write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});
        save(path(typed), pakEntry);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].startsWith("UKLOGO.PAK already exists.")) << questions[0].toStdString();
        EXPECT_EQ(le32(test::readFile(game), 0), kLogoPayloadBytes);
        EXPECT_EQ(Access::savePath(form, ikLogoPak), game);
    }
    QStringList names = folder();
    names.sort();
    EXPECT_EQ(names, QStringList({"UKLOGO.PAK", "logo.raw"}));

    // A bare name whose file exists as it would be named is asked about too; a new one is not.
    questions.clear();
    save(path("UKLOGO"), imageKindInfo(ikBmp).filterIndex);
    save(path("UKLOGO"), imageKindInfo(ikBmp).filterIndex);
    EXPECT_EQ(questions, QStringList({"UKLOGO.bmp already exists.\nDo you want to replace it?"}));
}

} // namespace
} // namespace vorlane

/*
 * Drives the main form's Open command through the shared command fixture. The fixture writes files
 * into a temporary folder, chooses them in a stubbed dialog and collects the error and information
 * texts. Each test opens one or more files and checks the loaded bitmap, the gauge's recorded
 * progress, the status bar, the window geometry and the remembered current and per-kind paths. A
 * successful load updates all of these. A refused or failed load still makes the name the current
 * file, but leaves the picture, status text and window as they were. `sys/stat.h` supplies
 * `mkfifo` and `chmod`.
 */
#include <sys/stat.h>

#include "command_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;
using Access = MainFormTestAccess;

class OpenCommandTest : public test::CommandTest {};

// One row of the table in OpensEveryKind: a file name and its bytes, the kind it must load as, and
// what the form must show afterwards.
struct OpenCase {
    const char* fileName;
    Bytes bytes;
    TImageKind kind;
    QSize size;
    TBitDepth depth;
    Bytes expectedRows;  // the bitmap's packed rows after the load
    // Every progress value the gauge was given during the load, in order; a BMP has fewer steps
    // than the game kinds.
    std::vector<int> gauge;
    const char* status = "";  // what the status bar says after the file's path
};

TEST_F(OpenCommandTest, OpensEveryKind)
{
    const Bytes logo = test::logoRaw();
    const Bytes sky = test::skyRaw();
    const Bytes font = test::fontPc();
    const Bytes screens = test::screenStr(2);
    // One screen of 614400 bytes plus 1279 filler bytes gives 615679 of the 1228800 two screens
    // need; only the whole first screen is shown, so the size is 640 x 480.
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

    // Two screens stack to 640 x 960; the cut-short cases add their note after the path in the
    // status bar.
    const OpenCase cases[] = {
        {"logo.raw", logo, ikLogoRaw, {512, 256}, bd24Bit, test::swapped(logo), {0, 10, 25, 50, 100}},
        {"SKY.RAW", sky, ikSkyRaw, {256, 256}, bd24Bit, test::swapped(sky), {0, 10, 25, 50, 100}},
        {"Title.Pak", test::logoPak(logo), ikLogoPak, {512, 256}, bd24Bit, test::swapped(logo),
         {0, 10, 20, 40, 60, 100}},
        {"short.pak", test::logoPak(halfLogo), ikLogoPak, {512, 256}, bd24Bit, halfLogoShown,
         {0, 10, 20, 40, 60, 100}, " ends early: 196608 of 393216 bytes; the rest is black"},
        {"screens.str", screens, ikScreenStr, {640, 960}, bd15Bit, screens, {0, 10, 25, 60, 100}},
        {"tail.str", screensWithTail, ikScreenStr, {640, 480}, bd15Bit, test::screenStr(1), {0, 10, 25, 60, 100},
         " ends early: 615679 of 1228800 bytes; the last screen is cut short"},
        {"font.pc", font, ikFontPc, {256, 256}, bd32Bit, font, {0, 10, 25, 50, 100}},
        {"picture.bmp", bmpFile, ikBmp, {300, 7}, bd24Bit, test::packedRows(fromBmp), {0, 60, 100}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        // New windows for each case, so the gauge, presets and geometry carry nothing over from
        // the previous case.
        test::Windows fresh;  // every case starts from program start
        TMainForm& f = *fresh.main;
        fresh.show();
        const QString file = write(c.fileName, c.bytes);
        // Stands in for the file dialog: it names the case's file and returns true as if the user
        // pressed Open; `file` outlives the call because the lambda runs inside btnOpenClick
        // below.
        f.OpenDialog->OnExecute = [&](TFileDialog& d) {
            d.FileName = file;
            return true;
        };
        test::GaugeRecorder gauge(f.Gauge);
        f.btnOpenClick();

        TBitmap& bitmap = f.WorkingBitmap();
        EXPECT_EQ(QSize(bitmap.Width(), bitmap.Height()), c.size);
        EXPECT_EQ(bitmap.BitDepth(), c.depth);
        EXPECT_TRUE(test::packedRows(bitmap) == c.expectedRows);
        EXPECT_EQ(f.SourceImage->size(), c.size);
        EXPECT_EQ(gauge.values, c.gauge);
        EXPECT_EQ(f.StatusBar1->panelText(), file + c.status);
        EXPECT_EQ(Access::currentFile(f), file);
        EXPECT_EQ(Access::loadPath(f, c.kind), file);
        // The window frame is fitted to the image inside the primary screen's size, then moved by
        // the screen's top-left corner.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        EXPECT_EQ(f.frameGeometry(),
                  fitAndCentre(c.size, screen.size(), QSize(366, 366), scrollBarExtent(f.SourceBox)).translated(screen.topLeft()));
    }
}

TEST_F(OpenCommandTest, FilesThatEndEarlySaySoInTheStatusBar)
{
    // Shown with black where bytes are missing; the status bar says so after the file's path.
    const Bytes picture = test::bmp24(512, 256, 5);
    struct Case {
        const char* fileName;
        Bytes bytes;
        const char* status;
    };
    // The counts exclude headers: the cut BMP keeps its 54-byte header and 1000 pixel bytes of the
    // 393216 that 512 x 256 at three bytes each needs; a font needs 262144.
    const Case cases[] = {
        {"short.pc", noise(100000, 3),
         " ends early: 100000 of 262144 bytes; the rest is black"},
        {"short.pak", test::logoPak(noise(200000, 6)),
         " ends early: 200000 of 393216 bytes; the rest is black"},
        {"cut.bmp", Bytes(picture.begin(), picture.begin() + 54 + 1000),
         " ends early: 1000 of 393216 bytes; the rest is black"},
    };
    // A whole font file, opened after each short one to show that its note is cleared.
    const QString whole = write("whole.pc", test::fontPc());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString file = write(c.fileName, c.bytes);
        open(file);
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_EQ(form.StatusBar1->panelText(), file + c.status);
        // The picture stays when the next Open is cancelled, and so does what it lacks.
        open("");
        EXPECT_EQ(form.StatusBar1->panelText(), file + c.status);
        // The next whole file shows its path alone.
        open(whole);
        EXPECT_EQ(form.StatusBar1->panelText(), whole);
    }
}

TEST_F(OpenCommandTest, ShowsTheLoadedImage)
{
    open(write("logo.raw", test::logoRaw()));
    const QImage shown = form.SourceImage->grab(QRect(0, 0, 4, 4)).toImage();
    // The alpha byte is masked off so only the colour of the grabbed top-left pixel is compared.
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

// `openPresets` records the name and filter index handed to the open dialog each time it runs.
TEST_F(OpenCommandTest, NextRunPresetsNameAndFilterFromTheCurrentFile)
{
    open("");  // first run: nothing chosen yet
    ASSERT_EQ(openPresets.size(), 1);
    EXPECT_EQ(openPresets[0], qMakePair(QString(), 1));

    struct Preset {
        const char* fileName;
        Bytes bytes;
        int filterIndex;
    };
    // Each file is opened, then a cancelled Open shows the preset it left. The order matters:
    // `notes.txt` follows `font.PC`, so it keeps that entry's index 6.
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
        const QString file = write(p.fileName, p.bytes);
        open(file);
        open("");
        EXPECT_EQ(openPresets.back(), qMakePair(file, p.filterIndex));
    }
}

TEST_F(OpenCommandTest, WrongSizeRawIsRefusedButBecomesTheCurrentFile)
{
    const QString logo = write("logo.raw", test::logoRaw());
    open(logo);
    form.move(10, 20);
    const QRect before = form.frameGeometry();

    // Zero bytes and one byte short of a logo; neither matches the logo or the sky length.
    for (const std::size_t length : {std::size_t{0}, std::size_t{kLogoPayloadBytes - 1}}) {
        SCOPED_TRACE(length);
        informations.clear();
        const QString bad = write(QString("bad%1.raw").arg(length), Bytes(length, 7));
        test::GaugeRecorder gauge(form.Gauge);
        open(bad);
        ASSERT_TRUE(test::keepDescribedTexts(informations, {"Error opening the RAW file: wrong size."}));
        // The file, and the lengths that are right.
        EXPECT_TRUE(informations[0].contains(bad)) << informations[0].toStdString();
        // 393216 is the logo's length and 196608 the sky's (256 x 256 x 3).
        EXPECT_TRUE(informations[0].contains("393216") && informations[0].contains("196608"));
        EXPECT_EQ(Access::currentFile(form), bad);
        EXPECT_EQ(form.StatusBar1->panelText(), logo);
        EXPECT_EQ(form.frameGeometry(), before);
        EXPECT_EQ(form.WorkingBitmap().Width(), 512);
        EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == test::swapped(test::logoRaw()));
        // No progress was recorded and the gauge stays full, so no loader started; the sky path
        // stays unset too.
        EXPECT_TRUE(gauge.values.empty());
        EXPECT_EQ(form.Gauge->Progress(), 100);
        EXPECT_TRUE(Access::loadPath(form, ikSkyRaw).isEmpty());
    }
}

// A cancelled Open with no file leaves an empty status bar. After the user has moved and resized
// the window, a cancel refits it but keeps the picture.
TEST_F(OpenCommandTest, CancelRefitsAndNamesOfNoKindAreRefused)
{
    open("");
    EXPECT_TRUE(form.StatusBar1->panelText().isEmpty());
    EXPECT_EQ(form.frameGeometry(), fitted());

    const QString sky = write("sky.raw", test::skyRaw());
    open(sky);
    form.move(5, 5);
    form.resize(700, 600);
    open("");
    EXPECT_EQ(form.StatusBar1->panelText(), sky);
    EXPECT_EQ(form.frameGeometry(), fitted());
    EXPECT_EQ(form.WorkingBitmap().Width(), 256);
    EXPECT_EQ(form.Gauge->Progress(), 100);

    // A name of no kind is refused with a word, like a RAW of the wrong size: the status bar, the
    // picture and the window stay as they were; the name still becomes the current file.
    form.move(5, 5);
    const QRect before = form.frameGeometry();
    // An unknown extension, a text file and a name with no extension at all.
    for (const char* name : {"picture.jpg", "notes.txt", "README"}) {
        SCOPED_TRACE(name);
        informations.clear();
        const QString other = write(name, Bytes(100, 1));
        open(other);
        ASSERT_EQ(informations.size(), 1);
        EXPECT_TRUE(informations[0].contains(other)) << informations[0].toStdString();
        EXPECT_TRUE(informations[0].contains("cannot open this kind of file")) << informations[0].toStdString();
        for (const char* extension : {".bmp", ".raw", ".pak", ".str", ".pc"})
            EXPECT_TRUE(informations[0].contains(extension)) << informations[0].toStdString();
        EXPECT_EQ(form.StatusBar1->panelText(), sky);
        EXPECT_EQ(form.frameGeometry(), before);
        EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == test::swapped(test::skyRaw()));
        EXPECT_EQ(Access::currentFile(form), other);
    }
}

TEST_F(OpenCommandTest, FailedLoadsAreReportedAndChangeNothingOnScreen)
{
    const QString logo = write("logo.raw", test::logoRaw());
    open(logo);
    form.move(10, 20);
    const QRect before = form.frameGeometry();

    // Two bytes of the compressed stream are flipped, so inflating it fails as damage rather than
    // as a short file.
    Bytes corruptStream = test::logoPak(test::logoRaw());
    corruptStream[10] ^= 0xFF;
    corruptStream[11] ^= 0x55;
    struct Failure {
        const char* fileName;
        Bytes bytes;
        // `vanishes` deletes the file after writing it, so only the read fails. `gaugeAfter` is
        // where the failed load left the gauge: a PAK stops at 10, a BMP at 60, and a vanished RAW
        // stays at 100 because its size probe fails first.
        bool vanishes;
        int gaugeAfter;
        const char* messagePart;
    };
    const Failure failures[] = {
        {"gone.pak", test::logoPak(test::logoRaw()), true, 10, "gone.pak"},
        {"gone.raw", test::logoRaw(), true, 100, "gone.raw"},  // the size probe fails: no loader ran
        {"gone.bmp", test::bmp24(4, 4, 1), true, 60, "gone.bmp"},
        // The described text stays as the reason, after what was being done and before what it means.
        {"corrupt.pak", corruptStream, false, 10, "as a logo PAK file. Error. The file is damaged: "},
        {"stub.pak", Bytes{0, 0, 6, 0}, false, 10, "as a logo PAK file. Error. The file is cut short: "},
        {"cut.pak", test::head(test::logoPak(test::logoRaw()), 300), false, 10,
         "ZLib error: target buffer may be too small. The file is cut short: "},
        {"bad.bmp", Bytes{'X', 'Y', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, false, 60,
         "as a BMP file. Bitmap image is not valid."},
        // Files that yield no pixels at all.
        {"empty.str", Bytes{}, false, 60, "as a screen STR file. It holds no picture: the file is empty."},
        {"text.str", Bytes(42, 'x'), false, 60, "It holds no picture: it is 42 bytes long, less than one row"},
        {"empty.pc", Bytes{}, false, 50, "as a font PC file. It holds no picture: the file is empty."},
        {"empty.bmp", Bytes{}, false, 60, "as a BMP file. It holds no picture: the file is empty."},
    };
    for (const Failure& c : failures) {
        SCOPED_TRACE(c.fileName);
        errors.clear();
        // Resetting the gauge to 100 makes `gaugeAfter` show only what this failed load set.
        form.Gauge->setProgress(100);
        const QString file = write(c.fileName, c.bytes);
        if (c.vanishes)
            QFile::remove(file);
        clickOpen(file);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(c.messagePart)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(file)) << errors[0].toStdString();
        // The current file follows the name even on failure, while everything shown keeps the logo
        // opened before.
        EXPECT_EQ(Access::currentFile(form), file);
        EXPECT_EQ(form.StatusBar1->panelText(), logo);  // no status text
        EXPECT_EQ(form.frameGeometry(), before);          // no refit
        EXPECT_EQ(form.Gauge->Progress(), c.gaugeAfter);
        EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == test::swapped(test::logoRaw()));
        EXPECT_EQ(form.SourceImage->size(), QSize(512, 256));
    }
    // The window still works.
    const QString sky = write("sky.raw", test::skyRaw());
    // A good file after all the failures proves the form was left able to load.
    open(sky);
    EXPECT_EQ(form.StatusBar1->panelText(), sky);
}

TEST_F(OpenCommandTest, AFifoIsRefusedAtOnceNotWaitedOn)
{
    // A FIFO has no writer here: opening it to read would wait for ever.
    for (const char* name : {"pipe.bmp", "pipe.str", "pipe.raw"}) {
        SCOPED_TRACE(name);
        errors.clear();
        informations.clear();
        const QString fifo = path(name);
        // The FIFO is made in the test folder with mode 0644 and nothing ever writes to it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        clickOpen(fifo);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(fifo)) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains("not a regular file")) << errors[0].toStdString();
    }
}

TEST_F(OpenCommandTest, ReadOnlyRawFileOpens)
{
    const QString sky = write("sky.raw", test::skyRaw());
    // With mode 0444 the file can only be read, so the open succeeds only if the load asks for
    // read access alone.
    ASSERT_EQ(::chmod(QFile::encodeName(sky).constData(), 0444), 0);
    open(sky);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(form.WorkingBitmap().Width(), 256);
    EXPECT_EQ(Access::loadPath(form, ikSkyRaw), sky);
}

} // namespace
} // namespace vorlane

/*
 * Checks the main window as program start builds it: control layout and settings, the two file
 * dialogs' setup, and how buttons, closing, resizing, scrolling and painting behave. Each test
 * gets a fresh test::Windows, whose fake prompts supply queued dialog choices and a set close
 * answer, so nothing waits for a person. Tests that need a real on-screen window call w.show()
 * first. Pictures are put in place either through Open with a queued file name or by filling
 * WorkingBitmap directly and then calling document().pictureChanged(). Expected window rectangles
 * are computed with fitAndCentre and scrollBarExtent against the primary screen's geometry.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstring>

#include "desktop/window_fit.h"
#include "app/qt_geometry.h"
#include "gui_test_support.h"
#include "tests/support/game_files.h"

namespace vorlane {
namespace {

// Members are initialised in declaration order, so w must stay above form, which binds to the
// window that w owns.
class MainFormTest : public ::testing::Test {
protected:
    test::Windows w;
    TMainForm& form = *w.main;
};

TEST_F(MainFormTest, StartsLaidOutAndConfigured)
{
    EXPECT_EQ(form.windowTitle(), "   Vorlane v2.0");
    // The window is never shown in this test, so position and size are the values it is
    // constructed with.
    EXPECT_EQ(form.pos(), QPoint(247, 176));
    EXPECT_EQ(form.size(), QSize(358, 339));

    struct Control {
        const char* name;
        QWidget* widget;
        QRect geometry;
    };
    // Geometries are relative to each control's parent. For example, Gauge spans x 164..304 and
    // SpeedButtonHelp starts at 312, leaving a gap between them.
    const Control controls[] = {
        {"Gauge", form.Gauge, {164, 4, 141, 21}},
        {"SpeedButtonHelp", form.SpeedButtonHelp, {312, 4, 17, 22}},
        {"SourceBox", form.SourceBox, {6, 32, 342, 283}},
        {"SourceImage", form.SourceImage, {0, 0, 256, 256}},
        {"btnOpen", form.btnOpen, {8, 4, 65, 25}},
        {"btnSaveAs", form.btnSaveAs, {80, 4, 75, 25}},
        {"StatusBar1", form.StatusBar1, {0, 320, 358, 19}},
    };
    // SCOPED_TRACE tags any failure with the control's name, since all the checks share one line.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.widget->geometry(), c.geometry);
    }
    // No two controls of the window overlap.
    for (const Control& a : controls)
        for (const Control& b : controls)
            if (a.widget != b.widget && a.widget->parentWidget() == &form && b.widget->parentWidget() == &form) {
                // Only direct children of the form are compared, so a control placed inside
                // another is not tested against the form's own controls.
                EXPECT_FALSE(a.geometry.intersects(b.geometry)) << a.name << " / " << b.name;
            }

    EXPECT_EQ(form.btnOpen->text(), "Open...");
    EXPECT_EQ(form.btnSaveAs->text(), "Save as...");
    EXPECT_FALSE(form.btnOpen->isDefault());
    EXPECT_FALSE(form.btnSaveAs->autoDefault());
    EXPECT_TRUE(form.SpeedButtonHelp->text().isEmpty());
    EXPECT_FALSE(form.SpeedButtonHelp->icon().isNull());
    EXPECT_FALSE(form.SpeedButtonHelp->autoRaise());
    EXPECT_EQ(form.SpeedButtonHelp->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form.SourceBox->focusPolicy(), Qt::ClickFocus);  // focusable, but no tab stop
    EXPECT_EQ(form.btnOpen->nextInFocusChain(), form.btnSaveAs);
    EXPECT_EQ(form.SourceImage->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(form.SourceBox->frameWidth(), 2);
    EXPECT_TRUE(form.WorkingBitmap().Empty());
    EXPECT_EQ(form.Gauge->Progress(), 0);
    EXPECT_TRUE(form.StatusBar1->panelText().isEmpty());
    EXPECT_TRUE(form.StatusBar1->isSizeGripEnabled());

    struct DialogSetup {
        const char* name;
        TFileDialog* dialog;
        const char* title;
        unsigned options;
    };
    // Save adds overwrite prompting, hidden read-only and sizing to its options, while Open only
    // requires the file to exist.
    const DialogSetup dialogs[] = {
        {"OpenDialog", &form.OpenDialog, "   --- Load Tomb Raider Special Image Files ---", ofFileMustExist},
        {"SaveDialog", &form.SaveDialog, "   --- Save Tomb Raider Special Image Files ---",
         ofOverwritePrompt | ofHideReadOnly | ofEnableSizing},
    };
    for (const DialogSetup& d : dialogs) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.dialog->Title, d.title);
        // The seven described entries as they stand, and entries of other kinds after them.
        EXPECT_EQ(d.dialog->Filter, imageFilter());
        // The first entry lists all five extensions together. The find below then checks the six
        // single-kind entries in order, making seven entries in all.
        EXPECT_TRUE(d.dialog->Filter.text().starts_with("TR Special Image Files|*.BMP;*.RAW;*.PAK;*.STR;*.PC"));
        EXPECT_NE(d.dialog->Filter.text().find(
                      "|Windows or OS/2 Bitmaps (*.bmp)|*.BMP|TRLE Logo Image (*.raw)|*.RAW|TRLE, TR4, TR5 Logo "
                      "Image (*.pak)|*.PAK|TR5 Screen Images (*.str)|*.STR|TRLE Font File (*.pc)|*.PC|TRLE Sky "
                      "Graphics (*.raw)|*.RAW"),
                  std::string::npos);
        EXPECT_EQ(d.dialog->DefaultExt, "BMP");
        EXPECT_EQ(d.dialog->Options, d.options);
        EXPECT_EQ(d.dialog->FilterIndex, 1);
        EXPECT_TRUE(d.dialog->FileName.empty());
    }
}

// The extension constants of the main window's unit are the registry's own.
TEST(MainUnit, ExtensionConstantsAreTheKindsExtensions)
{
    EXPECT_STREQ(ExtBmp, imageKindInfo(ikBmp).extension);
    EXPECT_STREQ(ExtRaw, imageKindInfo(ikLogoRaw).extension);
    // The logo and sky kinds share one extension, so ExtRaw is checked against both.
    EXPECT_STREQ(ExtRaw, imageKindInfo(ikSkyRaw).extension);
    EXPECT_STREQ(ExtPak, imageKindInfo(ikLogoPak).extension);
    EXPECT_STREQ(ExtStr, imageKindInfo(ikScreenStr).extension);
    EXPECT_STREQ(ExtPc, imageKindInfo(ikFontPc).extension);
}

TEST_F(MainFormTest, TheButtonsAndKeysRunTheCommands)
{
    // Shown so that mouse clicks reach the buttons. No choice is queued in the prompts before the
    // Open click.
    w.show();
    // A click runs the Open command: its dialog is asked for, with its title.
    QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    ASSERT_EQ(w.prompts.dialogs.size(), 1u);
    EXPECT_EQ(w.prompts.dialogs[0].title, "   --- Load Tomb Raider Special Image Files ---");
    // The window fits itself after a cancelled Open.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // fitAndCentre works in screen-relative coordinates, hence the translation by the screen's
    // top-left. 256 x 256 is the image control's starting size.
    EXPECT_EQ(form.frameGeometry(), toQt(fitAndCentre({256, 256}, fromQt(screen.size()), {366, 366},
                                                      scrollBarExtent(form.SourceBox)))
                                        .translated(screen.topLeft()));
    // Save as, with nothing to save, says so.
    QTest::mouseClick(form.btnSaveAs, Qt::LeftButton);
    ASSERT_EQ(w.prompts.informations.size(), 1u);
    EXPECT_NE(w.prompts.informations[0].find("no picture to save"), std::string::npos);
}

TEST_F(MainFormTest, ClosingWithAChangeNotSavedAsksFirst)
{
    QTemporaryDir dir;
    // Returns the path with native separators as a std::string, the form a prompt choice takes.
    // EXPECT rather than ASSERT is used because the lambda must return a value.
    auto write = [&](const QString& name, const std::vector<std::uint8_t>& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return QDir::toNativeSeparators(file.fileName()).toStdString();
    };
    w.show();
    // Choices are consumed in order: the first by Open, the second (new.bmp) by the dialog that
    // replaceScreen(0) raises.
    w.prompts.choices.push_back({write("pack.str", test::screenStr(2))});
    form.btnOpenClick();
    w.prompts.choices.push_back({write("new.bmp", test::bmp24(640, 480, 3))});
    form.commands().replaceScreen(0);
    EXPECT_TRUE(form.StatusBar1->panelText().endsWith(" (changed, not saved)"));

    // Cancel first: close() returns false and the window stays. Exactly one question is asked.
    // Discard then lets the same close succeed.
    w.prompts.closeAnswer = CloseAnswer::Cancel;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(w.prompts.closeQuestions.size(), 1u);
    w.prompts.closeAnswer = CloseAnswer::Discard;
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}

TEST_F(MainFormTest, ScrollBoxFollowsTheEdgesAndTakesFocusOnResize)
{
    w.show();
    form.activateWindow();
    // The window must be active for focus to move. btnOpen is focused first so the test can show
    // that resizing moves focus to SourceBox.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.btnOpen->setFocus();

    form.resize(600, 500);
    // The box keeps its 6 left and 32 top offsets and its right and bottom gaps. From 600 x 500
    // that gives 600-16 = 584 wide and 500-56 = 444 high. The status bar sits at 500-19 = 481.
    EXPECT_EQ(form.SourceBox->geometry(), QRect(6, 32, 584, 444));
    EXPECT_EQ(form.StatusBar1->geometry(), QRect(0, 481, 600, 19));
    EXPECT_EQ(form.Gauge->geometry(), QRect(164, 4, 141, 21));
    EXPECT_EQ(form.btnSaveAs->geometry(), QRect(80, 4, 75, 25));
    EXPECT_EQ(form.focusWidget(), form.SourceBox);

    // The window cannot get smaller than 366 x 366 outside, whatever the frame.
    form.resize(100, 100);
    // Offscreen platforms may report no frame, so the minimum is checked on the outer rectangle.
    EXPECT_EQ(form.frameGeometry().size(), QSize(366, 366));
    EXPECT_EQ(form.SourceBox->geometry(), QRect(6, 32, form.width() - 16, form.height() - 56));
}

TEST_F(MainFormTest, ScrollStepsFollowTheVisibleExtent)
{
    w.show();
    // An image far larger than the viewport forces both scroll bars. processEvents lets the box
    // update its ranges before they are read.
    form.SourceImage->resize(2000, 3000);
    QCoreApplication::processEvents();
    const QScrollBar* h = form.SourceBox->horizontalScrollBar();
    const QScrollBar* v = form.SourceBox->verticalScrollBar();
    ASSERT_TRUE(h->isVisible());
    ASSERT_TRUE(v->isVisible());
    const QSize visible = form.SourceBox->viewport()->size();
    EXPECT_EQ(h->maximum(), 2000 - visible.width());
    EXPECT_EQ(v->maximum(), 3000 - visible.height());
    // Page step is nine tenths of the visible extent and the vertical single step a tenth of that.
    // For example, a 250-pixel-high viewport gives a page of 225 and a step of 22 (integer
    // division).
    EXPECT_EQ(h->pageStep(), visible.width() * 9 / 10);
    EXPECT_EQ(v->pageStep(), visible.height() * 9 / 10);
    EXPECT_EQ(v->singleStep(), visible.height() * 9 / 10 / 10);
    EXPECT_TRUE(v->hasTracking());

    // After the window grows, the page step follows the new viewport height.
    form.resize(700, 650);
    QCoreApplication::processEvents();
    EXPECT_EQ(v->pageStep(), form.SourceBox->viewport()->height() * 9 / 10);

    // Once the image fits inside the viewport, the vertical bar disappears.
    form.SourceImage->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(v->isVisible());
}

TEST_F(MainFormTest, ResizeNRecenterFitsTheImageControlOnThePrimaryScreen)
{
    w.show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Includes a strip far taller than any screen and an empty 0 x 0 image. The heights all
    // differ, so the trace identifies each case.
    for (const QSize image : {QSize(640, 480), QSize(256, 256), QSize(640, 48000), QSize(0, 0)}) {
        SCOPED_TRACE(image.height());
        form.SourceImage->resize(image);
        // Moved away first so that the checked rectangle can only come from ResizeNRecenter.
        form.move(3, 4);
        form.ResizeNRecenter();
        EXPECT_EQ(form.frameGeometry(), toQt(fitAndCentre(fromQt(image), fromQt(screen.size()), {366, 366},
                                                          scrollBarExtent(form.SourceBox)))
                                            .translated(screen.topLeft()));
    }
}

TEST_F(MainFormTest, ImageControlPaintsItsBitmapAtNaturalSize)
{
    // Starts empty at device depth, and the accessor returns a reference to one stored bitmap.
    TBitmap& bitmap = form.WorkingBitmap();
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.BitDepth(), bdDevice);
    EXPECT_EQ(&form.WorkingBitmap(), &bitmap);  // the same bitmap every time

    // 3 x 2, 24-bit: blue, green, red per pixel; rows top first, each padded to 12 bytes.
    BitmapFormat format;
    format.bitsPerPixel = 24;
    std::vector<std::uint8_t> pixels(24, 0);
    // Bytes are blue, green, red for each pixel, so {0, 0, 255} is red.
    const std::uint8_t top[9] = {0, 0, 255, 0, 255, 0, 255, 0, 0};       // red, green, blue
    const std::uint8_t bottom[9] = {255, 255, 255, 0, 0, 0, 0, 255, 255}; // white, black, yellow
    std::memcpy(pixels.data(), top, 9);
    std::memcpy(pixels.data() + 12, bottom, 9);
    bitmap.Assign(3, 2, format, pixels);
    form.document().pictureChanged();
    // Made larger than the 3 x 2 bitmap so that pixel (5, 5) falls outside it.
    form.SourceImage->resize(10, 10);

    const QImage shown = form.SourceImage->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Alpha is masked off. Row 0 of the buffer appears at the top, so rows are not stored
    // bottom-up.
    EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shown.pixel(1, 0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(shown.pixel(2, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(shown.pixel(0, 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(shown.pixel(1, 1) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(shown.pixel(2, 1) & 0xFFFFFF, 0xFFFF00u);
    // Beyond the bitmap: the control's own background.
    EXPECT_EQ(shown.pixel(5, 5), form.SourceImage->palette().color(QPalette::Window).rgb());
}

TEST_F(MainFormTest, TallStripPaintsTheExposedRowsOnly)
{
    // A 640 x 48000 strip of 15-bit rows whose colour encodes the row number.
    BitmapFormat format;
    // 16-bit pixels hold 5-bit red in bits 10..14 and 5-bit green in bits 5..9, stored low byte
    // first, with blue left at 0.
    format.bitsPerPixel = 16;
    const int width = 640;
    const int height = 48000;
    std::vector<std::uint8_t> pixels(std::size_t{width} * 2 * height);
    for (int y = 0; y < height; ++y) {
        // For example, at row 47995, 47995 % 32 = 27 and (47995 / 32) % 32 = 1499 % 32 = 27, so
        // red and green are both 27.
        const std::uint16_t word = static_cast<std::uint16_t>((y % 32) << 10 | ((y / 32) % 32) << 5);
        for (int x = 0; x < width; ++x) {
            pixels[(std::size_t{width} * y + x) * 2] = static_cast<std::uint8_t>(word);
            pixels[(std::size_t{width} * y + x) * 2 + 1] = static_cast<std::uint8_t>(word >> 8);
        }
    }
    form.WorkingBitmap().Assign(width, height, format, std::move(pixels));
    form.document().pictureChanged();
    form.SourceImage->resize(width, height);

    // Grabbing only the last ten rows checks that painting a small exposed region of a 48000-row
    // strip picks the right source rows.
    const QRect exposed(100, 47990, 50, 10);
    const QImage part = form.SourceImage->grab(exposed).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(part.size(), exposed.size());
    for (int i = 0; i < 10; ++i) {
        const int y = exposed.top() + i;
        const QRgb p = part.pixel(25, i);
        // Scales 5 bits to 8 with rounding. With 27, (27*255+15)/31 = 6900/31 = 222, and 31 maps
        // to 255.
        EXPECT_EQ(qRed(p), ((y % 32) * 255 + 15) / 31) << "row " << y;
        EXPECT_EQ(qGreen(p), (((y / 32) % 32) * 255 + 15) / 31) << "row " << y;
    }
}

} // namespace
} // namespace vorlane

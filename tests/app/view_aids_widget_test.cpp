// The view aids wired into the main window, one test per aid: zoom, the tiled view, game
// transparency, the font's mask, the screens of a pack, the pixel under the cursor, what the file
// is and the image's context menu; none of them changes what Save as writes.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "image/kinds/font_cells.h"
#include "desktop/view_paint.h"
#include "tests/app/gui_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;

class ViewAidsWidgetTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        test::GuiTest::SetUp();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    // A key pressed while the image area has the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        form.SourceBox->setFocus();
        QTest::keyClick(form.SourceBox, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // The colour the picture's pixel is drawn with at natural size, without aids.
    QRgb pixel(int x, int y)
    {
        std::vector<std::uint32_t> row(std::size_t(form.WorkingBitmap().Width()));
        form.WorkingBitmap().RowToArgb32(y, row.data());
        return row[std::size_t(x)] | 0xFF000000u;
    }
    // What the image control shows at a point of its own, in device pixels.
    QRgb shown(int x, int y)
    {
        return form.SourceImage->grab(QRect(x, y, 1, 1)).toImage().convertToFormat(QImage::Format_RGB32).pixel(0, 0);
    }
    QImage shownArea(QRect area)
    {
        return form.SourceImage->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QString panel() const { return form.ViewPanel->panelText(); }
    // The image's context menu as a right-click at `at` fills it.
    QList<QAction*> menuAt(QPoint at)
    {
        menu.clear();
        form.fillImageMenu(menu, at);
        QList<QAction*> all;
        for (QAction* a : menu.actions()) {
            all << a;
            if (a->menu())
                all << a->menu()->actions();
        }
        return all;
    }
    QAction* entry(const QList<QAction*>& actions, const QString& text)
    {
        for (QAction* a : actions)
            if (a->text() == text)
                return a;
        return nullptr;
    }
    int scale() const { return devicePixelsPerImagePixel(form.SourceImage->devicePixelRatioF()); }

    QMenu menu;
};

TEST_F(ViewAidsWidgetTest, ZoomStepsWithTheKeysAndTheWheelAndEveryOpenStartsAtNaturalSize)
{
    const QString sky = write("sky.raw", test::skyRaw());
    open(sky);
    ASSERT_EQ(scale(), 1) << "the crisp test covers other display scales";
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));

    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(form.view().aids().zoomPercent, 200);
    EXPECT_EQ(form.SourceImage->size(), QSize(512, 512));
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(form.SourceImage->size(), QSize(768, 768));
    press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form.SourceImage->size(), QSize(512, 512));
    EXPECT_TRUE(panel().endsWith("200 %")) << panel().toStdString();
    // Nearest neighbour: each pixel a sharp 2 x 2 square of its own colour.
    const QImage block = shownArea(QRect(20, 30, 2, 2));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(block.pixel(i % 2, i / 2), pixel(10, 15));
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));

    // Ctrl+wheel zooms around the pixel under the cursor.
    press(Qt::Key_Plus, Qt::ControlModifier);
    press(Qt::Key_Plus, Qt::ControlModifier);
    QWidget* viewport = form.SourceBox->viewport();
    const QPoint cursor(100, 80);
    const std::optional<QPoint> under = form.SourceImage->pixelAt(form.SourceImage->mapFrom(viewport, cursor));
    ASSERT_TRUE(under);
    QWheelEvent wheel(cursor, viewport->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(form.view().aids().zoomPercent, 400);
    EXPECT_EQ(form.SourceImage->pixelAt(form.SourceImage->mapFrom(viewport, cursor)), under);
    QWheelEvent back(cursor, viewport->mapToGlobal(cursor), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &back);
    EXPECT_EQ(form.view().aids().zoomPercent, 200);
    // The steps end at 1600 %: Zoom in is then not offered.
    for (int i = 0; i < 5; ++i)
        press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(form.view().aids().zoomPercent, 1600);
    EXPECT_FALSE(form.AidControls->action(ViewAction::ZoomIn)->isEnabled());

    // Open starts at 100 % and fits the window as it always did; Save as writes what was opened.
    open(sky);
    EXPECT_EQ(form.view().aids().zoomPercent, 100);
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));
    EXPECT_EQ(form.frameGeometry(), fitted());
    press(Qt::Key_Plus, Qt::ControlModifier);
    open(QString());  // cancelled: the window still refits, to the picture at 100 %
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));
    EXPECT_EQ(form.frameGeometry(), fitted());
}

TEST_F(ViewAidsWidgetTest, TiledViewDrawsNineCopiesAndOpensOnTheMiddleOne)
{
    open(write("sky.raw", test::skyRaw()));
    press(Qt::Key_T);
    EXPECT_TRUE(form.view().aids().tiled);
    EXPECT_TRUE(form.AidControls->action(ViewAction::Tiled)->isChecked());
    EXPECT_EQ(form.SourceImage->size(), QSize(768, 768));
    // The window fits the copies as Open fits it to a picture, within the screen.
    EXPECT_EQ(form.frameGeometry(), fitted());
    // Centred on the middle copy.
    const QSize view = form.SourceBox->viewport()->size();
    EXPECT_EQ(form.SourceBox->horizontalScrollBar()->value(), 256 + (256 - view.width()) / 2);
    EXPECT_EQ(form.SourceBox->verticalScrollBar()->value(), 256 + (256 - view.height()) / 2);
    // Each copy is the picture; the seams lie where the game joins the sky.
    for (const QPoint at : {QPoint(5, 7), QPoint(255, 0), QPoint(0, 255)})
        for (const QPoint copy : {QPoint(0, 0), QPoint(256, 256), QPoint(512, 256), QPoint(256, 512)})
            EXPECT_EQ(shown(copy.x() + at.x(), copy.y() + at.y()), pixel(at.x(), at.y()));
    // The pixel under the cursor is the picture's, in whichever copy.
    EXPECT_EQ(form.SourceImage->pixelAt(QPointF(512 + 3.5, 256 + 9.5)), QPoint(3, 9));
    press(Qt::Key_T);
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));
    EXPECT_EQ(form.frameGeometry(), fitted()) << "and back around the single picture";
}

TEST_F(ViewAidsWidgetTest, GameTransparencyShowsTheKeyAlphaAndTheLogosRingOverACheckerboard)
{
    // A logo whose first 24 pixels are black (TR4's key), then magenta.
    open(write("uklogo.raw", logoWithKeyRuns(5)));
    const QRgb inside = shown(30, 1);
    EXPECT_EQ(shown(3, 1), pixel(3, 1));
    press(Qt::Key_A);
    EXPECT_TRUE(form.AidControls->action(ViewAction::Transparency)->isChecked());
    // Black is left out, magenta drawn; the ring (row 0, column 0) dimmed.
    const QRgb hidden = shown(3, 1);
    EXPECT_TRUE(hidden == kCheckerLight || hidden == kCheckerDark) << std::hex << hidden;
    EXPECT_EQ(shown(30, 1), inside);
    EXPECT_EQ(shown(30, 0), dimmed(pixel(30, 0)));
    EXPECT_EQ(shown(256, 100), dimmed(pixel(256, 100)));
    // With the TR5 key, magenta is left out instead.
    form.LogoKeyPanel->actionFor(LogoKey::Magenta)->trigger();
    EXPECT_EQ(form.LogoKeyPanel->text(), "Key: magenta");
    EXPECT_EQ(shown(3, 1), pixel(3, 1));
    const QRgb magenta = shown(30, 1);
    EXPECT_TRUE(magenta == kCheckerLight || magenta == kCheckerDark);

    // A font hides its pixels of alpha 0.
    Bytes font = test::fontPc();
    font[3] = 0;
    font[4 + 3] = 255;
    open(write("font.pc", font));
    EXPECT_TRUE(form.AidControls->action(ViewAction::Transparency)->isEnabled());
    const QRgb gone = shown(0, 0);
    EXPECT_TRUE(gone == kCheckerLight || gone == kCheckerDark);
    EXPECT_EQ(shown(1, 0), pixel(1, 0));
    // Soft alpha shows the cut a save as a logo makes: below 128 left out, the rest drawn.
    TBitmap soft;
    BitmapFormat quads;
    soft.Assign(4, 1, quads, Bytes{9, 9, 9, 0, 9, 9, 9, 102, 9, 9, 9, 128, 9, 9, 9, 255});
    open(write("soft.bmp", soft.SaveToBmpBytes()));
    for (int x = 0; x < 4; ++x) {
        const QRgb at = shown(x, 0);
        EXPECT_EQ(at == kCheckerLight || at == kCheckerDark, x < 2) << "alpha of pixel " << x;
    }
    // A sky has nothing the game leaves out.
    open(write("sky.raw", test::skyRaw()));
    EXPECT_FALSE(form.AidControls->action(ViewAction::Transparency)->isEnabled());
    EXPECT_EQ(shown(0, 0), pixel(0, 0));
}

TEST_F(ViewAidsWidgetTest, FontMaskShowsTheAlphaAsGrey)
{
    Bytes font = test::fontPc();
    font[3] = 0;
    font[4 + 3] = 255;
    font[8 + 3] = 100;
    open(write("font.pc", font));
    EXPECT_TRUE(form.AidControls->action(ViewAction::Mask)->isEnabled());
    press(Qt::Key_M);
    EXPECT_TRUE(form.AidControls->action(ViewAction::Mask)->isChecked());
    EXPECT_EQ(shown(0, 0), 0xFF000000u);
    EXPECT_EQ(shown(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(shown(2, 0), 0xFF646464u);
    press(Qt::Key_M);
    EXPECT_EQ(shown(2, 0), pixel(2, 0));
    // A picture without alpha has no mask to show.
    open(write("sky.raw", test::skyRaw()));
    EXPECT_FALSE(form.AidControls->action(ViewAction::Mask)->isEnabled());
}

TEST_F(ViewAidsWidgetTest, GlyphCellsFrameEveryCellAndNameTheCellUnderThePointer)
{
    open(write("font.pc", test::cellsFont()));
    QAction* cells = form.AidControls->action(ViewAction::GlyphCells);
    EXPECT_TRUE(cells->isEnabled());
    EXPECT_EQ(cells->shortcut(), QKeySequence(Qt::Key_G));
    press(Qt::Key_G);
    ASSERT_TRUE(cells->isChecked());
    for (int zoom : {100, 400}) {
        SCOPED_TRACE(zoom);
        form.AidControls->setZoom(zoom);
        const int s = zoom / 100 * scale();
        // What the window shows is the core's composition, pixel for pixel.
        const QImage area = shownArea(QRect(0, 0, 256 * zoom / 100, 80 * zoom / 100));
        std::vector<std::uint32_t> core(std::size_t(area.width()) * std::size_t(area.height()));
        composeView(form.document(), form.view(), form.SourceImage->devicePixelRatioF(),
                    {0, 0, area.width(), area.height()}, core.data(), std::size_t(area.width()));
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                ASSERT_EQ(area.pixel(x, y), core[std::size_t(y) * std::size_t(area.width()) + std::size_t(x)] | 0xFF000000u)
                    << x << ", " << y;
        // `!` is 174, 52, 4 x 13: its frame's corners, and the stray pixel in the warning colour.
        EXPECT_EQ(area.pixel(174 * s, 52 * s), kFrameTopLeft);
        EXPECT_EQ(area.pixel(178 * s - 1, 65 * s - 1), kFrameBottomRight);
        EXPECT_EQ(area.pixel(178 * s - 1, 52 * s), test::kCellGrey);
        EXPECT_EQ(area.pixel(test::kStrayX * s, test::kStrayY * s), kOutsideCellColour);
    }
    form.AidControls->setZoom(100);
    // The readout and the image's tooltip name the cell under the pointer.
    const std::string a = "`A` (byte 65), cell 32: 130, 13, 14 x 13 (empty); also draws Ä Â";
    form.SourceImage->OnHover(QPoint(131, 14));
    EXPECT_TRUE(panel().endsWith(QString::fromStdString("  |  " + a))) << panel().toStdString();
    EXPECT_EQ(form.SourceImage->toolTipAt(QPointF(131.5, 14.5)).toStdString(), a);
    EXPECT_EQ(form.SourceImage->toolTipAt(QPointF(41.5, 5.5)).toStdString(),
              "x 41, y 5: drawn outside every glyph cell: the game never shows it");
    EXPECT_EQ(form.SourceImage->toolTipAt(QPointF(41.5, 6.5)), QString());
    // The menu saves the guide.
    if (kindSupported(ikPng)) {
        QAction* guide = entry(menuAt(QPoint(5, 5)), "Save the glyph cell guide as PNG...");
        ASSERT_NE(guide, nullptr);
        w.prompts.choices.push_back({path("guide.png").toStdString()});
        guide->trigger();
        TBitmap saved;
        loadImageFile(ikPng, ::test::fromUtf8(path("guide.png").toStdString()), saved);
        EXPECT_EQ(saved.Width(), 256);
    }
    press(Qt::Key_G);
    EXPECT_EQ(shown(174, 52), test::kCellGrey) << "off again";
}

TEST_F(ViewAidsWidgetTest, PageKeysStepThroughTheScreensAndOneScreenIsSavedOnItsOwn)
{
    const QString pack = write("pack.str", test::screenStr(5));
    open(pack);
    QScrollBar* v = form.SourceBox->verticalScrollBar();
    EXPECT_TRUE(panel().contains("Screen 1 of 5")) << panel().toStdString();
    press(Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 480);
    EXPECT_TRUE(panel().contains("Screen 2 of 5")) << panel().toStdString();
    v->setValue(700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel().contains("Screen 2 of 5"));
    press(Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 480);
    press(Qt::Key_PageUp);
    EXPECT_EQ(v->value(), 0);
    // Zoomed out to 50 %, a screen is 240 rows of the view.
    press(Qt::Key_Minus, Qt::ControlModifier);
    v->setValue(0);
    press(Qt::Key_PageDown);
    EXPECT_EQ(v->value(), 240);
    EXPECT_TRUE(panel().contains("Screen 2 of 5")) << panel().toStdString();
    press(Qt::Key_0, Qt::ControlModifier);

    // The screen under the cursor, from the context menu, through the Save-as writer.
    TBitmap strip;
    decodeImage(ikScreenStr, readFile(pack), strip);
    struct Case {
        const char* name;
        TImageKind kind;
    };
    for (const Case& c : {Case{"two.bmp", ikBmp}, Case{"two.png", ikPng}}) {
        if (!kindSupported(c.kind))
            continue;
        SCOPED_TRACE(c.name);
        QAction* save = entry(menuAt(QPoint(10, 480 + 5)), "Save screen 2 as BMP or PNG...");
        ASSERT_NE(save, nullptr);
        w.prompts.choices.push_back({path(c.name).toStdString()});
        save->trigger();
        EXPECT_EQ(w.prompts.dialogs.back().fileName, path("screen-02.bmp").toStdString());
        TBitmap screen = screenOf(strip, 1);
        EXPECT_TRUE(readFile(path(c.name)) == encodeImage(c.kind, screen));
        EXPECT_EQ(form.Gauge->Progress(), 100);
    }
    // Any other extension writes nothing and says so.
    w.prompts.choices.push_back({path("two.pak").toStdString()});
    entry(menuAt(QPoint(10, 5)), "Save screen 1 as BMP or PNG...")->trigger();
    EXPECT_FALSE(QFileInfo::exists(path("two.pak")));
    ASSERT_EQ(informations().size(), 1u);
    EXPECT_TRUE(informations()[0].starts_with("Nothing was saved")) << informations()[0];
    // The pack itself is untouched.
    EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == test::screenStr(5));

    // Not a pack: the page keys scroll by a page as before.
    open(write("tall.bmp", test::bmp24(300, 2000, 7)));
    EXPECT_FALSE(form.AidControls->action(ViewAction::NextScreen)->isEnabled());
    press(Qt::Key_PageDown);
    EXPECT_EQ(v->value(), v->pageStep());
    EXPECT_FALSE(panel().contains("Screen"));
}

TEST_F(ViewAidsWidgetTest, ThePixelUnderTheCursorAndWhatTheFileIsShowInTheSecondPanel)
{
    EXPECT_FALSE(form.ViewPanel->isVisible()) << "one panel until a file is open";
    const QString pack = write("pack.str", test::screenStr(3));
    open(pack);
    EXPECT_EQ(form.StatusBar1->panelText(), pack) << "the first panel keeps the path";
    EXPECT_TRUE(form.ViewPanel->isVisible());
    EXPECT_EQ(panel(), "screen STR, 640 x 1440, 15-bit, 1843200 bytes, 3 screens  |  Screen 1 of 3");
    EXPECT_TRUE(form.ViewPanel->OnToolTip().contains("kind=screen-str width=640 height=1440 depth=15 screens=3"));
    // Where the bar has room for both, both show whole, the view panel right of the path.
    const QLabel* path = form.StatusBar1->panel();
    form.resize(1200, form.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(path->text(), QDir::toNativeSeparators(pack)) << "shortened with room to spare";
    EXPECT_EQ(form.ViewPanel->text(), form.ViewPanel->panelText());
    EXPECT_GE(form.ViewPanel->x(), path->geometry().right()) << "right of the path";

    QTest::mouseMove(form.SourceImage, QPoint(7, 2));
    QCoreApplication::processEvents();
    const std::optional<std::string> readout = pixelReadout(form.WorkingBitmap(), 7, 2);
    ASSERT_TRUE(readout);
    EXPECT_EQ(panel(), QString::fromStdString(*readout) + "  |  Screen 1 of 3");
    EXPECT_TRUE(panel().contains("x 7, y 2: 0x")) << panel().toStdString();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form.SourceImage, &leave);
    EXPECT_TRUE(panel().startsWith("screen STR"));
}

TEST_F(ViewAidsWidgetTest, InANarrowWindowThePixelAndTheFactsComeBeforeTheFolders)
{
    // A font that ends early, in a folder with a long name, in the narrowest window. Blank, so its
    // facts name no pixels outside the glyph cells, which would make them longer than the room.
    ASSERT_TRUE(QDir(dir.path()).mkpath("a folder with a rather long name/and another one"));
    const QString font = write("a folder with a rather long name/and another one/short.pc", Bytes(100000, 0));
    open(font);
    form.resize(1, 1);
    QCoreApplication::processEvents();
    const QLabel* path = form.StatusBar1->panel();
    // The file's name stays, the folders give way; the whole text is in the tooltip.
    EXPECT_TRUE(path->text().startsWith(QString(QChar(0x2026)) + QDir::separator() + "short.pc")) << path->text().toStdString();
    EXPECT_TRUE(path->toolTip().endsWith("the rest is black")) << path->toolTip().toStdString();
    // What the file is shows whole beside it.
    EXPECT_EQ(form.ViewPanel->text(), form.ViewPanel->panelText());
    // And so does the pixel under the pointer, its alpha included.
    QTest::mouseMove(form.SourceImage, QPoint(7, 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.ViewPanel->panelText().contains(", a ")) << panel().toStdString();
    EXPECT_EQ(form.ViewPanel->text(), form.ViewPanel->panelText());
}

TEST_F(ViewAidsWidgetTest, TheContextMenuListsEveryAidWithItsKeyCheckedWhenOn)
{
    open(write("uklogo.raw", logoWithKeyRuns(5)));
    press(Qt::Key_T);
    QList<QAction*> actions = menuAt(QPoint(300, 300));
    struct Case {
        const char* text;
        QKeySequence key;
    };
    const Case aids[] = {
        {"Zoom in", QKeySequence(Qt::CTRL | Qt::Key_Plus)}, {"Zoom out", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Zoom to 100 %", QKeySequence(Qt::CTRL | Qt::Key_0)}, {"Tiled view (3 x 3)", QKeySequence(Qt::Key_T)},
        {"Game transparency", QKeySequence(Qt::Key_A)},       {"Font mask", QKeySequence(Qt::Key_M)},
    };
    for (const Case& c : aids) {
        QAction* a = entry(actions, c.text);
        ASSERT_NE(a, nullptr) << c.text;
        EXPECT_EQ(a->shortcut(), c.key) << c.text;
    }
    EXPECT_TRUE(entry(actions, "Tiled view (3 x 3)")->isChecked());
    EXPECT_FALSE(entry(actions, "Game transparency")->isChecked());
    EXPECT_TRUE(entry(actions, "100 %")->isChecked());
    // The pixel clicked heads the menu; a logo adds its key, and has no screens.
    EXPECT_EQ(menu.actions().first()->text().toStdString(), *pixelReadout(form.WorkingBitmap(), 300, 300 - 256));
    EXPECT_NE(entry(actions, "Logo key"), nullptr);
    EXPECT_EQ(entry(actions, "Next screen"), nullptr);

    // Chosen from the menu, an aid is on and checked the next time.
    entry(actions, "Game transparency")->trigger();
    entry(menuAt(QPoint(5, 5)), "400 %")->trigger();
    EXPECT_EQ(form.view().aids().zoomPercent, 400);
    actions = menuAt(QPoint(5, 5));
    EXPECT_TRUE(entry(actions, "Game transparency")->isChecked());
    EXPECT_TRUE(entry(actions, "400 %")->isChecked());
    EXPECT_FALSE(entry(actions, "100 %")->isChecked());

    // A pack lists its screens with their keys.
    open(write("pack.str", test::screenStr(2)));
    actions = menuAt(QPoint(5, 5));
    EXPECT_EQ(entry(actions, "Next screen")->shortcut(), QKeySequence(Qt::Key_PageDown));
    EXPECT_EQ(entry(actions, "Previous screen")->shortcut(), QKeySequence(Qt::Key_PageUp));
    EXPECT_EQ(entry(actions, "Logo key"), nullptr);
}

TEST_F(ViewAidsWidgetTest, AidsChangeTheDrawingOnlyAndSaveAsWritesWhatWasOpened)
{
    Bytes font = test::fontPc();
    const QString original = write("font.pc", font);
    open(original);
    press(Qt::Key_T);
    press(Qt::Key_A);
    press(Qt::Key_M);
    press(Qt::Key_Plus, Qt::ControlModifier);
    form.SourceImage->grab();
    save(path("again.pc"));
    EXPECT_TRUE(readFile(path("again.pc")) == font);
    EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == font);
}

// Also run at a display scale of 150 %: 100 % still draws each image pixel on whole device pixels.
TEST_F(ViewAidsWidgetTest, NaturalSizeIsCrispAtEveryDisplayScale)
{
    open(write("sky.raw", test::skyRaw()));
    const double ratio = form.SourceImage->devicePixelRatioF();
    // The scaled run is scaled.
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {
        EXPECT_DOUBLE_EQ(ratio, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
    }
    const int n = scale();
    const QImage grabbed = form.SourceImage->grab(QRect(0, 0, 40, 40)).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GE(grabbed.width(), int(40 * ratio) - 1);
    // Every device pixel is exactly the colour of the image pixel it shows: nothing blended.
    for (int y = 0; y + 1 < grabbed.height(); ++y)
        for (int x = 0; x + 1 < grabbed.width(); ++x)
            ASSERT_EQ(grabbed.pixel(x, y), pixel(x / n, y / n)) << "device pixel " << x << ", " << y << " at " << ratio;
    press(Qt::Key_Plus, Qt::ControlModifier);
    const QImage zoomed = form.SourceImage->grab(QRect(0, 0, 20, 20)).toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y + 1 < zoomed.height(); ++y)
        for (int x = 0; x + 1 < zoomed.width(); ++x)
            ASSERT_EQ(zoomed.pixel(x, y), pixel(x / (2 * n), y / (2 * n))) << x << ", " << y;
}

} // namespace
} // namespace vorlane

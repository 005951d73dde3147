#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include "desktop/window_fit.h"
#include "app/qt_geometry.h"
#include "gui_test_support.h"

namespace vorlane {
namespace {

class HelpFormTest : public ::testing::Test {
protected:
    void SetUp() override { w.show(); }
    test::Windows w;
    TFormHelp& help = *w.help;
};

TEST_F(HelpFormTest, StartsHiddenWithItsLayout)
{
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(help.windowTitle(), "   Help");
    EXPECT_EQ(help.size(), QSize(336, 497));
    EXPECT_EQ(help.MemoHelp->geometry(), QRect(0, 0, 336, 457));
    EXPECT_EQ(help.ButtonClose->geometry(), QRect(129, 465, 75, 25));
    EXPECT_EQ(help.ButtonClose->text(), "Close");
    EXPECT_FALSE(help.MemoHelp->isReadOnly());
    EXPECT_TRUE(help.MemoHelp->tabChangesFocus());
    EXPECT_EQ(help.MemoHelp->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(help.MemoHelp->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(help.MemoHelp->palette().color(QPalette::Base), QColor(185, 211, 244));
    EXPECT_EQ(help.MemoHelp->font().pixelSize(), 8);
    EXPECT_FALSE(help.testAttribute(Qt::WA_QuitOnClose));  // closing the main window ends the program
}

TEST_F(HelpFormTest, FirstShowingCentresOverTheMainWindowLaterOnesKeepItsPlace)
{
    const QRect mainOuter = w.main->frameGeometry();
    const QRect available = w.main->screen()->availableGeometry();
    w.main->SpeedButtonHelp->click();
    ASSERT_TRUE(help.isVisible());
    // The described outer size, all of it client area where there is no frame, as the main
    // window's; centred over the main window, then moved up into the screen where it would end
    // below it (the 800 x 600 offscreen screen).
    const QSize outer(344, 524);
    EXPECT_EQ(help.frameGeometry().size(), outer);
    const Point at = centreOver(fromQt(mainOuter), fromQt(outer));
    EXPECT_EQ(help.frameGeometry(), toQt(keepWithin(Rect{at.x, at.y, 344, 524}, fromQt(available))));
    EXPECT_TRUE(available.contains(help.frameGeometry()));

    help.move(40, 30);
    help.MemoHelp->setPlainText(help.MemoHelp->toPlainText() + "\nmy note");
    help.MemoHelp->moveCursor(QTextCursor::End);
    help.MemoHelp->verticalScrollBar()->setValue(17);
    help.ButtonClose->click();
    EXPECT_FALSE(help.isVisible());

    w.main->move(500, 300);
    w.main->SpeedButtonHelp->click();
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.pos(), QPoint(40, 30));
    EXPECT_TRUE(help.MemoHelp->toPlainText().endsWith("my note"));
    EXPECT_EQ(help.MemoHelp->textCursor().position(), help.MemoHelp->document()->characterCount() - 1);
    EXPECT_EQ(help.MemoHelp->verticalScrollBar()->value(), 17);

    // A click while shown only brings it to the front.
    w.main->SpeedButtonHelp->click();
    EXPECT_EQ(help.pos(), QPoint(40, 30));
}

TEST_F(HelpFormTest, OnlyTheHeightChangesAndTheControlsFollowIt)
{
    w.main->SpeedButtonHelp->click();
    help.resize(600, 700);
    EXPECT_EQ(help.frameGeometry().width(), 344);
    EXPECT_EQ(help.MemoHelp->geometry(), QRect(0, 0, help.width(), help.height() - 40));
    EXPECT_EQ(help.ButtonClose->geometry().bottom() + 1, help.height() - 7);
    EXPECT_EQ(help.ButtonClose->x(), 129);

    help.resize(344, 120);
    EXPECT_EQ(help.frameGeometry().height(), 300);
}

TEST_F(HelpFormTest, AFrameThatArrivesAfterPlacingKeepsTheOuterRectangleOnTheScreen)
{
    // A window of the help window's limits placed while its frame was still unknown; the fixed
    // width narrows the client as soon as the frame arrives.
    QWidget window(nullptr, Qt::Window);
    WindowFrame frame(QSize(344, 300), QSize(344, 600));
    const QRect available(0, 0, 800, 600);
    window.resize(344, 524);
    frame.applyLimits(&window);
    frame.place(&window, QRect(258, 76, 344, 524));
    window.show();
    frame.update(&window, QMargins(1, 20, 1, 5), available);
    EXPECT_EQ(window.geometry(), QRect(259, 96, 342, 499));
    EXPECT_EQ(window.geometry().marginsAdded(QMargins(1, 20, 1, 5)), QRect(258, 76, 344, 524));

    // Resized by the user since: a new frame changes the limits only, not the place.
    window.resize(342, 400);
    const QPoint resizedAt = window.pos();
    frame.update(&window, QMargins(4, 27, 4, 4), available);
    EXPECT_EQ(window.pos(), resizedAt);
    EXPECT_EQ(window.size(), QSize(336, 400));
}

} // namespace
} // namespace vorlane

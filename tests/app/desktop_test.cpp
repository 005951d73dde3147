// The ways into the program a desktop adds: a file named at start, a dropped file, the keyboard;
// and the parts of the windows a desktop shows (captions, dialog patterns, status-bar font).
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "app/outside_files.h"
#include "tests/commands/command_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;
using Access = MainFormTestAccess;

class DesktopTest : public test::CommandTest {
protected:
    // What a window shows and keeps after a file reached it, to compare two ways of opening.
    struct Outcome {
        QString currentFile;
        QString loadPath;
        QString status;
        QRect outer;
        QSize image;
        Bytes rows;
        QStringList informations;
        bool operator==(const Outcome&) const = default;
    };
    static Outcome outcome(TMainForm& f, TImageKind kind, const QStringList& informations)
    {
        return {Access::currentFile(f), Access::loadPath(f, kind), f.StatusBar1->panelText(), f.frameGeometry(),
                f.SourceImage->size(), test::packedRows(f.WorkingBitmap()), informations};
    }
    // The same file chosen in the Open dialog of a window fresh from program start.
    Outcome openedThroughTheDialog(const QString& file, TImageKind kind)
    {
        test::Windows fresh;
        fresh.show();
        fresh.main->OpenDialog->OnExecute = [&](TFileDialog& d) {
            d.FileName = file;
            return true;
        };
        const QStringList before = informations;
        fresh.main->btnOpenClick();
        const QStringList shown = informations.mid(before.size());
        informations = before;
        return outcome(*fresh.main, kind, shown);
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST(StartupFile, FirstPlainArgumentAsAFullName)
{
    const QString here = QDir::currentPath();
    struct Case {
        QStringList arguments;  // Qt's own options already taken out
        QString expected;
    };
    const Case cases[] = {
        {{"vorlane"}, ""},
        {{"vorlane", "/games/data/uklogo.pak"}, "/games/data/uklogo.pak"},
        {{"vorlane", "title.pak", "other.pak"}, here + "/title.pak"},
        {{"vorlane", "--unknown", "sub/../sky.raw"}, here + "/sky.raw"},
        {{"vorlane", "", "-", "font.pc"}, here + "/font.pc"},
        {{"vorlane", "--", "-dash.str"}, here + "/-dash.str"},
        {{"vorlane", "-x", "--"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_EQ(startupFile(c.arguments), c.expected);
    }
}

TEST_F(DesktopTest, AFileNamedAtStartOpensAsIfChosenInTheDialog)
{
    const QString logo = write("Title.PAK", test::logoPak(test::logoRaw()));
    const QString badRaw = write("short.raw", Bytes(1000, 7));
    const QString notes = write("notes.txt", Bytes(10, 'x'));
    struct Case {
        QString file;
        TImageKind kind;
    };
    for (const Case& c : {Case{logo, ikLogoPak}, Case{badRaw, ikLogoRaw}, Case{notes, ikBmp}}) {
        SCOPED_TRACE(c.file.toStdString());
        const Outcome expected = openedThroughTheDialog(c.file, c.kind);

        test::Windows started;
        started.show();
        const QStringList before = informations;
        openAtStart(*started.main, startupFile({"vorlane", c.file, path("ignored.pak")}));
        // Nothing happens before the event loop runs, so the window is there for any message.
        EXPECT_TRUE(Access::currentFile(*started.main).isEmpty());
        settle();
        EXPECT_EQ(outcome(*started.main, c.kind, informations.mid(before.size())), expected);
    }
    EXPECT_EQ(openedThroughTheDialog(logo, ikLogoPak).image, QSize(512, 256));
    const Outcome refused = openedThroughTheDialog(notes, ikBmp);
    ASSERT_EQ(refused.informations.size(), 1);
    EXPECT_TRUE(refused.informations[0].contains("cannot open this kind of file"));
    EXPECT_TRUE(refused.status.isEmpty());
}

TEST_F(DesktopTest, ADroppedLocalFileOpensAsIfChosenInTheDialog)
{
    const QString sky = write("sky.raw", test::skyRaw());
    const Outcome expected = openedThroughTheDialog(sky, ikSkyRaw);

    QMimeData remoteOnly;
    remoteOnly.setUrls({QUrl("https://example.org/sky.raw")});
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &remoteOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData data;
    data.setUrls({QUrl("https://example.org/other.raw"), QUrl::fromLocalFile(sky), QUrl::fromLocalFile(path("x.pak"))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    EXPECT_EQ(outcome(form, ikSkyRaw, informations), expected);

    // A dropped folder is no kind of file: said so, and the picture and its name stay.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enterFolder(QPoint(50, 50), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enterFolder);
    QDropEvent dropFolder(QPointF(50, 50), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &dropFolder);
    settle();
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations[0].contains(QDir::toNativeSeparators(dir.path()))) << informations[0].toStdString();
    EXPECT_EQ(form.StatusBar1->panelText(), sky);
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));
}

TEST_F(DesktopTest, KeysRunTheCommandsAndScrollTheStrip)
{
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    int opens = 0;
    int saves = 0;
    open(write("pack.str", test::screenStr(10)));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.OpenDialog->OnExecute = [&](TFileDialog&) { return ++opens, false; };
    form.SaveDialog->OnExecute = [&](TFileDialog&) { return ++saves, false; };

    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opens, 1);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(saves, 2);
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QScrollBar* v = form.SourceBox->verticalScrollBar();
    ASSERT_GT(v->maximum(), 0);
    QTest::keyClick(&form, Qt::Key_End);
    EXPECT_EQ(v->value(), v->maximum());
    QTest::keyClick(&form, Qt::Key_Home);
    EXPECT_EQ(v->value(), 0);

    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_TRUE(FormHelp->isVisible());
    EXPECT_EQ(form.windowTitle(), "   Vorlane v2.0");
    EXPECT_EQ(FormHelp->windowTitle(), "   Help");
}

TEST_F(DesktopTest, ANewImageStartsAtItsTopLeftCornerWithRoomForItsScrollBar)
{
    // A strip taller than the screen: the height is capped and a vertical scroll bar appears,
    // with room for it in the width.
    open(write("ten.str", test::screenStr(10)));
    QCoreApplication::processEvents();
    QScrollBar* h = form.SourceBox->horizontalScrollBar();
    QScrollBar* v = form.SourceBox->verticalScrollBar();
    ASSERT_TRUE(v->isVisible());
    EXPECT_FALSE(h->isVisible());
    EXPECT_GE(form.SourceBox->viewport()->width(), 640);

    v->setValue(v->maximum());
    open(write("twenty.str", test::screenStr(20)));
    QCoreApplication::processEvents();
    EXPECT_EQ(v->value(), 0);
    EXPECT_EQ(h->value(), 0);

    // A picture wider than the screen: the width is capped and a horizontal scroll bar appears,
    // with room for it in the height.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    open(write("wide.bmp", test::bmp24(screen.width() + 400, 200, 3)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(h->isVisible());
    EXPECT_FALSE(v->isVisible());
    EXPECT_GE(form.SourceBox->viewport()->height(), 200);
}

TEST_F(DesktopTest, StatusBarUsesTheSystemsStatusBarFont)
{
    EXPECT_EQ(form.StatusBar1->font(), QApplication::font("QStatusBar"));
    EXPECT_NE(form.font(), QApplication::font("QStatusBar"));  // so the window's font did not win
}

TEST(MessageBoxes, CarryTheProgramsNameAsTheirTitle)
{
    test::guiApp();
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->accept();
        }
    });
    showInformation(nullptr, "Done.");
    EXPECT_EQ(title, "Vorlane");
}

TEST(FileDialogFilters, PatternsFollowTheDialogsLetterCase)
{
    auto matches = [](const QStringList& filters, int entry, const QString& name) {
        const QString patterns = filters[entry - 1].section('(', -1).chopped(1);
        for (const QString& p : patterns.split(' '))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch())
                return true;
        return false;
    };

    // One entry per kind this build supports, after the combined one.
    const std::span<const ImageKindInfo> kinds = imageKinds();
    const auto entries =
        std::count_if(kinds.begin(), kinds.end(), [](const ImageKindInfo& info) { return kindSupported(info.kind); }) + 1;

    // A dialog that tells case apart gets patterns that match either case.
    const QStringList caseFree = qtNameFilters(QString::fromStdString(filterString()), PatternCase::Sensitive);
    ASSERT_EQ(caseFree.size(), entries);
    EXPECT_TRUE(caseFree[3].startsWith("TRLE, TR4, TR5 Logo Image (*.pak) ("));
    EXPECT_TRUE(matches(caseFree, 1, "title.pak"));
    EXPECT_TRUE(matches(caseFree, 1, "FONT.PC"));
    EXPECT_TRUE(matches(caseFree, 1, "Sky.Raw"));
    EXPECT_FALSE(matches(caseFree, 1, "notes.txt"));
    EXPECT_TRUE(matches(caseFree, 4, "LOGO.PAK"));
    EXPECT_TRUE(matches(caseFree, 4, "logo.pak"));
    EXPECT_FALSE(matches(caseFree, 4, "logo.bmp"));
    if (kindSupported(ikPng)) {
        EXPECT_TRUE(matches(caseFree, imageKindInfo(ikPng).filterIndex, "Font.Png"));
    }

    // One that ignores case gets the plain patterns, which its shell understands.
    const QStringList plain = qtNameFilters(QString::fromStdString(filterString()), PatternCase::Insensitive);
    ASSERT_EQ(plain.size(), entries);
    EXPECT_EQ(plain[0], kindSupported(ikPng) ? "TR Special Image Files (*.BMP *.RAW *.PAK *.STR *.PC *.PNG)"
                                             : "TR Special Image Files (*.BMP *.RAW *.PAK *.STR *.PC)");
    EXPECT_EQ(plain[6], "TRLE Sky Graphics (*.raw) (*.RAW)");
    EXPECT_FALSE(plain.join(' ').contains('['));
}

TEST(FileDialogNames, AnExistingFileThatOnlyLetterCaseTellsApartIsMeant)
{
    struct Case {
        const char* name;
        QStringList folder;
        const char* meant;  // empty: none
    };
    const Case cases[] = {
        {"UKLOGO.pak", {"UKLOGO.PAK", "other.pak"}, "UKLOGO.PAK"},
        {"uklogo.pak", {"UKLOGO.PAK"}, "UKLOGO.PAK"},
        {"UKLOGO.pak", {"UKLOGO.pak", "UKLOGO.PAK"}, ""},           // the name itself is there
        {"UKLOGO.pak", {"uklogo.PAK", "UKLOGO.Pak"}, "UKLOGO.Pak"},  // the typed part kept first
        {"Title.bmp", {"title.BMP", "TITLE.BMP"}, "TITLE.BMP"},      // else the first in name order
        {"UKLOGO.pak", {"UKLOGO.PAK.bak", "UKLOGO"}, ""},
        {"sky.raw", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameNameButForCase(c.name, c.folder), QString(c.meant));
    }
}

TEST_F(DesktopTest, TheSaveDialogAnswersABareNameWithTheGamesFileAndAsksFirst)
{
    // The toolkit's own dialog, typed into as a user would.
    const QString game = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});
    ASSERT_TRUE(QDir(dir.path()).mkdir("uklogo"));  // a folder typed is still a folder
    TSaveDialog& dialog = *form.SaveDialog;
    dialog.OnExecute = nullptr;
    dialog.FilterIndex = imageKindInfo(ikLogoPak).filterIndex;
    dialog.FileName = path("logo");
    QString asked;
    auto typeAndAccept = [&](const QString& typed, bool replace) {
        QTimer::singleShot(0, [&, typed, replace] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            // Typed into the name field, which has the focus meanwhile.
            auto* field = shown->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            QApplication::setActiveWindow(shown);
            field->setFocus();
            field->setText(typed);
            EXPECT_TRUE(field->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " active " << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
            QTimer::singleShot(0, [&, shown, replace] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    asked = box->text();
                    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                }
                if (!replace)
                    shown->reject();
            });
            QMetaObject::invokeMethod(shown, "accept");
        });
    };
    typeAndAccept("UKLOGO", false);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(asked.startsWith("UKLOGO.PAK")) << asked.toStdString();

    asked.clear();
    typeAndAccept("UKLOGO", true);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(asked.startsWith("UKLOGO.PAK")) << asked.toStdString();
    EXPECT_EQ(dialog.FileName, game);
    EXPECT_EQ(dialog.FilterIndex, imageKindInfo(ikLogoPak).filterIndex);
    EXPECT_EQ(meantSaveName(path("uklogo"), dialog.FilterIndex, "BMP"), path("uklogo"));
}

} // namespace
} // namespace vorlane

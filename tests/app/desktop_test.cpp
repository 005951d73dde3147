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

#include "app/file_dialogs.h"
#include "app/outside_files.h"
#include "app/qt_prompts.h"
#include "tests/app/gui_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;

class DesktopTest : public test::GuiTest {
protected:
    // What a window shows and keeps after a file reached it, to compare two ways of opening.
    struct Outcome {
        std::string currentFile;
        std::string loadPath;
        QString status;
        QRect outer;
        QSize image;
        Bytes rows;
        std::vector<std::string> informations;
        bool operator==(const Outcome&) const = default;
    };
    static Outcome outcome(test::Windows& windows, TImageKind kind)
    {
        TMainForm& f = *windows.main;
        return {f.document().FCurrentFile, f.document().FLoadPath[kind], f.StatusBar1->panelText(),
                f.frameGeometry(), f.SourceImage->size(), test::packedRows(f.WorkingBitmap()),
                windows.prompts.informations};
    }
    // The same file chosen in the Open dialog of a window fresh from program start.
    Outcome openedThroughTheDialog(const QString& file, TImageKind kind)
    {
        test::Windows fresh;
        fresh.show();
        fresh.prompts.choices.push_back({file.toStdString()});
        fresh.main->btnOpenClick();
        return outcome(fresh, kind);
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
        openAtStart(*started.main, startupFile({"vorlane", c.file, path("ignored.pak")}));
        // Nothing happens before the event loop runs, so the window is there for any message.
        EXPECT_TRUE(started.main->document().FCurrentFile.empty());
        settle();
        EXPECT_EQ(outcome(started, c.kind), expected);
    }
    EXPECT_EQ(openedThroughTheDialog(logo, ikLogoPak).image, QSize(512, 256));
    const Outcome refused = openedThroughTheDialog(notes, ikBmp);
    ASSERT_EQ(refused.informations.size(), 1u);
    EXPECT_NE(refused.informations[0].find("cannot open this kind of file"), std::string::npos);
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
    EXPECT_EQ(outcome(w, ikSkyRaw), expected);

    // A dropped folder is no kind of file: said so, and the picture and its name stay.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enterFolder(QPoint(50, 50), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enterFolder);
    QDropEvent dropFolder(QPointF(50, 50), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &dropFolder);
    settle();
    ASSERT_EQ(informations().size(), 1u);
    EXPECT_NE(informations()[0].find(QDir::toNativeSeparators(dir.path()).toStdString()), std::string::npos)
        << informations()[0];
    EXPECT_EQ(form.StatusBar1->panelText(), sky);
    EXPECT_EQ(form.SourceImage->size(), QSize(256, 256));
}

TEST_F(DesktopTest, KeysRunTheCommandsAndScrollTheStrip)
{
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    open(write("pack.str", test::screenStr(10)));
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    w.prompts.clear();
    auto titles = [&] {
        std::vector<std::string> shown;
        for (const auto& d : w.prompts.dialogs)
            shown.push_back(d.title);
        return shown;
    };
    const std::string load = "   --- Load Tomb Raider Special Image Files ---";
    const std::string saveTitle = "   --- Save Tomb Raider Special Image Files ---";
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(titles(), std::vector<std::string>{load});
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(titles(), (std::vector<std::string>{load, saveTitle, saveTitle}));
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

// The box Qt shows next, read and answered with `button` once it is up.
struct NextBox {
    QString title, text;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    explicit NextBox(QMessageBox::StandardButton button)
    {
        QTimer::singleShot(0, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                if (box->defaultButton())
                    defaultButton = box->standardButton(box->defaultButton());
                box->button(button)->click();
            }
        });
    }
};

// The box with buttons of its own Qt shows next, read and answered with the button of that text.
struct ChoiceBox {
    QStringList texts;
    QString defaultText, escapeText;
    explicit ChoiceBox(const QString& press)
    {
        QTimer::singleShot(0, [this, press] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAbstractButton* pressed = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                texts << button->text();
                if (button->text() == press)
                    pressed = button;
            }
            // In the order the core gave them, whatever order the platform lays them out in.
            std::sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
                const QStringList order{"Save", "Don't save", "Cancel"};
                return order.indexOf(a) < order.indexOf(b);
            });
            if (box->defaultButton())
                defaultText = box->defaultButton()->text();
            if (box->escapeButton())
                escapeText = box->escapeButton()->text();
            if (pressed)
                pressed->click();
        });
    }
};

TEST(MessageBoxes, CarryTheProgramsNameAndTheDefaultTheCoreAsksFor)
{
    test::guiApp();
    QtPrompts prompts(nullptr);
    {
        NextBox box(QMessageBox::Ok);
        prompts.inform("Done.");
        EXPECT_EQ(box.title, "Vorlane");
        EXPECT_EQ(box.text, "Done.");
    }
    {
        NextBox box(QMessageBox::No);
        EXPECT_EQ(prompts.ask("Keep it?", Answer::Yes), Answer::No);
        EXPECT_EQ(box.defaultButton, QMessageBox::Yes);
    }
    {
        NextBox box(QMessageBox::Yes);
        EXPECT_EQ(prompts.ask("Replace it?", Answer::No), Answer::Yes);
        EXPECT_EQ(box.defaultButton, QMessageBox::No);
    }
    // A choice shows the core's own button texts, Enter on its default and Escape on its cancel.
    const Choice close = closeQuestion("Save it?");
    for (int pressed = 0; pressed < 3; ++pressed) {
        ChoiceBox box(QString::fromStdString(close.buttons[std::size_t(pressed)]));
        EXPECT_EQ(prompts.choose(close), pressed);
        EXPECT_EQ(box.texts, (QStringList{"Save", "Don't save", "Cancel"}));
        EXPECT_EQ(box.defaultText, "Save");
        EXPECT_EQ(box.escapeText, "Cancel");
    }
}

TEST(MessageBoxes, AFailedCommandShowsOneErrorAndTheWindowGoesOn)
{
    test::guiApp();
    QTemporaryDir dir;
    // The window with Qt's own boxes, as the program shows it.
    TMainForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString gone = QDir::toNativeSeparators(dir.filePath("gone.pak"));
    int boxes = 0;
    QString said;
    // Every box that comes up is counted and closed, as long as the test runs.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            said = box->text();
            box->accept();
        }
    });
    watch.start(10);
    // A file dropped on the window that has gone meanwhile: opened from an event, outside any
    // handler of the core's caller.
    form.openChosenFile(gone);
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(said.contains(gone)) << said.toStdString();
    // The window goes on: the next file opens.
    QFile sky(dir.filePath("sky.raw"));
    ASSERT_TRUE(sky.open(QIODevice::WriteOnly));
    sky.write(QByteArray(196608, 7));
    sky.close();
    form.openChosenFile(sky.fileName());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(form.WorkingBitmap().Width(), 256);
    EXPECT_EQ(form.StatusBar1->panelText(), QDir::toNativeSeparators(sky.fileName()));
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
    const QStringList caseFree = qtNameFilters(imageFilter(), PatternCase::Sensitive);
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
        EXPECT_TRUE(matches(caseFree, filterIndexOf(ikPng), "Font.Png"));
    }

    // One that ignores case gets the plain patterns, which its shell understands.
    const QStringList plain = qtNameFilters(imageFilter(), PatternCase::Insensitive);
    ASSERT_EQ(plain.size(), entries);
    EXPECT_EQ(plain[0], kindSupported(ikPng) ? "TR Special Image Files (*.BMP *.RAW *.PAK *.STR *.PC *.PNG)"
                                             : "TR Special Image Files (*.BMP *.RAW *.PAK *.STR *.PC)");
    EXPECT_EQ(plain[6], "TRLE Sky Graphics (*.raw) (*.RAW)");
    EXPECT_FALSE(plain.join(' ').contains('['));
}

// Plays a user at the toolkit's own windows, one step for each window that comes up in turn:
// a file dialog is typed into and accepted (or cancelled, for an empty name), a message box
// answered with the button given.
class ScriptedUser {
public:
    struct Step {
        QString typed;                                       // a file dialog: the name typed
        QMessageBox::StandardButton button = QMessageBox::NoButton;  // a message box
    };
    explicit ScriptedUser(std::vector<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { act(); });
        timer_.start();
    }
    QStringList boxTexts;
    bool done() const { return next_ == steps_.size(); }

private:
    void act()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || done() || modal == last_)
            return;
        const Step& step = steps_[next_];
        if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && step.button == QMessageBox::NoButton) {
            last_ = modal;
            ++next_;
            if (step.typed.isEmpty()) {
                dialog->reject();
                return;
            }
            auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(field, nullptr);
            field->setText(step.typed);
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && step.button != QMessageBox::NoButton) {
            last_ = modal;
            ++next_;
            boxTexts << box->text();
            box->button(step.button)->click();
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QWidget* last_ = nullptr;
    QTimer timer_;
};

TEST_F(DesktopTest, TheSaveDialogAnswersABareNameWithTheGamesFileAndAsksFirst)
{
    // The toolkit's own dialog, typed into as a user would; the question comes from the core,
    // about the file it will write.
    const QString game = write("UKLOGO.PAK", Bytes{'o', 'l', 'd'});
    ASSERT_TRUE(QDir(dir.path()).mkdir("uklogo"));  // a folder typed is still a folder
    TSaveDialog& dialog = form.SaveDialog;
    dialog.FilterIndex = filterIndexOf(ikLogoPak);
    dialog.FileName = path("logo").toStdString();
    QtPrompts prompts(&form);
    {
        // No: the dialog comes back, and cancelling it ends the save.
        ScriptedUser user({{"UKLOGO"}, {"", QMessageBox::No}, {""}});
        EXPECT_FALSE(dialog.Execute(prompts));
        EXPECT_TRUE(user.done());
        ASSERT_EQ(user.boxTexts.size(), 1);
        EXPECT_TRUE(user.boxTexts[0].startsWith("UKLOGO.PAK already exists.")) << user.boxTexts[0].toStdString();
    }
    {
        ScriptedUser user({{"UKLOGO"}, {"", QMessageBox::Yes}});
        ASSERT_TRUE(dialog.Execute(prompts));
        EXPECT_TRUE(user.done());
        ASSERT_EQ(user.boxTexts.size(), 1);
        EXPECT_TRUE(user.boxTexts[0].startsWith("UKLOGO.PAK already exists.")) << user.boxTexts[0].toStdString();
        EXPECT_EQ(dialog.FileName, game.toStdString());
        EXPECT_EQ(dialog.FilterIndex, filterIndexOf(ikLogoPak));
    }
}

} // namespace
} // namespace vorlane

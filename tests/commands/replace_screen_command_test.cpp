// Replacing one screen of the shown pack from the image's context menu: the picture goes in, in the
// pack's colours, every other screen stays byte for byte, and Save as writes the pack as usual; a
// picture of the wrong size, or no picture, changes nothing.
#include <QAction>
#include <QMenu>

#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "tests/commands/command_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;

class ReplaceScreenCommandTest : public test::CommandTest {
protected:
    // The user right-clicks at `at` on the image and chooses `text` from the menu, picking `picture`
    // in the dialog (empty: cancels it).
    bool choose(QPoint at, const QString& text, const QString& picture)
    {
        QMenu menu;
        form.fillImageMenu(menu, at);
        for (QAction* action : menu.actions()) {
            if (action->text() != text)
                continue;
            form.ScreenPictureDialog->OnExecute = [picture](TFileDialog& d) {
                if (picture.isEmpty())
                    return false;
                d.FileName = picture;
                return true;
            };
            action->trigger();
            return true;
        }
        return false;
    }
    static Bytes screenOfPack(const Bytes& pack, int index)
    {
        const auto from = pack.begin() + std::ptrdiff_t(index * kScreenBytes);
        return Bytes(from, from + std::ptrdiff_t(kScreenBytes));
    }
};

TEST_F(ReplaceScreenCommandTest, APictureTakesTheScreenUnderTheCursorAndSaveAsWritesThePack)
{
    const Bytes original = test::screenStr(3);
    open(write("pack.str", original));
    const Bytes picture = test::bmp24(640, 480, 9);
    ASSERT_TRUE(choose(QPoint(20, 480 + 7), "Replace screen 2 from a picture...", write("new.bmp", picture)));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();

    // The screen holds the picture as saving it as a one-screen pack gives it.
    TBitmap expected;
    decodeImage(ikBmp, picture, expected);
    const Bytes expectedScreen = encodeImage(ikScreenStr, expected);
    TBitmap shown = screenOf(form.WorkingBitmap(), 1);
    EXPECT_TRUE(test::packedRows(shown) == expectedScreen);

    save(path("saved.str"));
    const Bytes saved = test::readFile(path("saved.str"));
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_TRUE(screenOfPack(saved, 0) == screenOfPack(original, 0));
    EXPECT_TRUE(screenOfPack(saved, 1) == expectedScreen);
    EXPECT_TRUE(screenOfPack(saved, 2) == screenOfPack(original, 2));
    EXPECT_TRUE(test::readFile(path("pack.str")) == original) << "the pack on disk waits for Save as";
}

TEST_F(ReplaceScreenCommandTest, AWrongPictureOrNoPictureChangesNothing)
{
    const Bytes original = test::screenStr(2);
    open(write("pack.str", original));

    ASSERT_TRUE(choose(QPoint(5, 5), "Replace screen 1 from a picture...", write("small.bmp", test::bmp24(320, 240, 3))));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("screen 1")) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("320 x 240")) << errors[0].toStdString();
    EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == original);

    ASSERT_TRUE(choose(QPoint(5, 5), "Replace screen 1 from a picture...", write("notes.txt", Bytes{1, 2, 3})));
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations[0].contains("notes.txt")) << informations[0].toStdString();
    ASSERT_TRUE(choose(QPoint(5, 5), "Replace screen 1 from a picture...", write("cut.bmp", test::head(test::bmp24(640, 480, 4), 40))));
    EXPECT_EQ(errors.size(), 2);
    ASSERT_TRUE(choose(QPoint(5, 5), "Replace screen 1 from a picture...", QString()));
    EXPECT_TRUE(test::packedRows(form.WorkingBitmap()) == original);
    EXPECT_EQ(MainFormTestAccess::currentFile(form), path("pack.str"));

    // Only a pack offers it.
    open(write("sky.raw", test::skyRaw()));
    EXPECT_FALSE(choose(QPoint(5, 5), "Replace screen 1 from a picture...", write("new.bmp", test::bmp24(640, 480, 5))));
}

} // namespace
} // namespace vorlane

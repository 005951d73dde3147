// One screen of the shown pack: saved on its own, or replaced from a picture, which goes in in the
// pack's colours while every other screen stays byte for byte; the pack is then marked changed
// until it is saved, and closing asks first. A picture of the wrong size, or none, changes nothing.
#include "desktop_fixture.h"
#include "desktop/kind_dialogs.h"

#include "image/kinds/screens.h"
#include "image/files/load_save.h"

namespace vorlane {
namespace {

using test::Bytes;
using test::contains;

class ReplaceScreenCommandTest : public test::DesktopTest {
protected:
    // The user chooses "Replace screen n" from the image's menu on `pixel` and picks `picture` in
    // the dialog (empty: cancels); false when the menu does not offer it.
    bool replace(Point pixel, const std::string& text, const std::string& picture)
    {
        for (const MenuItem& item : desktop.view.imageMenu(pixel, 1.0))
            if (item.command == MenuCommand::ReplaceScreen && item.text == text) {
                prompts().choices.push_back({picture});
                desktop.commands.replaceScreen(item.screen);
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
    const std::string pack = write("pack.str", original);
    open(pack);
    const Bytes newScreen = test::bmp24(640, 480, 9);
    window().clear();
    ASSERT_TRUE(replace({20, 480 + 7}, "Replace screen 2 from a picture...", write("new.bmp", newScreen)));
    EXPECT_TRUE(prompts().errors.empty()) << prompts().errors[0];
    EXPECT_EQ(prompts().dialogs.back().title, "   --- Replace One Screen of the Pack ---");
    EXPECT_EQ(window().changes, std::vector<PictureChange>{PictureChange::Edited});

    // The screen holds the picture as saving it as a one-screen pack gives it.
    TBitmap expected;
    decodeImage(ikBmp, newScreen, expected);
    const Bytes expectedScreen = encodeImage(ikScreenStr, expected);
    EXPECT_TRUE(test::packedRows(screenOf(picture(), 1)) == expectedScreen);

    // Changed and not saved: the status bar says so until a save.
    EXPECT_TRUE(document().modified());
    EXPECT_EQ(document().pathStatus(), pack + " (changed, not saved)");
    EXPECT_TRUE(readFile(pack) == original) << "the pack on disk waits for Save as";

    save(path("saved.str"));
    const Bytes saved = readFile(path("saved.str"));
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_TRUE(screenOfPack(saved, 0) == screenOfPack(original, 0));
    EXPECT_TRUE(screenOfPack(saved, 1) == expectedScreen);
    EXPECT_TRUE(screenOfPack(saved, 2) == screenOfPack(original, 2));
    EXPECT_FALSE(document().modified());
    EXPECT_EQ(document().pathStatus(), pack);
}

TEST_F(ReplaceScreenCommandTest, ClosingWithAReplacedScreenAsksFirst)
{
    const std::string pack = write("pack.str", test::screenStr(2));
    open(pack);
    // Nothing changed: the window closes without a word.
    EXPECT_TRUE(desktop.commands.mayClose());
    EXPECT_TRUE(prompts().closeQuestions.empty());

    ASSERT_TRUE(replace({5, 5}, "Replace screen 1 from a picture...", write("new.bmp", test::bmp24(640, 480, 2))));
    const Bytes changed = test::packedRows(picture());

    // Cancel: the window stays, the change with it.
    prompts().closeAnswer = CloseAnswer::Cancel;
    EXPECT_FALSE(desktop.commands.mayClose());
    ASSERT_EQ(prompts().closeQuestions.size(), 1u);
    EXPECT_TRUE(contains(prompts().closeQuestions[0], pack)) << prompts().closeQuestions[0];
    EXPECT_TRUE(contains(prompts().closeQuestions[0], "screen 1 replaced")) << prompts().closeQuestions[0];
    EXPECT_TRUE(document().modified());

    // Save, but the save dialog is cancelled: still open.
    prompts().closeAnswer = CloseAnswer::Save;
    prompts().choices.push_back({""});
    EXPECT_FALSE(desktop.commands.mayClose());
    EXPECT_TRUE(document().modified());

    // Save, written: it closes, the pack saved.
    prompts().choices.push_back({pack});
    EXPECT_TRUE(desktop.commands.mayClose());
    EXPECT_TRUE(readFile(pack) == changed);
    EXPECT_FALSE(document().modified());

    // Discard: it closes, nothing written.
    ASSERT_TRUE(replace({5, 485}, "Replace screen 2 from a picture...", path("new.bmp")));
    prompts().closeAnswer = CloseAnswer::Discard;
    EXPECT_TRUE(desktop.commands.mayClose());
    EXPECT_TRUE(readFile(pack) == changed);
}

// The close question's Save offers the changed file itself, whatever was saved before: Enter
// writes it back (after the question whether to replace it), and the window closes only then.
TEST_F(ReplaceScreenCommandTest, TheCloseQuestionsSaveWritesTheChangedFileBack)
{
    open(write("LOGO512.PAK", test::logoPak(test::logoRaw())));
    if (kindSupported(ikPng))
        save(path("art/LOGO512.png"));
    else
        save(path("art/LOGO512.bmp"));
    const std::string lastSaveName = document().FLastSaveName;
    const std::string pack = write("LOAD.STR", test::screenStr(3));
    open(pack);
    ASSERT_TRUE(replace({5, 965}, "Replace screen 3 from a picture...", write("new.bmp", test::bmp24(640, 480, 2))));
    const Bytes changed = test::packedRows(picture());

    prompts().clear();
    prompts().closeAnswer = CloseAnswer::Save;
    prompts().choices.push_back({test::FakePrompts::kEnter});
    EXPECT_TRUE(desktop.commands.mayClose());
    ASSERT_EQ(prompts().dialogs.size(), 1u);
    EXPECT_EQ(prompts().dialogs[0].fileName, pack);
    EXPECT_EQ(prompts().dialogs[0].filterIndex, filterIndexOf(ikScreenStr));
    EXPECT_EQ(prompts().questions, std::vector<std::string>{"LOAD.STR already exists.\nDo you want to replace it?"});
    EXPECT_TRUE(readFile(pack) == changed);
    if (kindSupported(ikPng)) {
        EXPECT_FALSE(exists(path("art/LOGO512.bmp"))) << "written from the last name saved";
    }
    EXPECT_FALSE(document().modified());
    // The Save-as command still presets from the name it last saved.
    EXPECT_EQ(document().FLastSaveName, lastSaveName);

    // A save that fails keeps the window open, the change still marked.
    ASSERT_TRUE(replace({5, 5}, "Replace screen 1 from a picture...", path("new.bmp")));
    std::filesystem::permissions(::test::fromUtf8(pack), std::filesystem::perms::all, std::filesystem::perm_options::remove);
    prompts().clear();
    prompts().choices.push_back({test::FakePrompts::kEnter});
    EXPECT_FALSE(desktop.commands.mayClose());
    std::filesystem::permissions(::test::fromUtf8(pack), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(prompts().errors.size(), 1u);
    EXPECT_TRUE(document().modified());
    EXPECT_TRUE(contains(document().pathStatus(), "(changed, not saved)"));
}

TEST_F(ReplaceScreenCommandTest, AWrongPictureOrNoPictureChangesNothing)
{
    const Bytes original = test::screenStr(2);
    open(write("pack.str", original));

    ASSERT_TRUE(replace({5, 5}, "Replace screen 1 from a picture...", write("small.bmp", test::bmp24(320, 240, 3))));
    ASSERT_EQ(prompts().errors.size(), 1u);
    EXPECT_TRUE(contains(prompts().errors[0], "screen 1")) << prompts().errors[0];
    EXPECT_TRUE(contains(prompts().errors[0], "320 x 240")) << prompts().errors[0];
    EXPECT_TRUE(test::packedRows(picture()) == original);

    ASSERT_TRUE(replace({5, 5}, "Replace screen 1 from a picture...", write("notes.txt", Bytes{1, 2, 3})));
    ASSERT_EQ(prompts().informations.size(), 1u);
    EXPECT_TRUE(contains(prompts().informations[0], "notes.txt")) << prompts().informations[0];
    ASSERT_TRUE(replace({5, 5}, "Replace screen 1 from a picture...",
                        write("cut.bmp", test::head(test::bmp24(640, 480, 4), 40))));
    EXPECT_EQ(prompts().errors.size(), 2u);
    ASSERT_TRUE(replace({5, 5}, "Replace screen 1 from a picture...", ""));
    EXPECT_TRUE(test::packedRows(picture()) == original);
    EXPECT_EQ(document().FCurrentFile, path("pack.str"));
    EXPECT_FALSE(document().modified());

    // Only a pack offers it.
    open(write("sky.raw", test::skyRaw()));
    EXPECT_FALSE(replace({5, 5}, "Replace screen 1 from a picture...", write("new.bmp", test::bmp24(640, 480, 5))));
}

TEST_F(ReplaceScreenCommandTest, OneScreenIsSavedOnItsOwnBesideThePack)
{
    const Bytes original = test::screenStr(3);
    open(write("pack.str", original));
    const std::vector<MenuItem> menu = desktop.view.imageMenu(Point{3, 2 * 480 + 1}, 1.0);
    const auto item =
        std::find_if(menu.begin(), menu.end(), [](const MenuItem& m) { return m.command == MenuCommand::SaveScreen; });
    ASSERT_NE(item, menu.end());
    EXPECT_EQ(item->text, "Save screen 3 as BMP or PNG...");

    // Preset beside the pack under the name split gives it; a bare name is a BMP.
    prompts().choices.push_back({path("third")});
    desktop.commands.saveScreen(item->screen);
    EXPECT_EQ(prompts().dialogs.back().title, "   --- Save One Screen of the Pack ---");
    EXPECT_EQ(prompts().dialogs.back().fileName, path("screen-03.bmp"));
    TBitmap saved;
    decodeImage(ikBmp, readFile(path("third.bmp")), saved);
    EXPECT_TRUE(test::packedRows(saved) == Bytes(original.begin() + 2 * std::ptrdiff_t(kScreenBytes), original.end()));
    EXPECT_TRUE(exists(path("third.bmp")));

    // Any other kind writes nothing and says so.
    prompts().choices.push_back({path("third.pak")});
    desktop.commands.saveScreen(item->screen);
    ASSERT_EQ(prompts().informations.size(), 1u);
    EXPECT_TRUE(contains(prompts().informations[0], ".bmp or .png")) << prompts().informations[0];
    EXPECT_FALSE(exists(path("third.pak")));
    EXPECT_FALSE(document().modified()) << "saving one screen changes nothing of the pack";
}

} // namespace
} // namespace vorlane

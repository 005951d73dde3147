// The dialogs' rules: the filter list's entries, the extension a bare name takes, the existing file
// a name stands for whatever letter case the system ignores, and the question before replacing it.
#include "desktop_fixture.h"

namespace vorlane {
namespace {

using test::Bytes;

TEST(FileDialogs, TheFilterListAndTheExtensionEachEntryGives)
{
    const std::vector<FilterEntry> entries = filterEntries(filterString());
    ASSERT_GE(entries.size(), 7u);
    EXPECT_EQ(entries[0].description, "TR Special Image Files");
    EXPECT_EQ(std::vector<std::string>(entries[0].patterns.begin(), entries[0].patterns.begin() + 5),
              (std::vector<std::string>{"*.BMP", "*.RAW", "*.PAK", "*.STR", "*.PC"}));
    EXPECT_EQ(entries[3], (FilterEntry{"TRLE, TR4, TR5 Logo Image (*.pak)", {"*.PAK"}}));
    EXPECT_EQ(entries[6], (FilterEntry{"TRLE Sky Graphics (*.raw)", {"*.RAW"}}));

    struct Case {
        std::string filter;
        int entry;
        const char* defaultExt;
        const char* extension;
    };
    const std::string screen = "Screen as BMP or PNG (*.BMP, *.PNG)|*.BMP;*.PNG";
    const Case cases[] = {
        {filterString(), 1, "BMP", ".bmp"},  // the combined entry: the default
        {filterString(), 4, "BMP", ".pak"},
        {filterString(), 7, "BMP", ".raw"},
        {filterString(), 42, "BMP", ".bmp"},  // no such entry
        {screen, 1, "BMP", ".bmp"},
        {"Any|*.*", 1, "", ""},
        {"Pictures|*.P?G", 1, "BMP", ".bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extensionForEntry(c.filter, c.entry, c.defaultExt), c.extension) << c.filter << " " << c.entry;
}

TEST(FileDialogs, AnExistingFileThatOnlyLetterCaseTellsApartIsMeant)
{
    struct Case {
        const char* name;
        std::vector<std::string> folder;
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
        EXPECT_EQ(sameNameButForCase(c.name, c.folder), c.meant);
    }
}

class FileDialogTest : public test::DesktopTest {};

TEST_F(FileDialogTest, ABareNameMeansTheFileOnDiskUnderItsOwnSpelling)
{
    const std::string filter = filterString();
    const int pak = imageKindInfo(ikLogoPak).filterIndex;
    write("UKLOGO.PAK", Bytes{1});
    std::filesystem::create_directory(::test::fromUtf8(path("levels")));
    // The folder lists UKLOGO.PAK: a bare UKLOGO or uklogo under the PAK entry is that file, with
    // its spelling, also where the system finds it under any letter case.
    EXPECT_EQ(meantSaveName(path("UKLOGO"), filter, pak, "BMP"), path("UKLOGO.PAK"));
    EXPECT_EQ(meantSaveName(path("uklogo"), filter, pak, "BMP"), path("UKLOGO.PAK"));
    // A name with an extension is the file the system takes it for, spelt as the folder lists it:
    // the game's file where the folder ignores letter case, a new file where it tells case apart.
    EXPECT_EQ(meantSaveName(path("uklogo.pak"), filter, pak, "BMP"),
              folderIgnoresCase(dir()) ? path("UKLOGO.PAK") : path("uklogo.pak"));
    // A folder and a new file stay as typed (with the entry's extension).
    EXPECT_EQ(meantSaveName(path("levels"), filter, pak, "BMP"), path("levels")) << "a folder";
    EXPECT_EQ(meantSaveName(path("title"), filter, pak, "BMP"), path("title.pak"));
    EXPECT_EQ(meantSaveName(path("title"), filter, 1, "BMP"), path("title.bmp"));
    EXPECT_EQ(meantSaveName("", filter, 1, "BMP"), "");
}

TEST_F(FileDialogTest, TheSaveDialogAsksBeforeAFileItWasNotAskedAbout)
{
    const std::string game = write("UKLOGO.PAK", Bytes{1});
    TSaveDialog dialog;
    dialog.Filter = filterString();
    dialog.DefaultExt = "BMP";
    dialog.FileName = path("logo");
    dialog.FilterIndex = 1;
    test::FakePrompts& user = prompts();

    // Declined: cancelled, the presets kept.
    user.answer = Answer::No;
    user.choices.push_back({path("UKLOGO"), imageKindInfo(ikLogoPak).filterIndex});
    EXPECT_FALSE(dialog.Execute(user));
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "UKLOGO.PAK already exists.\nDo you want to replace it?");
    EXPECT_EQ(user.questionDefaults[0], Answer::No);
    EXPECT_EQ(dialog.FileName, path("logo"));
    EXPECT_EQ(dialog.FilterIndex, 1);

    // Confirmed: the file meant.
    user.answer = Answer::Yes;
    user.choices.push_back({path("UKLOGO"), imageKindInfo(ikLogoPak).filterIndex});
    EXPECT_TRUE(dialog.Execute(user));
    EXPECT_EQ(dialog.FileName, game);

    // A name returned as it will be written is asked about too, once: the system's dialogs are
    // told not to ask, so every front end asks the one question of the file it writes.
    user.clear();
    user.choices.push_back({game});
    EXPECT_TRUE(dialog.Execute(user));
    EXPECT_EQ(user.questions, std::vector<std::string>{"UKLOGO.PAK already exists.\nDo you want to replace it?"});

    // No to the question shows the dialog again with the name chosen, as the system's do.
    user.clear();
    user.answer = Answer::No;
    user.choices.push_back({game});
    user.choices.push_back({path("new.pak")});
    EXPECT_TRUE(dialog.Execute(user));
    ASSERT_EQ(user.dialogs.size(), 2u);
    EXPECT_EQ(user.dialogs[1].fileName, game);
    EXPECT_EQ(dialog.FileName, path("new.pak"));
    user.answer = Answer::Yes;

    // The open dialog takes the name as chosen.
    user.clear();
    TOpenDialog open;
    user.choices.push_back({path("UKLOGO")});
    EXPECT_TRUE(open.Execute(user));
    EXPECT_EQ(open.FileName, path("UKLOGO"));
    EXPECT_TRUE(user.questions.empty());
}

// Typed with its extension beside the game's file of other letter case: where the folder tells
// case apart, the user says whether that file is meant (the default) or a new one beside it;
// where it ignores case, the name is that file, asked about under the spelling the folder lists.
TEST_F(FileDialogTest, ANameTypedInOtherLetterCaseThanAFileBesideItIsAsked)
{
    const std::string game = write("UKLOGO.PAK", Bytes{1});
    TSaveDialog dialog;
    dialog.Filter = filterString();
    dialog.DefaultExt = "BMP";
    test::FakePrompts& user = prompts();
    const std::string typed = path("uklogo.pak");
    if (folderIgnoresCase(dir())) {
        user.choices.push_back({typed});
        EXPECT_TRUE(dialog.Execute(user));
        EXPECT_EQ(dialog.FileName, game);
        EXPECT_EQ(user.questions, std::vector<std::string>{"UKLOGO.PAK already exists.\nDo you want to replace it?"});
        EXPECT_TRUE(user.choiceQuestions.empty());
        return;
    }
    struct Case {
        int pressed;
        bool confirmed;
        std::string written;
    };
    for (const Case& c : {Case{0, true, game}, Case{1, true, typed}, Case{2, false, ""}}) {
        SCOPED_TRACE(c.pressed);
        user.clear();
        user.choiceAnswer = c.pressed;
        user.choices.push_back({typed});
        dialog.FileName = path("logo");
        EXPECT_EQ(dialog.Execute(user), c.confirmed);
        ASSERT_EQ(user.choicesShown.size(), 1u);
        const Choice& asked = user.choicesShown[0];
        EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Replace UKLOGO.PAK", "Write uklogo.pak", "Cancel"}));
        EXPECT_EQ(asked.defaultButton, 0);
        EXPECT_EQ(asked.cancelButton, 2);
        EXPECT_NE(asked.text.find("only in letter case"), std::string::npos) << asked.text;
        // The answer was the question; no second one about replacing.
        EXPECT_TRUE(user.questions.empty());
        EXPECT_EQ(dialog.FileName, c.confirmed ? c.written : path("logo"));
    }
}

} // namespace
} // namespace vorlane

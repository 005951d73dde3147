// The dialogs' rules: the filter list's entries, the extension a bare name takes, the existing file
// a name stands for whatever letter case the system ignores, and the question before replacing it.
#include "desktop_fixture.h"

#include <algorithm>
#include <cctype>

#include "desktop/kind_dialogs.h"

namespace vorlane {
namespace {

using test::Bytes;

// The seven entries the dialogs have always had, byte for byte.
constexpr const char* kClassicFilter =
    "TR Special Image Files|*.BMP;*.RAW;*.PAK;*.STR;*.PC|Windows or OS/2 Bitmaps (*.bmp)|*.BMP|"
    "TRLE Logo Image (*.raw)|*.RAW|TRLE, TR4, TR5 Logo Image (*.pak)|*.PAK|"
    "TR5 Screen Images (*.str)|*.STR|TRLE Font File (*.pc)|*.PC|TRLE Sky Graphics (*.raw)|*.RAW";

TEST(FileDialogs, FilterStringKeepsTheSevenEntriesAndAddsOthersAfterThem)
{
    const std::string filter = imageFilter().text();
    if (!kindSupported(ikPng) && imageKinds().size() == 7) {
        EXPECT_EQ(filter, kClassicFilter);
        GTEST_SKIP() << "this build has no PNG support";
    }
    // The combined entry lists the seven entries' patterns first, then those of later kinds.
    const std::string classic = kClassicFilter;
    const std::size_t combinedEnd = classic.find('|', classic.find('|') + 1);
    EXPECT_EQ(filter.rfind(classic.substr(0, combinedEnd), 0), 0u) << filter;
    // Entries 2 to 7 stand as they always have, one after another.
    EXPECT_NE(filter.find(classic.substr(combinedEnd)), std::string::npos) << filter;
    // PNG, which a build may lack, is the last entry.
    if (kindSupported(ikPng)) {
        EXPECT_TRUE(filter.ends_with("|PNG Images (*.png)|*.PNG")) << filter;
    }
}

// Each kind this build has is its own entry, found by its index and back; every kind runs its
// loader and writer with gauge values.
TEST(FileDialogs, EveryKindHasItsEntryAndItsGaugeValues)
{
    const FilterList filter = imageFilter();
    for (const ImageKindInfo& info : imageKinds()) {
        SCOPED_TRACE(info.name);
        EXPECT_NO_THROW(loaderSteps(info.kind));
        EXPECT_NO_THROW(writerSteps(info.kind));
        if (!kindSupported(info.kind)) {
            EXPECT_EQ(kindAtFilterIndex(filterIndexOf(info.kind)), std::nullopt);
            continue;
        }
        const int index = filterIndexOf(info.kind);
        EXPECT_EQ(index, int(info.kind) + 2) << "entries 2 on are the kinds in their order";
        EXPECT_EQ(kindAtFilterIndex(index), info.kind);
        std::string pattern = "*";
        for (const char* c = info.extension; *c; ++c)
            pattern += char(std::toupper(static_cast<unsigned char>(*c)));
        EXPECT_EQ(filter.entries[std::size_t(index - 1)], (FilterEntry{info.description, {pattern}}));
        EXPECT_NE(std::find(filter.entries[0].patterns.begin(), filter.entries[0].patterns.end(), pattern),
                  filter.entries[0].patterns.end())
            << "combined entry";
    }
    EXPECT_EQ(kindAtFilterIndex(1), std::nullopt) << "the combined entry";
    EXPECT_EQ(kindAtFilterIndex(0), std::nullopt);
    // The gauge values as the loaders and writers have always shown them.
    EXPECT_EQ(loaderSteps(ikLogoPak).startPercent, 10);
    EXPECT_EQ(loaderSteps(ikLogoPak).stages[2].percent, 60);
    EXPECT_TRUE(loaderSteps(ikLogoPak).repaintImage);
    EXPECT_FALSE(loaderSteps(ikScreenStr).repaintImage);
    EXPECT_EQ(writerSteps(ikBmp).startPercent, 60);
    EXPECT_EQ(writerSteps(ikFontPc).startPercent, 30);
}

TEST(FileDialogs, TheFilterListAndTheExtensionEachEntryGives)
{
    const std::vector<FilterEntry> entries = imageFilter().entries;
    ASSERT_GE(entries.size(), 7u);
    EXPECT_EQ(entries[0].description, "TR Special Image Files");
    EXPECT_EQ(std::vector<std::string>(entries[0].patterns.begin(), entries[0].patterns.begin() + 5),
              (std::vector<std::string>{"*.BMP", "*.RAW", "*.PAK", "*.STR", "*.PC"}));
    EXPECT_EQ(entries[3], (FilterEntry{"TRLE, TR4, TR5 Logo Image (*.pak)", {"*.PAK"}}));
    EXPECT_EQ(entries[6], (FilterEntry{"TRLE Sky Graphics (*.raw)", {"*.RAW"}}));

    struct Case {
        FilterList filter;
        int entry;
        const char* defaultExt;
        const char* extension;
    };
    const FilterList screen = pictureFilter("Screen as BMP or PNG");
    const Case cases[] = {
        {imageFilter(), 1, "BMP", ".bmp"},  // the combined entry: the default
        {imageFilter(), 4, "BMP", ".pak"},
        {imageFilter(), 7, "BMP", ".raw"},
        {imageFilter(), 42, "BMP", ".bmp"},  // no such entry
        {screen, 1, "BMP", ".bmp"},
        {{{{"Any", {"*.*"}}}}, 1, "", ""},
        {{{{"Pictures", {"*.P?G"}}}}, 1, "BMP", ".bmp"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(extensionForEntry(c.filter, c.entry, c.defaultExt), c.extension) << c.filter.text() << " " << c.entry;
    if (kindSupported(ikPng)) {
        EXPECT_EQ(screen.text(), "Screen as BMP or PNG (*.BMP, *.PNG)|*.BMP;*.PNG");
    }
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
    const FilterList filter = imageFilter();
    const int pak = filterIndexOf(ikLogoPak);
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
    dialog.Filter = imageFilter();
    dialog.DefaultExt = "BMP";
    dialog.FileName = path("logo");
    dialog.FilterIndex = 1;
    test::FakePrompts& user = prompts();

    // Declined: cancelled, the presets kept.
    user.answer = Answer::No;
    user.choices.push_back({path("UKLOGO"), filterIndexOf(ikLogoPak)});
    EXPECT_FALSE(dialog.Execute(user));
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "UKLOGO.PAK already exists.\nDo you want to replace it?");
    EXPECT_EQ(user.questionDefaults[0], Answer::No);
    EXPECT_EQ(dialog.FileName, path("logo"));
    EXPECT_EQ(dialog.FilterIndex, 1);

    // Confirmed: the file meant.
    user.answer = Answer::Yes;
    user.choices.push_back({path("UKLOGO"), filterIndexOf(ikLogoPak)});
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
    dialog.Filter = imageFilter();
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

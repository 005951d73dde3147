/*
 * Tests the replacing writes, safeWriteFile and SafeWriteBatch, and the messages of failed opens,
 * creates and size probes. Each test runs in a fresh folder named by process id, which SetUp
 * empties and creates and TearDown removes after giving the owner full access back. The checks
 * cover saving through a symlink into its target with the old mode kept, a failed save leaving the
 * old file, a batch that writes nothing until commit and reports each path it could not replace,
 * and error texts naming the file. entries counts the folder's contents, which is how a leftover
 * temporary file would show.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image/bitmap.h"
#include "image/errors.h"
#include "image/file_io.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

class FileIo : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test processes apart; remove_all first clears a folder
        // an earlier run with the same id left behind.
        dir_ = fs::temp_directory_path() / ("vorlane-io-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // One test leaves the folder at 0555; without owner write added back, remove_all could not
        // delete what is inside.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    // The span views the string's own characters as bytes, so it is valid only while s lives.
    static std::span<const std::uint8_t> bytes(const std::string& s)
    {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }
    std::size_t entries() const { return std::size_t(std::distance(fs::directory_iterator(dir_), {})); }
    fs::path dir_;
};

} // namespace

TEST_F(FileIo, ReplacesKeepingPermissionsAndLinks)
{
    const fs::path target = dir_ / "logo.raw";
    write(target, "old");
    ::chmod(target.c_str(), 0640);
    const fs::path link = dir_ / "link.raw";
    fs::create_symlink("logo.raw", link);

    const std::string a = "abc", b = "def";
    // Two spans are written through the link and reach the target in order as "abcdef"; the link
    // must still be a link afterwards.
    safeWriteFile(link.string(), {bytes(a), bytes(b)});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "abcdef");
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target and the link remain.
    EXPECT_EQ(entries(), 2u) << "no temporary file left behind";
}

TEST_F(FileIo, FailedSaveLeavesTheOldFile)
{
    // Root is not stopped by the 0555 folder mode, so the save would succeed and the test could
    // not make it fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const fs::path target = dir_ / "sky.raw";
    write(target, "precious");
    ::chmod(dir_.c_str(), 0555);
    try {
        safeWriteFile(target.string(), bytes(std::string("new")));
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(read(target), "precious");
}

TEST_F(FileIo, TargetThatCannotBeReplacedLeavesNoTemporaryFile)
{
    const fs::path target = dir_ / "taken.pak";
    // A folder with content at the target path cannot be replaced by a file: the save must throw,
    // the folder survive, and nothing else be left.
    fs::create_directories(target / "inside");
    EXPECT_THROW(safeWriteFile(target.string(), bytes(std::string("new"))), Exception);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, BatchReplacesOnlyOnCommit)
{
    const fs::path old = dir_ / "a.bmp";
    write(old, "old");
    ::chmod(old.c_str(), 0600);
    fs::create_directories(dir_ / "c.bmp" / "inside");  // cannot be replaced by a file
    {
        SafeWriteBatch batch;
        batch.stage(old.string(), bytes(std::string("new a")));
        batch.stage((dir_ / "b.bmp").string(), bytes(std::string("new b")));
        batch.stage((dir_ / "c.bmp").string(), bytes(std::string("new c")));
        EXPECT_EQ(read(old), "old") << "nothing is replaced before commit";
        EXPECT_FALSE(fs::exists(dir_ / "b.bmp"));
        // Only c.bmp fails; a.bmp and b.bmp are still replaced, and a.bmp keeps its mode 0600.
        const auto failures = batch.commit();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, (dir_ / "c.bmp").string());
    }
    EXPECT_EQ(read(old), "new a");
    EXPECT_EQ(read(dir_ / "b.bmp"), "new b");
    struct stat st {};
    ::stat(old.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // a.bmp, b.bmp and the c.bmp folder.
    EXPECT_EQ(entries(), 3u) << "no temporary file left behind";
    {
        // Destroyed without commit, the batch changes nothing and leaves no temporary file.
        SafeWriteBatch dropped;
        dropped.stage(old.string(), bytes(std::string("never")));
    }
    EXPECT_EQ(read(old), "new a");
    EXPECT_EQ(entries(), 3u);
}

TEST_F(FileIo, MissingFolderIsACreateErrorNamingTheFile)
{
    const fs::path target = dir_ / "no" / "such" / "x.bmp";
    try {
        TBitmap b;
        b.SetBitDepth(bd24Bit);
        b.SetWidth(1);
        b.SetHeight(1);
        b.SaveToBmpFile(target.string());
        FAIL();
    } catch (const EFCreateError& e) {
        // rfind at position 0 checks that the message starts with this prefix.
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + target.string() + "\". ", 0), 0u) << e.what();
    }
}

TEST_F(FileIo, ReadsAndMeasuresWithoutWriteAccess)
{
    const fs::path f = dir_ / "ro.raw";
    write(f, std::string(10, 'x'));
    ::chmod(f.c_str(), 0444);
    EXPECT_EQ(probeFileSize(f.string()), 10u);
    EXPECT_EQ(readWholeFile(f.string()).size(), 10u);
    try {
        // A missing file is an EInOutError whose message gives the system's reason after the
        // quoted name.
        probeFileSize((dir_ / "gone.raw").string());
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.raw\". No such file or directory"), std::string::npos) << e.what();
    }
    try {
        TBitmap b;
        b.LoadFromBmpFile((dir_ / "gone.bmp").string());
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + (dir_ / "gone.bmp").string() + "\". No such file or directory");
    }
}

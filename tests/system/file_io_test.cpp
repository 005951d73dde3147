/*
 * Tests the library's file layer: the replacing writers safeWriteFile, SafeWriteBatch and
 * SafeFileWriter, and the readers and measurers readWholeFile, readFilePrefix, fileLength and
 * probeFileSize. Each test works in a folder named after the process id, which SetUp makes empty
 * and TearDown makes writable again before removing it. Most tests check the outcome, the error
 * class and the end of its message, and then count the folder's entries to show that no temporary
 * file was left. Checks that root would pass run in a forked child as an unprivileged user through
 * runUnprivileged. The interrupt test forks a helper program and signals it while its write is
 * staged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <process.h>
#include <windows.h>
#endif

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/platform.h"
#include "image/core/bitmap.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

// Gives each test program its own folder name, so two test programs running at once neither share
// a folder nor remove each other's.
int processId()
{
#ifdef _WIN32
    return ::_getpid();
#else
    return ::getpid();
#endif
}

class FileIo : public testing::Test {
protected:
    // Removes any folder left by an earlier run with the same process id, so entries() starts from
    // zero.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("vorlane-io-" + std::to_string(processId()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Tests set the folder to 0555 and files to read-only, and remove_all could not delete entries
    // in that state. The folder's owner bits come back first so its entries can be listed and
    // unlinked. Write access is then added to each entry without following links, so a link's
    // target outside the folder is never changed. The error_code overloads skip unreadable entries
    // instead of throwing.
    void TearDown() override
    {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow, ec);
        fs::remove_all(dir_);
    }
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    // Views the string's bytes without copying them. The span lives only as long as the string,
    // which is why calls pass a temporary inside the same full expression.
    static std::span<const std::uint8_t> bytes(const std::string& s)
    {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }
    // Counts only the folder's direct entries. A writer's leftover temporary file counts as one
    // more, while a planted folder counts once, whatever it holds.
    std::size_t entries() const { return std::size_t(std::distance(fs::directory_iterator(dir_), {})); }
    static bool endsWith(const std::string& s, const std::string& end)
    {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
    // What a failed write must leave: the error class, its last words, nothing new in the folder.
    template <class Error, class Attempt>
    void expectRefused(Attempt attempt, const std::string& reasonEnd, std::size_t entriesBefore)
    {
        // Catches only `Error`. Any other exception leaves this function and fails the test
        // through gtest, and then the entry count is not checked.
        try {
            attempt();
            ADD_FAILURE() << "not refused";
        } catch (const Error& e) {
            EXPECT_TRUE(endsWith(e.what(), reasonEnd)) << e.what();
        }
        EXPECT_EQ(entries(), entriesBefore) << "no temporary file left behind";
    }
    fs::path dir_;
};

} // namespace

// Writing through a symbolic link replaces the file it points to and keeps that file's mode. The
// link stays a link, so the folder holds just the link and its target.
TEST_F(FileIo, ReplacesKeepingPermissionsAndLinks)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions and symbolic links";
#else
    const fs::path target = dir_ / "logo.raw";
    write(target, "old");
    ::chmod(target.c_str(), 0640);
    const fs::path link = dir_ / "link.raw";
    fs::create_symlink("logo.raw", link);

    const std::string a = "abc", b = "def";
    // The two spans are written one after the other, which is why the target then reads "abcdef".
    safeWriteFile(link.string(), {bytes(a), bytes(b)});
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "abcdef");
    struct stat st {};
    ::stat(target.c_str(), &st);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), 2u) << "no temporary file left behind";

    // A dangling link names the file to be created.
    fs::create_symlink("new.raw", dir_ / "dangling.raw");
    // The link points at "new.raw", which does not exist yet. The write must create that file and
    // leave the link in place.
    safeWriteFile(dir_ / "dangling.raw", bytes(a));
    EXPECT_EQ(read(dir_ / "new.raw"), "abc");
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.raw"));
#endif
}

#ifndef _WIN32
// Runs `attempt` in a child process, as the unprivileged user "nobody" when the tests run as
// root (root passes every permission check). Returns the child's exit status; 10 means it could
// not give up root.
template <class Attempt>
int runUnprivileged(Attempt attempt)
{
    // Returns -1 when the fork fails or the child does not exit normally, for example when a
    // signal kills it.
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The group is changed before the user, because once root is given up setgid would be
        // refused. The child ends with _exit, so it skips the copied process's exit handlers and
        // stdio flushing, and only the low 8 bits of attempt()'s result reach the parent.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        ::_exit(attempt());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
#endif

// With the folder at 0555 nothing new can be created in it, but the target itself is 0666. A
// writer that replaced the file in place would succeed, while one that needs a new file beside it
// must fail and leave the old bytes.
TEST_F(FileIo, FailedSaveLeavesTheOldFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX folder permissions";
#else
    const fs::path target = dir_ / "sky.raw";
    write(target, "precious");
    ::chmod(target.c_str(), 0666);
    ::chmod(dir_.c_str(), 0555);
    const int outcome = runUnprivileged([&] {
        try {
            safeWriteFile(target.string(), bytes(std::string("new")));
            return 1;
        } catch (const EFCreateError& e) {
            // rfind from position 0 is a prefix test, so the message must begin with the quoted
            // name. Returning 0 means refused with the right message, and 2 means the message is
            // wrong.
            return std::string(e.what()).rfind("Cannot create file \"" + target.string() + "\". ", 0) == 0 ? 0 : 2;
        }
    });
    ASSERT_NE(outcome, 10) << "could not become an unprivileged user";
    EXPECT_EQ(outcome, 0) << "1: written, 2: the message does not name the file";
    EXPECT_EQ(read(target), "precious");
    EXPECT_EQ(entries(), 1u);
#endif
}

// Names the kind of special file a test plants as the target, and plants it.
struct SpecialFile {
    // Names the case in the SCOPED_TRACE output and is joined with ".bmp" to form the target name.
    const char* kind;
    // Returns false when the node could not be made, which the test tolerates only for the device
    // node.
    bool (*make)(const fs::path&);
};

#ifndef _WIN32
const SpecialFile kSpecialFiles[] = {
    {"folder", [](const fs::path& p) { return fs::create_directories(p / "inside"); }},
    {"FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
    {"socket",
     [](const fs::path& p) {
         // The socket is bound only to leave a socket node at the path. Closing the descriptor
         // afterwards does not remove that node.
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address {};
         address.sun_family = AF_UNIX;
         // sun_path must also hold the terminating zero, so a path of exactly its size is already
         // too long.
         if (fd < 0 || p.native().size() >= sizeof address.sun_path)
             return false;
         std::memcpy(address.sun_path, p.c_str(), p.native().size() + 1);
         // The whole structure's size is passed as the address length, and the zero copied above
         // ends the name.
         const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
     }},
    // A node of the null device inside the test's own folder, so a fault cannot harm the real one.
    {"device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
};
#endif

TEST_F(FileIo, TargetThatIsNotARegularFileIsRefusedByBothWriters)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs, sockets and device nodes in folders are POSIX";
#else
    for (const SpecialFile& special : kSpecialFiles) {
        SCOPED_TRACE(special.kind);
        const fs::path target = dir_ / (std::string(special.kind) + ".bmp");
        // Only mknod can fail for want of privileges. Any other failure to plant a node stops the
        // test here.
        if (!special.make(target)) {
            ASSERT_STREQ(special.kind, "device") << "only a device node needs privileges";
            continue;  // mknod needs root; /dev/null below still tests a real device
        }
        // symlink_status reads the node itself. The test later compares the type to show that
        // neither writer replaced the node or changed its kind.
        const fs::file_type type = fs::symlink_status(target).type();
        const std::size_t before = entries();
        expectRefused<EFCreateError>([&] { safeWriteFile(target, bytes(std::string("new"))); },
                                     "\". It is not a regular file.", before);
        expectRefused<EFCreateError>(
            [&] {
                SafeWriteBatch batch;
                batch.stage(target, bytes(std::string("new")));
                batch.commit();
            },
            "\". It is not a regular file.", before);
        EXPECT_EQ(fs::symlink_status(target).type(), type);
    }
    // As root, writing /dev/null might succeed or replace the node, so this check runs only for
    // other users.
    if (::geteuid() != 0) {  // the real device, where a fault could not replace it
        EXPECT_THROW(safeWriteFile("/dev/null", bytes(std::string("new"))), EFCreateError);
    }
#endif
}

TEST_F(FileIo, SymbolicLinkLoopIsRefused)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need privileges on Windows";
#else
    fs::create_symlink("b.bmp", dir_ / "a.bmp");
    fs::create_symlink("a.bmp", dir_ / "b.bmp");
    // The loop must be refused with the system's "too many links" text. The count of 2 shows that
    // no temporary file is left next to the two links.
    expectRefused<EFCreateError>([&] { safeWriteFile(dir_ / "a.bmp", bytes(std::string("new"))); },
                                 "\". Too many levels of symbolic links.", 2);
    EXPECT_TRUE(fs::is_symlink(dir_ / "a.bmp"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "b.bmp"));
#endif
}

TEST_F(FileIo, MadeUpNameThatIsALinkIsRefused)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need privileges on Windows";
#else
    fs::create_directories(dir_ / "outside");
    fs::create_directories(dir_ / "shared");
    write(dir_ / "outside" / "victim.txt", "victim");
    const fs::path planted = dir_ / "shared" / "screen-01.bmp";
    fs::create_symlink("../outside/victim.txt", planted);
    fs::create_symlink("nowhere.bmp", dir_ / "shared" / "screen-02.bmp");

    // One link leads to an existing file outside the folder and one is dangling. With
    // LinkPolicy::Refuse, both writers must refuse both links without following them.
    for (const fs::path& name : {planted, dir_ / "shared" / "screen-02.bmp"}) {
        SCOPED_TRACE(name.string());
        try {
            SafeWriteBatch batch;
            batch.stage(name, bytes(std::string("BM")), LinkPolicy::Refuse);
            batch.commit();
            ADD_FAILURE() << "not refused";
        } catch (const EFCreateError& e) {
            EXPECT_NE(std::string(e.what()).find("It is a symbolic link"), std::string::npos) << e.what();
        }
        EXPECT_THROW(safeWriteFile(name, bytes(std::string("BM")), LinkPolicy::Refuse), EFCreateError);
        EXPECT_TRUE(fs::is_symlink(name));
    }
    EXPECT_EQ(read(dir_ / "outside" / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(dir_ / "shared" / "nowhere.bmp"));
    // Exactly the two planted links remain: no temporary file, and no file created through the
    // dangling link.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "shared"), {}), 2);

    // A made-up name that is free or a plain file is written as usual.
    SafeWriteBatch batch;
    batch.stage(dir_ / "shared" / "screen-03.bmp", bytes(std::string("BM")), LinkPolicy::Refuse);
    // An empty list from commit means every staged file was put in place.
    EXPECT_TRUE(batch.commit().empty());
    EXPECT_EQ(read(dir_ / "shared" / "screen-03.bmp"), "BM");
#endif
}

TEST_F(FileIo, TargetTheUserMayNotWriteIsRefusedBeforeWriting)
{
    const fs::path target = dir_ / "uklogo.pak";
    write(target, "precious");
#ifdef _WIN32
    // On Windows, removing the write bits is the only way to make the file refuse writes. Both
    // writers are tried in turn: the loop's first pass uses safeWriteFile and its second pass uses
    // a batch.
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);  // sets the read-only attribute
    for (int batch = 0; batch < 2; ++batch) {
        expectRefused<EFCreateError>(
            [&] {
                if (batch) {
                    SafeWriteBatch b;
                    b.stage(target, bytes(std::string("new")));
                    b.commit();
                } else {
                    safeWriteFile(target, bytes(std::string("new")));
                }
            },
            "\". The file is read-only.", 1);
        EXPECT_EQ(read(target), "precious");
    }
#else
    // The folder is writable, so only the check on the file itself stops the rename. Root passes
    // every permission check, so then the write is tried as the unprivileged "nobody".
    ::chmod(target.c_str(), 0444);
    ::chmod(dir_.c_str(), 0777);
    // The child's result is a bit set. Bit 0 or 1 means the single write or the batch went
    // through, and bit 2 or 3 means that writer's refusal had the wrong message. For example, a
    // batch that wrote while the single write was refused correctly gives 2.
    const int outcome = runUnprivileged([&] {
        int result = 0;
        for (int batch = 0; batch < 2; ++batch) {
            try {
                if (batch) {
                    SafeWriteBatch b;
                    b.stage(target, bytes(std::string("new")));
                    b.commit();
                } else {
                    safeWriteFile(target, bytes(std::string("new")));
                }
                result |= 1 << batch;
            } catch (const EFCreateError& e) {
                if (!endsWith(e.what(), "uklogo.pak\". Permission denied."))
                    result |= 4 << batch;
            }
        }
        return result;
    });
    ASSERT_NE(outcome, 10) << "could not become an unprivileged user";
    // Catches -1, a failed fork or a child that did not exit normally, before the bits are read.
    ASSERT_GE(outcome, 0);
    EXPECT_EQ(outcome & 3, 0) << "a write was not refused";
    EXPECT_EQ(outcome & 12, 0) << "a refusal did not say why";
    EXPECT_EQ(read(target), "precious");
    EXPECT_EQ(entries(), 1u);
#endif
}

TEST_F(FileIo, LongestLegalNameIsSaved)
{
    // 251 letters plus ".bmp" make 255 bytes. The second write replaces the file, so the folder
    // still holds one entry.
    const std::string ascii = std::string(251, 'a') + ".bmp";
    ASSERT_EQ(ascii.size(), 255u);
    const fs::path target = dir_ / ascii;
    safeWriteFile(target, bytes(std::string("single")));
    EXPECT_EQ(read(target), "single");
    SafeWriteBatch batch;
    batch.stage(target, bytes(std::string("batch")));
    EXPECT_TRUE(batch.commit().empty());
    EXPECT_EQ(read(target), "batch");
    EXPECT_EQ(entries(), 1u);

    // Even a 300-byte name gives a temporary-name pattern that fits sys::kNameLimit.
    EXPECT_LE(sys::temporaryNamePattern(std::string(300, 'x')).native().size(), sys::kNameLimit);
#ifndef _WIN32
    // The cut falls between UTF-8 sequences, never inside one.
    std::string accents;
    // 127 two-byte sequences plus "x" make a 255-byte name.
    for (int i = 0; i < 127; ++i)
        accents += "\xC3\xA9";
    accents += "x";
    // The expected pattern is "." plus 119 sequences (238 bytes) plus ".vorlane-XXXXXX" (15
    // bytes), 254 bytes in all. The cut keeps whole sequences, so no half sequence and no trailing
    // "x" survive.
    std::string expected = ".";
    for (int i = 0; i < 119; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(sys::temporaryNamePattern(accents).native(), expected + ".vorlane-XXXXXX");
    safeWriteFile(dir_ / accents, bytes(std::string("accents")));
    EXPECT_EQ(read(dir_ / accents), "accents");
#endif
}

TEST_F(FileIo, NameOutsideTheAnsiCodePageIsWrittenReadAndShownAsUtf8)
{
    const std::string utf8Name = "t\xC3\xADtulo-\xE6\x97\xA5\xE6\x9C\xAC.bmp";  // título-日本.bmp
    const fs::path target = dir_ / pathFromUtf8(utf8Name);
    // Converting to a path and back must give the same UTF-8 bytes. The reader, the measurer and
    // the error message all see the name the same way.
    EXPECT_EQ(pathToUtf8(pathFromUtf8(utf8Name)), utf8Name);
    safeWriteFile(target, bytes(std::string("BM")));
    EXPECT_EQ(readWholeFile(target), std::vector<std::uint8_t>({'B', 'M'}));
    EXPECT_EQ(fileLength(target), 2u);
    EXPECT_EQ(entries(), 1u);
    try {
        readWholeFile(dir_ / pathFromUtf8("gone-\xE6\x97\xA5.bmp"));
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("gone-\xE6\x97\xA5.bmp\". "), std::string::npos) << e.what();
    }
}

TEST_F(FileIo, ReplacesAFileAnotherHandleIsReading)
{
    const fs::path target = dir_ / "sky.raw";
    write(target, "old");
    // The reader stays open across the write. The test accepts either outcome: the file is
    // replaced, or the write is refused with the old content kept.
    std::ifstream reader(target, std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    try {
        safeWriteFile(target, bytes(std::string("new")));
        reader.close();
        EXPECT_EQ(read(target), "new");
    } catch (const EFCreateError& e) {
        // Some systems refuse while the file is open; then cleanly, with the old file whole.
        reader.close();
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"", 0), 0u) << e.what();
        EXPECT_EQ(read(target), "old");
    }
    EXPECT_EQ(entries(), 1u);

#ifdef _WIN32
    // A reader that lets the file be deleted does not stand in the way.
    const HANDLE h = ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // This handle shares delete access, so the replacement must succeed while it is open.
    safeWriteFile(target, bytes(std::string("newer")));
    ::CloseHandle(h);
    EXPECT_EQ(read(target), "newer");
    EXPECT_EQ(entries(), 1u);
#endif
}

// Ranges of another file copied in, as a pack's untouched screens are: by the system where it can,
// through a buffer where it cannot, with a source that ends early refused and nothing left.
TEST_F(FileIo, CopiesRangesOfAnotherFileAndRefusesOneThatEndsEarly)
{
    // Each byte depends on its position, so a range copied from the wrong offset would not match
    // the expected bytes.
    std::string source(700000, '\0');
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = char(i * 131 / 7);
    write(dir_ / "source.str", source);
    {
        sys::InputFile from(dir_ / "source.str");
        SafeFileWriter writer(dir_ / "copy.str");
        // The ranges are taken as offset and count from the open source. Plain appends can be
        // mixed in between them, and the output keeps the order of the calls.
        writer.appendFrom(from, dir_ / "source.str", 1, 300000);
        writer.append(bytes(std::string("new")));
        writer.appendFrom(from, dir_ / "source.str", 400000, 300000);
        // A count of zero adds nothing.
        writer.appendFrom(from, dir_ / "source.str", 5, 0);
        writer.commit();
    }
    // 400000 + 300000 reaches the source's end at 700000, so the second range is everything from
    // 400000 on.
    EXPECT_TRUE(read(dir_ / "copy.str") == source.substr(1, 300000) + "new" + source.substr(400000));

    const std::size_t before = entries();
    expectRefused<EReadError>(
        [&] {
            sys::InputFile from(dir_ / "source.str");
            SafeFileWriter writer(dir_ / "copy.str");
            // 600000 + 100001 ends one byte past the source. The copy must fail and leave copy.str
            // as the first pass wrote it.
            writer.appendFrom(from, dir_ / "source.str", 600000, 100001);
            writer.commit();
        },
        "The file became shorter while it was read.", before);
    EXPECT_TRUE(read(dir_ / "copy.str") == source.substr(1, 300000) + "new" + source.substr(400000));
}

TEST_F(FileIo, BatchReplacesOnlyOnCommit)
{
    const fs::path old = dir_ / "a.bmp";
    write(old, "old");
    // Mode 0600 is set so the test can later show that the replacement kept it.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path c = dir_ / "c.bmp";
    {
        SafeWriteBatch batch;
        batch.stage(old.string(), bytes(std::string("new a")));
        batch.stage((dir_ / "b.bmp").string(), bytes(std::string("new b")));
        batch.stage(c, bytes(std::string("new c")));
        fs::create_directories(c / "inside");  // taken after staging: it cannot be replaced now
        EXPECT_EQ(read(old), "old") << "nothing is replaced before commit";
        EXPECT_FALSE(fs::exists(dir_ / "b.bmp"));
        // Only c fails. a and b are still replaced, so one failure does not stop the rest of the
        // batch.
        const auto failures = batch.commit();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, pathToUtf8(c));
    }
    EXPECT_EQ(read(old), "new a");
    EXPECT_EQ(read(dir_ / "b.bmp"), "new b");
#ifndef _WIN32  // Windows keeps only a read-only attribute
    // The replaced file has exactly the mode it had before.
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    // The three entries are a, b and the folder c.
    EXPECT_EQ(entries(), 3u) << "no temporary file left behind";
    {
        // The batch is destroyed without commit, so its staged file must neither replace "new a"
        // nor leave a temporary file.
        SafeWriteBatch dropped;
        dropped.stage(old.string(), bytes(std::string("never")));
    }
    EXPECT_EQ(read(old), "new a");
    EXPECT_EQ(entries(), 3u);
}

TEST_F(FileIo, BatchPutsFullGroupsInPlaceAndReportsEveryFailureAtCommit)
{
    struct Case {
        const char* what;
        SafeWriteBatch::GroupLimits limits;
        std::size_t size;  // bytes a file
    };
    // GroupLimits holds a file count and a byte total. With a limit of 2 files, or of 10 bytes for
    // files of 5 bytes, files 1 and 2 form the first group, which is in place by the time file 3
    // is staged.
    const Case cases[] = {
        {"by count", {2, 1 << 20}, 4},
        {"by bytes", {64, 10}, 5},  // a third file of 5 bytes passes 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder, since the last case left name(1) as a folder.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        auto name = [&](int i) { return dir_ / ("screen-0" + std::to_string(i) + ".bmp"); };
        for (int i = 1; i <= 5; ++i)
            write(name(i), "old");
        // The batch's limits come from the case, not from defaults.
        SafeWriteBatch batch(c.limits);
        batch.stage(name(1), bytes(std::string(c.size, '1')));
        fs::remove(name(1));
        // Swapping the file for a folder after staging makes the first group's placement fail, yet
        // the error is held back until commit.
        fs::create_directories(name(1) / "inside");  // its group's turn will fail
        EXPECT_EQ(read(name(2)), "old");
        batch.stage(name(2), bytes(std::string(c.size, '2')));
        batch.stage(name(3), bytes(std::string(c.size, '3')));
        // The first group is in place, and only it.
        EXPECT_EQ(read(name(2)), std::string(c.size, '2'));
        EXPECT_EQ(read(name(3)), "old");
        batch.stage(name(4), bytes(std::string(c.size, '4')));
        batch.stage(name(5), bytes(std::string(c.size, '5')));
        // Commit places files 4 and 5 and reports the failure the first group met earlier, by
        // UTF-8 path.
        const auto failures = batch.commit();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, pathToUtf8(name(1)));
        for (int i = 2; i <= 5; ++i)
            EXPECT_EQ(read(name(i)), std::string(c.size, char('0' + i)));
        // The five entries are the folder at name(1) and files 2 to 5.
        EXPECT_EQ(entries(), 5u) << "no temporary file left behind";
        // A second commit has nothing left to report.
        EXPECT_TRUE(batch.commit().empty()) << "failures are reported once";
    }
}

TEST_F(FileIo, MissingFolderIsACreateErrorNamingTheFile)
{
    const fs::path target = dir_ / "no" / "such" / "x.bmp";
    // Saving a bitmap into a missing folder reports the target file in UTF-8, not the folder that
    // is missing.
    try {
        TBitmap b;
        b.SetBitDepth(bd24Bit);
        b.SetWidth(1);
        b.SetHeight(1);
        b.SaveToBmpFile(target.string());
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + pathToUtf8(target) + "\". ", 0), 0u) << e.what();
    }
}

TEST_F(FileIo, ReadsAndMeasuresWithoutWriteAccess)
{
    const fs::path f = dir_ / "ro.raw";
    write(f, std::string(10, 'x'));
    // A file the owner may only read must still be measured and read, so the readers open without
    // asking for write access.
    fs::permissions(f, fs::perms::owner_read);
    EXPECT_EQ(probeFileSize(f.string()), 10u);
    EXPECT_EQ(readWholeFile(f.string()).size(), 10u);
    try {
        // probeFileSize reports a missing file as EInOutError. The bitmap loader below uses
        // EFOpenError, with the same message prefix.
        probeFileSize((dir_ / "gone.raw").string());
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + pathToUtf8(dir_ / "gone.raw") + "\". ", 0), 0u)
            << e.what();
    }
    try {
        TBitmap b;
        // On POSIX the message ends with the system's reason for the failed open.
        b.LoadFromBmpFile((dir_ / "gone.bmp").string());
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + pathToUtf8(dir_ / "gone.bmp") + "\". ", 0), 0u)
            << e.what();
#ifndef _WIN32
        EXPECT_TRUE(endsWith(e.what(), "\". No such file or directory.")) << e.what();
#endif
    }
}

TEST_F(FileIo, InputThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    // A FIFO blocks an ordinary open until a writer appears, and /dev/zero never ends. Each input
    // must therefore be refused from its type before any read.
    std::vector<fs::path> inputs = {dir_};
#ifndef _WIN32
    const fs::path fifo = dir_ / "in.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    inputs.push_back(fifo);
    inputs.push_back("/dev/zero");
#endif
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        // The reads run on their own thread so that a hang shows as a timeout instead of stopping
        // the test program. The input is captured by value.
        auto attempts = std::async(std::launch::async, [input] {
            int refused = 0;
            const std::string reason = "\". It is not a regular file.";
            try {
                readWholeFile(input);
            } catch (const EFOpenError& e) {
                refused += endsWith(e.what(), reason);
            }
            try {
                readFilePrefix(input, 100);
            } catch (const EFOpenError& e) {
                refused += endsWith(e.what(), reason);
            }
            try {
                fileLength(input);
            } catch (const EFOpenError& e) {
                refused += endsWith(e.what(), reason);
            }
            try {
                probeFileSize(input);
            } catch (const EInOutError& e) {
                refused += endsWith(e.what(), reason);
            }
            return refused;
        });
        // Opening the FIFO read-write and non-blocking counts as a writer, which releases an
        // open() stuck on it. It is tried up to 8 times, 100 ms apart.
        if (attempts.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
#ifndef _WIN32
            // Let a reader stuck in open() go, so the test ends with a failure instead of hanging.
            for (int i = 0; i < 8 && attempts.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i)
                ::close(::open(input.c_str(), O_RDWR | O_NONBLOCK));
#endif
            ADD_FAILURE() << "reading waited";
        }
        // Each of the four calls adds 1 when it is refused with the reason. get() still waits if
        // the thread never finished.
        EXPECT_EQ(attempts.get(), 4) << "every read and measure refused, with the reason";
    }
}

TEST_F(FileIo, LengthIsCheckedBeforeReadingAndPrefixesReadOnlyTheirPart)
{
    const fs::path small = dir_ / "font.pc";
    write(small, "0123456789");
    try {
        // The second argument is the largest length allowed. The 10-byte file is refused from its
        // length, with both numbers named in the message.
        readWholeFile(small, 9);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_TRUE(endsWith(e.what(), "font.pc\". It is 10 bytes long, more than the 9 bytes its kind can use."))
            << e.what();
    }
    EXPECT_EQ(readWholeFile(small, 10).size(), 10u);
    // A prefix holds at most the bytes asked for, yet always reports the file's whole length.
    FilePrefix prefix = readFilePrefix(small, 4);
    EXPECT_EQ(std::string(prefix.bytes.begin(), prefix.bytes.end()), "0123");
    EXPECT_EQ(prefix.length, 10u);
    // Asking for more than the file holds returns the whole file and no error.
    prefix = readFilePrefix(small, 100);
    EXPECT_EQ(prefix.bytes.size(), 10u);
    EXPECT_EQ(prefix.length, 10u);
    write(dir_ / "empty.pc", "");
    EXPECT_TRUE(readWholeFile(dir_ / "empty.pc").empty());

    // A huge sparse file: refused from its length, or read only as far as asked.
    const fs::path huge = dir_ / "huge.str";
    write(huge, "");
    // The file is 2147483649 bytes but sparse, so it takes almost no disk space. readWholeFile
    // with no limit given still refuses it.
    fs::resize_file(huge, (std::uint64_t{2} << 30) + 1);
    EXPECT_THROW(readWholeFile(huge), EReadError);
    // Only the 262144 bytes asked for are read from the huge file.
    prefix = readFilePrefix(huge, 262144);
    EXPECT_EQ(prefix.bytes.size(), 262144u);
    EXPECT_EQ(prefix.length, (std::uint64_t{2} << 30) + 1);
}

#ifndef _WIN32
namespace {

// Starts the helper that stages a write and waits; returns its id once the write is staged.
pid_t startStagedWrite(const fs::path& target, int& output)
{
    // The helper writes a line to the pipe once its write is staged. The parent waits on that line
    // before it sends a signal.
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    // When the fork fails, -1 is returned while `output` still receives the read end.
    const pid_t child = ::fork();
    // The child's standard output becomes the pipe. The helper's path comes from
    // VORLANE_INTERRUPT_HELPER, and 127 is the exit code when exec fails.
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::execl(VORLANE_INTERRUPT_HELPER, VORLANE_INTERRUPT_HELPER, target.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent closed its write end above, so a read sees end of file if the helper dies before
    // writing.
    output = fds[0];
    return child;
}

} // namespace
#endif

TEST_F(FileIo, InterruptedWriteLeavesNoTemporaryFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX signals; a console event needs a console, which the tests under wine lack";
#else
    // For each signal, the helper must remove its temporary file and still end by that same
    // signal.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        const fs::path target = dir_ / "screen-01.bmp";
        int output = -1;
        const pid_t child = startStagedWrite(target, output);
        ASSERT_GT(child, 0);
        // The parent waits up to 10 s for the helper's line.
        pollfd ready {output, POLLIN, 0};
        char line[16] = {};
        // At most 15 bytes are read, keeping a final zero in the buffer.
        const bool staged = ::poll(&ready, 1, 10000) == 1 && ::read(output, line, sizeof line - 1) > 0;
        ::close(output);
        EXPECT_TRUE(staged) << "the helper did not stage its write";
        EXPECT_EQ(entries(), 1u) << "the temporary file is there while the write is in flight";
        ::kill(child, signalNumber);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The helper must have been ended by the signal itself and not have exited by itself.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "status " << status;
        // The count drops from one entry to none, so the temporary file was removed and no target
        // was created.
        EXPECT_EQ(entries(), 0u) << "the temporary file was removed";
    }
#endif
}

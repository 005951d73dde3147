// One screen of a pack read and replaced on its own, on disk and in an opened pack's strip: the
// screen read is the strip's, the two replaces agree, and every refusal leaves everything as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "image/files/screen_pack.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

using test::decoded;
using test::rowsOf;

// The pixels of a bitmap as the strip's rows hold them.
// A 640 x 480 24-bit picture of noise, whose colours the pack narrows to 5 bits.
TBitmap picture(int width = kScreenWidth, int height = kScreenHeight)
{
    TBitmap bitmap;
    BitmapFormat format;
    format.bitsPerPixel = 24;
    // Seed 9 is fixed, so two calls with the same size give the same pixels; the replace test
    // relies on this when it compares a file replace with an encode of a second, fresh picture.
    bitmap.Assign(width, height, format, noise(std::size_t(TBitmap::StrideFor(std::uint64_t(width), 24)) * height, 9));
    return bitmap;
}

// The message of the failure `step` raises, or "" when it raises none.
template <typename Step>
std::string failure(Step&& step)
{
    // Only EInvalidGraphic is caught and turned into its message, so any other exception still
    // fails the test. An empty result makes every later find() miss.
    try {
        step();
    } catch (const EInvalidGraphic& e) {
        return e.Message();
    }
    return "";
}

class ScreenPackTest : public ::testing::Test {
protected:
    // Each test starts from the same three-screen pack written into its own temporary folder.
    void SetUp() override { test::writeFile(packPath(), pack_); }
    fs::path packPath() const { return dir_.at("pack.str"); }

    test::TemporaryFolder dir_{"vorlane-screen-pack-"};
    // The pack is 3 * kScreenBytes long, so count() must report 3.
    const Bytes pack_ = noise(3 * kScreenBytes, 41);  // bit 15 set in about half the words
};

} // namespace

TEST_F(ScreenPackTest, ReadsEachScreenAsTheOpenedStripHoldsIt)
{
    TBitmap strip = decoded(ikScreenStr, pack_);
    PackScreens screens(packPath());
    ASSERT_EQ(screens.count(), 3);
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE(number);
        const TBitmap screen = readPackScreen(packPath(), number);
        EXPECT_EQ(screen.BitDepth(), bd15Bit);
        // screenOf counts from 0 while pack numbers count from 1, so screen 1 is strip index 0.
        EXPECT_TRUE(rowsOf(screen) == rowsOf(screenOf(strip, number - 1)));
        EXPECT_TRUE(rowsOf(screens.read(number)) == rowsOf(screen));
    }
}

TEST_F(ScreenPackTest, BothReplacesChangeOnlyTheirScreen)
{
    for (const int number : {1, 2, 3}) {
        SCOPED_TRACE(number);
        // The pack is rewritten on each pass so that every replace starts from pack_. Otherwise an
        // earlier pass's screen would stay in the file and fail the comparison.
        test::writeFile(packPath(), pack_);
        TBitmap forFile = picture();
        replacePackScreen(packPath(), number, forFile, "new.bmp");
        EXPECT_EQ(forFile.BitDepth(), bd15Bit) << "converted as saving it as a pack converts it";
        TBitmap forStrip = picture();
        // A second picture is needed because replacePackScreen converted forFile in place. The
        // encoded screen goes at (number - 1) * kScreenBytes, so number 2 overwrites bytes
        // kScreenBytes up to 2 * kScreenBytes.
        const Bytes screen = encodeImage(ikScreenStr, forStrip);
        Bytes expected = pack_;
        std::copy(screen.begin(), screen.end(), expected.begin() + std::ptrdiff_t((number - 1) * kScreenBytes));
        EXPECT_TRUE(test::readFile(packPath()) == expected);

        // The strip comes from the original pack_, not the rewritten file, so both replaces start
        // from the same screens.
        TBitmap strip = decoded(ikScreenStr, pack_);
        TBitmap again = picture();
        replaceStripScreen(strip, number, again, "pack.str", "new.bmp");
        EXPECT_TRUE(rowsOf(strip) == expected);
    }
}

TEST_F(ScreenPackTest, RefusalsSayWhatIsWrongAndChangeNothing)
{
    // One screen plus 1280 bytes is not a whole number of screens, so any replace on this file
    // must be refused.
    test::writeFile(dir_.at("partial.str"), noise(kScreenBytes + 1280, 42));
    struct Case {
        fs::path pack;
        int number;
        int width, height;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {packPath(), 4, 640, 480, {"screen 4 of", "pack.str", "3 screens, numbered 1 to 3"}},
        {packPath(), 0, 640, 480, {"screen 0 of", "3 screens"}},
        {packPath(), 2, 640, 479, {"screen 2 of", "with \"new.bmp\"", "this image is 640 x 479"}},
        {packPath(), 2, 480, 640, {"480 x 640"}},
        {dir_.at("partial.str"), 1, 640, 480, {"screen 1 of", "partial.str", "whole number"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said.front());
        // The bytes before the call, taken to show that a refusal writes nothing.
        const Bytes before = test::readFile(c.pack);
        TBitmap shown = decoded(ikScreenStr, before);
        TBitmap onDisk = picture(c.width, c.height);
        TBitmap inMemory = picture(c.width, c.height);
        const std::string message = failure([&] { replacePackScreen(c.pack, c.number, onDisk, "new.bmp"); });
        const std::string inStrip =
            failure([&] { replaceStripScreen(shown, c.number, inMemory, test::utf8(c.pack), "new.bmp"); });
        for (const std::string& said : c.said) {
            EXPECT_NE(message.find(said), std::string::npos) << message;
            EXPECT_NE(inStrip.find(said), std::string::npos) << inStrip;
        }
        EXPECT_TRUE(test::readFile(c.pack) == before);
        EXPECT_TRUE(rowsOf(shown) == rowsOf(decoded(ikScreenStr, before)));
        EXPECT_EQ(onDisk.BitDepth(), bd24Bit) << "refused before any conversion";
        // readPackScreen gets no picture, so it fails only where the number or the pack is wrong.
        // In the cases with a bad picture size the screen itself is readable.
        if (c.width == kScreenWidth && c.height == kScreenHeight) {
            EXPECT_NE(failure([&] { readPackScreen(c.pack, c.number); }).find("Cannot read screen"), std::string::npos);
        }
    }
    // A refused replace must leave no temporary file (a name holding ".vorlane-") in the folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path()))
        EXPECT_EQ(test::utf8(entry.path().filename()).find(".vorlane-"), std::string::npos) << entry.path();
}

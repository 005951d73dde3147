// Screen packs split into their screens and joined back, the font's mask taken from another font,
// and files measured before they are read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

using test::decoded;


} // namespace

TEST(Screens, SplitThenJoinGivesThePackBackBitForBit)
{
    const Bytes pack = noise(3 * kScreenBytes, 11);  // bit 15 set in about half the words
    TBitmap strip = decoded(ikScreenStr, pack);
    ASSERT_EQ(wholeScreens(pack.size()), 3);
    Bytes joined;
    for (int i = 0; i < 3; ++i) {
        TBitmap screen = screenOf(strip, i);
        EXPECT_EQ(screen.Width(), 640);
        EXPECT_EQ(screen.Height(), 480);
        EXPECT_EQ(screen.BitDepth(), bd15Bit);
        // Through the BMP a paint program would get, and back.
        TBitmap edited = decoded(ikBmp, encodeImage(ikBmp, screen));
        const std::span<const std::uint8_t> bytes = screenBytes(edited);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    EXPECT_TRUE(joined == pack);
    EXPECT_THROW(screenOf(strip, 3), EInvalidGraphic);
    EXPECT_THROW(screenOf(strip, -1), EInvalidGraphic);
}

TEST(Screens, OnlyWholeScreensSplitAndJoin)
{
    for (const std::uint64_t length : {std::uint64_t{0}, kScreenBytes - 1, kScreenBytes + 1280}) {
        SCOPED_TRACE(length);
        EXPECT_THROW(wholeScreens(length), EInvalidGraphic);
    }
    EXPECT_THROW(wholeScreens(std::uint64_t(kMaxScreens + 1) * kScreenBytes), EInvalidGraphic);
    EXPECT_EQ(wholeScreens(std::uint64_t(kMaxScreens) * kScreenBytes), kMaxScreens);

    TBitmap small;
    small.SetWidth(640);
    small.SetHeight(479);
    EXPECT_THROW(screenBytes(small), EInvalidGraphic);
}

TEST(Screens, FileNamesSortInPackOrder)
{
    EXPECT_EQ(screenFileName(1, 9), "screen-01.bmp");
    EXPECT_EQ(screenFileName(21, 99), "screen-21.bmp");
    EXPECT_EQ(screenFileName(1, 100), "screen-001.bmp");
    EXPECT_EQ(screenFileName(100, 100), "screen-100.bmp");
    EXPECT_EQ(screenFileName(7, kMaxScreens, ".png"), "screen-007.png");
    // Names of one pack compare in the order of their numbers, as a shell's * lists them.
    for (const int count : {99, 100, kMaxScreens})
        for (int n = 1; n < count; ++n)
            ASSERT_LT(screenFileName(n, count), screenFileName(n + 1, count)) << n << " of " << count;
}

TEST(Fonts, MaskComesFromTheOriginalFontByteForByte)
{
    const Bytes original = noise(kFontPayloadBytes, 21);
    TBitmap font = decoded(ikFontPc, original);
    // What a paint program gives back: the colours as 24 bits, the fourth byte gone.
    TBitmap copy = decoded(ikFontPc, original);
    TBitmap edited = decoded(ikBmp, encodeImage(ikBmp, copy));
    edited.SetBitDepth(bd24Bit);
    transplantAlpha(font, edited);
    EXPECT_TRUE(encodeImage(ikFontPc, edited) == original);

    TBitmap wrong;
    wrong.SetWidth(128);
    wrong.SetHeight(256);
    wrong.SetBitDepth(bd24Bit);
    EXPECT_THROW(transplantAlpha(font, wrong), EInvalidGraphic);
    EXPECT_EQ(wrong.BitDepth(), bd24Bit) << "refused before any conversion";
    TBitmap notAFont;
    EXPECT_THROW(transplantAlpha(notAFont, edited), EInvalidGraphic);
}

TEST(MeasuredReads, FilesTooLongForTheirKindAreRefusedFromTheirLength)
{
    test::TemporaryFolder dir("vorlane-units-");
    // Sparse 2 GiB files: reading any of them whole would take seconds and gigabytes.
    const std::uint64_t huge = std::uint64_t{2} << 30;
    for (const char* name : {"huge.str", "huge.pak", "huge.bmp", "huge.png", "huge.raw"}) {
        std::ofstream(dir.at(name)).close();
        fs::resize_file(dir.at(name), huge);
    }
    struct Case {
        const char* name;
        TImageKind kind;
    };
    for (const Case& c : {Case{"huge.str", ikScreenStr}, Case{"huge.pak", ikLogoPak}, Case{"huge.bmp", ikBmp},
                          Case{"huge.png", ikPng}, Case{"huge.raw", ikLogoRaw}}) {
        SCOPED_TRACE(c.name);
        TBitmap bitmap;
        try {
            loadImageFile(c.kind, dir.at(c.name), bitmap);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            // The kind's own limit, known only from the length, not a read that ran out of memory.
            const std::string message = e.what();
            EXPECT_NE(message.find(c.name), std::string::npos) << message;
            EXPECT_NE(message.find(std::to_string(huge)), std::string::npos) << message;
        }
        EXPECT_TRUE(bitmap.Empty());
    }
}

TEST(MeasuredReads, AFontIsReadOnlyAsFarAsItsPixels)
{
    test::TemporaryFolder dir("vorlane-units-");
    const Bytes font = noise(kFontPayloadBytes, 5);
    {
        std::ofstream out(dir.at("long.pc"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    }
    fs::resize_file(dir.at("long.pc"), std::uint64_t{2} << 30);
    TBitmap bitmap;
    const LoadedFile loaded = loadImageFile(ikFontPc, dir.at("long.pc"), bitmap);
    EXPECT_EQ(loaded.length, std::uint64_t{2} << 30);
    EXPECT_TRUE(encodeImage(ikFontPc, bitmap) == font);
}

// The decisions both front ends take once, through the image layer: which kind a file is opened
// as, and what a save does (kind, key, mask, refusal, question, notes), for every kind and source
// form, target name and file being replaced, including what the desktop and the tool once decided
// apart (a kind this build lacks, a dialog's RAW entry, a font being replaced, a depth).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/system/platform.h"
#include "image/kinds/font_mask.h"
#include "image/files/conversion.h"
#include "image/files/load_save.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test::makeTemporaryFolder("vorlane-conversion-"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path at(const std::string& name) const { return dir_ / test::fromUtf8(name); }
    fs::path write(const std::string& name, const Bytes& bytes) const
    {
        test::writeFile(at(name), bytes);
        return at(name);
    }
    fs::path dir_;
};

// A picture of that size: noise in 24 bits, or 32 bits whose alpha is 255 everywhere (a flattened
// picture), or 32 bits with alpha that means something (0 in the first half of every row).
enum class Form { Rgb24, Opaque32, Alpha32 };
TBitmap pictureOf(int width, int height, Form form)
{
    BitmapFormat format;
    format.bitsPerPixel = form == Form::Rgb24 ? 24 : 32;
    TBitmap picture;
    picture.Assign(width, height, format, noise(TBitmap::StrideFor(width, format.bitsPerPixel) * height, 7));
    if (form != Form::Rgb24)
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x)
                picture.ScanRow(r)[4 * x + 3] = form == Form::Opaque32 || x >= width / 2 ? 255 : 0;
    return picture;
}

TEST_F(ConversionTest, AFileIsOpenedAsItsNameAndARawAsItsLengthSay)
{
    fs::create_directory(at("DATA.pak"));
    struct Case {
        std::string name;
        std::size_t length;
        std::optional<TImageKind> forced;
        std::optional<TImageKind> kind;
        OpenRefusal refusal;
        const char* said;
    };
    const Case cases[] = {
        {"UKLOGO.PAK", 100, std::nullopt, ikLogoPak, OpenRefusal::None, ""},
        {"logo.raw", 393216, std::nullopt, ikLogoRaw, OpenRefusal::None, ""},
        {"SKY.RAW", 196608, std::nullopt, ikSkyRaw, OpenRefusal::None, ""},
        {"odd.raw", 1000, std::nullopt, std::nullopt, OpenRefusal::RawLength, "Error opening the RAW file: wrong size."},
        {"notes.txt", 10, std::nullopt, std::nullopt, OpenRefusal::UnknownKind, "It opens .bmp, .raw, .pak, .str, .pc"},
        {"noname", 10, std::nullopt, std::nullopt, OpenRefusal::UnknownKind, "cannot open this kind of file"},
        // A forced kind whatever the name says.
        {"notes.txt", 10, ikScreenStr, ikScreenStr, OpenRefusal::None, ""},
        {"odd.raw", 1000, ikLogoPak, ikLogoPak, OpenRefusal::None, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OpenDecision decided = decideOpen(write(c.name, Bytes(c.length, 1)), c.forced);
        EXPECT_EQ(decided.kind, c.kind);
        EXPECT_EQ(decided.refusal, c.refusal);
        EXPECT_NE(decided.reason.find(c.said), std::string::npos) << decided.reason;
    }
    const OpenDecision folder = decideOpen(at("DATA.pak"));
    EXPECT_EQ(folder.refusal, OpenRefusal::Folder);
    EXPECT_EQ(folder.kind, std::nullopt);
    // A PNG opens only where this build reads PNG; the same answer for a name and a length alone.
    const OpenDecision png = decideOpen(write("art.png", Bytes(10, 1)));
    EXPECT_EQ(png.refusal, kindSupported(ikPng) ? OpenRefusal::None : OpenRefusal::Unsupported);
    EXPECT_EQ(decideOpen("art.png", [] { return std::uint64_t{10}; }).refusal, png.refusal);
    EXPECT_THROW(decideOpen(at("gone.raw")), EInOutError) << "a RAW must be measured";
}

TEST_F(ConversionTest, ASavePlanDecidesKindKeyMaskAndRefusalBeforeAnythingIsWritten)
{
    const fs::path oldFont = write("old.pc", noise(kFontPayloadBytes, 9));
    struct Case {
        const char* what;
        TImageKind sourceKind;
        int width, height;
        Form form;
        std::string target;
        std::optional<TImageKind> chosen;          // the dialog's entry
        std::optional<std::uint64_t> openedLength;  // the file last opened
        bool offerReplacedMask;
        // What the plan says.
        std::optional<TImageKind> kind;
        SaveRefusal refusal;
        LogoKey key;
        MaskSource mask;
        bool asks;
    };
    const Case cases[] = {
        {"a logo by its name's key", ikBmp, 512, 256, Form::Rgb24, "UKLOGO.PAK", {}, {}, false, ikLogoPak,
         SaveRefusal::None, LogoKey::Black, MaskSource::None, false},
        {"TR5's logo keys magenta", ikBmp, 512, 256, Form::Alpha32, "LOGO512.PAK", {}, {}, false, ikLogoPak,
         SaveRefusal::None, LogoKey::Magenta, MaskSource::None, false},
        {"a .raw after a sky RAW", ikBmp, 256, 256, Form::Rgb24, "x.raw", {}, 196608, false, ikSkyRaw,
         SaveRefusal::None, LogoKey::None, MaskSource::None, false},
        {"a .raw by the picture's size", ikBmp, 512, 256, Form::Rgb24, "x.raw", {}, 1000, false, ikLogoRaw,
         SaveRefusal::None, LogoKey::Black, MaskSource::None, false},
        {"the dialog's sky entry decides", ikBmp, 512, 256, Form::Rgb24, "x.raw", ikSkyRaw, 393216, false, ikSkyRaw,
         SaveRefusal::Size, LogoKey::None, MaskSource::None, false},
        {"a .raw neither says", ikBmp, 300, 200, Form::Rgb24, "x.raw", {}, {}, false, {}, SaveRefusal::RawSize,
         LogoKey::None, MaskSource::None, false},
        {"a name of no kind", ikBmp, 300, 200, Form::Rgb24, "x.txt", {}, {}, false, {}, SaveRefusal::UnknownKind,
         LogoKey::None, MaskSource::None, false},
        {"a logo of the wrong size", ikBmp, 640, 480, Form::Rgb24, "x.pak", {}, {}, false, ikLogoPak,
         SaveRefusal::Size, LogoKey::None, MaskSource::None, false},
        {"a strip of whole screens", ikBmp, 640, 960, Form::Rgb24, "x.str", {}, {}, false, ikScreenStr,
         SaveRefusal::None, LogoKey::None, MaskSource::None, false},
        {"a font from a picture without alpha", ikBmp, 256, 256, Form::Rgb24, "new.pc", {}, {}, true, ikFontPc,
         SaveRefusal::None, LogoKey::None, MaskSource::Colours, false},
        {"a flattened picture over an old font asks", ikPng, 256, 256, Form::Opaque32, "old.pc", {}, {}, true,
         ikFontPc, SaveRefusal::None, LogoKey::None, MaskSource::Colours, true},
        {"the tool never asks", ikPng, 256, 256, Form::Opaque32, "old.pc", {}, {}, false, ikFontPc,
         SaveRefusal::None, LogoKey::None, MaskSource::Colours, false},
        {"a picture with a mask keeps it", ikPng, 256, 256, Form::Alpha32, "old.pc", {}, {}, true, ikFontPc,
         SaveRefusal::None, LogoKey::None, MaskSource::None, false},
        {"a font's own fourth byte is its mask", ikFontPc, 256, 256, Form::Opaque32, "old.pc", {}, {}, true,
         ikFontPc, SaveRefusal::None, LogoKey::None, MaskSource::None, false},
        {"a PNG of a picture with no key", ikBmp, 10, 10, Form::Rgb24, "x.png", {}, {}, false, ikPng,
         SaveRefusal::None, LogoKey::None, MaskSource::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBitmap picture = pictureOf(c.width, c.height, c.form);
        SavePlan plan({.picture = &picture, .kind = c.sourceKind, .openedLength = c.openedLength},
                      {.path = at(c.target), .chosen = c.chosen, .offerReplacedMask = c.offerReplacedMask});
        EXPECT_EQ(plan.refusal(), c.refusal) << plan.refusalReason();
        EXPECT_EQ(plan.kind(), c.kind);
        if (c.refusal != SaveRefusal::None) {
            EXPECT_FALSE(plan.refusalReason().empty());
            EXPECT_THROW(plan.write(), EInvalidOperation) << "a refused plan writes nothing";
            EXPECT_FALSE(fs::exists(at(c.target)));
            continue;
        }
        EXPECT_EQ(plan.key(), c.key);
        EXPECT_EQ(plan.mask(), c.mask);
        EXPECT_EQ(plan.question().has_value(), c.asks);
    }
}

// What write() makes of the picture, as each decision says: the key into a logo from the picture
// as opened, the mask from colours, from the font replaced, or from a font named for it.
TEST_F(ConversionTest, WritingDoesWhatThePlanDecided)
{
    // A logo from a 32-bit picture with alpha: alpha below half becomes the key, from the picture as
    // opened whatever the picture shown is now; the logo made is handed back.
    TBitmap opened = pictureOf(512, 256, Form::Alpha32);
    TBitmap shown = pictureOf(512, 256, Form::Rgb24);
    SavePlan logo({.picture = &shown, .kind = ikPng, .opened = &opened}, {.path = at("UKLOGO.RAW")});
    logo.write();
    const Bytes raw = test::readFile(at("UKLOGO.RAW"));
    ASSERT_EQ(raw.size(), kLogoPayloadBytes);
    EXPECT_EQ((Bytes{raw[0], raw[1], raw[2]}), (Bytes{0, 0, 0})) << "alpha 0 is TR4's black key";
    std::optional<TBitmap> made = logo.takeMadeLogo();
    ASSERT_TRUE(made);
    EXPECT_EQ(encodeImage(ikLogoRaw, *made), raw);
    EXPECT_TRUE(logo.notes().empty());

    // A font from a flattened picture over an old font: the mask from colours and a note, or, asked
    // and answered yes, the old font's mask and no note.
    const Bytes oldFont = noise(kFontPayloadBytes, 9);
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep the old mask" : "mask from colours");
        write("font.pc", oldFont);
        TBitmap flattened = pictureOf(256, 256, Form::Opaque32);
        TBitmap expected = pictureOf(256, 256, Form::Opaque32);
        SavePlan font({.picture = &flattened, .kind = ikPng}, {.path = at("font.pc"), .offerReplacedMask = true});
        ASSERT_TRUE(font.question());
        EXPECT_TRUE(font.question()->defaultYes);
        font.answer(keep);
        font.write();
        const Bytes written = test::readFile(at("font.pc"));
        if (keep)
            transplantAlpha(test::decoded(ikFontPc, oldFont), expected);
        else
            setMaskFromColours(expected);
        EXPECT_EQ(written, encodeImage(ikFontPc, expected));
        EXPECT_TRUE(font.notes().empty()) << "the user was asked";
    }
    TBitmap plain = pictureOf(256, 256, Form::Rgb24);
    SavePlan fresh({.picture = &plain, .kind = ikBmp}, {.path = at("new.pc"), .offerReplacedMask = true});
    EXPECT_FALSE(fresh.question()) << "no font to replace";
    fresh.write();
    ASSERT_EQ(fresh.notes().size(), 1u);
    EXPECT_NE(fresh.notes()[0].find("every black pixel is transparent"), std::string::npos) << fresh.notes()[0];

    // A font named for its mask (--alpha-from), and a depth for a BMP.
    const TBitmap maskFont = test::decoded(ikFontPc, oldFont);
    TBitmap again = pictureOf(256, 256, Form::Rgb24);
    SavePlan given({.picture = &again, .kind = ikBmp}, {.path = at("given.pc"), .maskFrom = &maskFont});
    EXPECT_EQ(given.mask(), MaskSource::GivenFont);
    given.write();
    const Bytes givenBytes = test::readFile(at("given.pc"));
    for (std::size_t i = 3; i < givenBytes.size(); i += 4 * 997)
        EXPECT_EQ(givenBytes[i], oldFont[i]) << i;
    TBitmap deep = pictureOf(20, 10, Form::Rgb24);
    SavePlan depth({.picture = &deep, .kind = ikBmp}, {.path = at("deep.bmp"), .depth = bd15Bit});
    depth.write();
    EXPECT_EQ(test::decoded(ikBmp, test::readFile(at("deep.bmp"))).BitDepth(), bd15Bit);
}

// A target that cannot be written is refused by reserve(), before any question or conversion.
TEST_F(ConversionTest, AnUnwritableTargetIsRefusedBeforeThePictureIsTouched)
{
    fs::create_directory(at("taken.pc"));
    TBitmap picture = pictureOf(256, 256, Form::Rgb24);
    const Bytes before = test::rowsOf(picture);
    SavePlan plan({.picture = &picture, .kind = ikBmp}, {.path = at("taken.pc"), .offerReplacedMask = true});
    EXPECT_FALSE(plan.question()) << "a folder is no font to ask about";
    EXPECT_THROW(plan.reserve(), EFCreateError);
    EXPECT_EQ(picture.BitDepth(), bd24Bit);
    EXPECT_EQ(test::rowsOf(picture), before);
}

} // namespace

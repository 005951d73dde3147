/*
 * Exercises the game image kinds (logo RAW and PAK, sky RAW, screen STR, font PC), along with BMP
 * and PNG, through decodeImage, encodeImage, sizeMismatch, loadImageFile and saveImageFile. Most
 * tests build payloads with noise, gradient or test::pakFile and decode them into a TBitmap. They
 * then compare the bitmap's packed pixels and the re-encoded bytes with the input. outcomeOf turns
 * a PAK decode into a failure class, a message and the reported Shortfall, so the PAK tests can
 * list each stream case as data. Several tests also check that a failed decode or a refused encode
 * leaves the bitmap's depth and pixels as they were.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <typeinfo>
#include <vector>

#include <zlib.h>

#include "image/system/errors.h"
#include "image/core/pixel_transfer.h"
#include "image/kinds/rules.h"
#include "image/files/load_save.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"


using namespace vorlane;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Steps = std::vector<CodecStep>;
using test::head;
using test::pakFile;
using test::readFile;
using test::swapped;

// Compresses well but tells every byte position apart: red, green, blue of each pixel differ.
Bytes gradient(std::size_t size)
{
    // Worked: bytes 0, 1, 2 are 0, 80, 160 and bytes 3, 4, 5 are 1, 81, 161. The i / 1536 term
    // lifts each 512-pixel logo row by one more than the last, so rows differ too. The sum wraps
    // in the uint8 cast.
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i % 3) * 80 + (i / 3) % 61 + (i / 1536));
    return bytes;
}

// The bitmap's pixels as a packed buffer in its current depth.
Bytes packed(TBitmap& bitmap)
{
    // Width times bytes per pixel times height, with no row padding: for a 512 x 256 24-bit logo
    // that is 512 * 3 * 256 = 393216 bytes, the size every logo case compares against.
    Bytes bytes(std::size_t(bitmap.Width()) * std::size_t(BytesPerPixel(bitmap.BitDepth())) *
                std::size_t(bitmap.Height()));
    BitmapToRaw(bitmap, bytes.data());
    return bytes;
}

// How a decode ended: the class of what it threw ("" when it did not) with its message, or what
// the file lacked.
struct Outcome {
    // Empty when decodeImage returned; otherwise the name of the exception class that was caught.
    std::string failure;
    std::string message;
    // Whatever decodeImage returned on success; left empty after any exception.
    std::optional<Shortfall> shortfall;
};

// Runs one decode and turns the three exception types the PAK tests expect into an Outcome. An
// exception of any other type leaves the function and fails the calling test. The zlib-based
// messages are also checked here for their fixed opening and their closing zlib text, so every
// caller gets that check.
Outcome outcomeOf(TImageKind kind, const Bytes& file, TBitmap& bitmap)
{
    try {
        return {"", "", decodeImage(kind, file, bitmap)};
    } catch (const EDecompressionError& e) {
        // What it means for the file and what to try lead; zlib's own text follows.
        const std::string message = e.what();
        // rfind starting from position 0 can only match at the start, so this is a starts-with
        // test.
        EXPECT_EQ(message.rfind("The file is ", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(" (zlib: \"Error\")")) << message;
        return {"EDecompressionError", message, {}};
    } catch (const EZlibError& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("The file is ", 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(" (zlib: \"ZLib error: target buffer may be too small\")")) << message;
        return {"EZlibError", message, {}};
    } catch (const EInvalidGraphic& e) {
        return {"EInvalidGraphic", e.what(), {}};
    }
}


} // namespace

// Sizes follow from byte counts: 393216 / (512 * 3) = 256 logo rows, 196608 / (256 * 3) = 256 sky
// rows, 1228800 / (640 * 2) = 960 screen rows (two screens), and 262144 / (256 * 4) = 256 font
// rows. An empty STR gives 640 x 0.
TEST(GameFormats, HeaderlessKindsRoundTripByteForByte)
{
    struct Case {
        TImageKind kind;
        Bytes file;
        int width, height;
        TBitDepth depth;
        bool redFirst;  // the file holds red before blue, the bitmap blue before red
    };
    // Noise sets bit 15 of STR words and every value of the font's alpha byte.
    const Case cases[] = {
        {ikLogoRaw, noise(393216, 1), 512, 256, bd24Bit, true},
        {ikSkyRaw, noise(196608, 2), 256, 256, bd24Bit, true},
        {ikScreenStr, noise(1228800, 3), 640, 960, bd15Bit, false},
        {ikScreenStr, Bytes{}, 640, 0, bd15Bit, false},
        {ikFontPc, noise(262144, 4), 256, 256, bd32Bit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(imageKindInfo(c.kind).name);
        TBitmap bitmap;
        decodeImage(c.kind, c.file, bitmap);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.BitDepth(), c.depth);
        Bytes inBitmap = packed(bitmap);
        // Only the RAW kinds differ from the bitmap by the red/blue exchange; STR and font bytes
        // match the bitmap's own order.
        EXPECT_EQ(inBitmap, c.redFirst ? swapped(c.file) : c.file);
        EXPECT_EQ(encodeImage(c.kind, bitmap), c.file);
    }
}

TEST(GameFormats, EveryGameKindSurvivesAPngByteForByte)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "this build has no PNG support";
    // A screen's words keep bit 15 clear here: the 15-bit depth has no room for it in a PNG.
    Bytes screens = noise(2 * 614400, 8);
    // Odd bytes are the high bytes of the little-endian 16-bit words, so masking them with 0x7F
    // clears bit 15 of each of the 614400 words of the two screens.
    for (std::size_t i = 1; i < screens.size(); i += 2)
        screens[i] &= 0x7F;
    // The PAK case is made by encoding a decoded noise logo, because a PAK must hold a zlib stream
    // rather than raw noise.
    TBitmap logo;
    decodeImage(ikLogoRaw, noise(393216, 9), logo);
    struct Case {
        TImageKind kind;
        Bytes file;
        TBitDepth pngDepth;
    };
    const Case cases[] = {
        {ikLogoRaw, noise(393216, 1), bd24Bit},
        {ikSkyRaw, noise(196608, 2), bd24Bit},
        {ikLogoPak, encodeImage(ikLogoPak, logo), bd24Bit},
        {ikScreenStr, screens, bd24Bit},
        {ikFontPc, noise(262144, 4), bd32Bit},  // the mask travels as the PNG's alpha
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(imageKindInfo(c.kind).name);
        TBitmap image;
        decodeImage(c.kind, c.file, image);
        const Bytes png = encodeImage(ikPng, image);
        TBitmap back;
        decodeImage(ikPng, png, back);
        EXPECT_EQ(back.BitDepth(), c.pngDepth);
        // The round trip must give back the game file exactly, so any bit or alpha value the PNG
        // drops shows up here.
        EXPECT_TRUE(encodeImage(c.kind, back) == c.file);
    }
}

TEST(GameFormats, RawPixelsAreRedGreenBlue)
{
    // An all-black logo with three single bytes set. Byte 1535 is the last byte of row 0, the
    // third byte of pixel 511 (1535 = 511 * 3 + 2).
    Bytes file(393216, 0);
    file[0] = 0xFF;          // red of the top-left pixel
    file[1536 + 1] = 0xFF;   // green of the first pixel of row 1
    file[1535] = 0xFF;       // blue of the top-right pixel
    TBitmap bitmap;
    decodeImage(ikLogoRaw, file, bitmap);
    std::vector<std::uint32_t> row(512);
    bitmap.RowToArgb32(0, row.data());
    // In these ARGB words, 0xFFFF0000 is opaque red and 0xFF0000FF is opaque blue, so a pixel's
    // first file byte reads as red and its third as blue.
    EXPECT_EQ(row[0], 0xFFFF0000u);
    EXPECT_EQ(row[511], 0xFF0000FFu);
    bitmap.RowToArgb32(1, row.data());
    EXPECT_EQ(row[0], 0xFF00FF00u);
}

TEST(GameFormats, PakOfAnImageInflatesToItsLogoRaw)
{
    Bytes raw = gradient(393216);
    TBitmap bitmap;
    decodeImage(ikLogoRaw, raw, bitmap);
    Bytes pak = encodeImage(ikLogoPak, bitmap);
    ASSERT_GT(pak.size(), 6u);
    // The first four bytes are the little-endian size field, 0x00060000 = 393216, and the zlib
    // stream starts right after it at offset 4.
    EXPECT_EQ(head(pak, 6), (Bytes{0x00, 0x00, 0x06, 0x00, 0x78, 0xDA}));

    // The buffer is one byte larger than the image. A stream that inflated to more than 393216
    // bytes would then give a different size or a non-Z_OK result instead of fitting exactly.
    uLongf size = 393217;
    Bytes inflated(size);
    ASSERT_EQ(uncompress(inflated.data(), &size, pak.data() + 4, pak.size() - 4), Z_OK) << "nothing after the stream";
    inflated.resize(size);
    EXPECT_EQ(inflated, raw);

    TBitmap reread;
    decodeImage(ikLogoPak, pak, reread);
    EXPECT_EQ(reread.Width(), 512);
    EXPECT_EQ(reread.Height(), 256);
    EXPECT_EQ(reread.BitDepth(), bd24Bit);
    EXPECT_EQ(packed(reread), swapped(raw));
}

// Builds PAK files whose size field N and zlib stream disagree in every way. It checks which files
// are shown and with what Shortfall, and which fail and with what message.
TEST(GameFormats, PakStreamsAgainstTheSizeField)
{
    // The 100000 bytes past the logo let some cases hold a stream that inflates to more than the
    // image.
    const Bytes data = gradient(393216 + 100000);
    // Each stream compresses exactly the payload's first length bytes, so it inflates to length
    // bytes.
    auto stream = [&](std::size_t length) { return test::zlibStream(head(data, length)); };
    const Bytes full = stream(393216);

    // What the image holds: the payload's first bytes, swapped, zero where the stream stopped.
    auto shows = [&](std::size_t dataBytes, std::size_t swappedBytes) {
        // Worked: shows(300, 300) takes bytes 0 to 299 from the payload with their red/blue
        // exchanged, and bytes 300 to 393215 stay zero.
        Bytes image(393216, 0);
        std::copy_n(data.begin(), std::min<std::size_t>(dataBytes, 393216), image.begin());
        // Exchanging a prefix longer than the copied data only exchanges zeros past it, so
        // shows(196608, 393216) leaves the zero half as it was.
        Bytes front = swapped(head(image, swappedBytes));
        std::copy(front.begin(), front.end(), image.begin());
        return image;
    };

    // A load that shows the image says how many of its bytes the stream held (393216: all of them);
    // a failure says what it means for the file.
    struct Case {
        const char* name;
        Bytes file;
        std::string failure;
        Bytes image;
        // Bytes of image the stream supplied; compared against 393216 to pick the expected
        // Shortfall.
        std::uint64_t held = 0;
        // Must occur in the failure message. The empty default matches any message, so it is left
        // empty where only the class is checked.
        const char* meaning = "";
    };
    const char* cutShort = "The file is cut short: its compressed picture stops before its end";
    const char* tooLong = "The file is damaged: its compressed picture unpacks to more than the ";
    // A stream that unpacks to more than N fails, whatever N is. Otherwise the image shows the
    // stream's first 393216 bytes, with zeros after a short stream. A cut stream, a broken zlib
    // header byte or a missing stream also fails, and a file shorter than the 4-byte field is an
    // EInvalidGraphic. Worked: N = 393217 with a stream of 393217 shows the full image (held
    // 393216) and reports the wrong size field.
    const Case cases[] = {
        {"stream shorter than N", pakFile(393216, stream(196608)), "", shows(196608, 393216), 196608},
        {"N = 393217, stream of 393217", pakFile(393217, stream(393217)), "", shows(393216, 393216), 393216},
        {"N below the image", pakFile(300, stream(300)), "", shows(300, 300), 300},
        {"N below the image, stream past it", pakFile(200000, stream(393216)), "EZlibError", {}, 0, tooLong},
        {"N = 0, empty stream", pakFile(0, stream(0)), "", Bytes(393216, 0), 0},
        {"huge N, stream of the image", pakFile(4294967295u, full), "", shows(393216, 393216), 393216},
        {"huge N, stream past the image", pakFile(4294967295u, stream(data.size())), "", shows(393216, 393216),
         393216},
        {"stream longer than N", pakFile(1000, full), "EZlibError", {}, 0, "more than the 1000 bytes its size field"},
        {"stream longer than a large N", pakFile(393226, stream(393227)), "EZlibError", {}, 0, tooLong},
        {"cut inside the stream", head(pakFile(393216, full), full.size() / 2), "EZlibError", {}, 0, cutShort},
        {"cut inside a stream longer than N", head(pakFile(1000, full), full.size() / 2), "EZlibError", {}, 0,
         cutShort},
        {"cut before the check value", head(pakFile(393216, full), full.size() + 2), "EZlibError", {}, 0, cutShort},
        {"corrupt stream", [&] { Bytes f = pakFile(393216, full); f[4] = 0x00; return f; }(), "EDecompressionError",
         {}, 0, "The file is damaged: its compressed picture (a zlib stream) cannot be unpacked."},
        {"size field only", pakFile(393216, {}), "EDecompressionError", {}, 0,
         "The file is cut short: nothing follows its 4-byte size field."},
        {"three bytes", Bytes{0, 0, 6}, "EInvalidGraphic", {}},
        {"empty file", Bytes{}, "EInvalidGraphic", {}},
    };
    // Copied into a vector so the generated small-N cases can be appended.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Small sizes end the red/blue exchange at every offset of its 16-pixel steps.
    for (std::uint32_t n : {1u, 3u, 4u, 45u, 47u, 48u, 51u, 94u, 99u})
        all.push_back({"small N", pakFile(n, stream(n)), "", shows(n, n), n});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.file.size()));
        TBitmap bitmap;
        const Outcome outcome = outcomeOf(ikLogoPak, c.file, bitmap);
        // ASSERT stops at a wrong class, so the message checks below never run against the wrong
        // kind of outcome.
        ASSERT_EQ(outcome.failure, c.failure) << outcome.message;
        EXPECT_NE(outcome.message.find(c.meaning), std::string::npos) << outcome.message;
        if (c.failure.empty()) {
            EXPECT_EQ(bitmap.Width(), 512);
            EXPECT_EQ(bitmap.Height(), 256);
            EXPECT_EQ(packed(bitmap), c.image);
            // A whole logo under a size field that is not the logo's is said too (the game
            // allocates what the field says).
            const std::uint32_t field = std::uint32_t(c.file[0]) | std::uint32_t(c.file[1]) << 8 |
                                        std::uint32_t(c.file[2]) << 16 | std::uint32_t(c.file[3]) << 24;
            // Worked: held 196608 gives Shortfall{196608, 393216}. A whole image under N =
            // 4294967295 gives the WrongSizeField shortfall. Only a whole image under a field of
            // exactly 393216 gives none.
            const std::optional<Shortfall> said =
                c.held < 393216   ? std::optional(Shortfall{c.held, 393216})
                : field != 393216 ? std::optional(Shortfall{field, 393216, ShortfallFill::WrongSizeField})
                                  : std::nullopt;
            EXPECT_EQ(outcome.shortfall, said);
        } else if (c.failure != "EInvalidGraphic") {
            // Every stream failure says what to try, and only then what zlib said.
            const std::size_t advice = outcome.message.find("Try a fresh copy of the file");
            EXPECT_NE(advice, std::string::npos) << outcome.message;
            // find equal to rfind means the zlib text appears only once; the next check places it
            // after the advice.
            EXPECT_EQ(outcome.message.find("(zlib: "), outcome.message.rfind("(zlib: ")) << outcome.message;
            EXPECT_GT(outcome.message.find("(zlib: "), advice) << outcome.message;
        }
    }
}

// Each declared size is larger than the image, and the stream inflates to 50000 bytes past it. The
// largest single allocation seen during the decode must stay within the image plus one byte,
// 393217.
TEST(GameFormats, PakSizeFieldNeverSizesMemory)
{
    Bytes stream = test::zlibStream(gradient(393216 + 50000));
    for (std::uint32_t declared : {4294967295u, 2147483648u, 393216u + 60000u}) {
        Bytes file = pakFile(declared, stream);
        TBitmap bitmap;
        // Reset before each decode so each declared size is judged on its own allocations.
        // Watching stops before the EXPECT so the checks themselves are not counted.
        test::gLargest = 0;
        test::gWatching = true;
        decodeImage(ikLogoPak, file, bitmap);
        test::gWatching = false;
        EXPECT_LE(test::gLargest.load(), 393217u) << declared;
    }
}

// Worked: 614400 + 1000 bytes give 480 rows and the last 1000 bytes are ignored; 1279 bytes give 0
// rows and 1280 bytes give 1.
TEST(GameFormats, ScreenHeightComesFromWholeRows)
{
    Bytes first(614400, 0x11), second(614400, 0x22);
    Bytes pack = first;
    pack.insert(pack.end(), second.begin(), second.end());
    Bytes withTail = first;
    withTail.resize(614400 + 1000, 0x33);

    struct Case {
        Bytes file;
        int height;
    };
    const Case cases[] = {{pack, 960}, {withTail, 480}, {Bytes(1279, 0x44), 0}, {Bytes(1280, 0x44), 1}};
    for (const Case& c : cases) {
        TBitmap bitmap;
        decodeImage(ikScreenStr, c.file, bitmap);
        EXPECT_EQ(bitmap.Width(), 640);
        EXPECT_EQ(bitmap.Height(), c.height);
        EXPECT_EQ(bitmap.BitDepth(), bd15Bit);
        // The first 1280 * height bytes are the bitmap in file order, so a pack's first screen is
        // at the top.
        EXPECT_EQ(packed(bitmap), head(c.file, std::size_t(c.height) * 1280)) << "first screen on top";
    }
}

// In each case the font is 256 x 256. A longer file is cut to its first 262144 bytes and a shorter
// one is padded with zeros. An empty file gives an all-black font with Shortfall{0, 262144}.
TEST(GameFormats, FontTakesItsFirst262144BytesAndShortFontsShowBlack)
{
    Bytes longFont = noise(262144 + 50, 5);
    Bytes shortFont = noise(1001, 6);
    Bytes shortShown(262144, 0);
    std::copy(shortFont.begin(), shortFont.end(), shortShown.begin());

    for (const auto& [file, shown] : {std::pair{longFont, head(longFont, 262144)}, std::pair{shortFont, shortShown},
                                      std::pair{Bytes{}, Bytes(262144, 0)}}) {
        TBitmap bitmap;
        const std::optional<Shortfall> shortfall = decodeImage(ikFontPc, file, bitmap);
        EXPECT_EQ(bitmap.Width(), 256);
        EXPECT_EQ(bitmap.Height(), 256);
        EXPECT_EQ(packed(bitmap), shown) << file.size();
        // A short font says how much of the font it held.
        EXPECT_EQ(shortfall, file.size() < 262144 ? std::optional(Shortfall{file.size(), 262144}) : std::nullopt);
    }
}

// The bitmap starts as a 24-bit sky. Each failing decode, of any kind, must throw an Exception and
// leave that depth and those pixels as they were.
TEST(GameFormats, FailedDecodeLeavesTheBitmapAlone)
{
    TBitmap bitmap;
    decodeImage(ikSkyRaw, noise(196608, 7), bitmap);
    const Bytes before = packed(bitmap);

    Bytes good = pakFile(393216, test::zlibStream(gradient(393216)));
    struct Case {
        TImageKind kind;
        Bytes file;
    };
    // Cases: a logo RAW one byte short, a sky RAW with a logo's byte count, a PAK shorter than its
    // size field, a PAK missing its last byte, a PAK whose stream unpacks past N = 100, and a BMP
    // with only four header bytes.
    const Case cases[] = {
        {ikLogoRaw, Bytes(393215, 1)},
        {ikSkyRaw, Bytes(393216, 1)},
        {ikLogoPak, Bytes{1, 2}},
        {ikLogoPak, head(good, good.size() - 1)},
        {ikLogoPak, pakFile(100, test::zlibStream(gradient(393216)))},
        {ikBmp, Bytes{'B', 'M', 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(decodeImage(c.kind, c.file, bitmap), Exception) << imageKindInfo(c.kind).name;
        EXPECT_EQ(bitmap.BitDepth(), bd24Bit);
        EXPECT_EQ(packed(bitmap), before);
    }
}

// Tries every prefix length up to 64, then every 97th length. Cuts land in the size field, in the
// zlib header and all through the stream.
TEST(GameFormats, EveryCutOfAPakIsRefused)
{
    TBitmap source;
    decodeImage(ikLogoRaw, gradient(393216), source);
    const Bytes pak = encodeImage(ikLogoPak, source);
    TBitmap bitmap;
    for (std::size_t length = 0; length < pak.size(); length += (length < 64 ? 1 : 97)) {
        const Outcome outcome = outcomeOf(ikLogoPak, head(pak, length), bitmap);
        EXPECT_FALSE(outcome.failure.empty()) << "cut at " << length;
        // Past the size field, every cut is told as one.
        if (length >= 4) {
            EXPECT_NE(outcome.message.find("The file is cut short"), std::string::npos) << outcome.message;
        }
    }
}

// The size check both front ends make before writing, and the encoder's own refusal: the message
// names the kind, the size it needs and the size the image has; nothing is written or converted.
TEST(GameFormats, SizeMismatchNamesKindNeededAndActualSize)
{
    struct Case {
        TImageKind kind;
        int width, height;
        std::optional<std::string> message;
    };
    // Valid screen heights are whole multiples of 480, so 7, 240 and 500 are refused, along with
    // any width other than 640.
    const std::string screens =
        "A screen STR must be 640 pixels wide and a whole number of 640 x 480 screens high (480, 960, ... rows); "
        "this image is ";
    const Case cases[] = {
        {ikLogoPak, 640, 480, "A logo PAK must be 512 x 256 pixels; this image is 640 x 480."},
        {ikLogoRaw, 640, 480, "A logo RAW must be 512 x 256 pixels; this image is 640 x 480."},
        {ikLogoRaw, 256, 256, "A logo RAW must be 512 x 256 pixels; this image is 256 x 256."},
        {ikSkyRaw, 512, 256, "A sky RAW must be 256 x 256 pixels; this image is 512 x 256."},
        {ikFontPc, 256, 255, "A font PC must be 256 x 256 pixels; this image is 256 x 255."},
        {ikScreenStr, 320, 480, screens + "320 x 480."},
        {ikScreenStr, 641, 480, screens + "641 x 480."},
        {ikScreenStr, 640, 7, screens + "640 x 7."},
        {ikScreenStr, 640, 240, screens + "640 x 240."},
        {ikScreenStr, 640, 500, screens + "640 x 500."},
        {ikScreenStr, 640, 480, std::nullopt},
        {ikScreenStr, 640, 960, std::nullopt},
        {ikLogoPak, 512, 256, std::nullopt},
        {ikLogoRaw, 512, 256, std::nullopt},
        {ikBmp, 3, 5, std::nullopt},
        {ikPng, 3, 7, std::nullopt},
        // An empty image has no size to check; the front ends refuse it themselves.
        {ikLogoPak, 0, 0, std::nullopt},
        {ikFontPc, 0, 9, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(imageKindInfo(c.kind).name) + ": " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        TBitmap bitmap;
        // Only size and depth are set. The check may depend only on size, and for a refused size
        // the encode must throw the same message and leave the bitmap unconverted.
        bitmap.SetWidth(c.width);
        bitmap.SetHeight(c.height);
        bitmap.SetBitDepth(bd24Bit);
        EXPECT_EQ(sizeMismatch(c.kind, bitmap), c.message);
        if (c.message) {
            const Bytes before = packed(bitmap);
            try {
                encodeImage(c.kind, bitmap);
                ADD_FAILURE() << "encoded " << *c.message;
            } catch (const EInvalidGraphic& e) {
                EXPECT_EQ(e.what(), *c.message);
            }
            EXPECT_EQ(bitmap.BitDepth(), bd24Bit) << "not converted";
            EXPECT_EQ(packed(bitmap), before);
        }
    }
}

// Encoding converts the bitmap itself to the kind's depth and keeps it that way. A 24-bit image
// written as STR becomes 15-bit, and a 15-bit one written as a font becomes 32-bit.
TEST(GameFormats, EncodingConvertsTheDepthForGood)
{
    TBitmap bitmap;
    bitmap.SetWidth(640);
    bitmap.SetHeight(480);
    bitmap.SetBitDepth(bd24Bit);
    std::fill_n(bitmap.ScanRow(0), 3, 0xFF);  // one white pixel
    Bytes str = encodeImage(ikScreenStr, bitmap);
    ASSERT_EQ(str.size(), 614400u);
    EXPECT_EQ(bitmap.BitDepth(), bd15Bit);
    EXPECT_EQ(packed(bitmap), str);
    // White in 15 bits sets all three 5-bit fields, 0x7FFF, with bit 15 clear; the word is stored
    // low byte first.
    EXPECT_EQ(str[0] | str[1] << 8, 0x7FFF);

    TBitmap square;
    decodeImage(ikScreenStr, str, square);  // 15-bit, white top-left pixel
    // The decoded screen is cut to 256 x 256 with its white top-left pixel kept, and the font's
    // first three bytes are expected to be 0xFF each.
    square.SetHeight(256);
    square.SetWidth(256);
    Bytes font = encodeImage(ikFontPc, square);
    ASSERT_EQ(font.size(), 262144u);
    EXPECT_EQ(square.BitDepth(), bd32Bit);
    EXPECT_EQ(head(font, 3), (Bytes{0xFF, 0xFF, 0xFF}));
}

// An empty bitmap is written as a zero-filled file of each fixed size, and as an STR of zero
// screens (0 bytes). As a PAK, its size field still reads 393216 and its stream inflates to 393216
// zero bytes.
TEST(GameFormats, EmptyImageWritesZeroFilesAndAnEmptyStrip)
{
    struct Case {
        TImageKind kind;
        std::size_t bytes;
    };
    for (const Case& c : {Case{ikLogoRaw, 393216}, Case{ikSkyRaw, 196608}, Case{ikFontPc, 262144},
                          Case{ikScreenStr, 0}}) {
        TBitmap empty;
        EXPECT_EQ(encodeImage(c.kind, empty), Bytes(c.bytes, 0)) << imageKindInfo(c.kind).name;
    }
    TBitmap empty;
    Bytes pak = encodeImage(ikLogoPak, empty);
    ASSERT_GT(pak.size(), 6u);
    EXPECT_EQ(head(pak, 6), (Bytes{0x00, 0x00, 0x06, 0x00, 0x78, 0xDA}));
    uLongf size = 393217;
    Bytes inflated(size);
    ASSERT_EQ(uncompress(inflated.data(), &size, pak.data() + 4, pak.size() - 4), Z_OK);
    inflated.resize(size);
    EXPECT_EQ(inflated, Bytes(393216, 0));
}

TEST(GameFormats, BmpGoesThroughTheBitmapsOwnReaderAndWriter)
{
    TBitmap bitmap;
    decodeImage(ikSkyRaw, noise(196608, 8), bitmap);
    Bytes bmp = encodeImage(ikBmp, bitmap);
    // The BMP bytes must equal the bitmap's own SaveToBmpBytes, and reading them back keeps the
    // 24-bit depth and every pixel.
    EXPECT_EQ(bmp, bitmap.SaveToBmpBytes());
    TBitmap reread;
    decodeImage(ikBmp, bmp, reread);
    EXPECT_EQ(reread.Width(), 256);
    EXPECT_EQ(reread.BitDepth(), bd24Bit);
    EXPECT_EQ(packed(reread), packed(bitmap));
}

// Loads and saves each kind through files, recording the CodecStep callbacks in order. Swapping
// appears only for the logo and sky kinds, inflating and compressing only for PAK, and BMP reports
// neither shaping nor swapping.
TEST(GameFormats, FilesAndProgressStepsPerKind)
{
    using S = CodecStep;
    struct Case {
        TImageKind kind;
        Bytes file;
        Steps load, save;
    };
    TBitmap sky;
    decodeImage(ikSkyRaw, noise(196608, 9), sky);
    const Case cases[] = {
        {ikBmp, sky.SaveToBmpBytes(), {S::FileRead, S::Transferred}, {S::Packed, S::Written}},
        {ikLogoRaw, noise(393216, 10), {S::FileRead, S::Swapped, S::Shaped, S::Transferred},
         {S::Packed, S::Swapped, S::Written}},
        {ikLogoPak, pakFile(393216, test::zlibStream(gradient(393216))),
         {S::FileRead, S::Inflated, S::Swapped, S::Shaped, S::Transferred},
         {S::Packed, S::Swapped, S::Compressed, S::Written}},
        {ikScreenStr, noise(614400, 11), {S::FileRead, S::Shaped, S::Transferred}, {S::Packed, S::Written}},
        {ikFontPc, noise(262144, 12), {S::FileRead, S::Shaped, S::Transferred}, {S::Packed, S::Written}},
        {ikSkyRaw, noise(196608, 13), {S::FileRead, S::Swapped, S::Shaped, S::Transferred},
         {S::Packed, S::Swapped, S::Written}},
    };
    test::TemporaryFolder dir("vorlane-formats-");
    for (const Case& c : cases) {
        SCOPED_TRACE(imageKindInfo(c.kind).name);
        const auto in = dir.path() / ("in" + std::string(imageKindInfo(c.kind).extension));
        const auto out = dir.path() / ("out" + std::string(imageKindInfo(c.kind).extension));
        test::writeFile(in, c.file);
        TBitmap bitmap;
        Steps steps;
        loadImageFile(c.kind, in.string(), bitmap, [&](CodecStep s) { steps.push_back(s); });
        EXPECT_EQ(steps, c.load);

        steps.clear();
        saveImageFile(c.kind, out.string(), bitmap, [&](CodecStep s) { steps.push_back(s); });
        EXPECT_EQ(steps, c.save);
        EXPECT_EQ(readFile(out), encodeImage(c.kind, bitmap));
        // A saved PAK holds the encoder's own compressed stream, which the input built with
        // test::zlibStream need not match byte for byte. Every other kind must save back the file
        // it loaded.
        if (c.kind != ikLogoPak) {
            EXPECT_EQ(readFile(out), c.file);
        }
    }

    // A load that fails reports no step past the failure.
    const auto bad = dir.path() / "bad.pak";
    // The size field 00 00 06 00 is followed by three bytes that are not a zlib stream, so only
    // FileRead is reported before the throw.
    std::ofstream(bad, std::ios::binary).write("\0\0\6\0xyz", 7);
    TBitmap bitmap;
    Steps steps;
    EXPECT_THROW(loadImageFile(ikLogoPak, bad.string(), bitmap, [&](CodecStep s) { steps.push_back(s); }),
                 EDecompressionError);
    EXPECT_EQ(steps, Steps{S::FileRead});
}

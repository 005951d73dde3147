// The desktop program and the logo key: the key the shown logo carries, shown and chosen by the
// user, the round trip of each key through PNG, pictures saved as several logos in a row, logos of
// one key saved under the other's name, and a font saved from a picture without alpha.
#include "desktop_fixture.h"

#include "image/kinds/font_mask.h"
#include "image/kinds/logo_key.h"
#include "image/files/load_save.h"

namespace vorlane {
namespace {

using test::Bytes;
using test::contains;

Bytes encoded(TImageKind from, const Bytes& file, TImageKind to)
{
    TBitmap image;
    decodeImage(from, file, image);
    return encodeImage(to, image);
}

// The logo payload the image layer writes from `file` read as `kind` (as vorlane-convert does):
// keyed from the picture, under `key`, a logo input carrying `carried`.
Bytes logoFrom(TImageKind kind, const Bytes& file, LogoKey key, std::optional<LogoKey> carried = std::nullopt)
{
    TBitmap image;
    decodeImage(kind, file, image);
    keyAsLogo(image, carried, key);
    return encodeImage(ikLogoRaw, image);
}

Bytes payloadOf(const Bytes& pak)
{
    return test::zlibInflated(Bytes(pak.begin() + 4, pak.end()), kLogoPayloadBytes);
}

// Artwork as a paint program exports it: transparent white on the left half, then a soft shadow
// (alpha 102), opaque black outlines and colours on the right.
Bytes softAlphaArt()
{
    Bytes pixels = noise(std::size_t(512) * 256 * 4, 4);
    for (std::size_t i = 0; i < std::size_t(512) * 256; ++i) {
        std::uint8_t* p = pixels.data() + 4 * i;
        const std::size_t x = i % 512;
        if (x < 256) {
            p[0] = p[1] = p[2] = 255;
            p[3] = 0;
        } else if (x < 264) {
            p[0] = p[1] = p[2] = 0;
            p[3] = 102;
        } else {
            if (x % 16 == 0)
                p[0] = p[1] = p[2] = 0;
            if (x % 16 == 8) {
                p[0] = 255;
                p[1] = 0;
                p[2] = 255;
            }
            p[3] = 255;
        }
    }
    TBitmap art;
    art.Assign(512, 256, BitmapFormat{}, pixels);
    return art.SaveToBmpBytes();  // 32-bit, alpha in the fourth byte
}

class LogoKeyCommandTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        for (const char* folder : {"in", "out", "back"})
            std::filesystem::create_directory(::test::fromUtf8(path(folder)));
    }
    KeyPanel panel() const { return desktop.document.keyPanel(); }
};

TEST_F(LogoKeyCommandTest, LogoToPngAndBackGivesTheSameBytesForEachKey)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "no PNG support in this build";
    // Names that differ from others only in letter case are written as typed, beside them.
    prompts().choiceAnswer = 1;
    const Bytes raw = logoWithKeyRuns(9);
    const Bytes pak = encoded(ikLogoRaw, raw, ikLogoPak);
    struct Case {
        const char* stem;
        const char* extension;
        const Bytes* original;
        LogoKey key;
    };
    const Case cases[] = {
        {"UKLOGO", ".PAK", &pak, LogoKey::Black},
        {"LOGO512", ".PAK", &pak, LogoKey::Magenta},
        {"logo", ".raw", &raw, LogoKey::Black},
        {"logo512", ".raw", &raw, LogoKey::Magenta},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.stem) + c.extension;
        SCOPED_TRACE(name);
        open(write("in/" + name, *c.original));
        EXPECT_EQ(document().logoKey(), c.key);
        EXPECT_EQ(panel().text, std::string("Key: ") + logoKeyName(c.key));
        EXPECT_TRUE(panel().visible);

        const std::string png = path("out/" + std::string(c.stem) + ".png");
        save(png);
        TBitmap shown;
        decodeImage(ikPng, readFile(png), shown);
        ASSERT_TRUE(hasMeaningfulAlpha(shown));
        std::vector<std::uint32_t> argb(512);
        shown.RowToArgb32(0, argb.data());
        const std::uint32_t keyColour = c.key == LogoKey::Magenta ? 0xFF00FFu : 0u;
        TBitmap quads;
        quads.Assign(shown);
        quads.SetBitDepth(bd32Bit);
        int transparent = 0;
        for (int x = 0; x < 512; ++x) {
            const bool key = (argb[std::size_t(x)] & 0xFFFFFFu) == keyColour;
            EXPECT_EQ(quads.ScanRow(0)[4 * x + 3], key ? 0 : 255) << "x=" << x;
            transparent += key;
        }
        EXPECT_GT(transparent, 0);
        // Saving as PNG leaves the shown logo as it was.
        EXPECT_EQ(picture().BitDepth(), bd24Bit);

        open(png);
        EXPECT_EQ(document().logoKey(), std::nullopt);
        EXPECT_EQ(panel().text, "Key: by name");
        const std::string back = path("back/" + name);
        save(back);
        EXPECT_TRUE(readFile(back) == *c.original);
        EXPECT_EQ(document().logoKey(), c.key);
    }
    EXPECT_TRUE(prompts().errors.empty()) << prompts().errors[0];
}

TEST_F(LogoKeyCommandTest, APictureSavedAsSeveralLogosGivesEachTheBytesOfItsOwnKey)
{
    const Bytes art = softAlphaArt();
    const Bytes black = logoFrom(ikBmp, art, LogoKey::Black);
    const Bytes magenta = logoFrom(ikBmp, art, LogoKey::Magenta);
    ASSERT_EQ(black[0], 0);         // transparent white is the key
    ASSERT_EQ(magenta[0], 255);
    ASSERT_EQ(black[3 * 272], 1);   // opaque black stays visible under the black key
    ASSERT_EQ(magenta[3 * 272], 0);
    ASSERT_EQ(magenta[3 * 264], 254);  // and opaque magenta under the magenta key
    ASSERT_EQ(black[3 * 256], 0);      // the 40 % shadow is cut away

    // In either order, and with a refused save in between, each logo is what the picture makes
    // under that logo's key; the picture shown is the logo last written, described as such.
    for (bool magentaFirst : {true, false}) {
        SCOPED_TRACE(magentaFirst ? "LOGO512 first" : "UKLOGO first");
        open(write("in/art.bmp", art));
        EXPECT_EQ(panel().text, "Key: by name");
        const std::pair<const char*, const Bytes*> order[] = {
            {magentaFirst ? "out/LOGO512.PAK" : "out/UKLOGO.PAK", magentaFirst ? &magenta : &black},
            {"out/taken.pak", nullptr},
            {magentaFirst ? "out/UKLOGO.PAK" : "out/LOGO512.PAK", magentaFirst ? &black : &magenta},
            {"out/LOGO512.RAW", &magenta},
            {"out/uklogo.raw", &black},
        };
        std::filesystem::create_directory(::test::fromUtf8(path("out/taken.pak")));
        for (const auto& [name, expected] : order) {
            SCOPED_TRACE(name);
            const Bytes shownBefore = test::packedRows(picture());
            prompts().clear();
            save(path(name));
            if (!expected) {
                ASSERT_EQ(prompts().errors.size(), 1u) << "a folder cannot be written";
                EXPECT_TRUE(test::packedRows(picture()) == shownBefore);
                continue;
            }
            ASSERT_TRUE(prompts().errors.empty()) << prompts().errors[0];
            const Bytes file = readFile(path(name));
            EXPECT_TRUE((std::string(name).ends_with(".PAK") ? payloadOf(file) : file) == *expected);
            const LogoKey key = expected == &black ? LogoKey::Black : LogoKey::Magenta;
            EXPECT_EQ(document().logoKey(), key);
            EXPECT_EQ(panel().text, std::string("Key: ") + logoKeyName(key));
            EXPECT_EQ(picture().BitDepth(), bd24Bit);
            EXPECT_TRUE(encodeImage(ikLogoRaw, picture()) == *expected) << "the window shows the logo written";
            EXPECT_TRUE(contains(document().facts(), "512 x 256, 24-bit")) << document().facts();
        }
        std::filesystem::remove_all(::test::fromUtf8(path("out")));
        std::filesystem::create_directory(::test::fromUtf8(path("out")));
    }
}

TEST_F(LogoKeyCommandTest, ALogoSavedForTheOtherKeyIsTranslated)
{
    // Names that differ from others only in letter case are written as typed, beside them.
    prompts().choiceAnswer = 1;
    const Bytes raw = logoWithKeyRuns(9);
    const Bytes tr5 = encoded(ikLogoRaw, raw, ikLogoPak);
    const Bytes toBlack = logoFrom(ikLogoRaw, raw, LogoKey::Black, LogoKey::Magenta);
    const Bytes toMagenta = logoFrom(ikLogoRaw, raw, LogoKey::Magenta, LogoKey::Black);
    ASSERT_NE(toBlack, raw);

    // TR5 to TR4, also with a PNG saved in between; then back under TR5's name: the opened logo's
    // own bytes again, not a translation of a translation.
    open(write("in/LOGO512.PAK", tr5));
    if (kindSupported(ikPng))
        save(path("out/logo.png"));
    save(path("out/UKLOGO.PAK"));
    EXPECT_TRUE(payloadOf(readFile(path("out/UKLOGO.PAK"))) == toBlack);
    EXPECT_EQ(document().logoKey(), LogoKey::Black);
    save(path("back/LOGO512.PAK"));
    EXPECT_TRUE(payloadOf(readFile(path("back/LOGO512.PAK"))) == raw);
    EXPECT_EQ(document().logoKey(), LogoKey::Magenta);

    // TR4 to TR5.
    open(write("in/uklogo.raw", raw));
    save(path("out/logo512.raw"));
    EXPECT_TRUE(readFile(path("out/logo512.raw")) == toMagenta);

    // A key chosen is the key every logo is written with, and the menu's "by name" gives each
    // logo its name's key again.
    open(path("in/uklogo.raw"));
    desktop.commands.chooseLogoKey(LogoKey::Black);
    EXPECT_EQ(panel().checked, LogoKey::Black);
    save(path("out/LOGO512.RAW"));
    EXPECT_TRUE(readFile(path("out/LOGO512.RAW")) == raw);
    desktop.commands.chooseLogoKey(std::nullopt);
    EXPECT_EQ(panel().checked, std::nullopt);
    save(path("out/Logo512.raw"));
    EXPECT_TRUE(readFile(path("out/Logo512.raw")) == toMagenta);
    EXPECT_TRUE(prompts().errors.empty());
}

TEST_F(LogoKeyCommandTest, TheUserChoosesTheKeyFromTheMenu)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "no PNG support in this build";
    const Bytes raw = logoWithKeyRuns(9);
    open(write("in/uklogo.raw", raw));
    EXPECT_EQ(panel().checked, std::nullopt) << "the name's key";
    // The image's context menu holds the key's menu, with every entry.
    const std::vector<MenuItem> menu = desktop.view.imageMenu(Point{4, 4}, 1.0);
    const auto key = std::find_if(menu.begin(), menu.end(), [](const MenuItem& m) { return m.text == kKeyMenuTitle; });
    ASSERT_NE(key, menu.end());
    std::vector<std::string> texts;
    for (const MenuItem& item : key->items)
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Logo key", "By name (LOGO512 magenta, any other black)",
                                               "Black (TR4, TRLE)", "Magenta (TR5, LOGO512)",
                                               "None (colours as they are)"}));
    EXPECT_TRUE(key->items[1].checked);

    desktop.commands.chooseLogoKey(LogoKey::Magenta);
    EXPECT_EQ(document().logoKey(), LogoKey::Magenta);
    EXPECT_EQ(panel().text, "Key: magenta");
    EXPECT_EQ(panel().checked, LogoKey::Magenta);
    save(path("out/title.png"));
    TBitmap shown;
    decodeImage(ikPng, readFile(path("out/title.png")), shown);
    shown.SetBitDepth(bd32Bit);
    // The run of black at the start is opaque now, the run of magenta after it transparent.
    EXPECT_EQ(shown.ScanRow(0)[3], 255);
    EXPECT_EQ(shown.ScanRow(0)[4 * 24 + 3], 0);

    // No key: a PNG without transparency, as before the key.
    desktop.commands.chooseLogoKey(LogoKey::None);
    save(path("out/plain.png"));
    decodeImage(ikPng, readFile(path("out/plain.png")), shown);
    EXPECT_FALSE(hasMeaningfulAlpha(shown));

    // Back to "by name": the opened file's key again.
    desktop.commands.chooseLogoKey(std::nullopt);
    EXPECT_EQ(document().logoKey(), LogoKey::Black);
    EXPECT_EQ(panel().text, "Key: black");

    // A sky is no logo: the key is neither shown nor offered.
    open(write("in/sky.raw", test::skyRaw()));
    EXPECT_FALSE(panel().visible);
    const std::vector<MenuItem> skyMenu = desktop.view.imageMenu(Point{4, 4}, 1.0);
    EXPECT_TRUE(std::none_of(skyMenu.begin(), skyMenu.end(), [](const MenuItem& m) { return m.text == kKeyMenuTitle; }));
}

TEST_F(LogoKeyCommandTest, AFontFromAPictureWithoutAMaskOffersTheReplacedFontsMask)
{
    const Bytes oldFont = test::fontPc();  // alpha bytes of every value
    // A picture without alpha, and one flattened by a paint program that keeps an alpha channel
    // of 255 everywhere: neither says anything about a mask.
    const Bytes rgb = test::bmp24(256, 256, 6);
    TBitmap opaque;
    opaque.LoadFromBmpBytes(rgb);
    opaque.SetBitDepth(bd32Bit);
    for (int r = 0; r < 256; ++r)
        for (int x = 0; x < 256; ++x)
            opaque.ScanRow(r)[4 * x + 3] = 255;
    const Bytes flattened = opaque.SaveToBmpBytes();
    TBitmap fromColours;
    fromColours.LoadFromBmpBytes(rgb);
    setMaskFromColours(fromColours);
    const Bytes colourMask = test::packedRows(fromColours);

    for (const auto& [name, picture] : {std::pair{"in/picture.bmp", &rgb}, std::pair{"in/flattened.bmp", &flattened}}) {
        for (Answer answer : {Answer::Yes, Answer::No}) {
            SCOPED_TRACE(std::string(name) + (answer == Answer::Yes ? ": keep the old mask" : ": mask from colours"));
            write("out/font.pc", oldFont);
            open(write(name, *picture));
            prompts().clear();
            prompts().answers = {Answer::Yes, answer};
            save(path("out/font.pc"));
            // Whether to replace the font, then whether to keep its mask.
            ASSERT_EQ(prompts().questions.size(), 2u);
            EXPECT_TRUE(prompts().questions[0].starts_with("font.pc already exists.")) << prompts().questions[0];
            const std::string& asked = prompts().questions[1];
            EXPECT_TRUE(contains(asked, "Keep the mask of the font being replaced?")) << asked;
            EXPECT_TRUE(contains(asked, "every other pixel drawn")) << asked;
            // Enter keeps the mask: the answer that loses nothing is the default.
            EXPECT_EQ(prompts().questionDefaults[1], Answer::Yes);
            EXPECT_TRUE(prompts().informations.empty());
            const Bytes written = readFile(path("out/font.pc"));
            ASSERT_EQ(written.size(), kFontPayloadBytes);
            for (std::size_t i = 0; i < written.size(); ++i) {
                const std::uint8_t expected = i % 4 == 3 && answer == Answer::Yes ? oldFont[i] : colourMask[i];
                if (written[i] != expected) {
                    ADD_FAILURE() << "byte " << i;
                    break;
                }
            }
        }
    }

    // No font to replace: the user is told that black becomes transparent.
    prompts().clear();
    open(path("in/flattened.bmp"));
    save(path("out/new.pc"));
    EXPECT_TRUE(prompts().questions.empty());
    ASSERT_EQ(prompts().informations.size(), 1u);
    EXPECT_TRUE(contains(prompts().informations[0], "every black pixel is transparent")) << prompts().informations[0];
    EXPECT_TRUE(readFile(path("out/new.pc")) == colourMask);

    // A font has its own mask, whatever its values: nothing to ask or tell, its bytes kept.
    write("in/opaque.pc", Bytes(kFontPayloadBytes, 255));
    for (const char* font : {"out/font.pc", "in/opaque.pc"}) {
        SCOPED_TRACE(font);
        prompts().clear();
        open(path(font));
        const Bytes before = readFile(path(font));
        const std::string target = std::string(font) == "out/font.pc" ? path("out/again-a.pc") : path("out/again-b.pc");
        save(target);
        EXPECT_TRUE(prompts().questions.empty());
        EXPECT_TRUE(prompts().informations.empty());
        EXPECT_TRUE(readFile(target) == before);
    }
}

} // namespace
} // namespace vorlane

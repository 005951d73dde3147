// The desktop program and the logo key: the key the shown logo carries, shown and changed by the
// user, the round trip of each key through PNG, a picture with alpha saved as a logo, and a font
// saved from a picture without alpha.
#include <QDir>

#include "image/kinds/logo_key.h"
#include "image/files/load_save.h"
#include "command_fixture.h"
#include "tests/support/test_bytes.h"

namespace vorlane {
namespace {

using test::Bytes;

Bytes encoded(TImageKind from, const Bytes& file, TImageKind to)
{
    TBitmap image;
    decodeImage(from, file, image);
    return encodeImage(to, image);
}

class LogoKeyCommandTest : public test::CommandTest {
protected:
    void SetUp() override
    {
        test::CommandTest::SetUp();
        for (const char* folder : {"in", "out", "back"})
            QDir(dir.path()).mkdir(folder);
    }
    QString panelText() const { return form.LogoKeyPanel->text(); }
    bool panelShown() const { return form.LogoKeyPanel->isVisibleTo(&form); }
};

TEST_F(LogoKeyCommandTest, LogoToPngAndBackGivesTheSameBytesForEachKey)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "no PNG support in this build";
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
        const QString name = QString(c.stem) + c.extension;
        SCOPED_TRACE(name.toStdString());
        open(write("in/" + name, *c.original));
        EXPECT_EQ(form.logoKey(), c.key);
        EXPECT_EQ(panelText(), QString("Key: ") + logoKeyName(c.key));
        EXPECT_TRUE(panelShown());

        const QString png = path("out/" + QString(c.stem) + ".png");
        save(png);
        TBitmap shown;
        decodeImage(ikPng, test::readFile(png), shown);
        ASSERT_EQ(shown.BitDepth(), bd32Bit);
        const std::uint8_t keyRed = c.key == LogoKey::Magenta ? 255 : 0;
        int transparent = 0;
        for (int x = 0; x < 512; ++x) {
            const std::uint8_t* p = shown.ScanRow(0) + 4 * x;
            const bool key = p[2] == keyRed && p[1] == 0 && p[0] == keyRed;
            EXPECT_EQ(p[3], key ? 0 : 255) << "x=" << x;
            transparent += key;
        }
        EXPECT_GT(transparent, 0);
        // Saving as PNG leaves the shown logo as it was.
        EXPECT_EQ(form.WorkingBitmap().BitDepth(), bd24Bit);

        open(png);
        EXPECT_EQ(form.logoKey(), std::nullopt);
        EXPECT_EQ(panelText(), "Key: by name");
        const QString back = path("back/" + name);
        save(back);
        EXPECT_TRUE(test::readFile(back) == *c.original);
        EXPECT_EQ(form.logoKey(), c.key);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

TEST_F(LogoKeyCommandTest, TheUserChangesTheKeyInTheStatusBarOrTheImagesMenu)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "no PNG support in this build";
    const Bytes raw = logoWithKeyRuns(9);
    open(write("in/uklogo.raw", raw));
    EXPECT_TRUE(form.LogoKeyPanel->actionFor(LogoKey::Black)->isChecked());

    // The image's context menu holds the panel's menu.
    emit form.SourceImage->customContextMenuRequested(QPoint(4, 4));
    EXPECT_TRUE(form.ImageMenu->isVisible());
    EXPECT_TRUE(form.ImageMenu->actions().contains(form.LogoKeyPanel->keyMenu()->menuAction()));
    form.LogoKeyPanel->actionFor(LogoKey::Magenta)->trigger();
    form.ImageMenu->hide();
    EXPECT_EQ(form.logoKey(), LogoKey::Magenta);
    EXPECT_EQ(panelText(), "Key: magenta");
    EXPECT_TRUE(form.LogoKeyPanel->actionFor(LogoKey::Magenta)->isChecked());
    EXPECT_FALSE(form.LogoKeyPanel->actionFor(LogoKey::Black)->isChecked());

    save(path("out/title.png"));
    TBitmap shown;
    decodeImage(ikPng, test::readFile(path("out/title.png")), shown);
    ASSERT_EQ(shown.BitDepth(), bd32Bit);
    // The run of black at the start is opaque now, the run of magenta after it transparent.
    EXPECT_EQ(shown.ScanRow(0)[3], 255);
    EXPECT_EQ(shown.ScanRow(0)[4 * 24 + 3], 0);

    // No key: a plain RGB PNG, as before the key.
    form.LogoKeyPanel->actionFor(LogoKey::None)->trigger();
    save(path("out/plain.png"));
    decodeImage(ikPng, test::readFile(path("out/plain.png")), shown);
    EXPECT_EQ(shown.BitDepth(), bd24Bit);

    // A sky is no logo: the key is neither shown nor offered.
    open(write("in/sky.raw", test::skyRaw()));
    EXPECT_FALSE(panelShown());
    emit form.SourceImage->customContextMenuRequested(QPoint(4, 4));
    EXPECT_FALSE(form.ImageMenu->actions().contains(form.LogoKeyPanel->keyMenu()->menuAction()));
    form.ImageMenu->hide();
}

TEST_F(LogoKeyCommandTest, APictureWithAlphaSavedAsALogoBecomesTheLogoOfItsKey)
{
    if (!kindSupported(ikPng))
        GTEST_SKIP() << "no PNG support in this build";
    // Transparent white on the left half, opaque black and colours on the right.
    Bytes pixels = noise(std::size_t(512) * 256 * 4, 4);
    for (std::size_t i = 0; i < std::size_t(512) * 256; ++i) {
        std::uint8_t* p = pixels.data() + 4 * i;
        if (i % 512 < 256) {
            p[0] = p[1] = p[2] = 255;
            p[3] = 0;
        } else {
            if (i % 512 == 256)
                p[0] = p[1] = p[2] = 0;
            p[3] = 255;
        }
    }
    TBitmap art;
    art.Assign(512, 256, BitmapFormat{}, pixels);
    open(write("in/art.png", encodeImage(ikPng, art)));
    EXPECT_TRUE(panelShown());
    EXPECT_EQ(panelText(), "Key: by name");

    for (const auto& [name, key] : {std::pair{"LOGO512.PAK", LogoKey::Magenta}, std::pair{"uklogo.pak", LogoKey::Black}}) {
        SCOPED_TRACE(name);
        open(path("in/art.png"));
        save(path(QString("out/") + name));
        TBitmap expected;
        expected.Assign(512, 256, BitmapFormat{}, pixels);
        TBitmap unused;
        const Bytes payload = encodeImage(ikLogoRaw, keyedForWriting(ikLogoRaw, expected, std::nullopt, key, unused));
        const Bytes file = test::readFile(path(QString("out/") + name));
        ASSERT_GT(file.size(), 4u);
        EXPECT_TRUE(test::zlibInflated(Bytes(file.begin() + 4, file.end()), kLogoPayloadBytes) == payload);
        EXPECT_EQ(payload[0], key == LogoKey::Magenta ? 255 : 0);       // transparent white is the key
        EXPECT_EQ(payload[3 * 256], key == LogoKey::Black ? 1 : 0);     // opaque black stays visible
        // The window shows the logo as written, carrying its key.
        EXPECT_EQ(form.WorkingBitmap().BitDepth(), bd24Bit);
        EXPECT_EQ(form.logoKey(), key);
        EXPECT_EQ(form.WorkingBitmap().ScanRow(0)[0], payload[2]);
    }
}

TEST_F(LogoKeyCommandTest, AFontFromAPictureWithoutAlphaOffersTheReplacedFontsMask)
{
    const Bytes oldFont = test::fontPc();  // alpha bytes of every value
    const Bytes picture = test::bmp24(256, 256, 6);
    TBitmap fromColours;
    fromColours.LoadFromBmpBytes(picture);
    fromColours.SetBitDepth(bd32Bit);
    const Bytes colourMask = test::packedRows(fromColours);

    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep the old mask" : "mask from the colours");
        write("out/font.pc", oldFont);
        open(write("in/picture.bmp", picture));
        questions.clear();
        informations.clear();
        answerYes = keep;
        save(path("out/font.pc"));
        ASSERT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions[0].contains("Keep the mask of the font being replaced?"));
        EXPECT_TRUE(informations.isEmpty());
        const Bytes written = test::readFile(path("out/font.pc"));
        ASSERT_EQ(written.size(), kFontPayloadBytes);
        for (std::size_t i = 0; i < written.size(); ++i) {
            const std::uint8_t expected = i % 4 == 3 && keep ? oldFont[i] : colourMask[i];
            if (written[i] != expected) {
                ADD_FAILURE() << "byte " << i;
                break;
            }
        }
    }

    // No font to replace: the user is told that black becomes transparent.
    questions.clear();
    open(path("in/picture.bmp"));
    save(path("out/new.pc"));
    EXPECT_TRUE(questions.isEmpty());
    ASSERT_EQ(informations.size(), 1);
    EXPECT_TRUE(informations[0].contains("every black pixel is transparent")) << informations[0].toStdString();
    EXPECT_TRUE(test::readFile(path("out/new.pc")) == colourMask);

    // A font has its own mask: nothing to ask or tell.
    questions.clear();
    informations.clear();
    open(path("out/font.pc"));
    save(path("out/again.pc"));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(informations.isEmpty());
}

} // namespace
} // namespace vorlane

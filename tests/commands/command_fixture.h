// Running the Open and Save-as commands headless: game files written by the test, the dialogs'
// and message boxes' answers played by the test, and what the window shows afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/registry.h"
#include "app/window_fit.h"
#include "tests/app/gui_test_support.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

namespace vorlane {

// Reads the main window's command state.
struct MainFormTestAccess {
    static const QString& currentFile(const TMainForm& f) { return f.FCurrentFile; }
    static const QString& loadPath(const TMainForm& f, TImageKind k) { return f.FLoadPath[k]; }
    static const QString& lastSaveName(const TMainForm& f) { return f.FLastSaveName; }
    static const QString& savePath(const TMainForm& f, TImageKind k) { return f.FSavePath[k]; }
};

namespace test {

using Bytes = std::vector<std::uint8_t>;

// The byte and file helpers every test program shares.
using ::test::head;
using ::test::pakFile;
using ::test::readFile;
using ::test::swapped;
using ::test::writeFile;
using ::test::zlibInflated;
using ::test::zlibStream;

// Noise, with the top-left pixel pure red so a swapped channel shows at once.
inline Bytes logoRaw()
{
    Bytes bytes = noise(kLogoPayloadBytes, 1);
    bytes[0] = 0xFF;
    bytes[1] = 0x00;
    bytes[2] = 0x00;
    return bytes;
}
inline Bytes skyRaw() { return noise(kSkyPayloadBytes, 2); }
inline Bytes fontPc() { return noise(kFontPayloadBytes, 3); }  // alpha bytes of every value
// Screens whose words use bit 15 too.
inline Bytes screenStr(int screens) { return noise(std::size_t{kScreenRowBytes} * 480 * screens, 4); }

// A logo PAK: the size field of a whole logo, then `payload` compressed (a shorter payload makes
// a stream that ends before the logo does).
inline Bytes logoPak(const Bytes& payload) { return pakFile(kLogoPayloadBytes, zlibStream(payload)); }

// The files the tests write, by the QString names the window uses.
inline std::filesystem::path pathOf(const QString& name)
{
    return std::filesystem::path(name.toStdU16String());
}
inline Bytes readFile(const QString& path) { return readFile(pathOf(path)); }

// A 24-bit BMP of the given size, pixels of noise.
inline Bytes bmp24(int width, int height, std::uint32_t seed)
{
    BitmapFormat format;
    format.bitsPerPixel = 24;
    TBitmap bitmap;
    bitmap.Assign(width, height, format, noise(TBitmap::StrideFor(width, 24) * height, seed));
    return bitmap.SaveToBmpBytes();
}

// The packed rows of a bitmap (no row fill), as a game file of its depth holds them.
inline Bytes packedRows(TBitmap& bitmap)
{
    const std::size_t row = std::size_t(bitmap.Width()) * BytesPerPixel(bitmap.BitDepth());
    Bytes bytes;
    for (int r = 0; r < bitmap.Height(); ++r)
        bytes.insert(bytes.end(), bitmap.ScanRow(r), bitmap.ScanRow(r) + row);
    return bytes;
}

// Records each value the gauge paints, once per change.
class GaugeRecorder : public QObject {
public:
    explicit GaugeRecorder(TGauge* gauge) : gauge_(gauge) { gauge->installEventFilter(this); }
    std::vector<int> values;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && (values.empty() || values.back() != gauge_->Progress()))
            values.push_back(gauge_->Progress());
        return false;
    }

private:
    TGauge* gauge_;
};

// True when every message keeps its described text as the reason, in order.
inline bool keepDescribedTexts(const QStringList& messages, const QStringList& described)
{
    if (messages.size() != described.size())
        return false;
    for (qsizetype i = 0; i < messages.size(); ++i)
        if (!messages[i].contains(described[i]))
            return false;
    return true;
}

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w.show();
        InformationBoxHook = [this](const QString& text) { informations << text; };
        QuestionBoxHook = [this](const QString& text) {
            questions << text;
            return answerYes;
        };
        ErrorBoxHook = [this](const QString& text) { errors << text; };
    }
    void TearDown() override
    {
        InformationBoxHook = nullptr;
        QuestionBoxHook = nullptr;
        ErrorBoxHook = nullptr;
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QString write(const QString& name, const Bytes& bytes) const
    {
        writeFile(pathOf(path(name)), bytes);
        return path(name);
    }

    // The user picks `name` in the open dialog (empty: the user cancels), then the command runs.
    void open(const QString& name)
    {
        form.OpenDialog->OnExecute = [this, name](TFileDialog& d) {
            openPresets << qMakePair(d.FileName, d.FilterIndex);
            if (name.isEmpty())
                return false;
            d.FileName = name;
            return true;
        };
        form.btnOpenClick();
    }
    // The same through a click, so an error reaches the application's handler.
    void clickOpen(const QString& name)
    {
        form.OpenDialog->OnExecute = [name](TFileDialog& d) {
            d.FileName = name;
            return true;
        };
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
    }
    // The user types `name` in the save dialog (empty: cancels), with the entry `filterIndex` chosen
    // (0: the entry the dialog opened with).
    void save(const QString& name, int filterIndex = 0)
    {
        form.SaveDialog->OnExecute = [this, name, filterIndex](TFileDialog& d) {
            savePresets << qMakePair(d.FileName, d.FilterIndex);
            if (name.isEmpty())
                return false;
            d.FileName = name;
            if (filterIndex != 0)
                d.FilterIndex = filterIndex;
            return true;
        };
        form.btnSaveAsClick();
    }
    void clickSave(const QString& name)
    {
        form.SaveDialog->OnExecute = [name](TFileDialog& d) {
            d.FileName = name;
            return true;
        };
        QTest::mouseClick(form.btnSaveAs, Qt::LeftButton);
    }

    // The outer rectangle the window takes once fitted around its image control.
    QRect fitted() const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return fitAndCentre(form.SourceImage->size(), screen.size(), QSize(366, 366), scrollBarExtent(form.SourceBox)).translated(screen.topLeft());
    }

    QTemporaryDir dir;
    Windows w;
    TMainForm& form = *w.main;
    QStringList informations;
    QStringList questions;
    QStringList errors;
    bool answerYes = true;
    QList<QPair<QString, int>> openPresets;
    QList<QPair<QString, int>> savePresets;
};

} // namespace test
} // namespace vorlane

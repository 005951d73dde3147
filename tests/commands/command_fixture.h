// Running the Open and Save-as commands headless: game files written by the test, the dialogs'
// and message boxes' answers played by the test, and what the window shows afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/window_fit.h"
#include "image/bitmap.h"
#include "image/image_kinds.h"
#include "tests/app/gui_test_support.h"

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

// Bytes that differ from place to place, so a misplaced row or a swapped channel shows.
inline Bytes patternBytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

inline Bytes logoRaw()
{
    Bytes bytes = patternBytes(kLogoPayloadBytes, 1);
    bytes[0] = 0xFF;  // top-left pixel pure red
    bytes[1] = 0x00;
    bytes[2] = 0x00;
    return bytes;
}
inline Bytes skyRaw() { return patternBytes(kSkyPayloadBytes, 2); }
inline Bytes fontPc() { return patternBytes(kFontPayloadBytes, 3); }  // alpha bytes of every value
// Screens whose words use bit 15 too.
inline Bytes screenStr(int screens) { return patternBytes(std::size_t{kScreenRowBytes} * 480 * screens, 4); }

inline Bytes zlibStream(const Bytes& payload)
{
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    Bytes stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, payload.data(), static_cast<uLong>(payload.size()), 9), Z_OK);
    stream.resize(size);
    return stream;
}

inline Bytes pakFile(const Bytes& payload, std::uint32_t sizeField)
{
    Bytes file = {static_cast<std::uint8_t>(sizeField), static_cast<std::uint8_t>(sizeField >> 8),
                  static_cast<std::uint8_t>(sizeField >> 16), static_cast<std::uint8_t>(sizeField >> 24)};
    const Bytes stream = zlibStream(payload);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

inline Bytes inflateAll(const Bytes& stream, std::size_t expected)
{
    Bytes out(expected + 16);
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())), Z_OK);
    out.resize(size);
    return out;
}

// A 24-bit BMP of the given size, pixels from the pattern.
inline Bytes bmp24(int width, int height, std::uint32_t seed)
{
    BitmapFormat format;
    format.bitsPerPixel = 24;
    TBitmap bitmap;
    bitmap.Assign(width, height, format, patternBytes(TBitmap::StrideFor(width, 24) * height, seed));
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

// The file order of 24-bit game pixels (red, green, blue) from a bitmap's blue, green, red.
inline Bytes swapped(Bytes bytes)
{
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        std::swap(bytes[i], bytes[i + 2]);
    return bytes;
}

inline Bytes readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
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
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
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

// The Qt window with the user's answers played by the test: game files written in a folder of the
// test's own, opened and saved through the window's buttons' handlers.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <filesystem>
#include <string>

#include "desktop/window_fit.h"
#include "app/qt_geometry.h"
#include "app/window_frame.h"
#include "tests/app/gui_test_support.h"
#include "tests/support/game_files.h"
#include "tests/support/test_files.h"

namespace vorlane::test {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w.show();
    }

    // Names as the window hands them to the core: the system's own separators.
    QString path(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
    QString write(const QString& name, const Bytes& bytes) const
    {
        ::test::writeFile(std::filesystem::path(path(name).toStdU16String()), bytes);
        return path(name);
    }
    static Bytes readFile(const QString& name) { return ::test::readFile(std::filesystem::path(name.toStdU16String())); }

    // The user picks `name` in the open dialog (empty: cancels), then the command runs.
    void open(const QString& name)
    {
        w.prompts.choices.push_back({name.toStdString()});
        form.btnOpenClick();
    }
    // The user types `name` in the save dialog (empty: cancels) with entry `filterIndex` chosen.
    void save(const QString& name, int filterIndex = 0)
    {
        w.prompts.choices.push_back({name.toStdString(), filterIndex});
        form.btnSaveAsClick();
    }
    std::vector<std::string>& informations() { return w.prompts.informations; }

    // The outer rectangle the window takes once fitted around its image control.
    QRect fitted() const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return toQt(fitAndCentre(fromQt(form.SourceImage->size()), fromQt(screen.size()), {366, 366},
                                 scrollBarExtent(form.SourceBox)))
            .translated(screen.topLeft());
    }

    QTemporaryDir dir;
    Windows w;
    TMainForm& form = *w.main;
};

} // namespace vorlane::test

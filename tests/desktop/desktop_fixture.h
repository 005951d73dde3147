// Running the desktop core headless: the user's answers played by a fake prompt, what the window is
// told recorded by a fake window, game files written by the test in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image/core/bitmap.h"
#include "image/kinds/registry.h"
#include "desktop/commands.h"
#include "desktop/document.h"
#include "desktop/file_dialogs.h"
#include "desktop/prompts.h"
#include "desktop/session.h"
#include "desktop/view_controller.h"
#include "tests/support/desktop_fakes.h"
#include "tests/support/game_files.h"
#include "tests/support/test_bytes.h"
#include "tests/support/test_files.h"

namespace vorlane::test {

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The core as a front end holds it, with both fakes, the dialogs set up as at program start.
struct Desktop {
    FakePrompts prompts;
    FakeWindow window;
    DesktopSession session{prompts, window};
    Document& document = session.document;
    ViewController& view = session.view;
    DesktopCommands& commands = session.commands;

    Desktop() { commands.FormCreate(); }
};

class DesktopTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return ::test::utf8(folder_.path() / ::test::fromUtf8(name)); }
    const std::filesystem::path& dir() const { return folder_.path(); }
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        ::test::writeFile(::test::fromUtf8(path(name)), bytes);
        return path(name);
    }
    static Bytes readFile(const std::string& name) { return ::test::readFile(::test::fromUtf8(name)); }
    static bool exists(const std::string& name) { return std::filesystem::exists(::test::fromUtf8(name)); }
    // Every name in the folder, temporary ones included, sorted.
    std::vector<std::string> folder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            names.push_back(::test::utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    // The user picks `name` in the open dialog (empty: cancels), then the Open command runs.
    void open(const std::string& name, Desktop& d)
    {
        d.prompts.choices.push_back({name});
        d.commands.open();
    }
    void open(const std::string& name) { open(name, desktop); }
    // The user types `name` in the save dialog (empty: cancels), with entry `filterIndex` chosen.
    void save(const std::string& name, int filterIndex = 0, Desktop* d = nullptr)
    {
        Desktop& on = d ? *d : desktop;
        on.prompts.choices.push_back({name, filterIndex});
        on.commands.saveAs();
    }

    TBitmap& picture() { return desktop.document.WorkingBitmap(); }
    Document& document() { return desktop.document; }
    FakePrompts& prompts() { return desktop.prompts; }
    FakeWindow& window() { return desktop.window; }

    ::test::TemporaryFolder folder_{"vorlane-desktop-"};
    Desktop desktop;
};

} // namespace vorlane::test

// Shared set-up for the widget tests: one application object for the whole test program, and
// the main and help windows wired as at program start.
#pragma once

#include <QTest>

#include <memory>

#include "app/Help.h"
#include "app/Main.h"
#include "app/application.h"
#include "tests/support/desktop_fakes.h"

namespace vorlane::test {

inline TApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "vorlane-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets of other tests may outlive a static destructor's order.
    static TApplication* app = new TApplication(argc, argv);
    return *app;
}

// A member to put before any widget member of a fixture.
struct AppFirst {
    AppFirst() { guiApp(); }
};

// The two windows as program start makes them, with a user who plays the test's answers, so
// nothing waits for a person.
struct Windows {
    Windows()
    {
        guiApp();
        main = std::make_unique<TMainForm>(&prompts);
        help = std::make_unique<TFormHelp>();
        MainForm = main.get();
        FormHelp = help.get();
    }
    ~Windows()
    {
        FormHelp = nullptr;
        MainForm = nullptr;
    }
    void show()
    {
        main->show();
        (void)QTest::qWaitForWindowExposed(main.get());
    }

    FakePrompts prompts;
    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TFormHelp> help;
};

} // namespace vorlane::test

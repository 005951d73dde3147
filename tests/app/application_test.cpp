/*
 * Checks that an exception escaping a Qt slot reaches ErrorBoxHook with its message rather than
 * ending the program, and that later clicks still run.
 */
#include <gtest/gtest.h>

#include <QPushButton>

#include <stdexcept>

#include "image/system/errors.h"
#include "gui_test_support.h"

namespace vorlane {
namespace {

TEST(Application, AnErrorLeavingAHandlerIsShownAndTheLoopGoesOn)
{
    test::guiApp();
    QStringList shown;
    // Collects each message meant for an error box, so no modal box blocks the test.
    ErrorBoxHook = [&](const QString& text) { shown << text; };

    QPushButton button("go");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            throw EInOutError("Cannot open file \"/x/sky.raw\". No such file or directory");
        // Any std::exception counts, not just the program's own: shown by its what() text.
        throw std::runtime_error("second");
    });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], "Cannot open file \"/x/sky.raw\". No such file or directory");

    // The button and the loop still work.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], "second");
    ErrorBoxHook = nullptr;
}

} // namespace
} // namespace vorlane

#include "app/application.h"

#include <QIcon>

#include <exception>
#include <new>

#include "app/message_box.h"

namespace vorlane {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the toolkit would append it to every window's caption.
    setApplicationName("Vorlane");
    setWindowIcon(QIcon(":/MAINICON"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    // A failed command ends where it failed; the user sees why and the window stays usable.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        showError(activeWindow(), "Out of memory");
    } catch (const std::exception& error) {
        showError(activeWindow(), QString::fromStdString(error.what()));
    } catch (...) {
        showError(activeWindow(), "An unexpected error occurred.");
    }
    return false;
}

} // namespace vorlane

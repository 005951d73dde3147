#include "app/application.h"

#include <QIcon>

namespace vorlane {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the toolkit would append it to every window's caption.
    setApplicationName("Vorlane");
    setWindowIcon(QIcon(":/MAINICON"));
}

} // namespace vorlane

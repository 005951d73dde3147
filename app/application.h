// The application object: the program's name and icon for every window.
#pragma once

#include <QApplication>

namespace vorlane {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
};

} // namespace vorlane

// The application object: an error that leaves an event handler is shown and the loop goes on.
#pragma once

#include <QApplication>

namespace vorlane {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace vorlane

// Program start: the application object, the main window, the hidden help window, the loop. A
// file named on the command line opens once the loop runs, as if chosen in the Open dialog.
#include <QTimer>

#include <memory>

#include "app/Help.h"
#include "app/Main.h"
#include "app/application.h"
#include "app/outside_files.h"

int main(int argc, char** argv)
{
    vorlane::TApplication application(argc, argv);
    auto mainForm = std::make_unique<vorlane::TMainForm>();
    vorlane::MainForm = mainForm.get();
    auto formHelp = std::make_unique<vorlane::TFormHelp>();
    vorlane::FormHelp = formHelp.get();
    mainForm->show();
    // Read only now: the application object has taken its own options out of the arguments.
    vorlane::openAtStart(*mainForm, vorlane::startupFile(QCoreApplication::arguments()));
    const int result = application.exec();
    vorlane::FormHelp = nullptr;
    vorlane::MainForm = nullptr;
    return result;
}

// Program start: the application object, the main window, the hidden help window, the loop.
#include <memory>

#include "app/Help.h"
#include "app/Main.h"
#include "app/application.h"

int main(int argc, char** argv)
{
    vorlane::TApplication application(argc, argv);
    auto mainForm = std::make_unique<vorlane::TMainForm>();
    vorlane::MainForm = mainForm.get();
    auto formHelp = std::make_unique<vorlane::TFormHelp>();
    vorlane::FormHelp = formHelp.get();
    mainForm->show();
    const int result = application.exec();
    vorlane::FormHelp = nullptr;
    vorlane::MainForm = nullptr;
    return result;
}

// What the core's commands ask of the user, shown with Qt's dialogs and message boxes over the
// main window.
#pragma once

#include <string>

#include "desktop/prompts.h"

class QWidget;

namespace vorlane {

class QtPrompts : public UserPrompts {
public:
    explicit QtPrompts(QWidget* owner) : owner_(owner) {}

    bool chooseFile(TFileDialog& dialog) override;
    void inform(const std::string& text) override;
    Answer ask(const std::string& text, Answer defaultAnswer) override;
    int choose(const Choice& choice) override;
    void showError(const std::string& text) override;

private:
    QWidget* owner_;
};

} // namespace vorlane

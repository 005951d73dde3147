// What the core's commands ask of the user, shown with the system's file dialogs and message boxes.
#pragma once

#include <windows.h>

#include <string>

#include "desktop/prompts.h"

namespace vorlane::win32 {

class Win32Prompts : public UserPrompts {
public:
    explicit Win32Prompts(HWND owner = nullptr) : owner_(owner) {}
    void setOwner(HWND owner) { owner_ = owner; }

    // The system's open or save dialog. A save answers with the name as chosen or typed; the
    // core settles what it stands for and asks its questions (settleSaveName).
    bool chooseFile(TFileDialog& dialog) override;
    void inform(const std::string& text) override;
    Answer ask(const std::string& text, Answer defaultAnswer) override;
    int choose(const Choice& choice) override;
    void showError(const std::string& text) override;

private:
    HWND owner_;
};

} // namespace vorlane::win32

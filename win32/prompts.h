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

    // The system's open or save dialog. A name typed without an extension takes the extension of
    // the entry chosen in it; a save answers with the file meant (meantSaveName) and asks, before
    // it is replaced, about that file, so the question concerns the file that will be written,
    // and No shows the dialog again.
    bool chooseFile(TFileDialog& dialog) override;
    void inform(const std::string& text) override;
    Answer ask(const std::string& text, Answer defaultAnswer) override;
    CloseAnswer askSaveChanges(const std::string& text) override;
    void showError(const std::string& text) override;

private:
    HWND owner_;
};

} // namespace vorlane::win32

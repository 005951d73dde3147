/*
 * Shows the core's prompts with the system's common file dialog, message boxes and, where comctl32
 * offers it, a task dialog. chooseFile runs the open or save dialog once and hands back the name
 * exactly as the dialog gives it. choose builds task-dialog buttons from the choice's labels and
 * answers with the pressed button's index. If no task dialog can be shown, it falls back to a
 * message box whose Yes, No and Cancel stand for the first buttons. The other members show a plain
 * message box under the core's title.
 */
#include "win32/system_prompts.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "desktop/file_dialogs.h"
#include "desktop/layout.h"
#include "win32/wide.h"

namespace vorlane::win32 {

namespace {

// The filter list as the system's dialogs take it: entries and patterns each ended by a null.
std::wstring systemFilter(const FilterList& filter)
{
    // With one entry "Images" holding "*.png" and "*.gif", the list gets "Images", a null,
    // "*.png;*.gif" and a null. The closing null after all entries ends the list.
    std::wstring list;
    for (const FilterEntry& entry : filter.entries) {
        list += wide(entry.description);
        list += L'\0';
        std::string patterns;
        for (const std::string& pattern : entry.patterns)
            patterns += (patterns.empty() ? "" : ";") + pattern;
        list += wide(patterns);
        list += L'\0';
    }
    list += L'\0';
    return list;
}

} // namespace

bool Win32Prompts::chooseFile(TFileDialog& dialog)
{
    const bool saving = dialog.purpose() == DialogPurpose::Save;
    const std::wstring filter = systemFilter(dialog.Filter);
    const std::wstring title = wide(dialog.Title);
    // Room for the longest names the system knows.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring preset = wide(dialog.FileName);
    // The copy stops one character short of the buffer, leaving the terminating null.
    preset.copy(name.data(), std::min(preset.size(), name.size() - 1));
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner_;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = DWORD(dialog.FilterIndex);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = DWORD(name.size());
    ofn.lpstrTitle = title.c_str();
    // No default extension and no overwrite prompt of the system's: a bare name comes back as
    // typed, and the core asks about the file it will really write.
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    if (dialog.Options & ofFileMustExist)
        ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (dialog.Options & ofHideReadOnly)
        ofn.Flags |= OFN_HIDEREADONLY;
    if (dialog.Options & ofEnableSizing)
        ofn.Flags |= OFN_ENABLESIZING;
    // Cancel or a failure returns false and leaves `dialog` unchanged.
    if (!(saving ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)))
        return false;
    dialog.FileName = narrow(name.data());
    dialog.FilterIndex = int(ofn.nFilterIndex);
    return true;
}

void Win32Prompts::inform(const std::string& text)
{
    MessageBoxW(owner_, wide(text).c_str(), wide(layout::kMessageTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}

Answer Win32Prompts::ask(const std::string& text, Answer defaultAnswer)
{
    // No is the default unless Yes is asked for.
    const UINT defaultButton = defaultAnswer == Answer::Yes ? MB_DEFBUTTON1 : MB_DEFBUTTON2;
    return MessageBoxW(owner_, wide(text).c_str(), wide(layout::kMessageTitle).c_str(),
                       MB_YESNO | MB_ICONQUESTION | defaultButton) == IDYES
               ? Answer::Yes
               : Answer::No;
}

int Win32Prompts::choose(const Choice& choice)
{
    const std::wstring message = wide(choice.text);
    const std::wstring caption = wide(layout::kMessageTitle);
    // A task dialog with the choice's own buttons where the common controls have one.
    using TaskDialogFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    const auto taskDialog = reinterpret_cast<TaskDialogFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
    // Ids from 100 stay clear of IDCANCEL, which the task dialog returns when cancelled.
    constexpr int kFirstButton = 100;
    // All labels are built before any pointer into them is taken, so the buttons' text pointers
    // stay valid.
    std::vector<std::wstring> labels;
    for (const std::string& label : choice.buttons)
        labels.push_back(wide(label));
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (std::size_t i = 0; i < labels.size(); ++i)
        buttons.push_back({kFirstButton + int(i), labels[i].c_str()});
    int pressed = 0;
    if (taskDialog) {
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner_;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.pszWindowTitle = caption.c_str();
        config.pszContent = message.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pButtons = buttons.data();
        config.cButtons = UINT(buttons.size());
        // The choice's default index becomes its button's id.
        config.nDefaultButton = kFirstButton + choice.defaultButton;
        // With three buttons, pressing the second gives id 101 and the answer 1. Esc or the close
        // box gives IDCANCEL, below 100, and so the choice's cancel button.
        if (SUCCEEDED(taskDialog(&config, &pressed, nullptr, nullptr)))
            return pressed >= kFirstButton && pressed < kFirstButton + int(buttons.size()) ? pressed - kFirstButton
                                                                                            : choice.cancelButton;
    }
    // Without task dialogs: Yes, No and Cancel stand for the buttons in their order.
    const UINT defaultButton = choice.defaultButton == 1 ? MB_DEFBUTTON2 : choice.defaultButton == 2 ? MB_DEFBUTTON3
                                                                                                      : MB_DEFBUTTON1;
    // Default index 1 or 2 picks the box's second or third button, and any other index the first.
    // Three or more buttons get Yes, No and Cancel; fewer get Yes and No.
    pressed = MessageBoxW(owner_, message.c_str(), caption.c_str(),
                          (buttons.size() > 2 ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONWARNING | defaultButton);
    // Yes and No answer the first and second indices.
    switch (pressed) {
    case IDYES: return 0;
    case IDNO: return 1;
    // Cancel answers index 2 only when a third button exists; otherwise it gives the choice's
    // cancel button.
    case IDCANCEL: return buttons.size() > 2 ? 2 : choice.cancelButton;
    default: break;
    }
    // Any other result, such as 0 from a failed message box, gives the cancel button.
    return choice.cancelButton;
}

void Win32Prompts::showError(const std::string& text)
{
    MessageBoxW(owner_, wide(text).c_str(), wide(layout::kMessageTitle).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace vorlane::win32

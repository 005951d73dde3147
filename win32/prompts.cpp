/*
 * Shows the core's prompts with the system's common file dialog and message boxes. chooseFile runs
 * the open or save dialog in a loop. A hook installed through OPENFILENAMEW keeps the dialog's
 * default extension in step with the chosen filter entry, reading a DialogContext from the hook
 * window's user data. On a save, if the meant file exists and the replace question gets No, the
 * dialog shows again with the typed name. The other members map message-box or task-dialog buttons
 * onto the core's answers.
 */
#include "win32/prompts.h"

#include <commctrl.h>
#include <commdlg.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "image/system/platform.h"
#include "desktop/file_dialogs.h"
#include "desktop/layout.h"
#include "win32/wide.h"

namespace vorlane::win32 {

namespace {

// The filter list as the system's dialogs take it: entries and patterns each ended by a null.
std::wstring systemFilter(const std::string& filter)
{
    // With an entry "Images" holding "*.png" and "*.gif", the list gets "Images", a null,
    // "*.png;*.gif" and a null. The extra null after all entries ends the list.
    std::wstring list;
    for (const FilterEntry& entry : filterEntries(filter)) {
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

// What the dialog's hook needs to keep the extension a bare name takes in step with the entry.
struct DialogContext {
    // The request the dialog serves, read for its Filter and DefaultExt when the entry changes.
    const TFileDialog* request;
    // The current default extension. It lives here so the pointer handed to the dialog stays valid
    // while the dialog runs.
    std::wstring extension;
};

std::wstring extensionFor(const TFileDialog& request, int filterIndex)
{
    const std::string extension = extensionForEntry(request.Filter, filterIndex, request.DefaultExt);
    // Drops the first character of the core's extension, so ".png" becomes "png". An empty
    // extension stays empty, and a null lpstrDefExt follows from it.
    return wide(extension.empty() ? extension : extension.substr(1));
}

UINT_PTR CALLBACK dialogHook(HWND hook, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        // For an Explorer-style hook, lParam here is the OPENFILENAMEW, whose lCustData carries
        // the DialogContext. It is kept in the hook window's user data for later notifications.
        SetWindowLongPtrW(hook, GWLP_USERDATA, reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
        return 0;
    }
    if (message == WM_NOTIFY) {
        const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
        auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtrW(hook, GWLP_USERDATA));
        // The null check covers notifications that arrive before WM_INITDIALOG stored the context.
        if (notify->hdr.code == CDN_TYPECHANGE && context) {
            context->extension = extensionFor(*context->request, int(notify->lpOFN->nFilterIndex));
            // The hook window is a child of the dialog, so the CDM message goes to its parent.
            SendMessageW(GetParent(hook), CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(context->extension.c_str()));
        }
    }
    return 0;
}

} // namespace

bool Win32Prompts::chooseFile(TFileDialog& dialog)
{
    const bool saving = dialog.purpose() == DialogPurpose::Save;
    const std::wstring filter = systemFilter(dialog.Filter);
    const std::wstring title = wide(dialog.Title);
    // Room for the longest names the system knows.
    std::vector<wchar_t> name(32768, L'\0');
    std::wstring preset = wide(dialog.FileName);
    int filterIndex = dialog.FilterIndex;
    for (;;) {
        // Each pass starts from a cleared buffer holding `preset`. The copy stops one short of the
        // end, leaving a terminating null.
        std::fill(name.begin(), name.end(), L'\0');
        preset.copy(name.data(), std::min(preset.size(), name.size() - 1));
        // Built each pass from the current entry, so a dialog shown again keeps the extension of
        // the entry last chosen.
        DialogContext context{&dialog, extensionFor(dialog, filterIndex)};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner_;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = DWORD(filterIndex);
        ofn.lpstrFile = name.data();
        ofn.nMaxFile = DWORD(name.size());
        ofn.lpstrTitle = title.c_str();
        ofn.lpstrDefExt = context.extension.empty() ? nullptr : context.extension.c_str();
        ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
        if (dialog.Options & ofFileMustExist)
            ofn.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
        if (dialog.Options & ofHideReadOnly)
            ofn.Flags |= OFN_HIDEREADONLY;
        if (dialog.Options & ofEnableSizing)
            ofn.Flags |= OFN_ENABLESIZING;
        ofn.lpfnHook = dialogHook;
        ofn.lCustData = reinterpret_cast<LPARAM>(&context);
        // Cancel or a failure returns false and leaves `dialog` as it was.
        if (!(saving ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)))
            return false;
        std::string chosen = narrow(name.data());
        filterIndex = int(ofn.nFilterIndex);
        if (saving) {
            const std::string meant = meantSaveName(chosen, dialog.Filter, filterIndex, dialog.DefaultExt);
            // If the existence check fails, exists gives false, so no question is asked.
            std::error_code error;
            if ((dialog.Options & ofOverwritePrompt) && std::filesystem::exists(pathFromUtf8(meant), error) &&
                ask(replaceQuestion(meant), Answer::No) == Answer::No) {
                // The dialog comes back with the name as typed, not the meant one, and with the
                // entry last chosen.
                preset = wide(chosen);
                continue;
            }
            chosen = meant;
        }
        dialog.FileName = chosen;
        dialog.FilterIndex = filterIndex;
        return true;
    }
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

CloseAnswer Win32Prompts::askSaveChanges(const std::string& text)
{
    const std::wstring message = wide(text);
    const std::wstring caption = wide(layout::kMessageTitle);
    // Save, Don't Save and Cancel, as Windows programs ask; a task dialog where the common
    // controls have one, else Yes, No and Cancel.
    using TaskDialogFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);
    const auto taskDialog = reinterpret_cast<TaskDialogFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"comctl32.dll"), "TaskDialogIndirect")));
    // Starts as Cancel, so anything other than Yes or No ends as Cancel.
    int pressed = IDCANCEL;
    if (taskDialog) {
        const TASKDIALOG_BUTTON buttons[] = {{IDYES, L"&Save"}, {IDNO, L"Do&n't save"}, {IDCANCEL, L"Cancel"}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = owner_;
        // Lets Esc and the close box end the dialog, which then answers IDCANCEL.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.pszWindowTitle = caption.c_str();
        config.pszContent = message.c_str();
        config.pszMainIcon = TD_WARNING_ICON;
        config.pButtons = buttons;
        config.cButtons = UINT(std::size(buttons));
        config.nDefaultButton = IDYES;
        // When the task dialog call fails, the message box asks instead.
        if (FAILED(taskDialog(&config, &pressed, nullptr, nullptr)))
            pressed = MessageBoxW(owner_, message.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONWARNING);
    } else {
        pressed = MessageBoxW(owner_, message.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONWARNING);
    }
    switch (pressed) {
    case IDYES: return CloseAnswer::Save;
    case IDNO: return CloseAnswer::Discard;
    default: break;
    }
    return CloseAnswer::Cancel;
}

void Win32Prompts::showError(const std::string& text)
{
    MessageBoxW(owner_, wide(text).c_str(), wide(layout::kMessageTitle).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace vorlane::win32

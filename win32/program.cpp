// Program start: the common controls, the main window, the hidden help window, the loop. A file
// named on the command line (as Explorer names one on a double-click, or one dropped on the
// program's icon) opens once the loop runs, as if chosen in the Open dialog.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "win32/Help.h"
#include "win32/Main.h"
#include "win32/startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    // The manifest asks for per-monitor scaling; where it was not read, the process says so itself.
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    if (const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext"))))
        setContext(reinterpret_cast<HANDLE>(-4));  // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // The file dialogs' places and shell extensions want COM on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    auto mainForm = std::make_unique<vorlane::TMainForm>();
    vorlane::MainForm = mainForm.get();
    auto formHelp = std::make_unique<vorlane::TFormHelp>();
    vorlane::FormHelp = formHelp.get();
    ShowWindow(mainForm->Handle(), show);
    UpdateWindow(mainForm->Handle());
    int count = 0;
    if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        mainForm->openChosenFile(vorlane::win32::startupFile(arguments, count));
        LocalFree(arguments);
    }

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (mainForm->preTranslate(message) || formHelp->preTranslate(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    vorlane::FormHelp = nullptr;
    vorlane::MainForm = nullptr;
    formHelp.reset();
    mainForm.reset();
    CoUninitialize();
    return int(message.wParam);
}

/*
 * Registers our window classes from their WindowClass descriptions and reports stray failures in
 * an error box titled like the program's other messages.
 */
#include "win32/window.h"

#include <string>

#include "desktop/layout.h"
#include "win32/wide.h"

namespace vorlane::win32 {

void registerClass(HINSTANCE instance, const WindowClass& windowClass)
{
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    // Succeeds if the class is already registered for this instance, so later calls stop here.
    if (GetClassInfoExW(instance, windowClass.name, &c))
        return;
    // Cleared again so nothing from the lookup is left in the new class.
    c = {};
    c.cbSize = sizeof c;
    c.style = windowClass.style;
    c.lpfnWndProc = windowClass.proc;
    c.cbWndExtra = windowClass.extraBytes;
    c.hInstance = instance;
    if (windowClass.appIcon)
        c.hIcon = LoadIconW(instance, L"MAINICON");
    // A null instance loads one of the system's cursors.
    c.hCursor = LoadCursorW(nullptr, windowClass.cursor);
    if (windowClass.buttonFace)
        c.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    c.lpszClassName = windowClass.name;
    RegisterClassExW(&c);
}

void showUnexpected(HWND window, const char* what)
{
    // A null `what` means a failure of no known kind, so generic text is shown.
    const std::wstring text = what ? wide(what) : std::wstring(L"An unexpected error occurred.");
    MessageBoxW(window, text.c_str(), wide(layout::kMessageTitle).c_str(), MB_OK | MB_ICONERROR);
}

} // namespace vorlane::win32

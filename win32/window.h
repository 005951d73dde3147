// A window as an object that owns its state: the object rides in CreateWindowExW's last parameter,
// is kept with its window from WM_NCCREATE, and takes every message in its handleMessage, with
// nothing escaping. One procedure, windowProc, serves every window class of ours.
#pragma once

#include <windows.h>

#include <exception>
#include <new>

namespace vorlane::win32 {

// What the program's window classes differ in; the rest is the same for each.
struct WindowClass {
    const wchar_t* name;
    WNDPROC proc;
    const wchar_t* cursor = IDC_ARROW;
    bool appIcon = false;     // the application's icon in the caption and task bar
    bool buttonFace = false;  // the dialog colour as background; else the window paints all of it
    UINT style = 0;
    int extraBytes = 0;       // per window, read with GetWindowLongPtrW
};
// Registers the class the first time it is asked for; later calls do nothing.
void registerClass(HINSTANCE instance, const WindowClass& windowClass);

// Shows a failure that reached a window procedure (none: one of no known kind); the window goes on.
void showUnexpected(HWND window, const char* what);

// Runs a message handler. The core shows its commands' own failures; anything else (no memory to
// paint, say) is shown here, since no exception may leave a window procedure.
template <typename Handler>
LRESULT guarded(HWND window, Handler&& handler)
{
    try {
        return handler();
    } catch (const std::bad_alloc&) {
        showUnexpected(window, "Out of memory");
    } catch (const std::exception& error) {
        showUnexpected(window, error.what());
    } catch (...) {
        showUnexpected(window, nullptr);
    }
    return 0;
}

// The base of each window object. `Derived` gives `LRESULT handleMessage(UINT, WPARAM, LPARAM)`,
// passing what it leaves to defaultMessage; a class built on a system control's (a superclass)
// hides defaultMessage and unboundMessage with its own, which call the control's procedure.
template <typename Derived>
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Handle() const { return window_; }

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        Derived* self = nullptr;
        if (message == WM_NCCREATE) {
            self = static_cast<Derived*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
            if (self) {
                self->window_ = window;
                SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            }
        } else {
            self = reinterpret_cast<Derived*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        }
        // Before WM_NCCREATE (a top-level window's first WM_GETMINMAXINFO) and once let go.
        if (!self)
            return Derived::unboundMessage(window, message, wParam, lParam);
        const LRESULT result = guarded(window, [&] { return self->handleMessage(message, wParam, lParam); });
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            self->window_ = nullptr;
        }
        return result;
    }

    static LRESULT unboundMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcW(window, message, wParam, lParam);
    }

protected:
    ~Window() { destroyWindow(); }

    // Creates the window with this object as its own; its handle, null when creation failed.
    HWND create(DWORD exStyle, const wchar_t* className, const wchar_t* caption, DWORD style, int x, int y, int width,
                int height, HWND parent, int id)
    {
        CreateWindowExW(exStyle, className, caption, style, x, y, width, height, parent,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                        static_cast<Derived*>(this));
        return window_;
    }

    // Lets the window go and destroys it; its last messages, and its children's, reach no object
    // half destroyed. A derived class calls it first in its destructor: it and its parts are
    // whole while the children go.
    void destroyWindow()
    {
        if (!window_)
            return;
        HWND window = window_;
        window_ = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }

    LRESULT defaultMessage(UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcW(window_, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

} // namespace vorlane::win32

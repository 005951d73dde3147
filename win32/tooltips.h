// The tooltips of one window's parts: a tooltip control of the window's own, whose tools are the
// window itself or rectangles of it, each with its text; it goes with the window.
#pragma once

#include <windows.h>

#include <string>

namespace vorlane::win32 {

class Tooltips {
public:
    Tooltips() = default;
    Tooltips(const Tooltips&) = delete;
    Tooltips& operator=(const Tooltips&) = delete;
    ~Tooltips() { destroy(); }

    // Creates the control for the tools of `owner`.
    void create(HWND owner);
    // Destroys the control; its window calls this as it goes.
    void destroy();

    // A tool of no text yet: the whole window (`id` none), or a rectangle `id` of it placed by place().
    void addWindow();
    void addPart(UINT_PTR id);
    void place(UINT_PTR id, const RECT& rect);
    // The text a tool shows; none, no tip.
    void setWindowText(const std::wstring& text);
    void setPartText(UINT_PTR id, const std::wstring& text);

private:
    void add(UINT_PTR id, UINT flags);
    void setText(UINT_PTR id, const std::wstring& text);

    HWND owner_ = nullptr;
    HWND control_ = nullptr;
};

} // namespace vorlane::win32

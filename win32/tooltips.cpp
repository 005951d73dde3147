/*
 * Wraps one tooltip control owned by a window. create() makes the control and must come before any
 * other call. Tools are added with empty text, then given text by setText(). Each tool is keyed by
 * the owner's handle plus an id, and the whole-window tool uses the window handle itself as that
 * id. destroy() can run twice, so the destructor may call it after the window's own call.
 */
#include "win32/tooltips.h"

#include <commctrl.h>

namespace vorlane::win32 {

void Tooltips::create(HWND owner)
{
    owner_ = owner;
    // The control has no size or place of its own and shows each tip by itself. TTS_ALWAYSTIP
    // shows tips while the owner is inactive, and TTS_NOPREFIX keeps ampersands in the text as
    // typed.
    control_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                               0, 0, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
}

void Tooltips::destroy()
{
    if (control_)
        DestroyWindow(control_);
    // Nulled so a second call, from the destructor, does nothing.
    control_ = nullptr;
}

void Tooltips::add(UINT_PTR id, UINT flags)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = flags;
    tool.hwnd = owner_;
    tool.uId = id;
    // Empty text means no tip until setText() gives it some.
    tool.lpszText = const_cast<wchar_t*>(L"");
    SendMessageW(control_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltips::addWindow()
{
    // The control watches the window's own mouse messages.
    add(reinterpret_cast<UINT_PTR>(owner_), TTF_SUBCLASS | TTF_IDISHWND);
}

void Tooltips::addPart(UINT_PTR id)
{
    add(id, TTF_SUBCLASS);
}

void Tooltips::place(UINT_PTR id, const RECT& rect)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner_;
    tool.uId = id;
    // A rectangle in the owner's client coordinates, for a part tool added by addPart().
    tool.rect = rect;
    SendMessageW(control_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltips::setText(UINT_PTR id, const std::wstring& text)
{
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = owner_;
    tool.uId = id;
    // The control keeps a copy.
    tool.lpszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(control_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Tooltips::setWindowText(const std::wstring& text)
{
    setText(reinterpret_cast<UINT_PTR>(owner_), text);
}

void Tooltips::setPartText(UINT_PTR id, const std::wstring& text)
{
    setText(id, text);
}

} // namespace vorlane::win32

// The native Windows windows in the test's own process: created as the program creates them, run
// by the program's own message loop, with the user's answers played by a fake prompt (or, for the
// system's real boxes and dialogs, by a hook that answers them once they show).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/view_paint.h"
#include "win32/dib.h"
#include "win32/Help.h"
#include "win32/Main.h"
#include "win32/dpi.h"
#include "win32/wide.h"
#include "tests/support/desktop_fakes.h"
#include "tests/support/game_files.h"
#include "tests/support/test_files.h"

namespace vorlane::test {

// Runs the program's message loop for `ms` milliseconds, and at least until its queue is empty.
inline void pump(TMainForm* form, TFormHelp* help, int ms = 60)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if ((form && form->preTranslate(message)) || (help && help->preTranslate(message)))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    } while (std::chrono::steady_clock::now() < until);
}

// The client area of a window as it paints it, through WM_PRINTCLIENT, one 0x00RRGGBB word a pixel.
inline std::vector<std::uint32_t> printedClient(HWND window, int& width, int& height)
{
    RECT client{};
    GetClientRect(window, &client);
    width = client.right;
    height = client.bottom;
    BITMAPINFO info = win32::topDownInfo(width, height);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    GdiFlush();
    std::vector<std::uint32_t> pixels(static_cast<const std::uint32_t*>(bits),
                                      static_cast<const std::uint32_t*>(bits) + std::size_t(width) * height);
    for (std::uint32_t& p : pixels)
        p &= 0xFFFFFFu;
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// The system's own boxes and dialogs answered as they come up: each box or dialog that activates
// is handed to the next answer, a moment later, from inside its own modal loop.
class ModalAnswers {
public:
    using Answer = std::function<void(HWND dialog)>;
    ModalAnswers()
    {
        instance_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, hook, nullptr, GetCurrentThreadId());
    }
    ~ModalAnswers()
    {
        UnhookWindowsHookEx(hook_);
        instance_ = nullptr;
    }
    void push(Answer answer) { answers_.push_back(std::move(answer)); }
    int answered() const { return answered_; }

    // The text of a message box.
    static std::wstring boxText(HWND box)
    {
        wchar_t text[4096] = {};
        GetDlgItemTextW(box, 0xFFFF, text, int(std::size(text)));
        return text;
    }
    static std::wstring caption(HWND window)
    {
        wchar_t text[512] = {};
        GetWindowTextW(window, text, int(std::size(text)));
        return text;
    }

private:
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && instance_) {
            wchar_t name[64] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 64);
            if (std::wstring(name) == L"#32770" && reinterpret_cast<HWND>(wParam) != instance_->pending_) {
                instance_->pending_ = reinterpret_cast<HWND>(wParam);
                SetTimer(nullptr, 0, 150, answerNow);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static void CALLBACK answerNow(HWND, UINT, UINT_PTR timer, DWORD)
    {
        KillTimer(nullptr, timer);
        if (!instance_ || instance_->answers_.empty())
            return;
        Answer answer = std::move(instance_->answers_.front());
        instance_->answers_.erase(instance_->answers_.begin());
        ++instance_->answered_;
        HWND dialog = instance_->pending_;
        answer(dialog);
    }

    static inline ModalAnswers* instance_ = nullptr;
    HHOOK hook_ = nullptr;
    HWND pending_ = nullptr;
    std::vector<Answer> answers_;
    int answered_ = 0;
};

class Win32Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        start(&prompts);
    }
    void TearDown() override { stop(); }

    // The windows as the program starts them, asking through `with` (none: the system's own boxes).
    void start(UserPrompts* with)
    {
        form = std::make_unique<TMainForm>(with);
        help = std::make_unique<TFormHelp>();
        MainForm = form.get();
        FormHelp = help.get();
        ShowWindow(form->Handle(), SW_SHOW);
        UpdateWindow(form->Handle());
        SetForegroundWindow(form->Handle());
        loop();
    }
    void stop()
    {
        MainForm = nullptr;
        FormHelp = nullptr;
        help.reset();
        form.reset();
    }

    void loop(int ms = 60) { pump(form.get(), help.get(), ms); }

    std::string path(const std::string& name) const { return ::test::utf8(folder_.path() / ::test::fromUtf8(name)); }
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        std::filesystem::create_directories(::test::fromUtf8(path(name)).parent_path());
        ::test::writeFile(::test::fromUtf8(path(name)), bytes);
        return path(name);
    }
    // The user picks `name` in the open dialog, by a click on Open...
    void open(const std::string& name)
    {
        prompts.choices.push_back({name});
        SendMessageW(form->btnOpen, BM_CLICK, 0, 0);
        loop();
    }

    // What the image area shows, and what the core composes for the same part of the view.
    struct Shown {
        std::vector<std::uint32_t> printed, composed;
        int width = 0, height = 0;
    };
    Shown shown()
    {
        Shown s;
        s.printed = printedClient(form->SourceBox.Handle(), s.width, s.height);
        const double ratio = form->ratio();
        const ViewAxis ax = form->view().axisX(ratio);
        const ViewAxis ay = form->view().axisY(ratio);
        const Point scroll = form->SourceBox.scroll();
        const std::int64_t x0 = std::llround(scroll.x * ratio);
        const std::int64_t y0 = std::llround(scroll.y * ratio);
        // Beyond the view the image control's own background shows.
        s.composed.assign(std::size_t(s.width) * s.height, GetSysColor(COLOR_BTNFACE));
        for (std::uint32_t& p : s.composed)
            p = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
        const int w = int(std::max<std::int64_t>(0, std::min<std::int64_t>(s.width, ax.extent() - x0)));
        const int h = int(std::max<std::int64_t>(0, std::min<std::int64_t>(s.height, ay.extent() - y0)));
        if (w > 0 && h > 0) {
            std::vector<std::uint32_t> part(std::size_t(w) * h);
            composeView(form->document(), form->view(), ratio, {x0, y0, w, h}, part.data(), std::size_t(w));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    s.composed[std::size_t(y) * s.width + x] = part[std::size_t(y) * w + x] & 0xFFFFFFu;
        }
        return s;
    }

    FakePrompts prompts;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TFormHelp> help;
    ::test::TemporaryFolder folder_{"vorlane-win32-"};
};

} // namespace vorlane::test

// The native Windows front end's wiring, in its real windows: laid out as the core describes, its
// buttons, keys and drops running the core's commands through the program's own message loop, its
// image area painting exactly the core's pixels, the system's boxes and save dialog showing the
// core's texts, and the windows placed by the core's arithmetic.
#include "win32_fixture.h"

#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <cstdlib>
#include <filesystem>

#include "image/files/load_save.h"
#include "image/kinds/font_cells.h"
#include "desktop/layout.h"
#include "desktop/scroll_model.h"
#include "desktop/window_fit.h"
#include "win32/controls.h"
#include "win32/keys_menus.h"
#include "win32/system_prompts.h"

namespace vorlane {
namespace {

using test::Bytes;
using win32::scaled;

Rect clientRectOf(HWND control)
{
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

Rect scaledBy(const Rect& r, int dpi)
{
    return {scaled(r.left, dpi), scaled(r.top, dpi), scaled(r.width, dpi), scaled(r.height, dpi)};
}

std::wstring textOf(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A key pressed and released while `target` has the focus, with Ctrl and Shift as given, for the
// program's message loop to take.
void press(HWND target, WPARAM key, bool ctrl, bool shift)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
    SetFocus(target);
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, LPARAM(0xC0000001));
}

class Win32FrontEnd : public test::Win32Test {
protected:
    int dpi() const { return win32::windowDpi(form->Handle()); }
    void key(HWND target, WPARAM vk, bool ctrl = false, bool shift = false)
    {
        press(target, vk, ctrl, shift);
        loop();
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        SetKeyboardState(state);
    }
};

TEST_F(Win32FrontEnd, StartsLaidOutAsDescribed)
{
    const int d = dpi();
    // Run again at another display scale (the test stage sets the system's), the run is scaled.
    if (const char* expected = std::getenv("VORLANE_EXPECT_DPI")) {
        EXPECT_EQ(d, std::atoi(expected));
    }
    EXPECT_EQ(textOf(form->Handle()), L"   Vorlane v2.0");
    EXPECT_EQ(win32::visibleOuter(form->Handle()), scaledBy(Rect{247, 176, 366, 366}, d));
    struct Control {
        const char* name;
        HWND window;
        Rect rect;
    };
    const Control controls[] = {
        {"Gauge", form->Gauge, layout::kGauge},
        {"SpeedButtonHelp", form->SpeedButtonHelp, layout::kSpeedButtonHelp},
        {"btnOpen", form->btnOpen, layout::kBtnOpen},
        {"btnSaveAs", form->btnSaveAs, layout::kBtnSaveAs},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clientRectOf(c.window), scaledBy(c.rect, d));
    }
    RECT client{};
    GetClientRect(form->Handle(), &client);
    const Margins& m = layout::kSourceBoxMargins;
    EXPECT_EQ(clientRectOf(form->SourceBox.Handle()),
              (Rect{scaled(m.left, d), scaled(m.top, d), int(client.right) - scaled(m.left + m.right, d),
                    int(client.bottom) - scaled(m.top + m.bottom, d)}));
    EXPECT_EQ(clientRectOf(form->StatusBar1.Handle()).height, scaled(layout::kStatusBarHeight, d));
    EXPECT_EQ(clientRectOf(form->StatusBar1.Handle()).top + scaled(layout::kStatusBarHeight, d), int(client.bottom));
    EXPECT_EQ(textOf(form->btnOpen), L"Open...");
    EXPECT_EQ(textOf(form->btnSaveAs), L"Save as...");
    // Tab goes from Open to Save as; the image area and the help button are no tab stops.
    EXPECT_EQ(GetNextDlgTabItem(form->Handle(), form->btnOpen, FALSE), form->btnSaveAs);
    EXPECT_EQ(GetWindowLongW(form->SourceBox.Handle(), GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(GetWindowLongW(form->SpeedButtonHelp, GWL_STYLE) & WS_TABSTOP, 0);
    EXPECT_EQ(SendMessageW(form->Gauge, win32::kGaugeGetProgress, 0, 0), 0);
    EXPECT_EQ(form->OpenDialog.Title, "   --- Load Tomb Raider Special Image Files ---");
    EXPECT_EQ(form->SaveDialog.Title, "   --- Save Tomb Raider Special Image Files ---");
    EXPECT_EQ(form->OpenDialog.Options, unsigned(ofFileMustExist));
    // The window is never smaller than its described minimum, as far as it shows.
    SetWindowPos(form->Handle(), nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER);
    loop();
    EXPECT_GE(win32::visibleOuter(form->Handle()).width, scaled(366, d));
    EXPECT_GE(win32::visibleOuter(form->Handle()).height, scaled(366, d));
}

TEST_F(Win32FrontEnd, OneImagePixelIsAWholeBlockOfDevicePixelsAtEveryScale)
{
    open(write("sky.raw", test::skyRaw()));
    // 100 % is one device pixel an image pixel at 96 dpi, a 2 x 2 block at 192 dpi: never blurred.
    const int block = std::max(1, dpi() / 96);
    EXPECT_EQ(form->SourceBox.SourceImage(), (Size{256 * block, 256 * block}));
    const Shown s = shown();
    ASSERT_GE(s.width, 4 * block);
    std::vector<std::uint32_t> row(256);
    form->document().WorkingBitmap().RowToArgb32(0, row.data());
    for (int x = 0; x < 4 * block; ++x)
        for (int y = 0; y < block; ++y)
            EXPECT_EQ(s.printed[std::size_t(y) * s.width + x], row[std::size_t(x / block)] & 0xFFFFFFu) << x << ", " << y;
}

TEST_F(Win32FrontEnd, AClickRunsTheCommandAndTheWindowFitsThePicture)
{
    const std::string logo = write("UKLOGO.PAK", test::logoPak(test::logoRaw()));
    open(logo);
    ASSERT_EQ(prompts.dialogs.size(), 1u);
    EXPECT_EQ(prompts.dialogs[0].title, "   --- Load Tomb Raider Special Image Files ---");
    EXPECT_TRUE(prompts.errors.empty());
    EXPECT_EQ(form->document().WorkingBitmap().Width(), 512);
    EXPECT_EQ(SendMessageW(form->Gauge, win32::kGaugeGetProgress, 0, 0), 100);
    // The window fits the picture on the primary monitor by the core's rule.
    const double r = form->ratio();
    auto logical = [r](const Rect& x) {
        return Rect{int(std::lround(x.left / r)), int(std::lround(x.top / r)), int(std::lround(x.width / r)),
                    int(std::lround(x.height / r))};
    };
    const Rect expected =
        resizeNRecenter({512, 256}, logical(win32::primaryScreen()), logical(win32::primaryWorkArea()),
                        layout::kMainMinimumOuter, int(std::lround(GetSystemMetrics(SM_CXVSCROLL) / r)));
    EXPECT_EQ(logical(win32::visibleOuter(form->Handle())), expected);
    // The status bar names the file (whole in its tooltip) and the key; the view panel what the
    // file is.
    EXPECT_EQ(form->StatusBar1.panelTip(0), win32::wide(logo));
    EXPECT_EQ(form->StatusBar1.panelText(0).substr(form->StatusBar1.panelText(0).size() - 11), L"\\UKLOGO.PAK");
    EXPECT_EQ(form->StatusBar1.panelText(2), L"Key: black");
    SendMessageW(form->SourceBox.Handle(), WM_MOUSELEAVE, 0, 0);  // wherever the pointer was
    EXPECT_EQ(form->StatusBar1.panelText(1), win32::wide(form->view().panelText(std::nullopt, std::nullopt)));

    // Save as through its button: the dialog with its title, the file written.
    prompts.choices.push_back({path("title.png")});
    SendMessageW(form->btnSaveAs, BM_CLICK, 0, 0);
    loop();
    ASSERT_EQ(prompts.dialogs.size(), 2u);
    EXPECT_EQ(prompts.dialogs[1].title, "   --- Save Tomb Raider Special Image Files ---");
    EXPECT_TRUE(std::filesystem::exists(::test::fromUtf8(path("title.png"))));
}

TEST_F(Win32FrontEnd, TheImageAreaPaintsExactlyTheCoresPixels)
{
    open(write("logo.raw", logoWithKeyRuns(4)));
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"at 100 %", [] {}},
        {"at 400 %", [&] {
             for (int i = 0; i < 3; ++i)
                 key(form->SourceBox.Handle(), VK_OEM_PLUS, true);
             ASSERT_EQ(form->view().aids().zoomPercent, 400);
         }},
        {"tiled, with game transparency", [&] {
             key(form->SourceBox.Handle(), 'T');
             key(form->SourceBox.Handle(), 'A');
             ASSERT_TRUE(form->view().aids().tiled);
             ASSERT_TRUE(form->view().aids().transparency);
         }},
        {"scrolled", [&] {
             key(form->SourceBox.Handle(), VK_NEXT);
             key(form->SourceBox.Handle(), VK_RIGHT);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        const Shown s = shown();
        ASSERT_GT(s.width, 0);
        EXPECT_TRUE(s.printed == s.composed);
    }
    // A pack, screen by screen.
    open(write("pack.str", test::screenStr(3)));
    key(form->SourceBox.Handle(), VK_NEXT);
    EXPECT_EQ(form->view().screenInView(form->SourceBox.scroll().y, 1 << 20, form->ratio()), (ScreenPlace{2, 3}));
    EXPECT_NE(form->StatusBar1.panelText(1).find(L"Screen 2 of 3"), std::wstring::npos);
    const Shown s = shown();
    EXPECT_TRUE(s.printed == s.composed);
}

TEST_F(Win32FrontEnd, GlyphCellsFrameEveryCellAndTheImageTipNamesTheCell)
{
    open(write("font.pc", test::cellsFont()));
    key(form->SourceBox.Handle(), 'G');
    ASSERT_TRUE(form->view().aids().glyphCells);
    const int n = devicePixelsPerImagePixel(form->ratio());
    for (int zoom : {100, 400}) {
        SCOPED_TRACE(zoom);
        if (zoom == 400)
            for (int i = 0; i < 3; ++i)
                key(form->SourceBox.Handle(), VK_OEM_PLUS, true);
        ASSERT_EQ(form->view().aids().zoomPercent, zoom);
        // From the view's top-left corner, where the widest button glyph's cell is 0, 0, 41 x 13.
        SendMessageW(form->SourceBox.Handle(), WM_HSCROLL, SB_TOP, 0);
        SendMessageW(form->SourceBox.Handle(), WM_VSCROLL, SB_TOP, 0);
        loop();
        const Shown s = shown();
        EXPECT_TRUE(s.printed == s.composed);
        const int k = zoom / 100 * n;
        ASSERT_GE(s.width, 42 * k);
        ASSERT_GE(s.height, 13 * k);
        auto at = [&](int x, int y) { return s.printed[std::size_t(y) * std::size_t(s.width) + std::size_t(x)]; };
        EXPECT_EQ(at(0, 0), kFrameTopLeft & 0xFFFFFFu);
        EXPECT_EQ(at(0, 13 * k - 2), kFrameTopLeft & 0xFFFFFFu);
        EXPECT_EQ(at(41 * k - 1, 13 * k - 1), kFrameBottomRight & 0xFFFFFFu);
        EXPECT_EQ(at(41 * k - 1, 0), test::kCellGrey & 0xFFFFFFu) << "the open corner";
        EXPECT_EQ(at(1, 1), test::kCellGrey & 0xFFFFFFu) << "inside";
        EXPECT_EQ(at(test::kStrayX * k, test::kStrayY * k), kOutsideCellColour & 0xFFFFFFu);
    }
    // Over a cell, the image area's tooltip names it.
    key(form->SourceBox.Handle(), '0', true);
    const POINT over{LONG(131 * n), LONG(14 * n)};
    SendMessageW(form->SourceBox.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    loop();
    EXPECT_EQ(form->SourceBox.imageTip(), L"`A` (byte 65), cell 32: 130, 13, 14 x 13 (empty); also draws \u00C4 \u00C2");
    EXPECT_NE(form->StatusBar1.panelText(1).find(L"`A` (byte 65)"), std::wstring::npos);
    key(form->SourceBox.Handle(), 'G');
    EXPECT_EQ(form->SourceBox.imageTip(), L"");
}

// The wheel over the window turns the image area whatever has the focus: a line a notch, finer
// wheels adding up; with Ctrl it zooms.
TEST_F(Win32FrontEnd, TheWheelScrollsALineANotchAndZoomsWithCtrl)
{
    open(write("pack.str", test::screenStr(3)));
    SetFocus(form->btnOpen);
    RECT client{};
    GetClientRect(form->SourceBox.Handle(), &client);
    const int line = scrollSteps(DeviceScale(form->ratio()).floorLogical(int(client.bottom))).line;
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(form->SourceBox.Handle(), &centre);
    const LPARAM at = MAKELPARAM(centre.x, centre.y);
    SendMessageW(form->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), at);
    EXPECT_EQ(form->SourceBox.scroll().y, line);
    for (int i = 0; i < 3; ++i)
        SendMessageW(form->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA / 4)), at);
    EXPECT_EQ(form->SourceBox.scroll().y, line) << "three quarters of a notch";
    SendMessageW(form->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA / 4)), at);
    EXPECT_EQ(form->SourceBox.scroll().y, 2 * line);
    SendMessageW(form->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(3 * WHEEL_DELTA)), at);
    EXPECT_EQ(form->SourceBox.scroll().y, 0);
    const int height = form->SourceBox.SourceImage().height;
    SendMessageW(form->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WORD(WHEEL_DELTA)), at);
    EXPECT_EQ(form->view().aids().zoomPercent, 200);
    EXPECT_EQ(form->SourceBox.SourceImage().height, 2 * height);
}

TEST_F(Win32FrontEnd, KeysRunThroughTheMessageLoop)
{
    open(write("pack.str", test::screenStr(4)));
    prompts.clear();
    // The window's own keys work wherever its focus is.
    key(form->btnOpen, 'O', true);
    key(form->btnOpen, 'S', true);
    key(form->btnOpen, 'S', true, true);
    ASSERT_EQ(prompts.dialogs.size(), 3u);
    EXPECT_EQ(prompts.dialogs[0].title, "   --- Load Tomb Raider Special Image Files ---");
    EXPECT_EQ(prompts.dialogs[2].title, "   --- Save Tomb Raider Special Image Files ---");
    key(form->SourceBox.Handle(), VK_END);
    EXPECT_GT(form->SourceBox.scroll().y, 0);
    key(form->SourceBox.Handle(), VK_HOME);
    EXPECT_EQ(form->SourceBox.scroll().y, 0);
    // The view's keys work while the image area has the focus.
    key(form->SourceBox.Handle(), VK_OEM_PLUS, true);
    EXPECT_EQ(form->view().aids().zoomPercent, 200);
    key(form->SourceBox.Handle(), '0', true);
    EXPECT_EQ(form->view().aids().zoomPercent, 100);
    key(form->btnOpen, 'T');
    EXPECT_FALSE(form->view().aids().tiled) << "T on a button is no view key";
    // F1 shows the help window; Escape there hides it again.
    key(form->SourceBox.Handle(), VK_F1);
    EXPECT_TRUE(IsWindowVisible(help->Handle()));
    key(help->MemoHelp, VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(help->Handle()));
}

// A click on the key panel offers the core's key menu, and the key chosen there is the one used.
TEST_F(Win32FrontEnd, TheKeyPanelsClickOffersTheKeysMenu)
{
    open(write("UKLOGO.PAK", test::logoPak(test::logoRaw())));
    ASSERT_EQ(form->StatusBar1.panelText(2), L"Key: black");
    HWND bar = form->StatusBar1.Handle();
    RECT panel{};
    SendMessageW(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&panel));
    // The menu takes the keys waiting in the queue once it shows: past its heading and "By name"
    // and "Black" to "Magenta". The pointer stays clear of it, so only the keys choose.
    SetCursorPos(0, 0);
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) {
        PostMessageW(bar, WM_KEYDOWN, key, 1);
        PostMessageW(bar, WM_KEYUP, key, LPARAM(0xC0000001));
    }
    const LPARAM at = MAKELPARAM((panel.left + panel.right) / 2, (panel.top + panel.bottom) / 2);
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(bar, WM_LBUTTONUP, 0, at);
    loop();
    EXPECT_EQ(form->document().chosenKey(), LogoKey::Magenta);
    EXPECT_EQ(form->StatusBar1.panelText(2), L"Key: magenta");
    // A click beside the key panel offers nothing: no menu takes the keys to "By name".
    const LPARAM path = MAKELPARAM(4, (panel.top + panel.bottom) / 2);
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
        PostMessageW(bar, WM_KEYDOWN, key, 1);
    SendMessageW(bar, WM_LBUTTONUP, 0, path);
    loop();
    EXPECT_EQ(form->document().chosenKey(), LogoKey::Magenta);
}

TEST_F(Win32FrontEnd, ADroppedFileOpensAsIfChosenInTheDialog)
{
    // A level folder whose name is not in the system's code page, and one whose path is longer
    // than the 260 characters of old Windows programs.
    const std::string cyrillic = "\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBD\xD0\xB8";
    std::string deep = "levels";
    for (int i = 0; i < 6; ++i)
        deep += "/a folder name of some fifty characters, nested " + std::to_string(i);
    for (const std::string& folder : {cyrillic, deep}) {
        SCOPED_TRACE(folder);
        prompts.clear();
        std::filesystem::create_directories(::test::fromUtf8(path(folder)));
        const std::string sky = write(folder + "/sky.raw", test::skyRaw());
        const std::wstring name = std::filesystem::path(::test::fromUtf8(sky)).make_preferred().wstring();
        const std::size_t bytes = sizeof(DROPFILES) + (name.size() + 2) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        std::copy(name.begin(), name.end(), reinterpret_cast<wchar_t*>(drop + 1));
        GlobalUnlock(memory);
        PostMessageW(form->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
        loop(200);
        EXPECT_TRUE(prompts.errors.empty()) << (prompts.errors.empty() ? "" : prompts.errors[0]);
        EXPECT_EQ(form->document().FCurrentFile, win32::narrow(name));
        EXPECT_EQ(form->document().WorkingBitmap().Width(), 256);
        EXPECT_EQ(form->StatusBar1.panelTip(0), name);
        EXPECT_TRUE(prompts.dialogs.empty());
        // And saves beside itself there.
        prompts.choices.push_back({win32::narrow(name.substr(0, name.size() - 7)) + "sky.png"});
        SendMessageW(form->btnSaveAs, BM_CLICK, 0, 0);
        loop();
        EXPECT_TRUE(prompts.errors.empty()) << (prompts.errors.empty() ? "" : prompts.errors[0]);
        EXPECT_TRUE(std::filesystem::exists(::test::fromUtf8(path(folder + "/sky.png"))));
    }
    const std::wstring deepPath = std::filesystem::path(::test::fromUtf8(path(deep))).make_preferred().wstring();
    EXPECT_GT(deepPath.size(), 300u);
    // The C++ library's own removal stops at 260 characters; the long form goes further.
    std::error_code ignored;
    std::filesystem::remove_all(L"\\\\?\\" + ::test::fromUtf8(path("levels")).make_preferred().wstring(), ignored);
}

TEST_F(Win32FrontEnd, TheSystemsBoxesAndSaveDialogShowTheCoresTexts)
{
    stop();
    start(nullptr);
    test::ModalAnswers answers;
    std::wstring said, caption;
    // Nothing to save: one information box, the program's name as its caption.
    answers.push([&](HWND box) {
        said = test::ModalAnswers::boxText(box);
        caption = test::ModalAnswers::caption(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(form->btnSaveAs, BM_CLICK, 0, 0);
    loop();
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(caption, L"Vorlane");
    EXPECT_NE(said.find(L"no picture to save"), std::wstring::npos);

    // The save dialog: a bare name typed under the PAK entry is written as a PAK.
    const std::string logo = write("logo.raw", test::logoRaw());
    form->openChosenFile(win32::wide(logo));
    loop(200);
    ASSERT_EQ(form->document().WorkingBitmap().Width(), 512);
    std::wstring title;
    answers.push([&](HWND dialog) {
        title = test::ModalAnswers::caption(dialog);
        HWND types = GetDlgItem(dialog, cmb1);
        SendMessageW(types, CB_SETCURSEL, 3, 0);  // the fourth entry: TRLE, TR4, TR5 Logo Image (*.pak)
        // As a choice in the list ends: the dialog takes the new entry.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
        const std::wstring typed = win32::wide(path("title"));
        SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(typed.c_str()));
        SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(typed.c_str()));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(form->btnSaveAs, BM_CLICK, 0, 0);
    loop();
    EXPECT_EQ(title, L"   --- Save Tomb Raider Special Image Files ---");
    EXPECT_TRUE(std::filesystem::exists(::test::fromUtf8(path("title.pak"))));
    EXPECT_EQ(form->document().FSavePath[ikLogoPak], path("title.pak"));

    // The game's UKLOGO.PAK typed as uklogo, bare under the PAK entry or with its extension: the
    // question names the file as the folder spells it, and the file keeps that spelling.
    const std::string game = write("DATA/UKLOGO.PAK", Bytes{'o', 'l', 'd'});
    for (const char* typedName : {"uklogo", "uklogo.pak"}) {
        SCOPED_TRACE(typedName);
        std::wstring asked;
        answers.push([&, typedName](HWND dialog) {
            HWND types = GetDlgItem(dialog, cmb1);
            SendMessageW(types, CB_SETCURSEL, 3, 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
            const std::wstring typed =
                (::test::fromUtf8(path("DATA")) / ::test::fromUtf8(typedName)).make_preferred().wstring();
            SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(typed.c_str()));
            SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(typed.c_str()));
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        answers.push([&](HWND box) {
            asked = test::ModalAnswers::boxText(box);
            PostMessageW(box, WM_COMMAND, IDYES, 0);
        });
        SendMessageW(form->btnSaveAs, BM_CLICK, 0, 0);
        loop();
        EXPECT_EQ(asked.rfind(L"UKLOGO.PAK already exists.", 0), 0u) << win32::narrow(asked.c_str());
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(::test::fromUtf8(path("DATA"))))
            names.push_back(::test::utf8(entry.path().filename()));
        EXPECT_EQ(names, std::vector<std::string>{"UKLOGO.PAK"});
        EXPECT_GT(::test::readFile(::test::fromUtf8(game)).size(), 3u) << "replaced";
        write("DATA/UKLOGO.PAK", Bytes{'o', 'l', 'd'});
    }


    // A failed command: one error box, and the window goes on.
    const int answeredBefore = answers.answered();
    said.clear();
    answers.push([&](HWND box) {
        said = test::ModalAnswers::boxText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    form->openChosenFile(win32::wide(path("gone.pak")));
    loop(200);
    EXPECT_EQ(answers.answered(), answeredBefore + 1);
    EXPECT_NE(said.find(L"gone.pak"), std::wstring::npos);
    form->openChosenFile(win32::wide(write("sky.raw", test::skyRaw())));
    loop(200);
    EXPECT_EQ(answers.answered(), answeredBefore + 1);
    EXPECT_EQ(form->document().WorkingBitmap().Width(), 256);
}

TEST_F(Win32FrontEnd, TheHelpWindowFirstShowsCentredOverTheMainWindow)
{
    SendMessageW(form->SpeedButtonHelp, BM_CLICK, 0, 0);
    loop();
    ASSERT_TRUE(IsWindowVisible(help->Handle()));
    EXPECT_EQ(textOf(help->Handle()), L"   Help");
    const int d = win32::windowDpi(help->Handle());
    const Rect helpOuter = win32::visibleOuter(help->Handle());
    EXPECT_EQ(helpOuter.size(), (Size{scaled(344, d), scaled(524, d)}));
    const Point at = centreOver(win32::visibleOuter(form->Handle()), helpOuter.size());
    EXPECT_EQ(helpOuter, keepWithin(Rect{at.x, at.y, helpOuter.width, helpOuter.height}, win32::workAreaOf(form->Handle())));
    wchar_t text[64] = {};
    GetWindowTextW(help->MemoHelp, text, 64);
    EXPECT_EQ(std::wstring(text).substr(0, 52), std::wstring(52, L'='));

    // Closed, moved, shown again: where the user left it.
    SendMessageW(help->ButtonClose, BM_CLICK, 0, 0);
    loop();
    EXPECT_FALSE(IsWindowVisible(help->Handle()));
    win32::placeVisible(help->Handle(), Rect{40, 30, helpOuter.width, helpOuter.height});
    SendMessageW(form->SpeedButtonHelp, BM_CLICK, 0, 0);
    loop();
    EXPECT_EQ(win32::visibleOuter(help->Handle()).topLeft(), (Point{40, 30}));
    // Only its height changes.
    SetWindowPos(help->Handle(), nullptr, 0, 0, 900, 100, SWP_NOMOVE | SWP_NOZORDER);
    loop();
    EXPECT_EQ(win32::visibleOuter(help->Handle()).width, scaled(344, d));
    EXPECT_GE(win32::visibleOuter(help->Handle()).height, scaled(300, d));
}

// A work area shorter than the described size, scaled, as a 1024-pixel screen is at 200 %: the
// help window is as tall as the area and lies within it, its memo scrolling.
TEST_F(Win32FrontEnd, TheHelpWindowStaysWithinAShortWorkArea)
{
    RECT saved{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &saved, 0));
    const int d = win32::windowDpi(form->Handle());
    RECT shortArea{saved.left, saved.top, saved.right, saved.top + scaled(524, d) - scaled(60, d)};
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWORKAREA, 0, &shortArea, 0));
    SendMessageW(form->SpeedButtonHelp, BM_CLICK, 0, 0);
    loop();
    const Rect area = win32::workAreaOf(form->Handle());
    const Rect helpOuter = win32::visibleOuter(help->Handle());
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0);
    ASSERT_EQ(area.height, int(shortArea.bottom - shortArea.top)) << "the system kept its own work area";
    EXPECT_EQ(helpOuter.height, area.height);
    EXPECT_EQ(helpOuter.width, scaled(344, d));
    EXPECT_GE(helpOuter.top, area.top);
    EXPECT_LE(helpOuter.bottom(), area.bottom());
}

// The system's task dialog shows the core's own button texts, Enter on its default.
TEST_F(Win32FrontEnd, AChoiceShowsTheCoresButtonsInATaskDialog)
{
    test::ModalAnswers answers;
    std::vector<std::wstring> buttons;
    answers.push([&](HWND box) {
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[64] = {};
            GetWindowTextW(child, text, 64);
            wchar_t kind[32] = {};
            GetClassNameW(child, kind, 32);
            if (std::wstring(kind) == L"Button" && text[0])
                buttons.push_back(text);
        }
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t text[64] = {};
            GetWindowTextW(child, text, 64);
            if (std::wstring(text) == L"Don't save")
                PostMessageW(child, BM_CLICK, 0, 0);
        }
    });
    win32::Win32Prompts system(form->Handle());
    EXPECT_EQ(system.choose(closeQuestion("Save it?")), int(CloseAnswer::Discard));
    EXPECT_EQ(answers.answered(), 1);
    EXPECT_EQ(buttons, (std::vector<std::wstring>{L"Save", L"Don't save", L"Cancel"}));
}

// The close question's Save writes the changed file back, whatever was saved before, and only
// then does the window close.
TEST_F(Win32FrontEnd, TheCloseQuestionsSaveWritesTheChangedFile)
{
    open(write("LOGO512.PAK", test::logoPak(test::logoRaw())));
    prompts.choices.push_back({path("LOGO512.png")});
    form->commands().saveAs();
    const std::string pack = write("LOAD.STR", test::screenStr(3));
    open(pack);
    prompts.choices.push_back({write("new.bmp", test::bmp24(640, 480, 5))});
    form->commands().replaceScreen(2);
    loop();
    const Bytes changed = test::packedRows(form->document().WorkingBitmap());
    prompts.clear();
    prompts.closeAnswer = CloseAnswer::Save;
    prompts.choices.push_back({test::FakePrompts::kEnter});
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    loop();
    ASSERT_EQ(prompts.dialogs.size(), 1u);
    EXPECT_EQ(prompts.dialogs[0].fileName, pack);
    EXPECT_TRUE(::test::readFile(::test::fromUtf8(pack)) == changed);
    EXPECT_FALSE(std::filesystem::exists(::test::fromUtf8(path("LOGO512.bmp"))));
    EXPECT_FALSE(IsWindow(form->Handle()));
}

// T fits the window to the tiled copies as Open fits it to a picture, and back.
TEST_F(Win32FrontEnd, TheTiledViewFitsTheWindowToItsCopies)
{
    open(write("sky.raw", test::skyRaw()));
    const double r = form->ratio();
    auto logical = [r](const Rect& x) {
        return Rect{int(std::lround(x.left / r)), int(std::lround(x.top / r)), int(std::lround(x.width / r)),
                    int(std::lround(x.height / r))};
    };
    auto fitted = [&](Size image) {
        return resizeNRecenter(image, logical(win32::primaryScreen()), logical(win32::primaryWorkArea()),
                               layout::kMainMinimumOuter, int(std::lround(GetSystemMetrics(SM_CXVSCROLL) / r)));
    };
    key(form->SourceBox.Handle(), 'T');
    ASSERT_TRUE(form->view().aids().tiled);
    EXPECT_EQ(logical(win32::visibleOuter(form->Handle())), fitted({768, 768}));
    key(form->SourceBox.Handle(), 'T');
    EXPECT_EQ(logical(win32::visibleOuter(form->Handle())), fitted({256, 256}));
}

TEST_F(Win32FrontEnd, ClosingWithAChangeNotSavedAsksFirst)
{
    open(write("pack.str", test::screenStr(2)));
    prompts.choices.push_back({write("new.bmp", test::bmp24(640, 480, 5))});
    form->commands().replaceScreen(0);
    loop();
    EXPECT_NE(form->StatusBar1.panelText(0).find(L"(changed, not saved)"), std::wstring::npos);
    // Alt+F4, wherever the focus is, as in any Windows program.
    prompts.closeAnswer = CloseAnswer::Cancel;
    SetFocus(form->SourceBox.Handle());
    PostMessageW(form->SourceBox.Handle(), WM_SYSKEYDOWN, VK_F4, LPARAM(1 | 1 << 29));
    PostMessageW(form->SourceBox.Handle(), WM_SYSKEYUP, VK_F4, LPARAM(0xE0000001));
    loop();
    EXPECT_TRUE(IsWindow(form->Handle()));
    ASSERT_EQ(prompts.closeQuestions.size(), 1u);
    prompts.closeAnswer = CloseAnswer::Discard;
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    loop();
    EXPECT_FALSE(IsWindow(form->Handle()));
}

TEST(Win32Keys, ChordsAreTheKeysWindowsSends)
{
    EXPECT_TRUE(win32::isChord({Key::Plus, kCtrl}, VK_ADD, true, false));
    EXPECT_TRUE(win32::isChord({Key::Plus, kCtrl}, VK_OEM_PLUS, true, true));
    EXPECT_FALSE(win32::isChord({Key::Plus, kCtrl}, VK_OEM_PLUS, false, false));
    EXPECT_TRUE(win32::isChord({Key::S, kCtrl | kShift}, 'S', true, true));
    EXPECT_FALSE(win32::isChord({Key::S, kCtrl}, 'S', true, true));
    EXPECT_FALSE(win32::isChord({Key::T, kPlain}, 'T', true, false));
    EXPECT_EQ(win32::chordText({Key::Zero, kCtrl}), L"Ctrl+0");
    EXPECT_EQ(win32::chordText({Key::PageDown, kPlain}), L"PgDown");
    EXPECT_TRUE(win32::isChord({Key::G, kPlain}, 'G', false, false));
}

} // namespace
} // namespace vorlane

// The main window as a native Windows window: the Open and Save-as buttons, the gauge, the help
// button, the scrolling image area and the status bar, over the desktop core that holds the
// picture, the commands and the view.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/commands.h"
#include "desktop/document.h"
#include "desktop/geometry.h"
#include "desktop/view_controller.h"

namespace vorlane {

class TMainForm : private WindowSink {
    // The core first, so the dialogs below can refer to it.
    Document document_;
    ViewController view_{document_};
    std::unique_ptr<UserPrompts> ownPrompts_;
    UserPrompts& prompts_;
    DesktopCommands commands_;

public:
    // Creates the window, hidden, at its start place. It asks the user through `prompts` (none:
    // the system's own dialogs and message boxes).
    explicit TMainForm(UserPrompts* prompts = nullptr);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    HWND Handle() const { return window_; }
    Document& document() { return document_; }
    DesktopCommands& commands() { return commands_; }
    ViewController& view() { return view_; }

    TOpenDialog& OpenDialog;
    TSaveDialog& SaveDialog;
    HWND SourceBox = nullptr;
    HWND Gauge = nullptr;
    HWND SpeedButtonHelp = nullptr;
    HWND btnOpen = nullptr;
    HWND btnSaveAs = nullptr;
    HWND StatusBar1 = nullptr;
    // The image control inside SourceBox: the size of the view it shows, in device pixels.
    Size SourceImage;

    void FormCreate();
    void SourceBoxResize();
    void SpeedButtonHelpClick();
    void btnOpenClick();
    void btnSaveAsClick();
    void ResizeNRecenter();
    // Opens a file chosen outside the command's dialog (start-up, a drop) as if chosen in it,
    // once the message loop runs.
    void openChosenFile(const std::wstring& name);

    // Lets the window take a message meant for it or its controls before it is dispatched: its
    // keys (the accelerator table) and moving between its controls with Tab. True when taken.
    bool preTranslate(MSG& message);

    // The image area's scroll position and the view's device pixels per logical one.
    Point scroll() const { return scroll_; }
    double ratio() const;
    // Paints the part `area` (client pixels) of the image area into `dc`.
    void paintImageArea(HDC dc, const RECT& area) const;
    // The text each status-bar panel shows now, and its tooltip.
    std::wstring panelText(int panel) const;
    std::wstring panelTip(int panel) const;
    // The tooltip the image area shows now (the glyph cell under the pointer), empty for none.
    std::wstring imageTip() const;

private:
    // The window procedure of the main window and of the image area: the form's handler, with
    // nothing escaping it.
    template <LRESULT (TMainForm::*Handler)(UINT, WPARAM, LPARAM)>
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleSourceBox(UINT message, WPARAM wParam, LPARAM lParam);

    // Main window messages.
    void OnCreate();
    void OnSize();
    void OnCommand(int id, int code);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDpiChanged(int dpi, const RECT* suggested);
    void OnDropFiles(HDROP drop);
    void OnStatusClick(int part);
    bool OnClose();

    // The image area.
    void paintSourceBox(HDC dc, const RECT& area) const;
    void updateScrollBars();
    void scrollTo(int x, int y);
    void scrollBy(int bar, int code);
    void setAids(const ViewAids& aids, std::optional<POINT> anchor);
    void runAction(ViewAction action, bool checked);
    void stepScreen(ScreenStep step);
    bool sourceBoxKey(WPARAM key);
    void hover(std::optional<Point> pixel);
    void followStillPointer();
    void measureImage();
    std::optional<Point> pixelUnder(POINT client) const;
    std::optional<ScreenPlace> screenInView() const;
    void showMenu(HMENU menu, POINT screen, std::vector<MenuItem>& chosen);
    void chooseMenuEntry(const MenuItem& item);

    // Layout, fonts, status.
    void layoutControls();
    void makeFonts();
    void showStatus();
    void layoutStatus();

    // What the commands tell the window.
    void refresh() override;
    void repaintImage() override;
    void progress(int percent) override;
    void pictureChanged(PictureChange change) override;
    void fitWindow() override;
    void statusChanged() override;

    HWND window_ = nullptr;
    HWND statusTips_ = nullptr;
    HACCEL accelerators_ = nullptr;
    HFONT formFont_ = nullptr;
    HFONT statusFont_ = nullptr;
    HBITMAP glyph_ = nullptr;
    int dpi_ = 96;
    Point scroll_;
    Size lastSourceBoxSize_;
    int wheelRest_ = 0;
    bool tracking_ = false;
    std::optional<Point> hoverPixel_;
    std::wstring panels_[3];
    std::wstring tips_[3];
    std::wstring imageTip_;
};

// The one main window, from program start to program end.
extern TMainForm* MainForm;

} // namespace vorlane

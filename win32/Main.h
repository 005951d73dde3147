// The main window as a native Windows window: it creates and lays out the Open and Save-as buttons,
// the gauge, the help button, the image area and the status bar, runs the commands, and carries
// the core's session (the picture, the commands and the view). The image area and the status bar
// are objects of their own.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <memory>
#include <string>

#include "desktop/session.h"
#include "win32/image_area.h"
#include "win32/status_bar.h"
#include "win32/window.h"

namespace vorlane {

class TMainForm : public win32::Window<TMainForm>, private WindowSink, private win32::ImageAreaHost {
    // The core first, so the parts and the dialogs below can refer to it.
    std::unique_ptr<UserPrompts> ownPrompts_;
    DesktopSession session_;

public:
    // Creates the window, hidden, at its start place. It asks the user through `prompts` (none:
    // the system's own dialogs and message boxes).
    explicit TMainForm(UserPrompts* prompts = nullptr);
    ~TMainForm() override;

    Document& document() { return session_.document; }
    DesktopCommands& commands() { return session_.commands; }
    ViewController& view() { return session_.view; }

    TOpenDialog& OpenDialog;
    TSaveDialog& SaveDialog;
    // The image area, with the image control (SourceImage) inside it, and the status bar.
    win32::ImageArea SourceBox;
    win32::StatusBar StatusBar1;
    HWND Gauge = nullptr;
    HWND SpeedButtonHelp = nullptr;
    HWND btnOpen = nullptr;
    HWND btnSaveAs = nullptr;

    void FormCreate();
    void SourceBoxResize() override;
    void SpeedButtonHelpClick();
    void btnOpenClick();
    void btnSaveAsClick();
    void ResizeNRecenter() override;
    // Opens a file chosen outside the command's dialog (start-up, a drop) as if chosen in it,
    // once the message loop runs.
    void openChosenFile(const std::wstring& name);

    // Lets the window take a message meant for it or its controls before it is dispatched: its
    // keys (the accelerator table) and moving between its controls with Tab. True when taken.
    bool preTranslate(MSG& message);

    // The view's device pixels per logical one, on this window's display.
    double ratio() const;

private:
    friend class win32::Window<TMainForm>;
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void OnCreate();
    void OnCommand(int id, int code);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnDpiChanged(int dpi, const RECT* suggested);
    void OnDropFiles(HDROP drop);
    bool OnClose();

    void layoutControls();
    void makeFont();
    void showStatus();

    // What the commands tell the window.
    void refresh() override;
    void repaintImage() override;
    void progress(int percent) override;
    void pictureChanged(PictureChange change) override;
    void fitWindow() override;
    void statusChanged() override;
    // What the image area tells it.
    void viewChanged() override;

    HACCEL accelerators_ = nullptr;
    HFONT formFont_ = nullptr;
    HBITMAP glyph_ = nullptr;
    int dpi_ = 96;
};

// The one main window, from program start to program end.
extern TMainForm* MainForm;

} // namespace vorlane

// The desktop core as one window holds it: the document, the view controller over it and the
// commands on both, wired to the front end's prompts and window. Every front end holds one, so
// the wiring is written once.
#pragma once

#include "desktop/commands.h"
#include "desktop/document.h"
#include "desktop/prompts.h"
#include "desktop/view_controller.h"

namespace vorlane {

struct DesktopSession {
    // Nothing is asked or told while the session is built: the window may pass itself half made.
    DesktopSession(UserPrompts& prompts, WindowSink& window) : commands(document, view, prompts, window) {}
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // In this order: each refers to those before it.
    Document document;
    ViewController view{document};
    DesktopCommands commands;
};

} // namespace vorlane

// The core's keys and menus in the Windows API's terms: which key press a chord is, the
// accelerator table of the window's own keys, and a popup menu of the core's entries.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/actions.h"
#include "desktop/view_controller.h"

namespace vorlane::win32 {

// Whether a key press (a virtual key, with Ctrl and Shift held or not) is the chord.
bool isChord(const KeyChord& chord, WPARAM key, bool ctrl, bool shift);
// "Ctrl++", "PgDown": a chord as a menu shows it.
std::wstring chordText(const KeyChord& chord);

// The window's own keys (windowKeys()) as an accelerator table whose commands are
// `firstCommand` + the key's WindowCommand.
HACCEL windowAccelerators(WORD firstCommand);

// Shows a popup menu of the core's entries at `screen`, owned by `owner`, and waits for the user:
// the entry chosen, none when the menu was dismissed.
std::optional<MenuItem> trackMenu(const std::vector<MenuItem>& items, HWND owner, POINT screen);

} // namespace vorlane::win32

// The core's keys and menus in the Windows API's terms: which key press a chord is, the
// accelerator table of the window's own keys, and a popup menu built from the core's entries.
#pragma once

#include <windows.h>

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

// A popup menu of the core's entries; `chosen` gets the entry of each command id, which is
// `firstId` + its place in `chosen`.
HMENU buildMenu(const std::vector<MenuItem>& items, UINT firstId, std::vector<MenuItem>& chosen);

} // namespace vorlane::win32

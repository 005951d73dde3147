/*
 * Translates the core's key chords and menu entries into Windows terms. virtualKeys lists the
 * virtual keys behind each core key. isChord matches a key press against any of them, and
 * windowAccelerators uses each key's first one. buildMenu turns entries into a popup menu and
 * records each choosable entry in order, so the id that trackMenu gets back from TrackPopupMenu
 * indexes straight into that record.
 */
#include "win32/keys_menus.h"

#include "win32/wide.h"

namespace vorlane::win32 {

namespace {

// The virtual keys a key of the core's comes from; the first is its own.
std::vector<WPARAM> virtualKeys(Key key)
{
    switch (key) {
    case Key::Plus:
    case Key::Equal: return {VK_OEM_PLUS, VK_ADD};
    case Key::Minus: return {VK_OEM_MINUS, VK_SUBTRACT};
    case Key::Zero: return {'0', VK_NUMPAD0};
    case Key::T: return {'T'};
    case Key::A: return {'A'};
    case Key::M: return {'M'};
    case Key::G: return {'G'};
    case Key::PageDown: return {VK_NEXT};
    case Key::PageUp: return {VK_PRIOR};
    case Key::O: return {'O'};
    case Key::S: return {'S'};
    case Key::F1: return {VK_F1};
    case Key::Home: return {VK_HOME};
    case Key::End: return {VK_END};
    }
    // A key not in the switch has no virtual key, so isChord never matches it.
    return {};
}

// Menu command ids: the first entry's; 0 is no choice.
constexpr UINT kFirstEntry = 1;

// A popup menu of the core's entries; `chosen` gets the entry of each command id, which is
// `firstId` + its place in `chosen`.
HMENU buildMenu(const std::vector<MenuItem>& items, UINT firstId, std::vector<MenuItem>& chosen)
{
    HMENU menu = CreatePopupMenu();
    for (const MenuItem& item : items) {
        std::wstring text = wide(item.text);
        switch (item.type) {
        case MenuItem::Type::Separator: AppendMenuW(menu, MF_SEPARATOR, 0, nullptr); break;
        case MenuItem::Type::Section: {
            // Windows menus have no headings: a bold entry that cannot be chosen.
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_STRING | MIIM_STATE | MIIM_ID;
            info.fState = MFS_DEFAULT | MFS_DISABLED;
            info.wID = 0;
            info.dwTypeData = text.data();
            InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info);
            break;
        }
        case MenuItem::Type::Submenu:
            // The submenu shares `firstId` and `chosen`, so ids run on across nesting. With an
            // Action, then a Submenu holding one Command, then a Command, and `firstId` 1, the ids
            // are 1, 2 and 3.
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(buildMenu(item.items, firstId, chosen)),
                        text.c_str());
            break;
        case MenuItem::Type::Action:
        case MenuItem::Type::Command: {
            if (item.type == MenuItem::Type::Action) {
                const ActionInfo& info = actionInfo(item.action);
                // The tab puts the first chord's text in the menu's right-hand shortcut column.
                if (!info.chords().empty())
                    text += L"\t" + chordText(info.chords().front());
            }
            // The id is taken before the push, so `chosen[id - firstId]` is this entry.
            const UINT id = firstId + UINT(chosen.size());
            chosen.push_back(item);
            UINT flags = MF_STRING;
            if (!item.enabled)
                flags |= MF_GRAYED;
            if (item.checked)
                flags |= MF_CHECKED;
            AppendMenuW(menu, flags, id, text.c_str());
            break;
        }
        }
    }
    return menu;
}

} // namespace

bool isChord(const KeyChord& chord, WPARAM key, bool ctrl, bool shift)
{
    bool match = false;
    // Any of the key's virtual keys matches. For example, the main-row minus and the keypad minus
    // are both Key::Minus.
    for (WPARAM vk : virtualKeys(chord.key))
        match = match || vk == key;
    // Ctrl must agree exactly with the chord. Shift is checked after the plus special case.
    if (!match || ctrl != ((chord.modifiers & kCtrl) != 0))
        return false;
    // "+" is the "=" key with Shift on most layouts: either way it zooms in.
    if (chord.key == Key::Plus || chord.key == Key::Equal)
        return true;
    return shift == ((chord.modifiers & kShift) != 0);
}

std::wstring chordText(const KeyChord& chord)
{
    std::wstring text;
    if (chord.modifiers & kCtrl)
        text += L"Ctrl+";
    if (chord.modifiers & kShift)
        text += L"Shift+";
    return text + wide(keyName(chord.key));
}

HACCEL windowAccelerators(WORD firstCommand)
{
    std::vector<ACCEL> table;
    for (const WindowKey& key : windowKeys()) {
        ACCEL accel{};
        accel.fVirt = FVIRTKEY;
        if (key.chord.modifiers & kCtrl)
            accel.fVirt |= FCONTROL;
        if (key.chord.modifiers & kShift)
            accel.fVirt |= FSHIFT;
        // Only the first virtual key goes in the table, so a key's keypad form gets no
        // accelerator.
        accel.key = WORD(virtualKeys(key.chord.key).front());
        accel.cmd = WORD(firstCommand + WORD(key.command));
        table.push_back(accel);
    }
    return CreateAcceleratorTableW(table.data(), int(table.size()));
}

std::optional<MenuItem> trackMenu(const std::vector<MenuItem>& items, HWND owner, POINT screen)
{
    std::vector<MenuItem> chosen;
    HMENU menu = buildMenu(items, kFirstEntry, chosen);
    // TPM_RETURNCMD makes the call return the chosen id, or 0 when the menu is dismissed, instead
    // of posting WM_COMMAND. TPM_NONOTIFY keeps the menu's notifications from the owner.
    const UINT picked =
        UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, owner, nullptr));
    // The entries were copied into `chosen`, so the result outlives the menu. Destroying the top
    // menu also destroys its submenus.
    DestroyMenu(menu);
    // A 0 from a dismissal, and any id past the recorded entries, give no choice.
    if (picked < kFirstEntry || picked - kFirstEntry >= chosen.size())
        return std::nullopt;
    return chosen[picked - kFirstEntry];
}

} // namespace vorlane::win32

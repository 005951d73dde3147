// The keys and actions of the main window as data, for every front end to bind: the window's own
// commands (Open, Save as, help, top and bottom of a pack) and the view aids, each with its text
// and keys.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace vorlane {

enum class Key { Plus, Equal, Minus, Zero, T, A, M, G, PageDown, PageUp, O, S, F1, Home, End };

enum KeyModifier : unsigned { kPlain = 0, kCtrl = 1u << 0, kShift = 1u << 1 };

struct KeyChord {
    Key key = Key::F1;
    unsigned modifiers = kPlain;
    bool operator==(const KeyChord&) const = default;
};

// Keys that work anywhere in the main window: they press the buttons the user sees, so they run
// exactly what a click runs.
enum class WindowCommand { Open, SaveAs, Help, Top, Bottom };
struct WindowKey {
    WindowCommand command;
    KeyChord chord;
};
std::span<const WindowKey> windowKeys();

// The view aids' actions; their keys work while the image area has the focus, and the image's
// context menu lists the same actions.
enum class ViewAction { ZoomIn, ZoomOut, ZoomNatural, Tiled, Transparency, Mask, GlyphCells, NextScreen, PreviousScreen };
inline constexpr std::size_t kViewActionCount = 9;

struct ActionInfo {
    ViewAction action;
    const char* text;
    std::array<KeyChord, 2> keys;
    std::size_t keyCount;
    bool checkable;

    std::span<const KeyChord> chords() const { return {keys.data(), keyCount}; }
};
std::span<const ActionInfo> viewActions();
const ActionInfo& actionInfo(ViewAction action);

// "Ctrl+O", "PgDown": a chord as a menu shows it beside an entry.
const char* keyName(Key key);

} // namespace vorlane

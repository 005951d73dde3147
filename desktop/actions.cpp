/*
 * Keeps the main window's key bindings and view actions as constant tables and hands them out as
 * spans. Compile-time checks keep the action table in ViewAction order with one row per action, so
 * actionInfo is a plain index rather than a search. keyName turns a key into the short text a menu
 * shows.
 */
#include "desktop/actions.h"

namespace vorlane {

namespace {

// A command may have several chords: SaveAs appears twice, for Ctrl+S and Ctrl+Shift+S, so a
// binder must take every row, not the first match.
constexpr std::array kWindowKeys{
    WindowKey{WindowCommand::Open, {Key::O, kCtrl}},
    WindowKey{WindowCommand::SaveAs, {Key::S, kCtrl}},
    WindowKey{WindowCommand::SaveAs, {Key::S, kCtrl | kShift}},
    WindowKey{WindowCommand::Help, {Key::F1, kPlain}},
    WindowKey{WindowCommand::Top, {Key::Home, kPlain}},
    WindowKey{WindowCommand::Bottom, {Key::End, kPlain}},
};

// In the order of the ViewAction values.
constexpr std::array kActions{
    ActionInfo{ViewAction::ZoomIn, "Zoom in", {KeyChord{Key::Plus, kCtrl}, KeyChord{Key::Equal, kCtrl}}, 2, false},
    ActionInfo{ViewAction::ZoomOut, "Zoom out", {KeyChord{Key::Minus, kCtrl}}, 1, false},
    ActionInfo{ViewAction::ZoomNatural, "Zoom to 100 %", {KeyChord{Key::Zero, kCtrl}}, 1, false},
    ActionInfo{ViewAction::Tiled, "Tiled view (3 x 3)", {KeyChord{Key::T, kPlain}}, 1, true},
    ActionInfo{ViewAction::Transparency, "Game transparency", {KeyChord{Key::A, kPlain}}, 1, true},
    ActionInfo{ViewAction::Mask, "Font mask", {KeyChord{Key::M, kPlain}}, 1, true},
    ActionInfo{ViewAction::GlyphCells, "Glyph cells", {KeyChord{Key::G, kPlain}}, 1, true},
    ActionInfo{ViewAction::NextScreen, "Next screen", {KeyChord{Key::PageDown, kPlain}}, 1, false},
    ActionInfo{ViewAction::PreviousScreen, "Previous screen", {KeyChord{Key::PageUp, kPlain}}, 1, false},
};

// Row i must hold the ViewAction whose value is i, e.g. GlyphCells (6) in row 6; a reordered row
// fails the build.
constexpr bool actionsInOrder()
{
    for (std::size_t i = 0; i < kActions.size(); ++i)
        if (static_cast<std::size_t>(kActions[i].action) != i)
            return false;
    return true;
}
static_assert(actionsInOrder(), "actionInfo indexes the table by action");
// Together with the order check, each ViewAction from 0 to 8 has exactly one row, so actionInfo
// never indexes past the table.
static_assert(kActions.size() == kViewActionCount, "one row per action");

} // namespace

std::span<const WindowKey> windowKeys()
{
    return kWindowKeys;
}

std::span<const ActionInfo> viewActions()
{
    return kActions;
}

const ActionInfo& actionInfo(ViewAction action)
{
    // Valid because of the static_asserts; e.g. ZoomOut (1) yields the row whose only chord is
    // Ctrl+Minus.
    return kActions[static_cast<std::size_t>(action)];
}

// Names the key alone; the chord's modifiers are not part of the result.
const char* keyName(Key key)
{
    switch (key) {
    case Key::Plus: return "+";
    case Key::Equal: return "=";
    case Key::Minus: return "-";
    case Key::Zero: return "0";
    case Key::T: return "T";
    case Key::A: return "A";
    case Key::M: return "M";
    case Key::G: return "G";
    case Key::PageDown: return "PgDown";
    case Key::PageUp: return "PgUp";
    case Key::O: return "O";
    case Key::S: return "S";
    case Key::F1: return "F1";
    case Key::Home: return "Home";
    case Key::End: return "End";
    }
    // Reached only for a value outside the enumerators, since the switch covers every Key.
    return "";
}

} // namespace vorlane

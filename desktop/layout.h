// The two windows as the program lays them out, at 96 pixels per inch: captions, sizes, where
// each control lies and how it follows the window's edges. Every front end builds its windows
// from these, so they cannot drift apart.
#pragma once

#include <cstdint>

#include "desktop/geometry.h"

namespace vorlane::layout {

// A colour as red, green, blue.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The windows' font ("MS Sans Serif", 8 points) as a character height in pixels.
inline constexpr int kFormFontPixels = 11;

// The main window.
inline constexpr const char* kMainCaption = "   Vorlane v2.0";
inline constexpr Point kMainStart{247, 176};
inline constexpr Size kMainOuter{366, 366};
inline constexpr Size kMainClient{358, 339};
inline constexpr Size kMainMinimumOuter{366, 366};

// Its controls, within the client area, in creation order.
inline constexpr Rect kGauge{164, 4, 141, 21};
inline constexpr Rect kSpeedButtonHelp{312, 4, 17, 22};
inline constexpr Size kHelpGlyph{13, 17};
inline constexpr Rect kSourceBox{6, 32, 342, 283};
inline constexpr Rect kSourceImage{0, 0, 256, 256};
inline constexpr Rect kBtnOpen{8, 4, 65, 25};
inline constexpr const char* kBtnOpenCaption = "Open...";
inline constexpr Rect kBtnSaveAs{80, 4, 75, 25};
inline constexpr const char* kBtnSaveAsCaption = "Save as...";
inline constexpr int kStatusBarHeight = 19;
inline constexpr int kStatusPanelWidth = 50;

// The scroll box follows all four edges of the client area, keeping these margins; the bottom
// one is the status bar's height and a gap of 5.
inline constexpr Margins kSourceBoxMargins{6, 32, 10, 24};

// Where the scroll box and the status bar lie in a client area of `client`.
inline Rect sourceBoxIn(Size client)
{
    const Margins& m = kSourceBoxMargins;
    const int width = client.width - m.left - m.right;
    const int height = client.height - m.top - m.bottom;
    return {m.left, m.top, width > 0 ? width : 0, height > 0 ? height : 0};
}
inline Rect statusBarIn(Size client)
{
    return {0, client.height - kStatusBarHeight, client.width, kStatusBarHeight};
}

// The help window.
inline constexpr const char* kHelpCaption = "   Help";
inline constexpr Point kHelpStart{221, 210};
inline constexpr Size kHelpOuter{344, 524};
inline constexpr Size kHelpClient{336, 497};
inline constexpr int kHelpMinimumOuterHeight = 300;
inline constexpr Rect kMemoHelp{0, 0, 336, 457};
inline constexpr Rgb kMemoColour{185, 211, 244};
inline constexpr int kMemoFontPixels = 8;
inline constexpr Rect kButtonClose{129, 465, 75, 25};
inline constexpr const char* kButtonCloseCaption = "Close";

// The memo fills the width and keeps a strip free at the bottom; Close keeps its place across
// and its distance from the bottom edge.
inline constexpr int kMemoBottomStrip = kHelpClient.height - kMemoHelp.height;                  // 40
inline constexpr int kButtonCloseFromBottom = kHelpClient.height - kButtonClose.top;            // 32
inline Rect memoIn(Size client)
{
    const int height = client.height - kMemoBottomStrip;
    return {0, 0, client.width, height > 0 ? height : 0};
}
inline Rect closeButtonIn(Size client)
{
    return {kButtonClose.left, client.height - kButtonCloseFromBottom, kButtonClose.width, kButtonClose.height};
}

// The caption of every message box.
inline constexpr const char* kMessageTitle = "Vorlane";

} // namespace vorlane::layout

// How the status bar's texts give way in panels too narrow for them, the same in every front end;
// the front end says how wide a text is drawn in its font.
#pragma once

#include <functional>
#include <string>

namespace vorlane {

using TextWidth = std::function<int(const std::string&)>;

// "\xE2\x80\xA6", the ellipsis that stands for what gave way.
inline constexpr const char* kEllipsis = "\xE2\x80\xA6";

// The path panel's text for `path` followed by `note`: whole where it fits in `room`; else the
// folders give way ("…/name note"), so the file's name stays; then the end of that.
std::string fitPath(const std::string& path, const std::string& note, int room, const TextWidth& width);

// A text cut at its end, with an ellipsis, to fit `room`; whole where it fits.
std::string fitEnd(const std::string& text, int room, const TextWidth& width);

// How the status bar's three panels share a bar `barWidth` wide, `gripWidth` of it the size grip's,
// in every front end. The key panel takes its whole text (where it shows: `key` not empty), the view
// panel what it needs of the room the path panel's least width leaves, and the path panel all the
// rest, never less than `pathLeast`: the path gives way first, and only where room is short. Each
// text is fitted (fitPath, fitEnd) to its panel less `padding`.
struct StatusPanels {
    int pathWidth = 0;
    int viewWidth = 0;  // 0: no view text
    int keyWidth = 0;   // 0: no key panel
    std::string path;
    std::string view;
    bool operator==(const StatusPanels&) const = default;
};
StatusPanels layoutStatusPanels(int barWidth, int gripWidth, int padding, int pathLeast, const std::string& path,
                                const std::string& note, const std::string& view, const std::string& key,
                                const TextWidth& width);

} // namespace vorlane

/*
 * Fits the status bar's texts into widths measured by the caller's width function.
 * layoutStatusPanels shares the bar out first, then gives the path to fitPath and the view text to
 * fitEnd, each fitted to its panel less the padding; fitPath drops the folders and passes the rest
 * to fitEnd, which cuts only where a UTF-8 character begins.
 */
#include "desktop/status_text.h"

#include <algorithm>
#include <vector>

#include "image/system/text.h"

namespace vorlane {

namespace {

// Whether byte i of a UTF-8 text begins a character.
bool startsCharacter(const std::string& text, std::size_t i)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; the end of the text also counts as a place
    // to cut.
    return i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
}

} // namespace

std::string fitEnd(const std::string& text, int room, const TextWidth& width)
{
    if (width(text) <= room)
        return text;
    // Where a character begins: the places the text may be cut.
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (startsCharacter(text, i))
            cuts.push_back(i);
    // The longest start that fits with the ellipsis (widths grow with the start's length).
    std::size_t low = 0;
    std::size_t high = cuts.size();
    // cuts[low] is always taken (cuts[0] is 0, so the ellipsis alone is the least result) and the
    // whole text is known not to fit; with widths of 1 and room 3, "abcd" settles on low 2 and
    // gives "ab…".
    while (low + 1 < high) {
        const std::size_t mid = (low + high) / 2;
        if (width(text.substr(0, cuts[mid]) + kEllipsis) <= room)
            low = mid;
        else
            high = mid;
    }
    return text.substr(0, cuts.empty() ? 0 : cuts[low]) + kEllipsis;
}

std::string fitPath(const std::string& path, const std::string& note, int room, const TextWidth& width)
{
    const std::string whole = path + note;
    if (width(whole) <= room)
        return whole;
    std::size_t cut = std::string::npos;
    // The last separator other than ':' is kept after the ellipsis, so "/a/b/c.png" gives
    // "…/c.png"; with none, the whole path and note go to fitEnd.
    for (std::size_t i = path.size(); i-- > 0;)
        if (isNameSeparator(path[i]) && path[i] != ':') {
            cut = i;
            break;
        }
    const std::string named = (cut == std::string::npos ? path : kEllipsis + path.substr(cut)) + note;
    return fitEnd(named, room, width);
}

StatusPanels layoutStatusPanels(int barWidth, int gripWidth, int padding, int pathLeast, const std::string& path,
                                const std::string& note, const std::string& view, const std::string& key,
                                const TextWidth& width)
{
    StatusPanels panels;
    panels.keyWidth = key.empty() ? 0 : width(key) + padding;
    // With bar 500, grip 16, key 100 and pathLeast 200, room is 184: a view text needing 300 gets
    // 184 and the path keeps 200.
    const int room = std::max(0, barWidth - gripWidth - panels.keyWidth - pathLeast);
    panels.viewWidth = view.empty() ? 0 : std::min(width(view) + padding, room);
    panels.pathWidth = std::max(pathLeast, barWidth - gripWidth - panels.keyWidth - panels.viewWidth);
    panels.path = fitPath(path, note, std::max(0, panels.pathWidth - padding), width);
    panels.view = view.empty() ? std::string() : fitEnd(view, std::max(0, panels.viewWidth - padding), width);
    return panels;
}

} // namespace vorlane

#include "desktop/status_text.h"

#include <vector>

#include "image/system/text.h"

namespace vorlane {

namespace {

// Whether byte i of a UTF-8 text begins a character.
bool startsCharacter(const std::string& text, std::size_t i)
{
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
    for (std::size_t i = path.size(); i-- > 0;)
        if (isNameSeparator(path[i]) && path[i] != ':') {
            cut = i;
            break;
        }
    const std::string named = (cut == std::string::npos ? path : kEllipsis + path.substr(cut)) + note;
    return fitEnd(named, room, width);
}

} // namespace vorlane

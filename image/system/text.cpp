/*
 * Provides the shared text helpers: ASCII case mapping, a name's extension, and a case fold for
 * comparing file names. foldCase decodes each well-formed two-byte UTF-8 sequence, lowers it with
 * lowerCodePoint and re-encodes it with appendUtf8; each such letter stays two bytes, so the
 * folded text keeps its byte length. sameNameIgnoringCase compares folded names.
 */
#include "image/system/text.h"

namespace vorlane {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isNameSeparator(char c)
{
    return c == '/' || c == '\\' || c == ':';
}

std::string_view extensionOf(std::string_view name)
{
    // Walks back from the end, so the last dot wins: "a/b.tar.gz" gives ".gz", while "a.d/file"
    // stops at the slash and gives an empty view.
    for (std::size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.')
            return name.substr(i);
        if (isNameSeparator(name[i]))
            break;
    }
    return {};
}

std::string replaceExtension(std::string_view name, std::string_view extension)
{
    // With no extension nothing is cut and `extension` is appended: ("save.dat", ".bak") gives
    // "save.bak", ("save", ".bak") gives "save.bak".
    std::string result(name.substr(0, name.size() - extensionOf(name).size()));
    result += extension;
    return result;
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

namespace {

// The lower-case letter of a code point, where one of the scripts foldCase knows has one.
char32_t lowerCodePoint(char32_t c)
{
    // Capitals sit 32 below their small letters in ASCII, Latin-1, Greek and most of Cyrillic; the
    // three ranges leave out the code points that are not capitals.
    if (c >= U'A' && c <= U'Z')
        return c + 32;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 32;
    // The Cyrillic capitals 0x400 to 0x40F sit 80 below their small letters: 0x400 gives 0x450.
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    // Latin Extended-A pairs its letters, capital first, with a shift in the middle.
    if (c >= 0x100 && c <= 0x137)
        return c | 1;
    // In this run the capitals are odd, so 0x139 gives 0x13A and an even small letter stays.
    if (c >= 0x139 && c <= 0x148)
        return (c & 1) ? c + 1 : c;
    if (c >= 0x14A && c <= 0x177)
        return c | 1;
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return (c & 1) ? c + 1 : c;
    // Even capitals pair with the next odd code point, except the signs 0x482 to 0x489.
    if (c >= 0x460 && c <= 0x4FF && c != 0x482 && !(c >= 0x483 && c <= 0x489))
        return c | 1;
    return c;
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string foldCase(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A lead byte from 0xC2 to 0xDF followed by a continuation byte is a whole two-byte
        // sequence; a lone or cut sequence falls through and is copied.
        const auto b0 = static_cast<unsigned char>(text[i]);
        // Only the two-byte letters change; anything else is copied byte for byte.
        if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (char32_t(b0 & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            appendUtf8(folded, lowerCodePoint(c));
            i += 2;
            continue;
        }
        folded += lowerAscii(text[i]);
        ++i;
    }
    return folded;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // Identical names skip both folds.
    return a == b || foldCase(a) == foldCase(b);
}

std::string flipAsciiCase(std::string_view text)
{
    std::string flipped(text);
    for (char& c : flipped)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return flipped;
}

std::string asSentence(std::string text)
{
    // Only trailing spaces and newlines are stripped; empty text stays empty and gets no full
    // stop.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?')
        text += '.';
    return text;
}

} // namespace vorlane

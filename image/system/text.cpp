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

std::string asSentence(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?')
        text += '.';
    return text;
}

} // namespace vorlane

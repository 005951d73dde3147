/*
 * Converts between UTF-8 and UTF-16 with the system's converters, each in two calls: one to
 * measure and one to fill a string of exactly that size.
 */
#include "win32/wide.h"

#include <windows.h>

namespace vorlane::win32 {

std::wstring wide(std::string_view utf8)
{
    // Empty input returns early, since a measured length of zero also means failure.
    if (utf8.empty())
        return {};
    // A null buffer makes the call return the needed length in UTF-16 units without writing.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), length);
    return out;
}

std::string narrow(std::wstring_view utf16)
{
    if (utf16.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace vorlane::win32

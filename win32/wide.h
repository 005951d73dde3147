// Text at the edge of the Windows API: the core speaks UTF-8, Windows UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace vorlane::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace vorlane::win32

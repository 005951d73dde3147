// The file the program starts on, from its command line.
#pragma once

#include <windows.h>

#include <string>

namespace vorlane::win32 {

// The first argument that is not an option ("--" ends the options), as a full name; empty when
// there is none. `arguments` holds the program's name first, as CommandLineToArgvW gives it.
std::wstring startupFile(const LPWSTR* arguments, int count);

} // namespace vorlane::win32

#include "win32/startup.h"

#include <vector>

namespace vorlane::win32 {

std::wstring startupFile(const LPWSTR* arguments, int count)
{
    bool optionsEnded = false;
    for (int i = 1; i < count; ++i) {
        const std::wstring argument = arguments[i];
        if (!optionsEnded && argument == L"--") {
            optionsEnded = true;
            continue;
        }
        if (argument.empty() || (!optionsEnded && argument[0] == L'-'))
            continue;
        // A name relative to the start folder becomes a full one, as the Open dialog hands over.
        std::vector<wchar_t> full(32768);
        const DWORD length = GetFullPathNameW(argument.c_str(), DWORD(full.size()), full.data(), nullptr);
        return length > 0 && length < full.size() ? std::wstring(full.data(), length) : argument;
    }
    return {};
}

} // namespace vorlane::win32

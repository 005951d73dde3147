/*
 * POSIX forms of the platform helpers: names and arguments pass through unchanged, and the console
 * and interrupt hooks do nothing.
 */
#include "image/system.h"

#include <unistd.h>

namespace vorlane {

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path pathFromUtf8(const std::string& name)
{
    return std::filesystem::path(name);
}

void prepareConsole() {}

void installInterruptCleanup() {}

} // namespace vorlane

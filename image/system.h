// What differs between systems, behind one header with one implementation per system.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace vorlane {

// True when the stream is a terminal.
bool isTerminal(std::FILE* stream);
// The program's arguments as UTF-8, the program's name first.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// A path from a UTF-8 name, whatever the system's own encoding of names.
std::filesystem::path pathFromUtf8(const std::string& name);
// Makes the console show UTF-8 text.
void prepareConsole();
// Removes the temporary files of writes in flight when the program is interrupted.
void installInterruptCleanup();

} // namespace vorlane

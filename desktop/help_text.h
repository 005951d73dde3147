// The help window's text: what the tool is for, the game's special screen files edition by
// edition, and how the tool is used with a paint program.
#pragma once

#include <string>

namespace vorlane {

// The text the help window's memo starts with, lines separated by '\n'.
std::string helpText();

} // namespace vorlane

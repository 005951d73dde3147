// Small text helpers for file names and messages, shared by every layer above.
#pragma once

#include <string>
#include <string_view>

namespace vorlane {

char lowerAscii(char c);
// A path separator or a drive colon: where a file's own name ends on the left.
bool isNameSeparator(char c);
// The part of a name from its last dot on, when no path separator or drive colon follows the dot.
std::string_view extensionOf(std::string_view name);
// `name` with its extension replaced (or removed, for an empty `extension`).
std::string replaceExtension(std::string_view name, std::string_view extension);
// ASCII comparison ignoring letter case.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);
// Ends `text` with a full stop unless it already ends a sentence.
std::string asSentence(std::string text);

} // namespace vorlane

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
// UTF-8 text with its letters in lower case, for comparing names as a file system that ignores
// letter case does: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic (the scripts of the
// game's players); other characters and bytes that are not UTF-8 stay as they are.
std::string foldCase(std::string_view text);
// Whether two names differ at most in the letter case foldCase knows.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);
// The name with every ASCII letter in the other case, for asking a file system whether it
// ignores letter case; unchanged for a name without one.
std::string flipAsciiCase(std::string_view text);
// Ends `text` with a full stop unless it already ends a sentence.
std::string asSentence(std::string text);

} // namespace vorlane

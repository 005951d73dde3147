// A small portable parser of GNU-style command lines: long options with "=" or a following value,
// short options alone, clustered or with their value attached, "--" to end the options, and
// operands anywhere among them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorlane::convert {

struct OptionSpec {
    const char* longName;  // without the dashes
    char shortName;        // 0: none
    bool takesValue;
    unsigned bit;          // ParsedOptions::given gains this bit when the option is given
};

struct ParsedOptions {
    std::vector<std::pair<std::string, std::string>> values;  // long name, value (empty for flags)
    std::vector<std::string> operands;
    unsigned given = 0;

    bool has(const std::string& longName) const;
    // The last value given for the option.
    std::optional<std::string> value(const std::string& longName) const;
};

// Fills `parsed`; returns the usage error for an unknown option or a missing value. A long option
// may be shortened to any prefix that names one option only.
std::optional<std::string> parseCommandLine(const std::vector<std::string>& args,
                                            const std::vector<OptionSpec>& options, ParsedOptions& parsed);

// Whether `name` matches `pattern`, where "*" stands for any run of characters and "?" for one,
// letter case aside (as Windows compares names).
bool wildcardMatches(std::string_view pattern, std::string_view name);

// Expands, as a Windows program must, every operand holding "*" or "?" into the names in its folder
// that match its last part, sorted as a shell sorts them (letter case aside, then byte order), so a
// join keeps pack order. A name that exists as written is taken as written. Returns the first
// pattern that matches nothing.
std::optional<std::string> expandWildcards(std::vector<std::string>& operands);

} // namespace vorlane::convert

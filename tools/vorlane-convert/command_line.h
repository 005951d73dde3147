// A small portable parser of GNU-style command lines: long options with "=" or a following value,
// short options alone, clustered or with their value attached, "--" to end the options, and
// operands anywhere among them.
#pragma once

#include <optional>
#include <string>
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

} // namespace vorlane::convert

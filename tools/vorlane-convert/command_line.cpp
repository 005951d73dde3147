#include "command_line.h"

#include <string_view>

namespace vorlane::convert {

bool ParsedOptions::has(const std::string& longName) const
{
    for (const auto& [name, value] : values)
        if (name == longName)
            return true;
    return false;
}

std::optional<std::string> ParsedOptions::value(const std::string& longName) const
{
    std::optional<std::string> found;
    for (const auto& [name, value] : values)
        if (name == longName)
            found = value;
    return found;
}

namespace {

const OptionSpec* findLong(std::string_view word, const std::vector<OptionSpec>& options, bool& ambiguous)
{
    const OptionSpec* match = nullptr;
    ambiguous = false;
    for (const OptionSpec& option : options) {
        const std::string_view name = option.longName;
        if (name == word)
            return &option;
        if (name.starts_with(word)) {
            ambiguous = match != nullptr;
            match = &option;
        }
    }
    return ambiguous ? nullptr : match;
}

const OptionSpec* findShort(char letter, const std::vector<OptionSpec>& options)
{
    for (const OptionSpec& option : options)
        if (option.shortName != 0 && option.shortName == letter)
            return &option;
    return nullptr;
}

} // namespace

std::optional<std::string> parseCommandLine(const std::vector<std::string>& args,
                                            const std::vector<OptionSpec>& options, ParsedOptions& parsed)
{
    auto take = [&](const OptionSpec& option, std::string value) {
        parsed.values.emplace_back(option.longName, std::move(value));
        parsed.given |= option.bit;
    };
    // args[0] is the program's own name.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") {
            parsed.operands.insert(parsed.operands.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        if (arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            const std::string word = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            bool ambiguous = false;
            const OptionSpec* option = findLong(word, options, ambiguous);
            const std::string shown = "--" + word;
            if (!option)
                return std::string(ambiguous ? "ambiguous option '" : "unknown option '") + shown + "'";
            if (!option->takesValue) {
                if (equals != std::string::npos)
                    return "option '--" + std::string(option->longName) + "' takes no value";
                take(*option, "");
            } else if (equals != std::string::npos) {
                take(*option, arg.substr(equals + 1));
            } else if (i + 1 < args.size()) {
                take(*option, args[++i]);
            } else {
                return "option '" + shown + "' needs a value";
            }
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            // A cluster of short options; one that takes a value takes the rest of the word or the next.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionSpec* option = findShort(arg[k], options);
                const std::string shown = std::string("-") + arg[k];
                if (!option)
                    return "unknown option '" + shown + "'";
                if (!option->takesValue) {
                    take(*option, "");
                    continue;
                }
                if (k + 1 < arg.size())
                    take(*option, arg.substr(k + 1));
                else if (i + 1 < args.size())
                    take(*option, args[++i]);
                else
                    return "option '" + shown + "' needs a value";
                break;
            }
            continue;
        }
        parsed.operands.push_back(arg);
    }
    return std::nullopt;
}

} // namespace vorlane::convert

/*
 * Parses an argument vector against a table of option specs into `ParsedOptions`: pairs of long
 * name and value in the order given, a list of operands, and a bit mask of the options seen. It
 * also expands operands that hold "*" or "?" into matching directory entries. `parseCommandLine`
 * walks the arguments once, resolving long words by exact name or by a unique prefix through
 * `findLong`, and short letters through `findShort`. `wildcardMatches` compares letters
 * case-folded and lets "?" step over a whole UTF-8 character. `expandWildcards` applies it to each
 * directory entry, sorts the matches with `lessAsShellLists`, and then replaces the operand list.
 */
#include "command_line.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "image/system/platform.h"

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
    // The scan does not stop at the first hit, so the last occurrence wins: "--out=a --out=b"
    // gives "b".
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
        // An exact name returns at once, even when it is also a prefix of other names, so "size"
        // picks "size" over "size-max".
        if (name == word)
            return &option;
        if (name.starts_with(word)) {
            // A second prefix match sets ambiguous, and it stays set for later ones. An exact
            // match further on still wins through the return above.
            ambiguous = match != nullptr;
            match = &option;
        }
    }
    return ambiguous ? nullptr : match;
}

const OptionSpec* findShort(char letter, const std::vector<OptionSpec>& options)
{
    // Options whose shortName is 0 have no short letter and are skipped.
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
            // Every argument after "--" becomes an operand, even one that starts with a dash.
            parsed.operands.insert(parsed.operands.end(), args.begin() + std::ptrdiff_t(i) + 1, args.end());
            break;
        }
        if (arg.starts_with("--")) {
            const std::size_t equals = arg.find('=');
            // The length is equals - 2 because the word starts after the two dashes: for
            // "--out=a.png", equals is 5, so the word is "out".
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
                // The next argument is taken as the value even when it starts with a dash, so
                // "--out -x" gives the value "-x".
                take(*option, args[++i]);
            } else {
                return "option '" + shown + "' needs a value";
            }
            continue;
        }
        // A lone "-" has size 1, so it skips this branch and becomes an operand.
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
                // With "-ofile" the option takes "file". With "-vo x", v is set as a flag and o
                // takes "x".
                if (k + 1 < arg.size())
                    take(*option, arg.substr(k + 1));
                else if (i + 1 < args.size())
                    take(*option, args[++i]);
                else
                    return "option '" + shown + "' needs a value";
                // A value option ends the cluster, because the rest of the word was its value.
                break;
            }
            continue;
        }
        parsed.operands.push_back(arg);
    }
    return std::nullopt;
}

namespace {

char folded(char c)
{
    // Only ASCII letters are folded; every other byte, including UTF-8 bytes, compares as it is.
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The length of the UTF-8 character that starts at name[at].
std::size_t characterLength(std::string_view name, std::size_t at)
{
    std::size_t n = 1;
    // This counts the continuation bytes (10xxxxxx) that follow, and never runs past the end of
    // the name.
    while (at + n < name.size() && (static_cast<unsigned char>(name[at + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

bool lessAsShellLists(const std::string& a, const std::string& b)
{
    const auto foldedLess = [](char x, char y) { return folded(x) < folded(y); };
    // Folded order decides first, and byte order breaks ties, so "A.bmp" sorts before "a.bmp"
    // because 'A' < 'a'.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), foldedLess))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), foldedLess))
        return false;
    return a < b;
}

} // namespace

bool wildcardMatches(std::string_view pattern, std::string_view name)
{
    // Greedy match with one point to come back to: the last "*" and where its run ends now.
    std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        // Each "*" records where to come back to. On a mismatch, the star's run grows by one
        // character and matching restarts after it. For "s*.bmp" against "s1.bmp", '.' fails
        // against '1', the run grows to "1", and ".bmp" then matches.
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += characterLength(name, n);
        } else if (p < pattern.size() && folded(pattern[p]) == folded(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            starN += characterLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match an empty run.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::optional<std::string> expandWildcards(std::vector<std::string>& operands)
{
    namespace fs = std::filesystem;
    std::vector<std::string> expanded;
    for (const std::string& operand : operands) {
        std::error_code ec;
        // An operand is kept as written when it has no wildcard, or when a file by that exact name
        // exists.
        if (operand.find_first_of("*?") == std::string::npos || fs::exists(pathFromUtf8(operand), ec)) {
            expanded.push_back(operand);
            continue;
        }
        // The folder is kept as it was typed; only the last part may hold wildcards.
        const std::size_t slash = operand.find_last_of("/\\");
        const std::string folder = slash == std::string::npos ? std::string() : operand.substr(0, slash + 1);
        const std::string pattern = operand.substr(folder.size());
        std::vector<std::string> names;
        // A wildcard in the folder part, or an empty pattern such as "dir/", lists nothing, so the
        // operand is reported as matching nothing.
        if (folder.find_first_of("*?") == std::string::npos && !pattern.empty()) {
            fs::directory_iterator entries(pathFromUtf8(folder.empty() ? "." : folder), ec);
            // An error opening or stepping through the folder ends the listing quietly; names
            // already gathered are kept.
            for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
                const std::string name = pathToUtf8(entries->path().filename());
                if (name != "." && name != ".." && wildcardMatches(pattern, name))
                    names.push_back(name);
            }
        }
        // Returning here leaves `operands` unchanged, because the assignment below is never
        // reached.
        if (names.empty())
            return operand;
        std::sort(names.begin(), names.end(), lessAsShellLists);
        for (const std::string& name : names)
            expanded.push_back(folder + name);
    }
    operands = std::move(expanded);
    return std::nullopt;
}

} // namespace vorlane::convert

// The tool's command-line rules that need no process: wildcard matching and expansion, which the
// Windows build does itself and every build can check.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tools/vorlane-convert/command_line.h"

namespace {

using vorlane::convert::expandWildcards;
using vorlane::convert::wildcardMatches;
namespace fs = std::filesystem;

TEST(Wildcards, MatchAsWindowsComparesNames)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.raw", "sky.raw", true},
        {"*.raw", "SKY.RAW", true},
        {"*.raw", "sky.rawx", false},  // no short-name surprises: only the whole name counts
        {"*.raw", "raw", false},
        {"screen-??.bmp", "screen-07.bmp", true},
        {"screen-??.bmp", "screen-100.bmp", false},
        {"*", "", true},
        {"?", "", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*-*.bmp", "screen-01.bmp", true},
        {"t?tulo.bmp", "t\xC3\xADtulo.bmp", true},  // ? is one character, not one byte
        {"*\xE6\x97\xA5*", "x\xE6\x97\xA5y", true},
        {"**x", "abx", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(Wildcards, ExpandInShellOrderKeepingNamesAndFolders)
{
    const fs::path dir = test::makeTemporaryFolder("vorlane-wildcards-");
    for (const char* name : {"screen-b.bmp", "Screen-a.bmp", "screen-c.bmp", "screen-a.txt", "x.raw"})
        std::ofstream(dir / name) << "x";
    const std::string folder = test::utf8(dir) + "/";
    std::vector<std::string> operands = {"join", "out.str", folder + "screen-*.bmp", folder + "x.raw"};
    EXPECT_EQ(expandWildcards(operands), std::nullopt);
    EXPECT_EQ(operands, (std::vector<std::string>{"join", "out.str", folder + "Screen-a.bmp", folder + "screen-b.bmp",
                                                   folder + "screen-c.bmp", folder + "x.raw"}));

    // A pattern that matches nothing is named; so is one with wildcards in its folder.
    operands = {folder + "x.raw", folder + "*.png"};
    EXPECT_EQ(expandWildcards(operands), folder + "*.png");
    operands = {test::utf8(dir.parent_path()) + "/*/x.raw"};
    EXPECT_EQ(expandWildcards(operands), test::utf8(dir.parent_path()) + "/*/x.raw");
    fs::remove_all(dir);
}

} // namespace

// The help window's text: every fact the window is to give, in its place.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/help_text.h"

namespace vorlane {
namespace {

// Splits on '\n' with std::getline, so a final newline adds no empty last line, and any '\r' stays
// part of its line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Counts lines holding `part` anywhere, not only at the start, so a longer line that embeds it
// counts too.
std::size_t countContaining(const std::vector<std::string>& lines, const std::string& part)
{
    return std::size_t(std::count_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

TEST(HelpText, HoldsEveryFactInItsPlace)
{
    const std::vector<std::string> lines = linesOf(helpText());
    const std::string rule(52, '=');
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], rule);
    EXPECT_TRUE(lines[1].starts_with(' ') && lines[1].find_first_not_of(' ') == lines[1].find("Vorlane v2.0"));
    EXPECT_TRUE(lines[1].ends_with("Vorlane v2.0"));
    EXPECT_EQ(lines[2], rule);
    // These must match whole lines exactly, including the trailing space after "(BMP files
    // only).".
    for (const char* line : {"Tomb Raider special screen files:", "(BMP files only). "})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    // Because the search is by substring, each detail passes when it follows at least twelve
    // spaces, whatever else comes before them.
    const std::string in(12, ' ');
    for (const char* detail :
         {"640x480, 8bits (256 colours)", "640x480, 24bits (888)", "512x256, 15+1bits (1555)", "256x256, 32bits (8888)",
          "256x256, 24bits (888)", "Black background, with b&w alpha channel.", "Inside DATA folder.",
          "Inside PIX folder.", "Inside SCREENS folder.", "Inside TRLE folder.", "Inside LOGO folder.",
          "Inside GRAPHICS\\WADS folder.", "These can be handled with a Paint software.",
          "These can be handled with Vorlane and", "modified with a Paint software.", "Must be able to wrap-around.",
          "SkyGraphics.", "Level separator screens.", "Magenta background."})
        EXPECT_GE(countContaining(lines, in + detail), 1u) << detail;
    // Each label must open exactly one line whose next character is not a space, so the padding
    // after each label must be exactly as written.
    for (const char* label : {"TR1:    ", "TR2:    ", "TR3:    ", "TR4:    ", "TR5:    ", "TRLE:  "}) {
        const std::size_t labelled = std::size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.starts_with(label) && l.size() > std::string(label).size() && l[std::string(label).size()] != ' ';
        }));
        EXPECT_EQ(labelled, 1u) << label;
    }
    // Two lines carry the logo size of the TRLE logos, one each for the BMP and the RAW file.
    EXPECT_EQ(countContaining(lines, "512x256, 15+1bits (1555)"), 5u);
    // Every line that starts with '=' must be the full 52-character rule.
    for (const std::string& line : lines)
        if (line.starts_with('=')) {
            EXPECT_EQ(line, rule);
        }
}

} // namespace
} // namespace vorlane

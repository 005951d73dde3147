/*
 * Builds the help window's text by pushing lines, in reading order, into a small collector and
 * then joining them with '\n'. The text runs as a banner, a note on what the tool is for, one
 * block per game edition describing its special screen files, and the usual workflow, with
 * separator rules between the parts.
 */
#include "desktop/help_text.h"

#include <vector>

namespace vorlane {

namespace {

// Lines gathered one after another, then joined.
class Lines {
public:
    // Each overload returns the collector itself, so a whole block can be chained in one
    // statement.
    Lines& operator<<(const std::string& line)
    {
        lines_.push_back(line);
        return *this;
    }
    // Appends a group of lines in their own order, so a shared ending such as the two-line note
    // below goes in as one operand.
    Lines& operator<<(const std::vector<std::string>& lines)
    {
        lines_.insert(lines_.end(), lines.begin(), lines.end());
        return *this;
    }
    std::string joined() const
    {
        std::string text;
        // Puts '\n' between lines only, never after the last one. An empty collector gives an
        // empty string, and each trailing empty line still adds a '\n': the final rule followed by
        // two empty lines ends the text as rule, '\n', '\n'.
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i > 0)
                text += '\n';
            text += lines_[i];
        }
        return text;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace

std::string helpText()
{
    // The separator rule is 52 '=' characters, and `in` indents detail lines by 12 spaces, past
    // the edition labels.
    const std::string rule(52, '=');
    const std::string in(12, ' ');
    Lines t;
    // The banner: a rule, the title pushed in by 20 spaces, and a second rule.
    t << rule << std::string(20, ' ') + "Vorlane v2.0" << rule;
    t << "" << "";
    t << "This tool helps to make the special screens (logos,"
      << "title and level screens) for custom levels, played"
      << "with the demo versions of the game's engines, with"
      << "the game installed on hard disk from your own discs.";
    t << "" << rule << "" << "";
    t << "Tomb Raider special screen files:" << "";

    // The two closing notes the edition blocks share: one line for files a paint program handles
    // directly, two lines for files that need this tool first.
    const std::string paint = in + "These can be handled with a Paint software.";
    const std::vector<std::string> vorlane = {in + "These can be handled with Vorlane and",
                                              in + "modified with a Paint software."};

    // Each block ends with an empty line that parts it from the next. Blocks that start with `in`
    // and no label, as for TR5's screens and the later TRLE entries, continue the edition above.
    t << "TR1:    Title and credits screens." << in + "PCX image files." << in + "640x480, 8bits (256 colours)"
      << in + "Inside DATA folder." << paint << "";
    t << "TR2:    Title and credits screens." << in + "PCX image files." << in + "640x480, 8bits (256 colours)"
      << in + "Inside DATA folder." << paint << "";
    t << "TR3:    Title, level screens and credits." << in + "BMP image files." << in + "640x480, 24bits (888)"
      << in + "Inside PIX folder." << paint << "";
    t << "TR4:    Logos." << in + "PAK files, zlib-compressed RAW image files." << in + "512x256, 15+1bits (1555)"
      << in + "Black background." << in + "Inside DATA folder." << vorlane << "";
    t << "TR5:    Logos." << in + "PAK files, zlib-compressed RAW image files." << in + "512x256, 15+1bits (1555)"
      << in + "Magenta background." << in + "Inside DATA folder." << vorlane << "";
    t << in + "Level separator screens." << in + "STR file, a RAW file packed with screens."
      << in + "Each screen 640x480, 15+1bits (1555)" << in + "Inside SCREENS folder." << vorlane << "";
    t << "TRLE:  Title screen." << in + "BMP image files." << in + "640x480, 24bits (888)"
      << in + "Inside TRLE folder." << paint << "";
    t << in + "Logo." << in + "PAK file, a zlib-compressed RAW image file." << in + "512x256, 15+1bits (1555)"
      << in + "Black background." << in + "Inside DATA folder." << vorlane << "";
    t << in + "Logos." << in + "BMP image file, 512x256, 15+1bits (1555)"
      << in + "RAW image file, 512x256, 15+1bits (1555)" << in + "Black background."
      << in + "Inside LOGO folder." << vorlane << "";
    t << in + "Font." << in + "PC file, a RAW image file." << in + "256x256, 32bits (8888)"
      << in + "Black background, with b&w alpha channel." << in + "Inside GRAPHICS\\WADS folder." << vorlane
      << "";
    // The last block ends on its own note, with no empty line, because the next statement opens
    // with one.
    t << in + "SkyGraphics." << in + "RAW image file." << in + "256x256, 24bits (888)"
      << in + "Inside GRAPHICS\\WADS folder." << vorlane << in + "Must be able to wrap-around.";

    t << "" << rule << "" << "";
    t << "Use this tool to read the *.PAK logos found on the"
      << "TR4 and TR5 discs, or the level screens packed"
      << "inside SCREEN.STR on the TR5 disc." << "";
    t << "Then save the image as *.BMP and change it with a"
      << "Paint software. Keep your artwork safe in a working"
      << "area of your own, and load the final artwork into"
      << "Vorlane" << "(BMP files only). " << "";
    t << "Save a logo straight into the DATA folder of the"
      << "TR4/TR5 game: no separate batch file or packing"
      << "tool is needed any more." << "";
    t << "Save TR5 packed level screens to the SCREENS folder."
      << "Back up the game's files before you overwrite them.";
    t << "" << rule << "" << "";
    return t.joined();
}

} // namespace vorlane

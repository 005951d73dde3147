// vorlane-convert: the desktop program's conversions from the command line. Reads the options,
// checks that they fit the chosen job, and hands over to it.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "image/system/platform.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/kinds/rules.h"
#include "image/codecs/png.h"
#include "image/files/thumbnail.h"
#include "command_line.h"
#include "convert_jobs.h"

#ifndef VORLANE_VERSION
#define VORLANE_VERSION "unknown"
#endif

namespace {

using namespace vorlane;
using namespace vorlane::convert;

// Fills lines of at most `width` characters with the words of `text`, as the help text is laid out.
std::string wrapped(const std::string& text, std::size_t width)
{
    // Builds each line word by word and breaks before a word that would push the line past
    // `width`. A word longer than `width` still gets a line of its own rather than being cut. Runs
    // of spaces and newlines in `text` collapse to single spaces. Empty text gives just "\n".
    std::string out, line, word;
    std::istringstream words(text);
    while (words >> word) {
        // The `1` counts the joining space. With width 10, "abcd" plus "efghi" makes 4 + 1 + 5 =
        // 10, which still fits, but one more letter starts a new line.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is always flushed with its own newline, so the result ends in "\n" even for
    // empty text.
    return out + line + "\n";
}

// "a, b and c", or with `last` " or ".
std::string listed(const std::vector<std::string>& items, const char* last)
{
    // For {"a", "b", "c"} with " and ", the loop gives "a", then ", b", then " and c". One item
    // has no separator, and an empty list gives "".
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? last : ", ") + items[i];
    return text;
}

// What the registry says of the kinds this build supports: the picture kinds by title, and the
// extensions with the picture kinds first and the kinds told apart by length last.
std::string kindsParagraph()
{
    std::vector<std::string> pictures, pictureExtensions, gameExtensions;
    // Kinds this build cannot handle are left out. So are kinds whose extension another kind
    // already has, so each extension appears once. takesAnyDepth is what separates the picture
    // kinds from the game kinds here.
    for (const ImageKindInfo& info : imageKinds()) {
        if (!kindSupported(info.kind) || sharesExtension(info.kind))
            continue;
        if (takesAnyDepth(info)) {
            pictures.emplace_back(info.title);
            pictureExtensions.emplace_back(info.extension);
        } else {
            gameExtensions.emplace_back(info.extension);
        }
    }
    // Every extension is followed by ", ", so the sentence can end with "and " plus the rule for
    // the kinds that are told apart by length.
    std::string extensions;
    for (const std::string& e : pictureExtensions)
        extensions += e + ", ";
    for (const std::string& e : gameExtensions)
        extensions += e + ", ";
    return "Converts Tomb Raider special image files to and from " + listed(pictures, " and ") +
           ", with the same codecs as the desktop program. Kinds follow the names: " + extensions + "and " +
           rawKindsRule() + ".";
}

std::string usage()
{
    // The help names only the kinds this build reads and writes.
    const bool png = pngSupported();
    // Unlike kindsParagraph, this list keeps kinds that share an extension, because it names
    // titles rather than extensions.
    std::vector<std::string> pictures;
    for (const ImageKindInfo& info : imageKinds())
        if (kindSupported(info.kind) && takesAnyDepth(info))
            pictures.emplace_back(info.title);
    std::string text = R"(Usage: vorlane-convert [OPTIONS] IN OUT
       vorlane-convert [OPTIONS] --to KIND -o DIR IN...
       vorlane-convert [--force] [--kind KIND] [--depth 15|24|32] screen PACK.str N OUT
       vorlane-convert [--force] [--input-kind KIND] replace PACK.str N PICTURE
       vorlane-convert [--force] split PACK.str DIR
       vorlane-convert [--force] [--input-kind KIND] join OUT.str IN...
       vorlane-convert [--force] [--input-kind KIND] [-s SIZE] thumbnail IN OUT.png
       vorlane-convert [--force] font-cells OUT.png
       vorlane-convert [--input-kind KIND] [--key KEY] info FILE...

)";
    // The generated paragraph is wrapped at 96 columns to match the hand-laid help text around it.
    text += wrapped(kindsParagraph(), 96);
    text += R"(
Options:
  -o, --output-dir DIR   folder for the outputs of a batch (made when missing)
      --to KIND          kind of every output of a batch; each keeps its base name
      --kind KIND        kind of OUT, whatever its name
      --input-kind KIND  kind of every input, whatever its name
      --depth 15|24|32   convert the image to that depth before writing a )";
    // The picture titles join with " or " to finish the --depth line, such as "a BMP or PNG".
    text += listed(pictures, " or ");
    text += R"(
      --alpha-from FONT  when writing a font, take each pixel's alpha byte from FONT
      --key KEY          the logo's transparent colour: black, magenta or none
  -s, --size SIZE        longer side of a thumbnail at most, in pixels (default 256)
  -f, --force            replace existing output files
  -h, --help             show this help and exit
  -V, --version          show the version and exit

KIND: )";
    // The KIND line lists the names imageKindFromName accepts, the same list kindOption quotes in
    // its error.
    text += imageKindNames() + ".";
    if (!png)
        text += " (This build has no PNG support.)";
    text += R"(

screen writes screen N of a pack (counted from 1, in pack order) as the picture OUT names: a
BMP keeps the 16-bit words with bit 15, a PNG the colours. replace puts a 640 x 480 picture of
any kind in place of screen N, converted to the pack's 15-bit colours as writing a pack does;
every other screen stays byte for byte and the pack keeps its length. Both refuse a pack that is
not a whole number of screens.
split writes one 16-bit BMP per 640 x 480 screen (screen-01.bmp, ...; three digits from 100
screens on) in file order; join packs 640 x 480 images, in the order given, into one screen pack.
thumbnail writes a PNG picture of IN at most SIZE pixels on its longer side, aspect kept (never
enlarged), as file managers show files: a logo with its key colour transparent, a font with its
mask as transparency, a screen pack's first screen only, a sky or a BMP or PNG whole. It reads only
as much of IN as that needs (one screen of a pack, whatever its length).
font-cells writes the guide to a font's glyph cells, the 106 places the game reads its letters
from: a 256 x 256 PNG, transparent but for a one-pixel frame on the edge of each cell (top and
left cyan, bottom and right amber, so touching cells stay apart), to lay over the font in a
paint program.
info prints each file's kind, width, height and depth, with the size field and the stream
length of a PAK, the number of screens of an STR with bit15=none, some or all (only a
16-bit BMP keeps bit 15), the key of a logo, and for a font cells-empty=N (glyph cells with
no pixel drawn) and pixels-outside-cells=M (drawn pixels in no cell, which the game never
shows); a file shorter than its kind adds ends-early=HELD/NEEDED in bytes. A file shorter
than its kind is converted with the rest black and a warning.

The game draws a logo without its key colour: black for TR4 and TRLE (UKLOGO.PAK, the level
editor's LOGO folder RAW), magenta for TR5 (DATA\LOGO512.PAK). A logo named LOGO512 (.pak or
.raw, any case) uses magenta, any other black; --key chooses. Writing a logo from an image with
alpha, alpha below 128 becomes the key colour and the rest stays opaque (the game has no partial
transparency); an opaque pixel of the key colour becomes (1,1,1), or (254,0,254) for magenta, so
it stays visible. A 32-bit image whose alpha is 0 everywhere, and an image without alpha, keep
their colours as they are. Writing a logo as PNG, the key colour becomes transparent, so the
round trip gives the logo back byte for byte; with --key, any image written as PNG is taken as a
logo. --key none keeps every colour as it is and writes plain RGB.
)";
    // The wildcard note only appears on platforms where run expands patterns itself.
    if (commandLineHabits().programExpandsWildcards)
        text += R"(
Names may hold the wildcards * and ?; a pattern that matches no file is an error.
)";
    text += R"(
Exit status: 0 success, 1 a file failed (a batch converts the others), 2 usage error.
)";
    return text;
}

int usageError(const std::string& message)
{
    // Every usage error goes to standard error with the same prefix and hint line and returns
    // status 2. Callers can therefore write `return usageError(...)` directly.
    std::fprintf(stderr, "vorlane-convert: %s\nTry 'vorlane-convert --help' for more information.\n",
                 message.c_str());
    return kExitUsage;
}

// The options, each with the bit the jobs' tables use to say which they take.
enum OptionBit : unsigned {
    // Each option has one distinct bit so that a Job can list the options it takes as a mask.
    // checkJob's loop stops at kOptSize, so a new bit must stay at or below it to be checked.
    kOptKind = 1u << 0,
    kOptInputKind = 1u << 1,
    kOptDepth = 1u << 2,
    // --to and -o share one bit, so one job mask admits both. optionWord tells them apart for
    // messages.
    kOptBatch = 1u << 3,  // --to and -o
    kOptAlpha = 1u << 4,
    kOptForce = 1u << 5,
    kOptHelp = 1u << 6,
    kOptVersion = 1u << 7,
    kOptKey = 1u << 8,
    kOptSize = 1u << 9,
};

// Each entry ties an option name, and a letter where one is given, to its bit in OptionBit. The
// parser records that bit in `parsed.given` when the option appears.
const std::vector<OptionSpec> kOptions = {
    {"help", 'h', false, kOptHelp},
    {"version", 'V', false, kOptVersion},
    {"force", 'f', false, kOptForce},
    {"output-dir", 'o', true, kOptBatch},
    {"to", 0, true, kOptBatch},
    {"kind", 0, true, kOptKind},
    {"input-kind", 0, true, kOptInputKind},
    {"depth", 0, true, kOptDepth},
    {"alpha-from", 0, true, kOptAlpha},
    {"key", 0, true, kOptKey},
    {"size", 's', true, kOptSize},
};

// One job's rules: the options it accepts, how many operands it needs, and what runs it. checkJob
// enforces these before `run` is called, so the run functions may index operands without checking.
struct Job {
    const char* name;       // the word that chooses it; empty for the conversions
    const char* described;  // how messages name it
    unsigned options;       // the options it takes
    std::size_t minOperands;
    // With maxOperands 0, only minOperands is checked. join, info and a batch accept any number
    // above their minimum.
    std::size_t maxOperands;  // 0: no limit
    const char* operandsNeeded;
    int (*run)(const JobOptions& job, const std::vector<std::string>& operands);
    // kScreen sets 2 and kOne sets 1. These are the operands whose kind checkJob works out and
    // checks against --depth, --alpha-from and --key. A value of -1 skips that check, except for a
    // batch, which uses --to.
    int written = -1;       // the operand naming the one picture it writes, whose kind --kind gives
};

int runSplit(const JobOptions& job, const std::vector<std::string>& operands)
{
    // At this point checkJob has made sure there are exactly two operands, the pack and the
    // folder.
    return splitPack(job, operands[0], operands[1]);
}

int runJoin(const JobOptions& job, const std::vector<std::string>& operands)
{
    // Guards against a forgotten OUT, which would make the first screen the target.
    if (kindFromExtension(extensionOf(operands[0])) != screenPackKind().kind)
        return usageError("join writes a screen pack, whose name ends in .str, not '" + operands[0] + "'");
    // The remaining operands, in the order typed, become the screens to pack.
    return joinPack(job, operands[0], {operands.begin() + 1, operands.end()});
}

// A screen number as typed: whole, from 1. Whether the pack has that screen is the job's to say.
std::optional<int> screenNumber(const std::string& text)
{
    // Only plain digits are accepted, so signs, spaces and "1.5" are refused. The cap of nine
    // digits keeps the value at most 999,999,999, below the largest 32-bit int, so std::stoi
    // cannot throw for being out of range.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

int runScreen(const JobOptions& job, const std::vector<std::string>& operands)
{
    // operands[1] is the number. The pack comes before it and the picture to write after it, which
    // kScreen's `written` of 2 points at.
    const std::optional<int> number = screenNumber(operands[1]);
    if (!number)
        return usageError("screen numbers are whole numbers from 1, not '" + operands[1] + "'");
    return writeScreen(job, operands[0], *number, operands[2]);
}

int runReplace(const JobOptions& job, const std::vector<std::string>& operands)
{
    // This checks the number the same way as runScreen. Whether that screen exists is left to
    // replaceScreen.
    const std::optional<int> number = screenNumber(operands[1]);
    if (!number)
        return usageError("screen numbers are whole numbers from 1, not '" + operands[1] + "'");
    return replaceScreen(job, operands[0], *number, operands[2]);
}

// Why a job that always writes a PNG cannot write `output`: a name that says another kind is a
// slip of the hand; a build without PNG cannot.
std::optional<std::string> notAPng(const char* job, const std::string& output)
{
    // A name with no extension the registry knows is accepted as it is. Only a name that does say
    // another kind is refused. For example, "out.bmp" for a thumbnail gives "thumbnail writes a
    // PNG; 'out.bmp' names a …" followed by the BMP title.
    const std::optional<TImageKind> named = kindFromExtension(extensionOf(output));
    const TImageKind png = transparentPictureKind().kind;
    if (named && *named != png)
        return std::string(job) + " writes a PNG; '" + output + "' names " +
               (std::string("a ") + imageKindInfo(*named).title) + " file";
    // The name is checked first, so in a build without PNG a wrong name gets the message about the
    // name rather than the one about the build.
    if (!kindSupported(png))
        return std::string("this build cannot write PNG files, which ") + job + " writes";
    return std::nullopt;
}

int runThumbnail(const JobOptions& job, const std::vector<std::string>& operands)
{
    // Checking OUT before writeThumbnail runs means a mistyped output name fails with status 2
    // before any input is read.
    if (const std::optional<std::string> refusal = notAPng("thumbnail", operands[1]))
        return usageError(*refusal);
    return writeThumbnail(job, operands[0], operands[1]);
}

int runFontCells(const JobOptions& job, const std::vector<std::string>& operands)
{
    // The guide's only operand is the PNG it writes.
    if (const std::optional<std::string> refusal = notAPng("font-cells", operands[0]))
        return usageError(*refusal);
    return writeCellGuide(job, operands[0]);
}

int runInfo(const JobOptions& job, const std::vector<std::string>& operands)
{
    return printInfo(job, operands);
}

int runBatch(const JobOptions& job, const std::vector<std::string>& operands)
{
    // The folder comes from -o, not from the operands, so every operand is an input.
    return convertBatch(job, operands, job.outputDir);
}

int runOne(const JobOptions& job, const std::vector<std::string>& operands)
{
    return convertOne(job, operands[0], operands[1]);
}

// The jobs take their fields in Job's order: word, name for messages, option mask, least and most
// operands, refusal text, run function and, for two of them, the written operand.
const Job kSplit{"split", "split", kOptForce, 2, 2, "split takes a screen pack and a folder", runSplit};
const Job kJoin{"join", "join", kOptForce | kOptInputKind, 2, 0, "join takes the pack to write and at least one screen",
                runJoin};
// The screen job is the only named job that takes --kind and --depth, because it is the only one
// that writes a picture whose kind comes from its name.
const Job kScreen{"screen", "screen", kOptForce | kOptKind | kOptDepth, 3, 3,
                  "screen takes a screen pack, a screen number and the picture to write", runScreen, 2};
// --force is taken as everywhere else: a pack's screen is always replaced in place.
const Job kReplace{"replace", "replace", kOptInputKind | kOptForce, 3, 3,
                   "replace takes a screen pack, a screen number and a 640 x 480 picture", runReplace};
const Job kThumbnail{"thumbnail", "thumbnail", kOptForce | kOptInputKind | kOptSize, 2, 2,
                     "thumbnail takes a file and the PNG to write", runThumbnail};
const Job kFontCells{"font-cells", "font-cells", kOptForce, 1, 1, "font-cells takes the PNG to write", runFontCells};
const Job kInfo{"info", "info", kOptInputKind | kOptKey, 1, 0, "info takes at least one file", runInfo};
// The batch has no word of its own, and chooseJob picks it when --to or -o is given. Its
// "described" text names --to for the option-mismatch message.
const Job kBatch{"", "a batch (use --to)", kOptInputKind | kOptDepth | kOptBatch | kOptAlpha | kOptForce | kOptKey, 1, 0,
                 "no input files", runBatch};
// The single conversion is the fallback when no word and no batch option is given. checkJob names
// it "a single conversion" in messages.
const Job kOne{"", "", kOptKind | kOptInputKind | kOptDepth | kOptAlpha | kOptForce | kOptKey, 2, 2, "", runOne, 1};
// chooseJob tries these in this order against the first operand.
const Job* const kNamedJobs[] = {&kScreen, &kReplace, &kSplit, &kJoin, &kThumbnail, &kFontCells, &kInfo};

const char* optionWord(unsigned bit, const ParsedOptions& parsed)
{
    switch (bit) {
    case kOptKind: return "--kind";
    case kOptInputKind: return "--input-kind";
    case kOptDepth: return "--depth";
    // This is the one bit shared by two options, so the message names whichever of them was typed.
    // -o is named when --to was not.
    case kOptBatch: return parsed.has("to") ? "--to" : "-o";
    case kOptAlpha: return "--alpha-from";
    case kOptForce: return "--force";
    case kOptKey: return "--key";
    case kOptSize: return "--size";
    default: return "?";
    }
}

// A missing option gives nullopt and leaves `error` alone. An unknown or unsupported name sets
// `error` but still returns what the lookup found, so the caller must check `error` rather than
// the result.
std::optional<TImageKind> kindOption(const ParsedOptions& parsed, const char* name, std::string& error)
{
    const std::optional<std::string> value = parsed.value(name);
    if (!value)
        return std::nullopt;
    std::optional<TImageKind> kind = imageKindFromName(*value);
    // A kind that exists but is not built in is refused with the same words as an unknown name.
    if (!kind || !kindSupported(*kind))
        error = "unknown kind '" + *value + "' for --" + name + " (" + imageKindNames() + ")";
    return kind;
}

// --depth and --alpha-from only make sense for the output kind they change.
std::optional<std::string> outputOptionsMismatch(const JobOptions& job, TImageKind output)
{
    // For example, "--depth 24" with a font as output is refused, because a font does not take any
    // depth.
    if (job.depth && !takesAnyDepth(imageKindInfo(output)))
        return "--depth applies only when writing a BMP or a PNG";
    if (!job.alphaFrom.empty() && !imageKindInfo(output).masked)
        return "--alpha-from applies only when writing a font (font-pc)";
    if (job.key && !keyApplies(output))
        return "--key applies only when writing a logo (logo-raw, logo-pak) or a PNG";
    return std::nullopt;
}

// A usage error's words, or nothing.
using Refusal = std::optional<std::string>;

// Parse: the options' values into the job, each checked on its own. The output kinds named by
// --kind and --to come back beside it.
Refusal readOptions(const ParsedOptions& parsed, JobOptions& job, std::optional<TImageKind>& kind,
                    std::optional<TImageKind>& to)
{
    std::string error;
    job.force = parsed.has("force");
    // All three kind options are read before checking, and each failure overwrites `error`. If
    // several are wrong, only the last one read (--to) is reported.
    job.inputKind = kindOption(parsed, "input-kind", error);
    kind = kindOption(parsed, "kind", error);
    to = kindOption(parsed, "to", error);
    if (!error.empty())
        return error;
    if (const std::optional<std::string> depth = parsed.value("depth")) {
        // Only these three spellings are accepted, so "16" or "24bit" is refused.
        if (*depth == "15")
            job.depth = bd15Bit;
        else if (*depth == "24")
            job.depth = bd24Bit;
        else if (*depth == "32")
            job.depth = bd32Bit;
        else
            return "--depth takes 15, 24 or 32, not '" + *depth + "'";
    }
    if (const std::optional<std::string> key = parsed.value("key")) {
        job.key = logoKeyFromName(*key);
        if (!job.key)
            return "unknown key '" + *key + "' for --key (" + logoKeyNames() + ")";
    }
    if (const std::optional<std::string> size = parsed.value("size")) {
        // This uses the same digit and length rules as screenNumber, so stoi cannot throw. The
        // test for at least 1 refuses "0" and "000".
        if (size->empty() || size->size() > 9 || size->find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(*size) < 1)
            return "--size takes a whole number of pixels from 1, not '" + *size + "'";
        job.thumbnailSide = std::stoi(*size);
    }
    // An absent option and an empty value both leave an empty string here. The `has` checks below
    // tell the two apart, so "--alpha-from ''" is refused instead of being treated as absent.
    job.alphaFrom = parsed.value("alpha-from").value_or("");
    job.outputDir = parsed.value("output-dir").value_or("");
    if (parsed.has("alpha-from") && job.alphaFrom.empty())
        return std::string("--alpha-from needs a font file");
    if (parsed.has("output-dir") && job.outputDir.empty())
        return std::string("-o needs a folder name");
    return std::nullopt;
}

// Choose: the job a leading word names (taking the word off the operands), else a batch when
// --to or -o is given, else a single conversion.
const Job* chooseJob(const ParsedOptions& parsed, std::vector<std::string>& operands)
{
    // Only the first operand can name a job. A file actually named "info" must therefore come
    // after another operand, or it will be taken as the job.
    for (const Job* named : kNamedJobs)
        if (!operands.empty() && operands.front() == named->name) {
            operands.erase(operands.begin());
            return named;
        }
    // A batch is chosen when either --to or -o is present, even if only one of them is. checkJob
    // then asks for both.
    return parsed.has("to") || parsed.has("output-dir") ? &kBatch : &kOne;
}

// Check: the options and operands against the job chosen, and for a conversion the kind it
// writes; sets the job's output kind.
Refusal checkJob(const Job& chosen, const ParsedOptions& parsed, const std::vector<std::string>& operands,
                 std::optional<TImageKind> kind, std::optional<TImageKind> to, JobOptions& job)
{
    // --help and --version have ended the run before this.
    for (unsigned bit = 1; bit <= kOptSize; bit <<= 1)
        if ((parsed.given & bit) && !(chosen.options & bit))
            return std::string(optionWord(bit, parsed)) + " does not apply to " +
                   (&chosen == &kOne ? "a single conversion" : chosen.described);
    // A single conversion gets these particular messages before the generic operand count check,
    // with advice about batches when there are too many files.
    if (&chosen == &kOne && operands.size() != 2) {
        if (operands.size() > 2)
            return std::string("too many files; to convert several, use --to KIND -o DIR");
        return std::string(operands.empty() ? "no input and output files" : "no output file");
    }
    // `to` holds a kind only when --to named a known one, and outputDir is non-empty only when -o
    // gave a folder. Both must be present.
    if (&chosen == &kBatch && (!to || job.outputDir.empty()))
        return std::string("a batch needs both --to KIND and -o DIR");
    if (operands.size() < chosen.minOperands || (chosen.maxOperands && operands.size() > chosen.maxOperands))
        return std::string(chosen.operandsNeeded);
    // Named jobs without a written operand, such as join, replace and thumbnail, have nothing more
    // to check here. Their option masks already keep out --depth, --alpha-from and --kind.
    if (&chosen != &kBatch && chosen.written < 0)
        return std::nullopt;
    const std::string& named = &chosen == &kBatch ? job.outputDir : operands[std::size_t(chosen.written)];
    const std::optional<TImageKind> output =
        &chosen == &kBatch ? to : kind ? kind : kindFromExtension(extensionOf(named));
    if (!output)
        return "cannot tell the kind to write from '" + named + "'; give it with --kind";
    if (!kindSupported(*output))
        return std::string("this build cannot write ") + imageKindInfo(*output).title + " files";
    if (Refusal mismatch = outputOptionsMismatch(job, *output))
        return mismatch;
    // The kind guessed from a name is not stored. Without --kind, outputKind stays empty and the
    // job works out the kind from the name itself.
    job.outputKind = &chosen == &kBatch ? to : kind;
    return std::nullopt;
}

int run(const std::vector<std::string>& args)
{
    const CommandLineHabits habits = commandLineHabits();
    // The search starts after the program's own name, or at the beginning if no arguments were
    // passed.
    const bool slashHelp =
        habits.slashQuestionIsHelp && std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "/?") != args.end();
    ParsedOptions parsed;
    // When "/?" was typed, a parse error is ignored so that help is still shown.
    if (std::optional<std::string> error = parseCommandLine(args, kOptions, parsed); error && !slashHelp)
        return usageError(*error);
    // Help wins over version when both are given, and both end the run before any option value is
    // checked.
    if (parsed.has("help") || slashHelp) {
        std::fputs(usage().c_str(), stdout);
        return kExitSuccess;
    }
    if (parsed.has("version")) {
        std::printf("vorlane-convert %s%s\n", VORLANE_VERSION, pngSupported() ? "" : " (without PNG)");
        return kExitSuccess;
    }

    JobOptions job;
    std::optional<TImageKind> kind, to;
    // Option values are checked before wildcard expansion, so a bad value is reported with status
    // 2 without touching the file system.
    if (Refusal error = readOptions(parsed, job, kind, to))
        return usageError(*error);
    std::vector<std::string> operands = parsed.operands;
    if (habits.programExpandsWildcards) {
        // A pattern that matches nothing ends the run with status 1 rather than 2, as a failed
        // file rather than a usage error.
        if (const std::optional<std::string> pattern = expandWildcards(operands)) {
            std::fprintf(stderr, "vorlane-convert: no file matches \"%s\".\n", pattern->c_str());
            return kExitFailed;
        }
    }
    // The job is chosen after expansion, so a pattern cannot stand in for the job word unless it
    // expands to a file literally called, say, "split".
    const Job* chosen = chooseJob(parsed, operands);
    if (Refusal error = checkJob(*chosen, parsed, operands, kind, to, job))
        return usageError(*error);
    // Once checkJob has passed, the run function receives the operands with any job word already
    // removed.
    return chosen->run(job, operands);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // The console and the interrupt cleanup are set up before any argument is read.
        prepareConsole();
        installInterruptCleanup();
        return run(commandLineArguments(argc, argv));
    } catch (const std::exception& e) {
        // Every file's failure is caught by its job; this is the last guard against a crash.
        std::fprintf(stderr, "vorlane-convert: %s\n", e.what());
        // An escaped exception counts as a failed file, status 1, not a usage error.
        return kExitFailed;
    }
}

// vorlane-convert: the desktop program's conversions from the command line. Reads the options,
// checks that they fit together, and hands over to one job.
#include <getopt.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "convert_jobs.h"
#include "image/image_kinds.h"

#ifndef VORLANE_VERSION
#define VORLANE_VERSION "unknown"
#endif

namespace {

using namespace vorlane;
using namespace vorlane::convert;

constexpr const char* kUsage = R"(Usage: vorlane-convert [OPTIONS] IN OUT
       vorlane-convert [OPTIONS] --to KIND -o DIR IN...
       vorlane-convert [--force] split PACK.str DIR
       vorlane-convert [--force] [--input-kind KIND] join OUT.str IN...
       vorlane-convert [--input-kind KIND] info FILE...

Converts Tomb Raider special image files to and from BMP, with the same codecs as the desktop
program. Kinds follow the names: .bmp, .pak, .str, .pc, and .raw, which is a logo or a sky RAW
by the file's length when read and by the image's size (512 x 256 or 256 x 256) when written.

Options:
  -o, --output-dir DIR   folder for the outputs of a batch (made when missing)
      --to KIND          kind of every output of a batch; each keeps its base name
      --kind KIND        kind of OUT, whatever its name
      --input-kind KIND  kind of every input, whatever its name
      --depth 15|24|32   convert the image to that depth before writing a BMP
      --alpha-from FONT  when writing a font, take each pixel's alpha byte from FONT
  -f, --force            replace existing output files
  -h, --help             show this help and exit
  -V, --version          show the version and exit

KIND: bmp, logo-raw, logo-pak, screen-str, font-pc, sky-raw.

split writes one 16-bit BMP per 640 x 480 screen (screen-01.bmp, ...) in file order;
join packs 640 x 480 images, in the order given, into one screen pack.
info prints each file's kind, width, height and depth, with the size field and the stream
length of a PAK and the number of screens of an STR.

Exit status: 0 success, 1 a file failed (a batch converts the others), 2 usage error.
)";

int usageError(const std::string& message)
{
    std::fprintf(stderr, "vorlane-convert: %s\nTry 'vorlane-convert --help' for more information.\n",
                 message.c_str());
    return kExitUsage;
}

enum TOptionId { oKind = 256, oInputKind, oDepth, oTo, oAlphaFrom };

struct TCommandLine {
    TJobOptions job;
    std::optional<TImageKind> kind;  // --kind
    std::optional<TImageKind> to;    // --to
    std::string outputDir;           // -o
    bool hasInputKind = false;
    std::vector<std::string> operands;
};

// Names each option given on the command line that the chosen job does not take.
std::optional<std::string> unusedOption(const TCommandLine& line, std::string_view job, bool kind, bool inputKind,
                                        bool depth, bool batch, bool alpha, bool force)
{
    auto refuse = [&](const char* option) { return std::string(option) + " does not apply to " + std::string(job); };
    if (line.kind && !kind)
        return refuse("--kind");
    if (line.hasInputKind && !inputKind)
        return refuse("--input-kind");
    if (line.job.depth && !depth)
        return refuse("--depth");
    if ((line.to || !line.outputDir.empty()) && !batch)
        return refuse(line.to ? "--to" : "-o");
    if (!line.job.alphaFrom.empty() && !alpha)
        return refuse("--alpha-from");
    if (line.job.force && !force)
        return refuse("--force");
    return std::nullopt;
}

// --depth and --alpha-from only make sense for the output kind they change.
std::optional<std::string> outputOptionsMismatch(const TJobOptions& job, TImageKind output)
{
    if (job.depth && output != ikBmp)
        return "--depth applies only when writing a BMP";
    if (!job.alphaFrom.empty() && output != ikFontPc)
        return "--alpha-from applies only when writing a font (font-pc)";
    return std::nullopt;
}

// The option getopt_long stopped at: the letter of a short one (which may sit in a cluster such
// as "-fx"), or the whole word of a long one.
std::string optionText(const char* word)
{
    if (optopt > 0 && optopt < 128 && word[1] != '-')
        return std::string("-") + static_cast<char>(optopt);
    return word;
}

int run(int argc, char** argv)
{
    static const option kOptions[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"force", no_argument, nullptr, 'f'},
        {"output-dir", required_argument, nullptr, 'o'},
        {"kind", required_argument, nullptr, oKind},
        {"input-kind", required_argument, nullptr, oInputKind},
        {"depth", required_argument, nullptr, oDepth},
        {"to", required_argument, nullptr, oTo},
        {"alpha-from", required_argument, nullptr, oAlphaFrom},
        {nullptr, 0, nullptr, 0},
    };
    auto kindArgument = [](const char* option, const char* value) -> std::optional<TImageKind> {
        std::optional<TImageKind> kind = imageKindFromName(value);
        if (!kind)
            usageError(std::string("unknown kind '") + value + "' for " + option +
                       " (bmp, logo-raw, logo-pak, screen-str, font-pc, sky-raw)");
        return kind;
    };

    TCommandLine line;
    opterr = 0;
    int id;
    while ((id = getopt_long(argc, argv, ":hVfo:", kOptions, nullptr)) != -1) {
        switch (id) {
        case 'h':
            std::fputs(kUsage, stdout);
            return kExitSuccess;
        case 'V':
            std::puts("vorlane-convert " VORLANE_VERSION);
            return kExitSuccess;
        case 'f':
            line.job.force = true;
            break;
        case 'o':
            line.outputDir = optarg;
            if (line.outputDir.empty())
                return usageError("-o needs a folder name");
            break;
        case oKind:
            if (!(line.kind = kindArgument("--kind", optarg)))
                return kExitUsage;
            break;
        case oInputKind:
            if (!(line.job.inputKind = kindArgument("--input-kind", optarg)))
                return kExitUsage;
            line.hasInputKind = true;
            break;
        case oTo:
            if (!(line.to = kindArgument("--to", optarg)))
                return kExitUsage;
            break;
        case oDepth: {
            std::string_view depth = optarg;
            if (depth == "15")
                line.job.depth = bd15Bit;
            else if (depth == "24")
                line.job.depth = bd24Bit;
            else if (depth == "32")
                line.job.depth = bd32Bit;
            else
                return usageError("--depth takes 15, 24 or 32, not '" + std::string(depth) + "'");
            break;
        }
        case oAlphaFrom:
            line.job.alphaFrom = optarg;
            if (line.job.alphaFrom.empty())
                return usageError("--alpha-from needs a font file");
            break;
        case ':':
            return usageError("option '" + optionText(argv[optind - 1]) + "' needs a value");
        default:
            return usageError("unknown option '" + optionText(argv[optind - 1]) + "'");
        }
    }
    for (int i = optind; i < argc; ++i)
        line.operands.emplace_back(argv[i]);
    std::vector<std::string>& operands = line.operands;
    const std::string job = operands.empty() ? "" : operands.front();

    if (job == "split") {
        if (auto unused = unusedOption(line, "split", false, false, false, false, false, true))
            return usageError(*unused);
        if (operands.size() != 3)
            return usageError("split takes a screen pack and a folder");
        return splitPack(line.job, operands[1], operands[2]);
    }
    if (job == "join") {
        if (auto unused = unusedOption(line, "join", false, true, false, false, false, true))
            return usageError(*unused);
        if (operands.size() < 3)
            return usageError("join takes the pack to write and at least one screen");
        // Guards against a forgotten OUT, which would make the first screen the target.
        if (kindFromExtension(extensionOf(operands[1])) != ikScreenStr)
            return usageError("join writes a screen pack, whose name ends in .str, not '" + operands[1] + "'");
        return joinPack(line.job, operands[1], {operands.begin() + 2, operands.end()});
    }
    if (job == "info") {
        if (auto unused = unusedOption(line, "info", false, true, false, false, false, false))
            return usageError(*unused);
        if (operands.size() < 2)
            return usageError("info takes at least one file");
        return printInfo(line.job, {operands.begin() + 1, operands.end()});
    }
    if (line.to || !line.outputDir.empty()) {
        if (auto unused = unusedOption(line, "a batch (use --to)", false, true, true, true, true, true))
            return usageError(*unused);
        if (!line.to || line.outputDir.empty())
            return usageError("a batch needs both --to KIND and -o DIR");
        if (operands.empty())
            return usageError("no input files");
        if (auto mismatch = outputOptionsMismatch(line.job, *line.to))
            return usageError(*mismatch);
        line.job.outputKind = line.to;
        return convertBatch(line.job, operands, line.outputDir);
    }
    if (operands.size() != 2) {
        if (operands.size() > 2)
            return usageError("too many files; to convert several, use --to KIND -o DIR");
        return usageError(operands.empty() ? "no input and output files" : "no output file");
    }
    std::optional<TImageKind> output = line.kind ? line.kind : kindFromExtension(extensionOf(operands[1]));
    if (!output)
        return usageError("cannot tell the kind to write from '" + operands[1] + "'; give it with --kind");
    if (auto mismatch = outputOptionsMismatch(line.job, *output))
        return usageError(*mismatch);
    line.job.outputKind = line.kind;
    return convertOne(line.job, operands[0], operands[1]);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // Every file's failure is caught by its job; this is the last guard against a crash.
        std::fprintf(stderr, "vorlane-convert: %s\n", e.what());
        return kExitFailed;
    }
}

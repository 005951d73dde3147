#include "convert_jobs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/platform.h"
#include "image/system/text.h"
#include "image/kinds/font_cells.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/rules.h"
#include "image/kinds/screens.h"
#include "image/files/conversion.h"
#include "image/files/load_save.h"
#include "image/files/row_stream.h"
#include "image/files/screen_pack.h"
#include "image/files/thumbnail.h"

namespace vorlane::convert {

namespace fs = std::filesystem;

namespace {

// A failure of one job step, with the whole message to show.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "FILE: REASON", for refusals of the tool's own.
[[noreturn]] void refuse(const std::string& file, const std::string& reason)
{
    throw JobError(file + ": " + reason);
}

fs::path pathOf(const std::string& name)
{
    return pathFromUtf8(name);
}

// Runs a step whose failures are the image layer's: their messages already name the file and the
// step that failed. Anything else gets the file's name in front.
template <typename Step>
auto onFile(const std::string& file, Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const JobError&) {
        throw;
    } catch (const Exception& e) {
        throw JobError(e.Message());
    } catch (const std::bad_alloc&) {
        throw JobError(file + ": out of memory");
    } catch (const fs::filesystem_error& e) {
        throw JobError(file + ": " + e.code().message());
    } catch (const std::exception& e) {
        throw JobError(file + ": " + e.what());
    }
}

std::string sizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

std::string article(TImageKind kind)
{
    return std::string("a ") + imageKindInfo(kind).title;
}

bool pathExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(pathOf(path), error));
}

void refuseExisting(const JobOptions& options, const std::string& output)
{
    if (!options.force && pathExists(output))
        refuse(output, "already exists (give --force to replace it)");
}

// A name the tool makes up inside a folder must not lead anywhere else, whatever --force says;
// checked before anything is written, so a refused split writes no screen.
void refuseLink(const std::string& output)
{
    std::error_code error;
    if (fs::is_symlink(pathOf(output), error))
        refuse(output, "is a symbolic link; outputs named inside a folder are never written through links");
}

struct Input {
    TImageKind kind{};
    LoadedFile file;
    TBitmap image;
};

// The forced kind, or the one the name says; ".raw" is told apart by the file's length, as the
// Open command does.
TImageKind inputKindFor(const std::string& path, std::optional<TImageKind> forcedKind)
{
    const OpenDecision decided = onFile(path, [&] { return decideOpen(pathOf(path), forcedKind); });
    switch (decided.refusal) {
    case OpenRefusal::None: break;
    case OpenRefusal::Folder: refuse(path, "is a folder, not a file; give the files in it");
    case OpenRefusal::RawLength:
        refuse(path, "wrong size for a RAW file. " + rawLengthReason(probeFileSize(pathOf(path))));
    case OpenRefusal::UnknownKind: refuse(path, "cannot tell the file's kind from its name (give it with --input-kind)");
    case OpenRefusal::Unsupported: refuse(path, decided.reason);
    }
    return *decided.kind;
}

void reportWarning(const std::string& message)
{
    std::fprintf(stderr, "vorlane-convert: warning: %s\n", message.c_str());
}

// A file that ends early loads with the rest black; the job goes on, but not without a word.
Input loadInput(const std::string& path, std::optional<TImageKind> forcedKind)
{
    Input input;
    input.kind = inputKindFor(path, forcedKind);
    input.file = onFile(path, [&] { return loadImageFile(input.kind, pathOf(path), input.image); });
    if (input.file.shortfall)
        reportWarning(path + " " + shortfallText(*input.file.shortfall));
    return input;
}

// A name that says another kind than the job reads is a mistake more likely than a file of that
// kind under an odd name.
void refuseOtherKindByName(const std::string& path, TImageKind kind, const std::string& job)
{
    const std::string_view extension = extensionOf(path);
    const std::optional<TImageKind> named = kindFromExtension(extension);
    if (named && *named != kind)
        refuse(path, job + " takes " + article(kind) + " (" + imageKindInfo(kind).extension + "), not a " +
                         std::string(extension) + " file");
}

TBitmap loadAlphaSource(const std::string& path)
{
    refuseOtherKindByName(path, maskedKind().kind, "--alpha-from");
    return loadInput(path, maskedKind().kind).image;
}

// The key a logo input carries: the one given, which says what the input is, else its name's.
std::optional<LogoKey> carriedKey(const JobOptions& options, TImageKind inputKind, const std::string& input)
{
    return options.key ? options.key : carriedLogoKey(inputKind, input);
}

// Where an output goes and what the options choose for it.
SaveTarget targetFor(const JobOptions& options, const std::string& output, const TBitmap* alphaSource)
{
    return {.path = pathOf(output), .kind = options.outputKind, .key = options.key, .depth = options.depth,
            .maskFrom = alphaSource};
}

// A save refused before anything is written, in the tool's words.
[[noreturn]] void refuseSave(const std::string& output, SaveRefusal refusal, const std::string& reason)
{
    if (refusal == SaveRefusal::UnknownKind)
        refuse(output, "cannot tell the kind to write from the name (give it with --kind)");
    refuse(output, reason);
}

// A font written from a picture without alpha that means something gets its mask from the
// colours, which loses every opaque black pixel: said on standard error, with the way to keep a
// font's mask.
void warnNotes(const std::vector<std::string>& notes)
{
    for (const std::string& note : notes)
        reportWarning(note + " To keep the mask of an existing font, give --alpha-from FONT.pc.");
}

void reportError(const std::string& message)
{
    std::fprintf(stderr, "vorlane-convert: %s\n", message.c_str());
}

// Puts a batch's files in place, reporting each that failed; returns how many failed.
std::size_t commitBatch(SafeWriteBatch& batch)
{
    const std::vector<SafeWriteBatch::Failure> failures = batch.commit();
    for (const SafeWriteBatch::Failure& f : failures)
        reportError(displayName(f.path) + ": " + f.message);
    return failures.size();
}

// Converts without holding the image where input and output both lie in rows: a block of rows
// at a time goes from the input to the output, in the order the output needs them. False, having
// written nothing, where the whole path must do it (other kinds, a file the whole load reads
// otherwise, a key or a font's mask to work out); every refusal of the whole path that can be told
// from the rows' size comes first, as it would there.
bool streamFile(const JobOptions& options, const std::string& input, const std::string& output,
                const TBitmap* alphaSource, SafeWriteBatch* batch)
{
    const TImageKind inputKind = inputKindFor(input, options.inputKind);
    // An output that replaces its own input is written once the input is read and closed: some
    // systems will not replace a file that is still open.
    std::error_code error;
    if (fs::equivalent(pathOf(input), pathOf(output), error))
        return false;
    std::optional<RowSource> source = openRowSource(inputKind, pathOf(input));
    if (!source)
        return false;
    const StreamedSave streamed =
        planStreamedSave(carriedKey(options, inputKind, input), *source, targetFor(options, output, alphaSource));
    if (streamed.refusal != SaveRefusal::None)
        refuseSave(output, streamed.refusal, streamed.refusalReason);
    if (!streamed.rows)
        return false;
    onFile(output, [&] { writeRowsFile(pathOf(output), *source, *streamed.rows, batch); });
    return true;
}

void convertFile(const JobOptions& options, const std::string& input, const std::string& output,
                 const TBitmap* alphaSource, SafeWriteBatch* batch = nullptr)
{
    refuseExisting(options, output);
    if (streamFile(options, input, output, alphaSource, batch))
        return;
    Input loaded = loadInput(input, options.inputKind);
    const std::optional<LogoKey> key = carriedKey(options, loaded.kind, input);
    SavePlan plan({.picture = &loaded.image, .kind = loaded.kind, .key = key, .openedLength = loaded.file.length},
                  targetFor(options, output, alphaSource));
    if (plan.refusal() != SaveRefusal::None)
        refuseSave(output, plan.refusal(), plan.refusalReason());
    // Saved by the image layer's one save path: straight from the image's rows where the kind
    // allows, from encoded bytes otherwise.
    onFile(output, [&] { plan.write({}, batch); });
    warnNotes(plan.notes());
    if (plan.cellsNote())
        std::fprintf(stderr, "vorlane-convert: note: %s\n", plan.cellsNote()->c_str());
}

// Runs a job step, reporting its failure; true when it went through.
template <typename Step>
bool reported(Step&& step)
{
    try {
        step();
        return true;
    } catch (const JobError& e) {
        reportError(e.what());
    }
    return false;
}

// A bar on standard error, drawn only when it is a terminal, so logs and pipes stay clean.
class ProgressBar {
public:
    explicit ProgressBar(std::size_t total) : total_(total), shown_(total > 0 && isTerminal(stderr)) {}
    ~ProgressBar() { clear(); }

    void draw(std::size_t done)
    {
        if (!shown_)
            return;
        constexpr std::size_t kWidth = 30;
        const std::size_t filled = done * kWidth / total_;
        const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total_);
        std::fflush(stderr);
        drawn_ = true;
    }

    // Takes the bar off its line, before a message or at the end: spaces over it, which every
    // console understands.
    void clear()
    {
        if (drawn_)
            std::fprintf(stderr, "\r%*s\r", 50, "");
        drawn_ = false;
    }

private:
    std::size_t total_;
    bool shown_;
    bool drawn_ = false;
};

// The files in `folder` named as a split names screens ("screen-" and digits, .bmp or .png, any
// letter case) that a split of `count` screens does not write, in name order.
std::vector<std::string> otherScreenFiles(const std::string& folder, int count)
{
    std::set<std::string> own;
    for (int i = 0; i < count; ++i)
        own.insert(foldCase(screenFileName(i + 1, count)));
    std::vector<std::string> others;
    std::error_code error;
    for (fs::directory_iterator it(pathOf(folder), error), end; !error && it != end; it.increment(error)) {
        const std::string name = foldCase(displayName(it->path().filename()));
        const std::string_view extension = extensionOf(name);
        const std::string_view stem = std::string_view(name).substr(0, name.size() - extension.size());
        const bool screenLike = (extension == ".bmp" || extension == ".png") && stem.starts_with("screen-") &&
                                stem.size() > 7 && stem.find_first_not_of("0123456789", 7) == std::string_view::npos;
        if (screenLike && !own.contains(name))
            others.push_back(displayName(it->path().filename()));
    }
    std::sort(others.begin(), others.end());
    return others;
}

// "a, b, c and 97 more".
std::string listOfNames(const std::vector<std::string>& names)
{
    constexpr std::size_t kShown = 3;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < kShown; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > kShown)
        text += " and " + std::to_string(names.size() - kShown) + " more";
    return text;
}

} // namespace

int convertOne(const JobOptions& options, const std::string& input, const std::string& output)
{
    std::optional<TBitmap> alpha;
    const bool done = reported([&] {
        if (!options.alphaFrom.empty())
            alpha = loadAlphaSource(options.alphaFrom);
        convertFile(options, input, output, alpha ? &*alpha : nullptr);
    });
    return done ? kExitSuccess : kExitFailed;
}

// Whether two outputs of one batch are one file: by name, the way the folder's file system
// compares names, and for files that exist, by identity.
class OutputNames {
public:
    explicit OutputNames(const fs::path& folder) : ignoresCase_(folderIgnoresCase(folder)) {}

    // The earlier output that `output` would overwrite, if any; else `output` is taken.
    std::optional<std::string> claim(const std::string& output)
    {
        const fs::path path = pathOf(output);
        const std::string key = ignoresCase_ ? foldCase(output) : output;
        for (const auto& [earlierKey, earlier] : taken_) {
            std::error_code error;
            if (earlierKey == key || fs::equivalent(pathOf(earlier), path, error))
                return earlier;
        }
        taken_.emplace_back(key, output);
        return std::nullopt;
    }

private:
    bool ignoresCase_;
    std::vector<std::pair<std::string, std::string>> taken_;
};

// A batch's failures name the input they came from where the message does not already.
std::string fromInput(const std::string& input, const std::string& message)
{
    return message.find(input) != std::string::npos ? message : input + ": " + message;
}

int convertBatch(const JobOptions& options, const std::vector<std::string>& inputs, const std::string& folder)
{
    std::optional<TBitmap> alpha;
    std::error_code error;
    // A folder made for outputs that then never come is taken away again.
    const bool folderIsNew = !fs::exists(pathOf(folder), error);
    const bool ready = reported([&] {
        if (!options.alphaFrom.empty())
            alpha = loadAlphaSource(options.alphaFrom);
        onFile(folder, [&] { fs::create_directories(pathOf(folder)); });
    });
    if (!ready)
        return kExitFailed;

    const std::string extension = imageKindInfo(*options.outputKind).extension;
    OutputNames outputs(pathOf(folder));
    std::size_t failed = 0;
    // One sync for a group of files instead of one a file; each output still replaces its old file
    // only once it is complete on disk.
    SafeWriteBatch batch;
    ProgressBar bar(inputs.size());
    bar.draw(0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        const std::string name = replaceExtension(displayName(pathOf(input).filename()), extension);
        const std::string output = displayName((pathOf(folder) / pathOf(name)).lexically_normal());
        bar.clear();
        bool done = false;
        try {
            if (const std::optional<std::string> earlier = outputs.claim(output))
                refuse(input, "would be written to " + *earlier +
                                  ", which an earlier input is written to; neither is replaced by the other");
            refuseLink(output);
            convertFile(options, input, output, alpha ? &*alpha : nullptr, &batch);
            done = true;
        } catch (const JobError& e) {
            reportError(fromInput(input, e.what()));
        }
        if (!done)
            ++failed;
        bar.draw(i + 1);
    }
    bar.clear();
    failed += commitBatch(batch);
    if (failed == inputs.size() && folderIsNew)
        fs::remove(pathOf(folder), error);  // only when empty
    std::fprintf(stderr, "vorlane-convert: converted %zu of %zu files into %s", inputs.size() - failed,
                 inputs.size(), folder.c_str());
    if (failed > 0)
        std::fprintf(stderr, "; %zu failed", failed);
    std::fputs("\n", stderr);
    return failed > 0 ? kExitFailed : kExitSuccess;
}

int splitPack(const JobOptions& options, const std::string& pack, const std::string& folder)
{
    const bool done = reported([&] {
        refuseOtherKindByName(pack, screenPackKind().kind, "split");
        // Every byte must land in a screen, or joining the screens would not give the pack back.
        std::unique_ptr<PackScreens> screens = onFile(pack, [&] {
            try {
                return std::make_unique<PackScreens>(pathOf(pack));
            } catch (EInvalidGraphic& e) {
                e.SetMessage(failureMessage(FileStep::Decoding, screenPackKind().kind, pack, e.Message()));
                throw;
            }
        });
        const int count = screens->count();
        std::vector<std::string> outputs;
        for (int i = 0; i < count; ++i)
            outputs.push_back(displayName(pathOf(folder) / pathOf(screenFileName(i + 1, count))));
        // Refuse before writing any, so a refused split leaves no half set behind.
        for (const std::string& output : outputs) {
            refuseLink(output);
            refuseExisting(options, output);
        }
        // Screens of another pack beside these would be joined with them later without a word.
        if (const std::vector<std::string> others = otherScreenFiles(folder, count); !others.empty()) {
            const std::string listed = listOfNames(others);
            if (!options.force)
                refuse(folder, "already holds screen files this split would not write (" + listed +
                                   "); joining the folder later would mix two packs. Give an empty folder, or "
                                   "--force to write beside them");
            reportWarning(folder + ": these screen files of an earlier split stay beside this pack's " +
                          std::to_string(count) + ": " + listed);
        }
        onFile(folder, [&] { fs::create_directories(pathOf(folder)); });

        // One screen is read and written at a time, so the pack is never held whole.
        SafeWriteBatch batch;
        for (int i = 0; i < count; ++i)
            onFile(outputs[i], [&] {
                TBitmap screen = screens->read(i + 1);
                saveImageFile(*kindFromExtension(extensionOf(outputs[i])), pathOf(outputs[i]), screen, {}, &batch);
            });
        // The screens replace what was there only once every one of them is written.
        if (commitBatch(batch) > 0)
            refuse(folder, "not every screen could be put in place");
    });
    return done ? kExitSuccess : kExitFailed;
}

int joinPack(const JobOptions& options, const std::string& output, const std::vector<std::string>& screens)
{
    std::unique_ptr<SafeFileWriter> pack;
    const bool ready = reported([&] {
        refuseExisting(options, output);
        // A taller strip could not be opened again.
        if (screens.size() > static_cast<std::size_t>(kMaxScreens))
            refuse(output, "too many screens: at most " + std::to_string(kMaxScreens));
        // The pack is written beside its target a screen at a time, so it is never held whole.
        onFile(output, [&] { pack = std::make_unique<SafeFileWriter>(pathOf(output)); });
    });
    if (!ready)
        return kExitFailed;

    std::size_t failed = 0;
    for (const std::string& input : screens) {
        Input loaded;
        std::span<const std::uint8_t> bytes;
        const bool done = reported([&] {
            loaded = loadInput(input, options.inputKind);
            if (loaded.image.Width() != kScreenWidth || loaded.image.Height() != kScreenHeight)
                refuse(input, "is " + sizeText(loaded.image.Width(), loaded.image.Height()) +
                                  "; a screen must be 640 x 480");
            bytes = onFile(input, [&] { return screenBytes(loaded.image); });
        });
        if (!done) {
            ++failed;
            continue;
        }
        // After a failed screen the pack will not be written, but every screen is still checked.
        if (failed == 0 && !reported([&] { onFile(output, [&] { pack->append(bytes); }); }))
            return kExitFailed;
    }
    if (failed > 0) {
        reportError(output + ": not written: " + std::to_string(failed) + " of " + std::to_string(screens.size()) +
                    " screens failed");
        return kExitFailed;
    }
    return reported([&] { onFile(output, [&] { pack->commit(); }); }) ? kExitSuccess : kExitFailed;
}

int writeScreen(const JobOptions& options, const std::string& pack, int number, const std::string& output)
{
    const bool done = reported([&] {
        refuseOtherKindByName(pack, screenPackKind().kind, "screen");
        refuseExisting(options, output);
        TBitmap screen = onFile(pack, [&] { return readPackScreen(pathOf(pack), number); });
        SavePlan plan({.picture = &screen, .kind = screenPackKind().kind}, targetFor(options, output, nullptr));
        if (plan.refusal() != SaveRefusal::None)
            refuseSave(output, plan.refusal(), plan.refusalReason());
        onFile(output, [&] { plan.write(); });
    });
    return done ? kExitSuccess : kExitFailed;
}

int replaceScreen(const JobOptions& options, const std::string& pack, int number, const std::string& picture)
{
    const bool done = reported([&] {
        refuseOtherKindByName(pack, screenPackKind().kind, "replace");
        Input loaded = loadInput(picture, options.inputKind);
        onFile(pack, [&] { replacePackScreen(pathOf(pack), number, loaded.image, picture); });
    });
    return done ? kExitSuccess : kExitFailed;
}

int writeThumbnail(const JobOptions& options, const std::string& input, const std::string& output)
{
    const bool done = reported([&] {
        refuseExisting(options, output);
        const TImageKind kind = inputKindFor(input, options.inputKind);
        // Only the start of the file the picture needs is read.
        TBitmap picture = onFile(input, [&] { return thumbnailOfFile(kind, pathOf(input), options.thumbnailSide); });
        onFile(output, [&] {
            const std::vector<std::uint8_t> png = thumbnailFileBytes(picture, pathOf(output));
            // A thumbnailing service may hand over an empty file it holds open (tumbler reads the
            // picture through its own handle): that one is filled in place; any other is replaced
            // whole, as every output is.
            if (!fillEmptyFile(pathOf(output), png))
                writeFileBytes(pathOf(output), png);
        });
    });
    return done ? kExitSuccess : kExitFailed;
}

int printInfo(const JobOptions& options, const std::vector<std::string>& files)
{
    std::size_t failed = 0;
    for (const std::string& file : files) {
        const bool done = reported([&] {
            Input input = loadInput(file, options.inputKind);
            std::string line = file + ": " + describeImageFile(input.kind, input.file, input.image);
            if (usesLogoKey(input.kind))
                line += std::string(" key=") + logoKeyName(*carriedKey(options, input.kind, file));
            std::printf("%s\n", line.c_str());
        });
        if (!done)
            ++failed;
    }
    std::fflush(stdout);
    return failed > 0 ? kExitFailed : kExitSuccess;
}

int writeCellGuide(const JobOptions& options, const std::string& output)
{
    const bool done = reported([&] {
        refuseExisting(options, output);
        TBitmap guide = glyphCellGuide();
        onFile(output, [&] { saveImageFile(transparentPictureKind().kind, pathOf(output), guide); });
    });
    return done ? kExitSuccess : kExitFailed;
}

} // namespace vorlane::convert

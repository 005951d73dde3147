#include "convert_jobs.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "image/errors.h"
#include "image/file_io.h"
#include "image/game_formats.h"

namespace vorlane::convert {

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kScreenBytes = std::uint64_t{kScreenRowBytes} * kScreenHeight;  // 614400

// A failure of one file: the file's name and the reason, shown as "FILE: REASON".
class TJobError : public std::runtime_error {
public:
    TJobError(std::string file, const std::string& reason)
        : std::runtime_error(reason), file_(std::move(file)) {}
    const std::string& File() const { return file_; }

private:
    std::string file_;
};

void reportError(const std::string& file, const std::string& reason)
{
    std::fprintf(stderr, "vorlane-convert: %s: %s\n", file.c_str(), reason.c_str());
}

bool isFileError(const std::exception& e)
{
    return dynamic_cast<const EFOpenError*>(&e) || dynamic_cast<const EFCreateError*>(&e) ||
           dynamic_cast<const EReadError*>(&e) || dynamic_cast<const EWriteError*>(&e) ||
           dynamic_cast<const EInOutError*>(&e);
}

// Runs `step`; any failure becomes a TJobError naming `file`. File errors carry their own wording;
// the others are put after `doing`, which says what was being done with the file.
template <typename Step>
auto onFile(const std::string& file, const std::string& doing, Step&& step) -> decltype(step())
{
    try {
        return step();
    } catch (const TJobError&) {
        throw;
    } catch (const EDecompressionError&) {
        throw TJobError(file, doing + ": the zlib stream is damaged");
    } catch (const ECompressionError& e) {
        throw TJobError(file, doing + ": " + e.Message());
    } catch (const EZlibError& e) {
        // The one inflate failure left: the stream does not end where the size field says.
        throw TJobError(file, doing + ": the zlib stream is cut short or holds more than the size field says (" +
                                  e.Message() + ")");
    } catch (const Exception& e) {
        throw TJobError(file, isFileError(e) ? e.Message() : doing + ": " + e.Message());
    } catch (const std::bad_alloc&) {
        throw TJobError(file, doing + ": out of memory");
    } catch (const fs::filesystem_error& e) {
        throw TJobError(file, e.code().message());
    } catch (const std::exception& e) {
        throw TJobError(file, doing + ": " + e.what());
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

bool isRawKind(TImageKind kind)
{
    return kind == ikLogoRaw || kind == ikSkyRaw;
}

std::uint64_t rawLength(TImageKind kind)
{
    return kind == ikLogoRaw ? kLogoPayloadBytes : kSkyPayloadBytes;
}

bool pathExists(const std::string& path)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

void refuseExisting(const TJobOptions& options, const std::string& output)
{
    if (!options.force && pathExists(output))
        throw TJobError(output, "already exists (give --force to replace it)");
}

// The kind a name says; ".raw" is told apart by the file's length, as the Open command does.
TImageKind kindFromName(const std::string& path)
{
    std::optional<TImageKind> kind = kindFromExtension(extensionOf(path));
    if (!kind)
        throw TJobError(path, "cannot tell the file's kind from its name (give it with --input-kind)");
    if (*kind != ikLogoRaw)
        return *kind;
    std::uint64_t length = onFile(path, "cannot measure it", [&] { return probeFileSize(path); });
    std::optional<TImageKind> raw = rawKindFromLength(length);
    if (!raw)
        throw TJobError(path, "wrong size for a RAW file: " + std::to_string(length) +
                                  " bytes (a logo RAW has 393216, a sky RAW 196608)");
    return *raw;
}

struct TInput {
    TImageKind kind = ikBmp;
    std::uint64_t fileLength = 0;
    std::optional<std::uint32_t> pakSizeField;
    TBitmap image;
};

TInput loadInput(const std::string& path, std::optional<TImageKind> forcedKind)
{
    TInput input;
    input.kind = forcedKind ? *forcedKind : kindFromName(path);
    std::vector<std::uint8_t> bytes = onFile(path, "cannot read it", [&] { return readWholeFile(path); });
    input.fileLength = bytes.size();
    // No tolerance on RAW lengths, also when the kind was forced or the file changed since it was measured.
    if (isRawKind(input.kind) && bytes.size() != rawLength(input.kind))
        throw TJobError(path, "wrong size for " + article(input.kind) + ": " + std::to_string(bytes.size()) +
                                  " bytes, not " + std::to_string(rawLength(input.kind)));
    if (input.kind == ikLogoPak && bytes.size() >= 4)
        input.pakSizeField = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                             std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    onFile(path, "cannot read it as " + article(input.kind), [&] { decodeImage(input.kind, bytes, input.image); });
    return input;
}

// A file that decodes to nothing (a zero-byte BMP, an STR shorter than one row) would otherwise
// become a blank game file without a word.
void refuseEmpty(const std::string& path, const TBitmap& image)
{
    if (image.Empty())
        throw TJobError(path, "holds no image (" + sizeText(image.Width(), image.Height()) + ")");
}

// The forced kind, or the one the output's name says; ".raw" is chosen by the image's size.
TImageKind outputKindFor(const std::string& output, std::optional<TImageKind> forcedKind, const TBitmap& image)
{
    if (forcedKind)
        return *forcedKind;
    std::optional<TImageKind> kind = kindFromExtension(extensionOf(output));
    if (!kind)
        throw TJobError(output, "cannot tell the kind to write from the name (give it with --kind)");
    if (*kind != ikLogoRaw)
        return *kind;
    std::optional<TImageKind> raw = rawKindFromImage(image.Width(), image.Height());
    if (!raw)
        throw TJobError(output, "a RAW file holds a 512 x 256 logo or a 256 x 256 sky; the image is " +
                                    sizeText(image.Width(), image.Height()));
    return *raw;
}

// A name that says another kind than the job reads is a mistake more likely than a file of that
// kind under an odd name.
void refuseOtherKindByName(const std::string& path, TImageKind kind, const std::string& job)
{
    std::string_view extension = extensionOf(path);
    std::optional<TImageKind> named = kindFromExtension(extension);
    if (named && *named != kind)
        throw TJobError(path, job + " takes " + article(kind) + " (" + imageKindInfo(kind).extension + "), not a " +
                                  std::string(extension) + " file");
}

TBitmap loadAlphaSource(const std::string& path)
{
    refuseOtherKindByName(path, ikFontPc, "--alpha-from");
    TBitmap font = loadInput(path, ikFontPc).image;
    if (font.Width() != 256 || font.Height() != 256 || font.BitDepth() != bd32Bit)
        throw TJobError(path, "is not a 256 x 256 font");
    return font;
}

// Paint programs drop the font's fourth byte, which the game uses as the letters' mask; take it
// back from the original font instead of rebuilding it from the colours.
void copyAlpha(TBitmap& original, TBitmap& image)
{
    image.SetBitDepth(bd32Bit);
    if (image.Width() != original.Width() || image.Height() != original.Height())
        throw EInvalidGraphic("the image is " + sizeText(image.Width(), image.Height()) + ", the original font " +
                              sizeText(original.Width(), original.Height()));
    for (int r = 0; r < image.Height(); ++r) {
        std::uint8_t* to = image.ScanRow(r);
        const std::uint8_t* from = original.ScanRow(r);
        for (int x = 0; x < image.Width(); ++x)
            to[4 * x + 3] = from[4 * x + 3];
    }
}

// Writes one output now, or stages it in `batch`, which puts all its files in place at once.
void writeOutput(const std::string& path, std::span<const std::uint8_t> bytes, SafeWriteBatch* batch = nullptr)
{
    onFile(path, "cannot write it", [&] {
        if (batch)
            batch->stage(path, bytes);
        else
            safeWriteFile(path, bytes);
    });
}

// Puts a batch's files in place, reporting each that failed; returns how many failed.
std::size_t commitBatch(SafeWriteBatch& batch)
{
    const std::vector<SafeWriteBatch::Failure> failures = batch.commit();
    for (const SafeWriteBatch::Failure& f : failures)
        reportError(f.path, f.message);
    return failures.size();
}

void convertFile(const TJobOptions& options, const std::string& input, const std::string& output,
                 TBitmap* alphaSource, SafeWriteBatch* batch = nullptr)
{
    refuseExisting(options, output);
    TBitmap image = loadInput(input, options.inputKind).image;
    refuseEmpty(input, image);
    TImageKind kind = outputKindFor(output, options.outputKind, image);
    if (std::optional<std::string> mismatch = sizeMismatch(kind, image))
        throw TJobError(output, *mismatch);
    std::vector<std::uint8_t> bytes = onFile(output, "cannot make " + article(kind) + " of " + input, [&] {
        if (kind == ikBmp && options.depth)
            image.SetBitDepth(*options.depth);
        if (kind == ikFontPc && alphaSource)
            copyAlpha(*alphaSource, image);
        return encodeImage(kind, image);
    });
    writeOutput(output, bytes, batch);
}

// Runs a job step, reporting its failure; true when it went through.
template <typename Step>
bool reported(Step&& step)
{
    try {
        step();
        return true;
    } catch (const TJobError& e) {
        reportError(e.File(), e.what());
    }
    return false;
}

// A bar on standard error, drawn only when it is a terminal, so logs and pipes stay clean.
class TProgressBar {
public:
    explicit TProgressBar(std::size_t total) : total_(total), shown_(total > 0 && isatty(STDERR_FILENO)) {}
    ~TProgressBar() { clear(); }

    void draw(std::size_t done)
    {
        if (!shown_)
            return;
        constexpr std::size_t kWidth = 30;
        std::size_t filled = done * kWidth / total_;
        std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '.');
        std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total_);
        std::fflush(stderr);
        drawn_ = true;
    }

    // Takes the bar off its line, before a message or at the end.
    void clear()
    {
        if (drawn_)
            std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

private:
    std::size_t total_;
    bool shown_;
    bool drawn_ = false;
};

} // namespace

std::string screenFileName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "screen-%02d.bmp", number);
    return name;
}

int convertOne(const TJobOptions& options, const std::string& input, const std::string& output)
{
    std::optional<TBitmap> alpha;
    bool done = reported([&] {
        if (!options.alphaFrom.empty())
            alpha = loadAlphaSource(options.alphaFrom);
        convertFile(options, input, output, alpha ? &*alpha : nullptr);
    });
    return done ? kExitSuccess : kExitFailed;
}

int convertBatch(const TJobOptions& options, const std::vector<std::string>& inputs, const std::string& folder)
{
    std::optional<TBitmap> alpha;
    bool ready = reported([&] {
        onFile(folder, "cannot make the folder", [&] { fs::create_directories(folder); });
        if (!options.alphaFrom.empty())
            alpha = loadAlphaSource(options.alphaFrom);
    });
    if (!ready)
        return kExitFailed;

    const std::string extension = imageKindInfo(*options.outputKind).extension;
    std::set<std::string> written;  // outputs of this run, which a later input must not replace
    std::size_t failed = 0;
    // One sync for the whole batch instead of one a file; each output still replaces its old file
    // only once it is complete on disk.
    SafeWriteBatch batch;
    TProgressBar bar(inputs.size());
    bar.draw(0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        std::string name = replaceExtension(fs::path(input).filename().string(), extension);
        std::string output = (fs::path(folder) / name).lexically_normal().string();
        bar.clear();
        bool done = reported([&] {
            if (written.contains(output))
                throw TJobError(input, "has the same base name as an earlier input; " + output +
                                           " is not replaced");
            convertFile(options, input, output, alpha ? &*alpha : nullptr, &batch);
            written.insert(output);
        });
        if (!done)
            ++failed;
        bar.draw(i + 1);
    }
    bar.clear();
    failed += commitBatch(batch);
    std::fprintf(stderr, "vorlane-convert: converted %zu of %zu files into %s", inputs.size() - failed,
                 inputs.size(), folder.c_str());
    if (failed > 0)
        std::fprintf(stderr, "; %zu failed", failed);
    std::fputs("\n", stderr);
    return failed > 0 ? kExitFailed : kExitSuccess;
}

int splitPack(const TJobOptions& options, const std::string& pack, const std::string& folder)
{
    bool done = reported([&] {
        refuseOtherKindByName(pack, ikScreenStr, "split");
        TInput input = loadInput(pack, ikScreenStr);
        // Every byte must land in a screen, or joining the screens would not give the pack back.
        if (input.fileLength == 0 || input.fileLength % kScreenBytes != 0)
            throw TJobError(pack, "is not a whole number of 640 x 480 screens (" +
                                      std::to_string(input.fileLength) + " bytes; one screen is " +
                                      std::to_string(kScreenBytes) + ")");
        TBitmap& strip = input.image;
        const int screens = strip.Height() / kScreenHeight;
        std::vector<std::string> outputs;
        for (int i = 0; i < screens; ++i)
            outputs.push_back((fs::path(folder) / screenFileName(i + 1)).string());
        // Refuse before writing any, so a refused split leaves no half set behind.
        for (const std::string& output : outputs)
            refuseExisting(options, output);
        onFile(folder, "cannot make the folder", [&] { fs::create_directories(folder); });

        const std::size_t stride = strip.Stride();
        SafeWriteBatch batch;
        for (int i = 0; i < screens; ++i) {
            std::vector<std::uint8_t> bytes = onFile(outputs[i], "cannot make the screen's BMP", [&] {
                std::vector<std::uint8_t> pixels(stride * kScreenHeight);
                for (int r = 0; r < kScreenHeight; ++r)
                    std::memcpy(pixels.data() + r * stride, strip.ScanRow(i * kScreenHeight + r), stride);
                TBitmap screen;
                screen.Assign(kScreenWidth, kScreenHeight, strip.Format(), std::move(pixels));
                return encodeImage(ikBmp, screen);
            });
            writeOutput(outputs[i], bytes, &batch);
        }
        // The screens replace what was there only once every one of them is written.
        if (commitBatch(batch) > 0)
            throw TJobError(folder, "not every screen could be put in place");
    });
    return done ? kExitSuccess : kExitFailed;
}

int joinPack(const TJobOptions& options, const std::string& output, const std::vector<std::string>& screens)
{
    bool ready = reported([&] {
        refuseExisting(options, output);
        // A taller strip could not be opened again.
        if (screens.size() > static_cast<std::size_t>(kMaxBitmapSide / kScreenHeight))
            throw TJobError(output, "too many screens: at most " + std::to_string(kMaxBitmapSide / kScreenHeight));
    });
    if (!ready)
        return kExitFailed;

    std::vector<std::uint8_t> pack;
    std::size_t failed = 0;
    for (const std::string& input : screens) {
        bool done = reported([&] {
            TBitmap image = loadInput(input, options.inputKind).image;
            if (image.Width() != kScreenWidth || image.Height() != kScreenHeight)
                throw TJobError(input, "is " + sizeText(image.Width(), image.Height()) +
                                           "; a screen must be 640 x 480");
            std::vector<std::uint8_t> bytes =
                onFile(input, "cannot make a screen of it", [&] { return encodeImage(ikScreenStr, image); });
            pack.insert(pack.end(), bytes.begin(), bytes.end());
        });
        if (!done)
            ++failed;
    }
    if (failed > 0) {
        reportError(output, "not written: " + std::to_string(failed) + " of " + std::to_string(screens.size()) +
                                " screens failed");
        return kExitFailed;
    }
    return reported([&] { writeOutput(output, pack); }) ? kExitSuccess : kExitFailed;
}

namespace {

std::string depthText(const TBitmap& image)
{
    switch (image.BitDepth()) {
    case bd1Bit: return "1";
    case bd4Bit: return "4";
    case bd8Bit: return "8";
    case bd15Bit: return "15";
    case bd16Bit: return "16";
    case bd24Bit: return "24";
    case bd32Bit: return "32";
    case bdDevice:
    case bdCustom: break;
    }
    return std::to_string(image.BitsPerPixel());
}

} // namespace

int printInfo(const TJobOptions& options, const std::vector<std::string>& files)
{
    std::size_t failed = 0;
    for (const std::string& file : files) {
        bool done = reported([&] {
            TInput input = loadInput(file, options.inputKind);
            std::string line = file + ": kind=" + imageKindInfo(input.kind).name +
                               " width=" + std::to_string(input.image.Width()) +
                               " height=" + std::to_string(input.image.Height()) +
                               " depth=" + depthText(input.image);
            if (input.kind == ikLogoPak && input.pakSizeField)
                line += " size-field=" + std::to_string(*input.pakSizeField) +
                        " stream-bytes=" + std::to_string(input.fileLength - 4);
            if (input.kind == ikScreenStr) {
                line += " screens=" + std::to_string(input.fileLength / kScreenBytes);
                if (input.fileLength % kScreenBytes != 0)
                    line += " extra-bytes=" + std::to_string(input.fileLength % kScreenBytes);
            }
            std::printf("%s\n", line.c_str());
        });
        if (!done)
            ++failed;
    }
    std::fflush(stdout);
    return failed > 0 ? kExitFailed : kExitSuccess;
}

} // namespace vorlane::convert

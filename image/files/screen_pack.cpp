// Reads untrusted input: the length and the bytes of STR screen packs.
#include "image/files/screen_pack.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/memory.h"
#include "image/system/text.h"
#include "image/kinds/kind.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"

namespace vorlane {

namespace {

enum class ScreenJob { Reading, Replacing };

// Runs one step of a screen job; a failure keeps its class and gains what was being done: "Cannot
// replace screen 3 of "a.str" with "b.png". <reason>".
template <typename Step>
auto onScreen(ScreenJob job, int number, std::string_view pack, std::string_view picture, Step&& run)
    -> decltype(run())
{
    const auto message = [&](std::string_view reason) {
        std::string text = job == ScreenJob::Reading ? "Cannot read screen " : "Cannot replace screen ";
        text.append(std::to_string(number)).append(" of \"").append(pack).append("\"");
        if (!picture.empty())
            text.append(" with \"").append(picture).append("\"");
        return text.append(". ").append(asSentence(std::string(reason)));
    };
    try {
        return run();
    } catch (Exception& e) {
        e.SetMessage(message(e.Message()));
        throw;
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(message(kMsgOutOfMemory));
    }
}

// Refuses a number the pack has no screen for, saying which numbers it has.
void checkNumber(int number, int count)
{
    if (number >= 1 && number <= count)
        return;
    const std::string has = count == 1 ? "1 screen, number 1" : std::to_string(count) + " screens, numbered 1 to " +
                                                                    std::to_string(count);
    throw EInvalidGraphic("There is no screen " + std::to_string(number) + ": the pack holds " + has + ".");
}

std::uint64_t screenOffset(int number)
{
    return std::uint64_t(number - 1) * kScreenBytes;
}

} // namespace

PackScreens::PackScreens(const std::filesystem::path& pack)
    : path_(pack), file_(std::make_unique<sys::InputFile>(pack)), count_(wholeScreens(file_->length()))
{
}

PackScreens::~PackScreens() = default;

TBitmap PackScreens::read(int number)
{
    checkNumber(number, count_);
    PixelStore store = withMemory([] { return PixelStore::unfilled(std::size_t(kScreenBytes)); });
    readExactlyAt(*file_, path_, screenOffset(number), store.data(), store.size());
    // The file's words are the 15-bit depth's, bit 15 included.
    BitmapFormat format;
    format.bitsPerPixel = 16;
    TBitmap screen;
    screen.AssignStore(kScreenWidth, kScreenHeight, std::move(format), std::move(store));
    return screen;
}

TBitmap readPackScreen(const std::filesystem::path& pack, int number)
{
    return onScreen(ScreenJob::Reading, number, displayName(pack), {}, [&] { return PackScreens(pack).read(number); });
}

void replacePackScreen(const std::filesystem::path& pack, int number, TBitmap& picture, std::string_view pictureName)
{
    onScreen(ScreenJob::Replacing, number, displayName(pack), pictureName, [&] {
        auto file = std::make_unique<sys::InputFile>(pack);
        const std::uint64_t length = file->length();
        checkNumber(number, wholeScreens(length));
        const std::span<const std::uint8_t> screen = screenBytes(picture);
        // Refuses a target it may not replace (read-only, not a regular file) before writing.
        SafeFileWriter writer(pack);
        // The other screens are copied as they lie, by the system itself where it can.
        const std::uint64_t at = screenOffset(number);
        writer.appendFrom(*file, pack, 0, at);
        writer.append(screen);
        writer.appendFrom(*file, pack, at + kScreenBytes, length - at - kScreenBytes);
        // Some systems will not replace a file that is still open.
        file.reset();
        writer.commit();
    });
}

void replaceStripScreen(TBitmap& strip, int number, TBitmap& picture, std::string_view packName,
                        std::string_view pictureName)
{
    onScreen(ScreenJob::Replacing, number, packName, pictureName, [&] {
        // The strip is checked as the pack of its rows would be: whole screens only.
        if (strip.Width() != kScreenWidth)
            throw EInvalidGraphic("The pack's screens are 640 pixels wide; this one shows " +
                                  std::to_string(strip.Width()) + ".");
        checkNumber(number, wholeScreens(std::uint64_t(strip.Height()) * kScreenRowBytes));
        const std::span<const std::uint8_t> screen = screenBytes(picture);
        strip.SetBitDepth(bd15Bit);
        if (strip.BitDepth() != bd15Bit)
            throw EInvalidGraphic(kMsgInvalidPixelFormat);
        const int top = (number - 1) * kScreenHeight;
        for (int r = 0; r < kScreenHeight; ++r)
            std::memmove(strip.ScanRow(top + r), screen.data() + std::size_t(r) * kScreenRowBytes, kScreenRowBytes);
    });
}

} // namespace vorlane

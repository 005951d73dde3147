// One screen of a TR5 screen pack read or replaced on its own, as level builders edit packs: the
// other screens are never decoded, and a replaced pack is written by copying them as they lie.
// Screens are numbered from 1, in pack order, as the game and the user count them.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "image/system/platform.h"
#include "image/core/bitmap.h"

namespace vorlane {

// A screen pack on disk, opened to read its screens one at a time, so that no more than one
// screen is ever held. Fails with EFOpenError as any file that cannot be opened, and with
// EInvalidGraphic (wholeScreens) when the pack is not a whole, non-zero number of screens.
class PackScreens {
public:
    explicit PackScreens(const std::filesystem::path& pack);
    ~PackScreens();
    PackScreens(const PackScreens&) = delete;
    PackScreens& operator=(const PackScreens&) = delete;

    int count() const { return count_; }
    // Screen `number` as a 640 x 480 15-bit image, bit 15 of its words kept. Fails with
    // EInvalidGraphic for a number outside 1 to count(), with EReadError when the file became
    // shorter since it was opened.
    TBitmap read(int number);

private:
    std::filesystem::path path_;
    std::unique_ptr<sys::InputFile> file_;
    int count_ = 0;
};

// Screen `number` of the pack at `pack`, read alone. Every failure says "Cannot read screen N of
// "PACK"." and why: the pack's length, the number and the pack's count, or the file itself.
TBitmap readPackScreen(const std::filesystem::path& pack, int number);

// Puts `picture` in place of screen `number` of the pack at `pack`: the picture must be 640 x 480,
// of any depth, and is converted to the pack's 15-bit colours as saving it as a pack does (the
// conversion stays). Every other byte of the pack stays as it lies, and the pack keeps its length.
// The pack is replaced through the safe writer, so a failure leaves it as it was. Every failure
// says "Cannot replace screen N of "PACK" with "PICTURE"." (without the picture when
// `pictureName` is empty) and why; all the checks come before anything is written.
void replacePackScreen(const std::filesystem::path& pack, int number, TBitmap& picture,
                       std::string_view pictureName = {});

// The same for a pack opened in memory: `strip` is its 640 x 480k image, which the desktop
// program shows. The strip takes the pack's 15-bit depth first, which an opened pack already has;
// `packName` and `pictureName` are what the messages call them. Nothing changes on failure.
void replaceStripScreen(TBitmap& strip, int number, TBitmap& picture, std::string_view packName,
                        std::string_view pictureName = {});

} // namespace vorlane

// Splits arbitrary screen packs into screens and joins them back, and moves a font's mask onto an
// arbitrary image: the first byte picks which, the rest is the file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/system/errors.h"
#include "image/kinds/font_mask.h"
#include "image/kinds/screens.h"
#include "image/files/load_save.h"

using namespace vorlane;

namespace {

// Packs are made of whole screens by repeating the input, so short inputs still reach the split;
// two screens only now and then, since every run moves whole screens.
void splitAndJoin(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    const std::size_t screens = bytes[0] % 8 == 0 ? 2 : 1;
    std::vector<std::uint8_t> pack(screens * kScreenBytes);
    for (std::size_t i = 0; i < pack.size(); ++i)
        pack[i] = bytes[i % bytes.size()];
    TBitmap strip;
    decodeImage(ikScreenStr, pack, strip);
    if (wholeScreens(pack.size()) != int(screens))
        __builtin_trap();
    std::vector<std::uint8_t> joined;
    for (int i = 0; i < int(screens); ++i) {
        TBitmap screen = screenOf(strip, i);
        appendScreen(joined, screen);
    }
    if (joined != pack)
        __builtin_trap();
}

// The image is a font file of the input; the mask comes from the input read backwards.
void transplant(std::span<const std::uint8_t> bytes)
{
    TBitmap image;
    decodeImage(ikFontPc, bytes, image);
    std::vector<std::uint8_t> reversed(bytes.rbegin(), bytes.rend());
    TBitmap font;
    decodeImage(ikFontPc, reversed, font);
    image.SetBitDepth(bytes.empty() || bytes[0] % 2 ? bd24Bit : bd32Bit);
    transplantAlpha(font, image);
    const std::vector<std::uint8_t> out = encodeImage(ikFontPc, image);
    for (std::size_t i = 3; i < out.size(); i += 4)
        if (out[i] != (i < reversed.size() ? reversed[i] : 0))
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    try {
        if (data[0] % 2 == 0)
            splitAndJoin(rest);
        else
            transplant(rest);
    } catch (const Exception&) {
    }
    return 0;
}

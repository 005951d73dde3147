/*
 * Keeps or rebuilds the mask of a font picture, the fourth byte the game draws its letters by.
 * transplantAlpha copies that byte, pixel by pixel, from an existing 32-bit font into an edited
 * picture of the same size. fontMaskFromColours decides whether a picture read from a file needs
 * its mask rebuilt, and setMaskFromColours rebuilds it from pure black. maskFromColoursNote words
 * the message shown after such a rebuild.
 */
#include "image/kinds/font_mask.h"

#include "image/system/errors.h"
#include "image/kinds/registry.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/rules.h"

namespace vorlane {

void transplantAlpha(const TBitmap& font, TBitmap& image)
{
    const ImageKindInfo& info = imageKindInfo(ikFontPc);
    // Both sizes are checked before the image is converted, so a refusal leaves it as it was; the
    // font's fourth byte is read directly, so it must already be 32 bits.
    if (std::optional<std::string> mismatch = sizeMismatch(ikFontPc, image.Width(), image.Height()))
        throw EInvalidGraphic(*mismatch);
    if (font.Width() != info.width || font.Height() != info.height || font.BitDepth() != bd32Bit)
        throw EInvalidGraphic("The font to take the mask from is not a 256 x 256 font.");
    image.SetBitDepth(bd32Bit);
    // After the conversion both pictures hold 4 bytes per pixel, so byte 4 * x + 3 of a row is
    // pixel x's mask in each; the font's row r starts r strides into its pixels.
    for (int r = 0; r < image.Height(); ++r) {
        std::uint8_t* to = image.ScanRow(r);
        const std::uint8_t* from = font.Pixels() + std::size_t(r) * font.Stride();
        for (int x = 0; x < image.Width(); ++x)
            to[4 * x + 3] = from[4 * x + 3];
    }
}

bool fontMaskFromColours(TImageKind source, const TBitmap& image)
{
    return !imageKindInfo(source).masked && !image.Empty() && !hasMeaningfulAlpha(image);
}

void setMaskFromColours(TBitmap& image)
{
    if (image.Empty())
        return;
    // Without alpha, the conversion itself makes the mask from the colours.
    if (!carriesAlpha(image.Format())) {
        image.SetBitDepth(bd32Bit);
        return;
    }
    // Example: a pixel (0, 0, 1) gets 255 and (0, 0, 0) gets 0, whatever alpha either carried
    // before.
    image.SetBitDepth(bd32Bit);
    for (int r = 0; r < image.Height(); ++r) {
        std::uint8_t* p = image.ScanRow(r);
        for (int x = 0; x < image.Width(); ++x, p += 4)
            p[3] = (p[0] | p[1] | p[2]) == 0 ? 0 : 255;
    }
}

std::string maskFromColoursNote(std::string_view fontName)
{
    std::string text = "\"";
    text.append(fontName);
    text.append("\" is saved. The picture has no alpha, so the font's mask was made from its colours: every "
                "black pixel is transparent in the game, every other pixel is drawn.");
    return text;
}

} // namespace vorlane

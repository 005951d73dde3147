#include "image/kinds/font_mask.h"

#include "image/system/errors.h"
#include "image/kinds/registry.h"
#include "image/kinds/rules.h"

namespace vorlane {

void transplantAlpha(TBitmap& font, TBitmap& image)
{
    const ImageKindInfo& info = imageKindInfo(ikFontPc);
    if (std::optional<std::string> mismatch = sizeMismatch(ikFontPc, image.Width(), image.Height()))
        throw EInvalidGraphic(*mismatch);
    if (font.Width() != info.width || font.Height() != info.height || font.BitDepth() != bd32Bit)
        throw EInvalidGraphic("The font to take the mask from is not a 256 x 256 font.");
    image.SetBitDepth(bd32Bit);
    for (int r = 0; r < image.Height(); ++r) {
        std::uint8_t* to = image.ScanRow(r);
        const std::uint8_t* from = font.ScanRow(r);
        for (int x = 0; x < image.Width(); ++x)
            to[4 * x + 3] = from[4 * x + 3];
    }
}

} // namespace vorlane

// Reads untrusted input: the bytes of PC font files.
#include "image/kinds/pc.h"

#include "image/system/errors.h"
#include "image/kinds/kind.h"

namespace vorlane {

std::optional<Shortfall> decodePc(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                  const ProgressCallback& progress)
{
    // Filled up with zero bytes, which show black; never longer than the font.
    std::optional<Shortfall> shortfall;
    if (file.size() < info.payloadBytes)
        shortfall = Shortfall{file.size(), info.payloadBytes};
    file.resize(info.payloadBytes);
    assignPacked(info, info.height, std::move(file), bitmap, progress);
    return shortfall;
}

std::vector<std::uint8_t> encodePc(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress)
{
    return packImage(info, bitmap, info.payloadBytes, SwapRedBlueBytes::No, progress);
}

} // namespace vorlane

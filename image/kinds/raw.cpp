// Reads untrusted input: the bytes of RAW files.
#include "image/kinds/raw.h"

#include "image/system/errors.h"
#include "image/core/pixel_transfer.h"
#include "image/kinds/kind.h"

namespace vorlane {

std::optional<Shortfall> decodeRaw(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
                                   const ProgressCallback& progress)
{
    // The length is what tells the two RAW kinds apart, so any other length is not this kind.
    if (file.size() != info.payloadBytes)
        throw EInvalidGraphic("A " + std::string(info.title) + " file must be " + std::to_string(info.payloadBytes) +
                              " bytes long; this one is " + std::to_string(file.size()) + " bytes long.");
    // The file's bytes become the pixel store, red and blue exchanged in place where the kind
    // stores red first.
    if (redFirst(info)) {
        SwapRedBlue(file.data(), static_cast<std::int64_t>(file.size() / 3));
        report(progress, CodecStep::Swapped);
    }
    assignPacked(info, info.height, std::move(file), bitmap, progress);
    return std::nullopt;
}

std::vector<std::uint8_t> encodeRaw(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress)
{
    return packImage(info, bitmap, info.payloadBytes, redFirst(info) ? SwapRedBlueBytes::Yes : SwapRedBlueBytes::No,
                     progress);
}

} // namespace vorlane

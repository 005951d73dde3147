// Reads untrusted input: the bytes of PAK files.
#include "image/pak_format.h"

#include <algorithm>

#include "image/errors.h"
#include "image/headerless.h"
#include "image/kind_rules.h"
#include "image/memory.h"
#include "image/pixel_transfer.h"
#include "image/zlib_codec.h"

namespace vorlane {

std::optional<std::uint32_t> pakSizeField(std::span<const std::uint8_t> file)
{
    if (file.size() < kPakHeaderBytes)
        return std::nullopt;
    return std::uint32_t(file[0]) | std::uint32_t(file[1]) << 8 | std::uint32_t(file[2]) << 16 |
           std::uint32_t(file[3]) << 24;
}

void decodePak(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
               const ProgressCallback& progress)
{
    const std::optional<std::uint32_t> declared = pakSizeField(file);
    if (!declared)
        throw EInvalidGraphic("This file is too short to be a PAK file: a PAK file begins with a "
                              "4-byte size field, and this one is " +
                              std::to_string(file.size()) + " bytes long.");

    // The size field never sizes memory: the image takes the first 393216 bytes whatever it says,
    // and what the stream does not fill stays zero, which shows black.
    std::vector<std::uint8_t> pixels = allocateZeroed(info.payloadBytes);
    const std::size_t room = std::min<std::size_t>(*declared, pixels.size());
    try {
        inflateBounded(file.data() + kPakHeaderBytes, file.size() - kPakHeaderBytes, pixels.data(), room, *declared);
    } catch (const EDecompressionError& e) {
        // zlib's fixed text alone does not say what is wrong with the file; keep it and say it.
        if (e.Message() != kMsgZlibError)
            throw;
        throw EDecompressionError(asSentence(e.Message()) + " The zlib stream is damaged.");
    } catch (const EZlibError& e) {
        throw EZlibError(asSentence(e.Message()) +
                         " The zlib stream is cut short or holds more than the size field says (" +
                         std::to_string(*declared) + " bytes).");
    }
    file = {};  // the compressed bytes are no longer needed
    report(progress, CodecStep::Inflated);
    copySwappingRedBlue(pixels.data(), pixels.data(), room / 3);
    report(progress, CodecStep::Swapped);
    assignPacked(info, info.height, std::move(pixels), bitmap, progress);
}

std::vector<std::uint8_t> encodePak(const ImageKindInfo& info, TBitmap& bitmap, const ProgressCallback& progress)
{
    const std::vector<std::uint8_t> payload =
        packImage(info, bitmap, info.payloadBytes, SwapRedBlueBytes::Yes, progress);
    const std::vector<std::uint8_t> stream = DeflateBuffer(payload.data(), payload.size());
    report(progress, CodecStep::Compressed);
    std::vector<std::uint8_t> file;
    file.reserve(kPakHeaderBytes + stream.size());
    file.push_back(static_cast<std::uint8_t>(info.payloadBytes));  // size field, little-endian
    file.push_back(static_cast<std::uint8_t>(info.payloadBytes >> 8));
    file.push_back(static_cast<std::uint8_t>(info.payloadBytes >> 16));
    file.push_back(static_cast<std::uint8_t>(info.payloadBytes >> 24));
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

std::string describePak(std::span<const std::uint8_t> file, std::uint64_t fileLength)
{
    const std::optional<std::uint32_t> field = pakSizeField(file);
    if (!field)
        return {};
    return " size-field=" + std::to_string(*field) + " stream-bytes=" + std::to_string(fileLength - kPakHeaderBytes);
}

} // namespace vorlane

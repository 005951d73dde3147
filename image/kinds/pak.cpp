// Reads untrusted input: the bytes of PAK files.
#include "image/kinds/pak.h"

#include <algorithm>
#include <limits>
#include <span>

#include "image/system/errors.h"
#include "image/system/memory.h"
#include "image/system/text.h"
#include "image/core/pixel_transfer.h"
#include "image/codecs/deflate.h"
#include "image/kinds/kind.h"

namespace vorlane {

std::optional<std::uint32_t> pakSizeField(std::span<const std::uint8_t> file)
{
    if (file.size() < kPakHeaderBytes)
        return std::nullopt;
    return std::uint32_t(file[0]) | std::uint32_t(file[1]) << 8 | std::uint32_t(file[2]) << 16 |
           std::uint32_t(file[3]) << 24;
}

namespace {

// What a user can do about a PAK whose stream fails.
constexpr const char* kWhatToTry =
    " Try a fresh copy of the file from where it came from (the game, the level's download or a backup), or "
    "save it again from the picture it was made from.";

// Why a stream that did not end within its size field failed. Inflated again with no limit but the
// codec's own: a stream that still runs out of input is cut short; one that ends, or goes on until
// it is corrupt or past any image, holds more than the size field says.
std::string whyUnfinished(std::span<const std::uint8_t> stream, std::uint8_t* scratch, std::size_t room,
                          std::uint32_t declared)
{
    try {
        inflateBounded(stream.data(), stream.size(), scratch, room, std::numeric_limits<std::uint64_t>::max());
    } catch (const EDecompressionError&) {
    } catch (const EZlibError&) {
        return std::string("The file is cut short: its compressed picture stops before its end, as when a copy or "
                           "download stopped early.") +
               kWhatToTry;
    }
    return "The file is damaged: its compressed picture unpacks to more than the " + std::to_string(declared) +
           " bytes its size field says." + kWhatToTry;
}

// zlib's own words, after the explanation.
std::string zlibSays(const std::string& words)
{
    return " (zlib: \"" + words + "\")";
}

} // namespace

std::optional<Shortfall> decodePak(const ImageKindInfo& info, std::vector<std::uint8_t> file, TBitmap& bitmap,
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
    const std::span<const std::uint8_t> stream = std::span<const std::uint8_t>(file).subspan(kPakHeaderBytes);
    std::uint64_t produced = 0;
    try {
        produced = inflateBounded(stream.data(), stream.size(), pixels.data(), room, *declared);
    } catch (const EDecompressionError& e) {
        // zlib's fixed texts alone do not say what is wrong with the file: the explanation comes
        // first, zlib's own words after it.
        if (e.Message() != kMsgZlibError)
            throw;
        if (stream.empty())
            throw EDecompressionError(std::string("The file is cut short: nothing follows its 4-byte size field.") +
                                      kWhatToTry + zlibSays(e.Message()));
        throw EDecompressionError(std::string("The file is damaged: its compressed picture (a zlib stream) cannot be "
                                              "unpacked.") +
                                  kWhatToTry + zlibSays(e.Message()));
    } catch (const EZlibError& e) {
        throw EZlibError(whyUnfinished(stream, pixels.data(), room, *declared) + zlibSays(e.Message()));
    }
    file = {};  // the compressed bytes are no longer needed
    report(progress, CodecStep::Inflated);
    copySwappingRedBlue(pixels.data(), pixels.data(), room / 3);
    report(progress, CodecStep::Swapped);
    assignPacked(info, info.height, std::move(pixels), bitmap, progress);
    // A stream that ends early, or a size field below the logo's, leaves the rest black.
    const std::uint64_t held = std::min<std::uint64_t>(produced, room);
    if (held < info.payloadBytes)
        return Shortfall{held, info.payloadBytes};
    // The game allocates what the size field says, so a field that is not the logo's is worth a
    // word even where the stream is sound; a save writes the right one.
    if (*declared != info.payloadBytes)
        return Shortfall{*declared, info.payloadBytes, ShortfallFill::WrongSizeField};
    return std::nullopt;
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

std::string describePak(std::span<const std::uint8_t> file, std::uint64_t fileLength, const TBitmap&)
{
    const std::optional<std::uint32_t> field = pakSizeField(file);
    if (!field)
        return {};
    return " size-field=" + std::to_string(*field) + " stream-bytes=" + std::to_string(fileLength - kPakHeaderBytes);
}

} // namespace vorlane

// Reads untrusted input: the first bytes of files of every kind, through the kinds' decoders.
#include "image/files/thumbnail.h"

#include <algorithm>
#include <string>

#include "image/system/errors.h"
#include "image/system/file_io.h"
#include "image/system/memory.h"
#include "image/core/downscale.h"
#include "image/codecs/png.h"
#include "image/kinds/logo_key.h"
#include "image/kinds/registry.h"
#include "image/files/load_save.h"

namespace vorlane {

namespace {

// Whether the image's fourth byte is to show as transparency, converting a picture that has alpha
// to plain 32-bit pixels first. The game kinds' fourth byte is a mask (the font's) or the key's
// (a keyed logo); a BMP's or PNG's counts only where it means something, as saving it as a logo
// judges it.
AlphaUse alphaOf(const ImageKindInfo& info, TBitmap& image)
{
    if (!takesAnyDepth(info))
        return carriesAlpha(image.Format()) ? AlphaUse::FourthByte : AlphaUse::Opaque;
    if (!hasMeaningfulAlpha(image))
        return AlphaUse::Opaque;
    image.SetBitDepth(bd32Bit);
    return AlphaUse::FourthByte;
}

} // namespace

std::uint64_t thumbnailBytes(TImageKind kind, std::uint64_t fileLength)
{
    if (std::optional<std::string> refusal = lengthRefusal(kind, fileLength))
        throw EInvalidGraphic(*refusal);
    const ImageKindInfo& info = imageKindInfo(kind);
    // A strip of screens shows its first screen, whatever the number of screens behind it.
    if (info.heightStep > 0)
        return std::min(fileLength, std::uint64_t(info.width) * std::uint64_t(info.heightStep) *
                                        std::uint64_t(info.bytesPerPixel));
    return bytesUsed(kind, fileLength);
}

TBitmap drawThumbnail(TImageKind kind, std::vector<std::uint8_t> head, std::uint64_t fileLength,
                      std::string_view name, int side)
{
    if (side < 1)
        throw EInvalidGraphic("A thumbnail must be at least 1 pixel, not " + std::to_string(side) + ".");
    const std::uint64_t wanted = thumbnailBytes(kind, fileLength);
    if (head.size() < wanted)
        throw EReadError(kMsgStreamRead);
    head.resize(std::size_t(wanted));
    TBitmap image;
    decodeOwnedImage(kind, std::move(head), image);
    if (image.Empty())
        throw EInvalidGraphic("The file holds no image (" + std::to_string(fileLength) + " bytes, " +
                              std::to_string(image.Width()) + " x " + std::to_string(image.Height()) + ").");
    // A logo shows what the game leaves out as a PNG of it does.
    TBitmap keyed;
    TBitmap* shown = &image;
    if (const std::optional<LogoKey> key = carriedLogoKey(kind, name)) {
        logoWithKeyAlpha(image, *key, keyed);
        shown = &keyed;
    }
    const AlphaUse alpha = alphaOf(imageKindInfo(kind), *shown);
    return downscaled(*shown, fittedSize(shown->Width(), shown->Height(), side), alpha);
}

TBitmap thumbnailOfFile(TImageKind kind, const std::filesystem::path& path, int side)
{
    const std::uint64_t length = probeFileSize(path);
    const std::uint64_t wanted = inStep(FileStep::Decoding, kind, path, [&] { return thumbnailBytes(kind, length); });
    FilePrefix prefix = readFilePrefix(path, wanted);
    return inStep(FileStep::Decoding, kind, path, [&] {
        return drawThumbnail(kind, std::move(prefix.bytes), prefix.length, displayName(path), side);
    });
}

const ImageKindInfo& thumbnailFileKind()
{
    return transparentPictureKind();
}

std::vector<std::uint8_t> thumbnailFileBytes(TBitmap& thumbnail, const std::filesystem::path& path)
{
    const TImageKind kind = thumbnailFileKind().kind;
    return inStep(FileStep::Encoding, kind, path, [&] {
        return kind == ikPng ? withMemory([&] { return writeThumbnailPng(thumbnail); }) : encodeImage(kind, thumbnail);
    });
}

} // namespace vorlane

/*
 * Every PNG read or write fails with EInvalidGraphic, and pngSupported returns false, so callers
 * can ask before trying.
 */
#include "image/png_format.h"

#include "image/errors.h"

namespace vorlane {

void readPng(std::span<const std::uint8_t>, TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot read PNG files.");
}

std::vector<std::uint8_t> writePng(const TBitmap&)
{
    throw EInvalidGraphic("This build of Vorlane cannot write PNG files.");
}

bool pngSupported()
{
    return false;
}

} // namespace vorlane

// Feeds arbitrary bytes to the BMP reader, then reads every pixel back and writes the image again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/system/errors.h"
#include "image/core/bitmap.h"
#include "image/codecs/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    vorlane::TBitmap bitmap;
    try {
        // A lower pixel budget than the program's keeps each run fast; the checks are the same. At
        // 64 KiB every image of the conformance suite still loads, and no image (a run-length one
        // or a file cut short, whose pixels the header alone sizes) costs the fresh pages a larger
        // block takes under the sanitizers.
        vorlane::readBmp({data, size}, bitmap, vorlane::BmpReadLimits{64u << 10});
    } catch (const vorlane::Exception&) {
        return 0;
    }
    std::vector<std::uint32_t> row(std::size_t(bitmap.Width()));
    std::uint32_t sum = 0;
    for (int r = 0; r < bitmap.Height(); ++r) {
        bitmap.RowToArgb32(r, row.data());
        for (std::uint32_t v : row)
            sum += v;
    }
    if (std::int64_t(bitmap.Width()) * bitmap.Height() <= (1 << 18)) {
        const std::vector<std::uint8_t> again = vorlane::writeBmp(bitmap);
        vorlane::TBitmap back;
        vorlane::readBmp(again, back);
        if (back.Width() != bitmap.Width() || back.Height() != bitmap.Height())
            __builtin_trap();
        bitmap.SetBitDepth(vorlane::bd24Bit);
    }
    return int(sum & 0);
}

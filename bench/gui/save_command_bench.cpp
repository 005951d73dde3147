// The Save-as command end to end (bitmap to file on disk) beside writing the same bytes through
// the same safe-write path, and the PAK writer beside bare zlib at level 9.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include "image/system/file_io.h"
#include "image/files/load_save.h"
#include "bench_support.h"

namespace vorlane::bench {
namespace {

struct Case {
    const char* source;  // opened first, so the image has the kind's size and depth
    TImageKind kind;
    const char* target;
};

const Case kCases[] = {
    {"logo.raw", ikLogoRaw, "out.raw"},   {"sky.raw", ikSkyRaw, "out.raw"},
    {"logo.raw", ikLogoPak, "out.pak"},   {"screens.str", ikScreenStr, "out.str"},
    {"font.pc", ikFontPc, "out.pc"},      {"logo.raw", ikBmp, "out.bmp"},
};

QString source(const char* name)
{
    static const QString logo = writeFile("logo.raw", pictureBytes(512, 256, 3));
    static const QString sky = writeFile("sky.raw", pictureBytes(256, 256, 3));
    static const QString screens = writeFile("screens.str", pictureBytes(640, 480 * 10, 2));
    static const QString font = writeFile("font.pc", pictureBytes(256, 256, 4));
    const QString n(name);
    return n == "logo.raw" ? logo : n == "sky.raw" ? sky : n == "screens.str" ? screens : font;
}

void BM_Save(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    Window window;
    window.open(source(c.source));
    const QString target = scratch().filePath(c.target);
    for (auto _ : state)
        window.save(target);
    state.SetLabel(std::string(c.target) + " from " + c.source);
    state.SetBytesProcessed(state.iterations() * std::int64_t(probeFileSize(target.toStdString())));
}

// The same file's bytes, already encoded, through the same safe write.
void BM_SafeWriteOnly(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    TBitmap bitmap;
    loadImageFile(c.source == std::string("logo.raw") ? ikLogoRaw
                  : c.source == std::string("sky.raw") ? ikSkyRaw
                  : c.source == std::string("screens.str") ? ikScreenStr
                                                           : ikFontPc,
                  source(c.source).toStdString(), bitmap);
    const Bytes bytes = encodeImage(c.kind, bitmap);
    const std::string target = scratch().filePath(QString("plain-") + c.target).toStdString();
    for (auto _ : state)
        safeWriteFile(target, bytes);
    state.SetLabel(std::string(c.target) + " bytes");
    state.SetBytesProcessed(state.iterations() * std::int64_t(bytes.size()));
}

// zlib alone, with the writer's settings, over the same 393216-byte payload; with the second
// argument 1 the stream is then written as a PAK through the same safe write.
void BM_BareZlibLevel9(benchmark::State& state)
{
    TBitmap bitmap;
    loadImageFile(ikLogoRaw, source("logo.raw").toStdString(), bitmap);
    const Bytes payload = encodeImage(ikLogoRaw, bitmap);
    Bytes out(4 + compressBound(static_cast<uLong>(payload.size())));
    const std::string target = scratch().filePath("plain-zlib.pak").toStdString();
    for (auto _ : state) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = const_cast<Bytef*>(payload.data());
        z.avail_in = static_cast<uInt>(payload.size());
        z.next_out = out.data() + 4;
        z.avail_out = static_cast<uInt>(out.size() - 4);
        deflate(&z, Z_FINISH);
        benchmark::DoNotOptimize(z.total_out);
        if (state.range(0) == 1)
            safeWriteFile(target, std::span<const std::uint8_t>(out.data(), 4 + z.total_out));
        deflateEnd(&z);
    }
    state.SetLabel(state.range(0) == 1 ? "zlib then safe write" : "zlib only");
    state.SetBytesProcessed(state.iterations() * std::int64_t(payload.size()));
}

} // namespace

BENCHMARK(BM_Save)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeWriteOnly)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareZlibLevel9)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vorlane::bench

// The Open command end to end (file read, decode, filled bitmap, gauge, refit) beside reading
// the same file's bytes alone; and the peak memory of opening a 100-screen strip.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include "image/system/file_io.h"
#include "image/system/memory.h"
#include "image/system/platform.h"
#include "image/files/load_save.h"
#include "bench_support.h"

namespace vorlane::bench {
namespace {

Bytes pakOfPayload(const Bytes& payload)
{
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    Bytes file(4 + size);
    compress2(file.data() + 4, &size, payload.data(), static_cast<uLong>(payload.size()), 9);
    file.resize(4 + size);
    const std::uint32_t n = static_cast<std::uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i)
        file[i] = static_cast<std::uint8_t>(n >> (8 * i));
    return file;
}

struct Sample {
    const char* name;
    TImageKind kind;
    QString path;
};

const Sample& sample(int index)
{
    static const std::vector<Sample> samples = [] {
        const Bytes logo = pictureBytes(512, 256, 3);
        BitmapFormat format;
        format.bitsPerPixel = 24;
        TBitmap picture;
        picture.Assign(640, 480, format, pictureBytes(640, 480, 3));
        return std::vector<Sample>{
            {"logo.raw", ikLogoRaw, writeFile("logo.raw", logo)},
            {"sky.raw", ikSkyRaw, writeFile("sky.raw", pictureBytes(256, 256, 3))},
            {"logo.pak", ikLogoPak, writeFile("logo.pak", pakOfPayload(logo))},
            {"screens.str", ikScreenStr, writeFile("screens.str", pictureBytes(640, 480 * 10, 2))},
            {"font.pc", ikFontPc, writeFile("font.pc", pictureBytes(256, 256, 4))},
            {"picture.bmp", ikBmp, writeFile("picture.bmp", picture.SaveToBmpBytes())},
            {"strip100.str", ikScreenStr, writeFile("strip100.str", pictureBytes(640, 480 * 100, 2))},
        };
    }();
    return samples[index];
}

void BM_Open(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    Window window;
    for (auto _ : state)
        window.open(s.path);
    state.SetLabel(s.name);
    state.SetBytesProcessed(state.iterations() * std::int64_t(probeFileSize(s.path.toStdString())));
}

// What the loader does between its first and last gauge value: the file read and decoded into
// the window's bitmap, without the window's forced repaints and refit.
void BM_LoadToBitmap(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    Window window;
    TBitmap& bitmap = window.form->WorkingBitmap();
    for (auto _ : state)
        loadImageFile(s.kind, s.path.toStdString(), bitmap);
    state.SetLabel(s.name);
    state.SetBytesProcessed(state.iterations() * std::int64_t(probeFileSize(s.path.toStdString())));
}

void BM_ReadFileOnly(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Bytes bytes = readWholeFile(s.path.toStdString());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(s.name);
    state.SetBytesProcessed(state.iterations() * std::int64_t(probeFileSize(s.path.toStdString())));
}

// The floor the Open command is measured against: the file read into fresh memory with one read
// (no zero-fill, no decoding), as any program must at least do.
void BM_SingleRead(benchmark::State& state)
{
    const Sample& s = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sys::InputFile file(s.path.toStdString());
        UninitialisedBytes bytes(std::size_t(file.length()));
        benchmark::DoNotOptimize(file.read(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(s.name);
    state.SetBytesProcessed(state.iterations() * std::int64_t(probeFileSize(s.path.toStdString())));
}

// Peak resident memory while a fresh window opens the 100-screen strip, above what the window
// held just before, in units of the file's size.
void BM_OpenStripPeakMemory(benchmark::State& state)
{
    const Sample& s = sample(6);
    const double fileBytes = double(probeFileSize(s.path.toStdString()));
    double ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        const std::uint64_t idle = statusBytes("VmRSS:");
        if (!resetPeak())
            state.SkipWithError("cannot reset the peak memory figure");
        state.ResumeTiming();
        window->open(s.path);
        state.PauseTiming();
        ratio = double(statusBytes("VmHWM:") - idle) / fileBytes;
        window.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_above_idle_x_file"] = ratio;
}

constexpr int kKinds = 6;  // the first six samples: every kind once

} // namespace

BENCHMARK(BM_Open)->DenseRange(0, kKinds - 1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadToBitmap)->DenseRange(0, kKinds - 1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFileOnly)->DenseRange(0, kKinds - 1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SingleRead)->DenseRange(0, kKinds - 1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenStripPeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vorlane::bench

// Speed of BMP and PNG reading and writing and of the depth conversions, each beside a memcpy of
// the same bytes so the ratio shows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/core/bitmap.h"
#include "image/codecs/bmp.h"
#include "image/codecs/png.h"

using namespace vorlane;

namespace {

// Fills every byte of each row's stride, padding included, with the low byte of each draw from an
// mt19937 seeded with 7. Every call and every run therefore gets the same noisy pixels, which
// deflate cannot shrink.
TBitmap filled(int width, int height, TBitDepth depth)
{
    TBitmap b;
    b.SetBitDepth(depth);
    b.SetWidth(width);
    b.SetHeight(height);
    std::mt19937 random(7);
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = b.ScanRow(r);
        for (std::size_t i = 0; i < b.Stride(); ++i)
            row[i] = std::uint8_t(random());
    }
    return b;
}

// Smooth colour with a little grain, as a drawn or photographed picture has: noise would only
// measure deflate giving up on incompressible data.
TBitmap picture(int width, int height, TBitDepth depth)
{
    // Starts from the seeded noise and overwrites only width x step bytes a row, so any stride
    // padding keeps its noise. Channel c weighs x by c+1 and the row by 3-c, so a fourth channel
    // follows x alone; the sum wraps to eight bits.
    TBitmap b = filled(width, height, depth);
    const int step = BytesPerPixel(depth);
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = b.ScanRow(r);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < step; ++c) {
                std::uint8_t& v = row[std::size_t(x) * step + c];
                // Worked case: x=10, r=3, c=0 and a noise byte whose low three bits are 5 give (10
                // + 9) / 3 + 5 = 6 + 5 = 11.
                v = std::uint8_t((x * (c + 1) + r * (3 - c)) / 3 + (v & 7));
            }
    }
    return b;
}

// Both buffers exist before the loop, so only the copy is timed. ClobberMemory and DoNotOptimize
// keep the compiler from dropping a copy whose result is never read.
void memcpyOf(benchmark::State& state, std::size_t bytes)
{
    std::vector<std::uint8_t> a(bytes, 1), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// The same copy into a freshly allocated block, as a reader or writer that builds a new image must.
void memcpyFresh(benchmark::State& state, std::size_t bytes)
{
    std::vector<std::uint8_t> a(bytes, 1);
    for (auto _ : state) {
        // The block is allocated and freed inside the timed loop, so its cost counts, as it does
        // for a reader building a new image.
        std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[bytes]);
        std::memcpy(b.get(), a.data(), bytes);
        benchmark::DoNotOptimize(b.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}

// 640 x 48000 x 2 = 61,440,000 bytes: the size of the strip16 captures below at two bytes a pixel,
// for comparison with BmpRead and BmpWrite.
void BM_Memcpy_Strip16(benchmark::State& s) { memcpyOf(s, 640 * 48000 * 2); }
void BM_MemcpyFresh_Strip16(benchmark::State& s) { memcpyFresh(s, 640 * 48000 * 2); }
// 512 x 256 x 3 = 393,216 bytes, the same size as the logo24 captures.
void BM_MemcpyFresh_Logo24(benchmark::State& s) { memcpyFresh(s, 512 * 256 * 3); }
void BM_Memcpy_Logo24(benchmark::State& s) { memcpyOf(s, 512 * 256 * 3); }

// Throughput counts Stride x height, the pixel bytes with any row padding, not the size of the
// written file.
void BM_BmpWrite(benchmark::State& state, int width, int height, TBitDepth depth)
{
    const TBitmap b = filled(width, height, depth);
    for (auto _ : state)
        benchmark::DoNotOptimize(writeBmp(b));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.Stride()) * height);
}

void BM_BmpRead(benchmark::State& state, int width, int height, TBitDepth depth)
{
    // The file is built once before the loop, and throughput counts its full size, headers
    // included.
    const std::vector<std::uint8_t> file = writeBmp(filled(width, height, depth));
    for (auto _ : state) {
        TBitmap b;
        readBmp(file, b);
        benchmark::DoNotOptimize(b.Pixels());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(file.size()));
}

void BM_PngWrite(benchmark::State& state, int width, int height, TBitDepth depth)
{
    // Uses the smooth picture, not noise, so the file_bytes counter (the size from the last write)
    // shows real compression.
    const TBitmap b = picture(width, height, depth);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = writePng(b);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(b.Stride()) * height);
    state.counters["file_bytes"] = double(size);
}

void BM_PngRead(benchmark::State& state, int width, int height, TBitDepth depth)
{
    const std::vector<std::uint8_t> file = writePng(picture(width, height, depth));
    for (auto _ : state) {
        TBitmap b;
        readPng(file, b);
        benchmark::DoNotOptimize(b.Pixels());
    }
    // Counts width x height x bytes per pixel, without row padding, so the figure stays comparable
    // across strides.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(width) * height * BytesPerPixel(depth));
}

void BM_Convert(benchmark::State& state, TBitDepth from, TBitDepth to)
{
    const TBitmap source = filled(640, 480, from);
    TBitmap b;
    for (auto _ : state) {
        // SetBitDepth changes b in place, so each iteration restores the source depth with the
        // timer paused; only the conversion itself is timed.
        state.PauseTiming();
        b.Assign(source);
        state.ResumeTiming();
        b.SetBitDepth(to);
        benchmark::DoNotOptimize(b.Pixels());
    }
    // Items are pixels: 640 x 480 = 307,200 per iteration, whatever the two depths.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 640 * 480);
}

void BM_Memcpy_Convert(benchmark::State& state, TBitDepth depth)
{
    // Copies the source depth's bytes, 921,600 for 24 bits, and reports the same item count, so
    // its items per second sit directly beside BM_Convert's.
    memcpyOf(state, std::size_t(640) * 480 * std::size_t(BytesPerPixel(depth)));
    state.SetItemsProcessed(std::int64_t(state.iterations()) * 640 * 480);
}

} // namespace

// The 61 MB strip runs in milliseconds, and the smaller images below run in microseconds.
BENCHMARK(BM_Memcpy_Strip16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFresh_Strip16)->Unit(benchmark::kMillisecond);
// BENCHMARK_CAPTURE passes the width, height and depth after the name suffix to the benchmark
// function.
BENCHMARK_CAPTURE(BM_BmpRead, strip16_640x48000, 640, 48000, bd15Bit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BmpWrite, strip16_640x48000, 640, 48000, bd15Bit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy_Logo24)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyFresh_Logo24)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BmpRead, logo24_512x256, 512, 256, bd24Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BmpWrite, logo24_512x256, 512, 256, bd24Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PngRead, logo24_512x256, 512, 256, bd24Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PngWrite, logo24_512x256, 512, 256, bd24Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BmpRead, font32_256x256, 256, 256, bd32Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BmpWrite, font32_256x256, 256, 256, bd32Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PngRead, font32_256x256, 256, 256, bd32Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PngWrite, font32_256x256, 256, 256, bd32Bit)->Unit(benchmark::kMicrosecond);
// One memcpy baseline at 24 bits serves the whole conversion group.
BENCHMARK_CAPTURE(BM_Memcpy_Convert, of24, bd24Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, 24_to_15, bd24Bit, bd15Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, 15_to_24, bd15Bit, bd24Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, 24_to_32, bd24Bit, bd32Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Convert, 8pal_to_24, bd8Bit, bd24Bit)->Unit(benchmark::kMicrosecond);

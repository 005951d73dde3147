// One screen of a 100-screen pack replaced beside copies of the same pack: plainly, as `cp` copies
// it, and through the safe writer, synced, as every save is and as a replace copies the screens it
// keeps. Reading one screen beside loading the
// whole pack. Scratch files go to $BENCH_DIR (default: the system's temporary folder); the file
// system matters, since the safe writer syncs to disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "image/system/file_io.h"
#include "image/system/platform.h"
#include "image/files/load_save.h"
#include "image/files/screen_pack.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

constexpr int kPackScreens = 100;

struct Scratch {
    fs::path folder;
    fs::path pack;
    Scratch()
    {
        const char* chosen = std::getenv("BENCH_DIR");
        std::random_device random;
        folder = (chosen ? fs::path(chosen) : fs::temp_directory_path()) /
                 ("vorlane-screen-bench-" + std::to_string(random()));
        fs::create_directories(folder);
        pack = folder / "pack.str";
        std::vector<char> bytes(std::size_t(kPackScreens) * kScreenBytes);
        std::uint32_t seed = 7;
        for (char& b : bytes) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<char>(seed >> 24);
        }
        std::ofstream(pack, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    ~Scratch() { fs::remove_all(folder); }
};

Scratch& scratch()
{
    static Scratch files;
    return files;
}

// A 640 x 480 24-bit picture, converted to the pack's colours by each replace.
TBitmap picture()
{
    TBitmap bitmap;
    BitmapFormat format;
    format.bitsPerPixel = 24;
    std::vector<std::uint8_t> pixels(std::size_t(TBitmap::StrideFor(kScreenWidth, 24)) * kScreenHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7 / 5);
    bitmap.Assign(kScreenWidth, kScreenHeight, format, std::move(pixels));
    return bitmap;
}

void packBytes(benchmark::State& state)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kPackScreens * std::int64_t(kScreenBytes));
}

// What `cp` does: the system's own copy, nothing synced.
void BM_CopyPack(benchmark::State& state)
{
    const fs::path copy = scratch().folder / "copy.str";
    for (auto _ : state)
        fs::copy_file(scratch().pack, copy, fs::copy_options::overwrite_existing);
    packBytes(state);
}

// The same bytes through the safe writer, as a replace copies the untouched screens: a temporary
// file, synced, put in place.
void BM_SafeCopyPack(benchmark::State& state)
{
    const fs::path copy = scratch().folder / "copy.str";
    for (auto _ : state) {
        sys::InputFile in(scratch().pack);
        SafeFileWriter out(copy);
        out.appendFrom(in, scratch().pack, 0, in.length());
        out.commit();
    }
    packBytes(state);
}

void BM_ReplaceScreen(benchmark::State& state)
{
    const TBitmap original = picture();
    for (auto _ : state) {
        TBitmap screen;
        screen.Assign(original);
        replacePackScreen(scratch().pack, kPackScreens / 2, screen);
    }
    packBytes(state);
}

void BM_ReadScreen(benchmark::State& state)
{
    for (auto _ : state) {
        TBitmap screen = readPackScreen(scratch().pack, kPackScreens / 2);
        benchmark::DoNotOptimize(screen.Pixels());
    }
}

void BM_LoadWholePack(benchmark::State& state)
{
    for (auto _ : state) {
        TBitmap strip;
        loadImageFile(ikScreenStr, scratch().pack, strip);
        benchmark::DoNotOptimize(strip.Pixels());
    }
}

} // namespace

BENCHMARK(BM_CopyPack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeCopyPack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWholePack)->Unit(benchmark::kMillisecond)->UseRealTime();

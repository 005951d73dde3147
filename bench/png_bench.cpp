// PNG writing and reading on the game's own kinds of picture: each writer setting tried (the
// coder, the deflate engine's level, row filters) with the file's size as a counter, and reading
// back what writePng makes, beside a memcpy of the pixels. The pictures are bench/convert/pictures.py's,
// made into VORLANE_PICTURES (default: a fresh folder under /tmp, made with python3).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "image/core/bitmap.h"
#include "image/codecs/deflate_engine.h"
#include "image/codecs/png.h"
#include "image/codecs/png_writer.h"
#include "image/files/load_save.h"
#include "image/kinds/logo_key.h"

using namespace vorlane;
namespace fs = std::filesystem;

namespace {

struct Picture {
    const char* name;
    const char* file;
    TImageKind kind;
};

const Picture kPictures[] = {
    {"logo", "logo.raw", ikLogoRaw},
    {"sky", "sky.raw", ikSkyRaw},
    {"font", "font.pc", ikFontPc},
    {"screen", "screen.str", ikScreenStr},
};

fs::path picturesFolder()
{
    if (const char* given = std::getenv("VORLANE_PICTURES"))
        return given;
    static const fs::path made = [] {
        const fs::path folder = fs::temp_directory_path() / "vorlane-png-bench-pictures";
        const fs::path script = fs::path(VORLANE_SOURCE_DIR) / "bench/convert/pictures.py";
        if (!fs::exists(folder / "screen.str") &&
            std::system(("python3 '" + script.string() + "' '" + folder.string() + "'").c_str()) != 0)
            std::abort();
        return folder;
    }();
    return made;
}

// The picture as vorlane-convert writes it to PNG: a logo under its key (black), as 32 bits
// whose alpha shows the key; every other kind as it decodes.
const TBitmap& pictureOf(const Picture& p)
{
    static std::map<std::string, TBitmap> cache;
    auto found = cache.find(p.name);
    if (found != cache.end())
        return found->second;
    std::ifstream in(picturesFolder() / p.file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TBitmap image;
    decodeImage(p.kind, bytes, image);
    const std::optional<LogoKey> carried = carriedLogoKey(p.kind, p.file);
    std::optional<TBitmap> copy =
        keyedForWriting(ikPng, image, carried, logoKeyForWriting(ikPng, carried, std::nullopt, ""));
    TBitmap& written = copy ? *copy : image;
    TBitmap& kept = cache[p.name];
    kept.Assign(written);
    return kept;
}

std::size_t pixelBytes(const TBitmap& b)
{
    return b.Stride() * std::size_t(b.Height());
}

const char* filtersName(PngFilters f)
{
    switch (f) {
    case PngFilters::None: return "none";
    case PngFilters::Sub: return "sub";
    case PngFilters::Up: return "up";
    case PngFilters::Paeth: return "paeth";
    case PngFilters::LeastSumAllFive: return "leastsum5";
    case PngFilters::LeastEntropyAllFive: return "entropy5";
    case PngFilters::LeastEntropyCheapThree: return "entropy3";
    case PngFilters::SteadyEntropyAllFive: return "steady5";
    }
    return "?";
}

void BM_Write(benchmark::State& state, Picture p, PngWriteSettings settings)
{
    const TBitmap& b = pictureOf(p);
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = writePngWith(b, PngPurpose::Editing, settings);
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixelBytes(b)));
    state.counters["file_bytes"] = double(size);
}

void BM_Read(benchmark::State& state, Picture p)
{
    const std::vector<std::uint8_t> file = writePng(pictureOf(p));
    for (auto _ : state) {
        TBitmap b;
        readPng(file, b);
        benchmark::DoNotOptimize(b.Pixels());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixelBytes(pictureOf(p))));
    state.counters["file_bytes"] = double(file.size());
}

void BM_MemcpyFresh(benchmark::State& state, Picture p)
{
    const TBitmap& b = pictureOf(p);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(b.Pixels(), b.Pixels() + pixelBytes(b));
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixelBytes(b)));
}

constexpr PngFilters kAllFilters[] = {PngFilters::None,
                                     PngFilters::Sub,
                                     PngFilters::Up,
                                     PngFilters::Paeth,
                                     PngFilters::LeastSumAllFive,
                                     PngFilters::LeastEntropyAllFive,
                                     PngFilters::LeastEntropyCheapThree,
                                     PngFilters::SteadyEntropyAllFive};

// The chosen settings; each filter choice alone, deflated whole by the engine at levels 1 to 9 (and
// 12 where the engine has it); and each filter choice in pieces of our own blocks.
const bool registered = [] {
    for (const Picture& p : kPictures) {
        const std::string kind = p.name;
        benchmark::RegisterBenchmark(("BM_MemcpyFresh/" + kind).c_str(), BM_MemcpyFresh, p);
        benchmark::RegisterBenchmark(("BM_Read/" + kind).c_str(), BM_Read, p);
        benchmark::RegisterBenchmark(("BM_Write/" + kind + "/chosen").c_str(), BM_Write, p, defaultPngWriteSettings());
        for (const PngFilters f : kAllFilters) {
            for (const int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12}) {
                if (level > deflateEngineMaxLevel())
                    continue;
                PngWriteSettings whole;
                whole.coder = PngCoder::Whole;
                whole.level = whole.alphaLevel = level;
                whole.trials = whole.alphaTrials = {f};
                benchmark::RegisterBenchmark(
                    ("BM_Write/" + kind + "/whole/" + filtersName(f) + "/level" + std::to_string(level)).c_str(),
                    BM_Write, p, whole);
            }
            PngWriteSettings pieces;
            pieces.coder = PngCoder::Pieces;
            pieces.pieceFilters = f;
            benchmark::RegisterBenchmark(("BM_Write/" + kind + "/pieces/" + filtersName(f)).c_str(), BM_Write, p,
                                         pieces);
        }
    }
    return true;
}();

} // namespace

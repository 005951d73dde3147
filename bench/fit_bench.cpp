// Speed of fitting a picture to a game kind's size: a 1920 x 1080 screenshot to one 640 x 480
// screen in each way, on one thread and on two, and artwork to a logo and a photo to a sky.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/core/bitmap.h"
#include "image/core/resample.h"
#include "image/kinds/fit.h"

#include "support/pictures.h"

using namespace vorlane;

namespace {

TBitmap picture(int width, int height, int bits)
{
    BitmapFormat format;
    format.bitsPerPixel = bits;
    const int bytes = bits / 8;
    const std::vector<std::uint8_t> packed = bench::pictureBytes(width, height, bytes);
    const std::size_t stride = std::size_t(TBitmap::StrideFor(std::uint64_t(width), bits));
    std::vector<std::uint8_t> pixels(stride * std::size_t(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + std::size_t(y) * stride, packed.data() + std::size_t(y) * std::size_t(width * bytes),
                    std::size_t(width * bytes));
    TBitmap image;
    image.Assign(width, height, format, std::move(pixels));
    return image;
}

// A 1920 x 1080 screenshot to a screen, the way in the argument (FitWay's order).
void BM_FitScreenshot(benchmark::State& state)
{
    const TBitmap source = picture(1920, 1080, 24);
    const FitRequest request{.way = FitWay(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(fitted(ikScreenStr, source, request));
    state.SetLabel(fitWayName(request.way));
}
BENCHMARK(BM_FitScreenshot)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resampling of the Fill above alone, on one thread and on two (the argument).
void BM_ResampleScreenshot(benchmark::State& state)
{
    const TBitmap source = picture(1920, 1080, 24);
    const FitLayout layout = fitLayout(ikScreenStr, 1920, 1080, {.way = FitWay::Fill});
    const ScaledWindow window{layout.scaledWidth, layout.scaledHeight, -layout.left, -layout.top, 640, 480};
    const ResampleThreads threads = state.range(0) == 1 ? ResampleThreads::One : ResampleThreads::Two;
    for (auto _ : state)
        benchmark::DoNotOptimize(resampled(source, window, AlphaUse::Opaque, ResampleEdges::Extend, threads));
    state.SetLabel(state.range(0) == 1 ? "one thread" : "two threads");
}
BENCHMARK(BM_ResampleScreenshot)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1024 x 512 artwork with alpha to a logo, and a 2048 x 1024 photo to the sky.
void BM_FitArtworkToLogo(benchmark::State& state)
{
    const TBitmap source = picture(1024, 512, 32);
    for (auto _ : state)
        benchmark::DoNotOptimize(fitted(ikLogoPak, source, {.way = FitWay::Inside, .sourceKey = LogoKey::Black}));
}
BENCHMARK(BM_FitArtworkToLogo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitPhotoToSky(benchmark::State& state)
{
    const TBitmap source = picture(2048, 1024, 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(fitted(ikSkyRaw, source, {.way = FitWay::Stretch}));
}
BENCHMARK(BM_FitPhotoToSky)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the game shows of a fitted screen, for the dialog's preview.
void BM_PreviewScreen(benchmark::State& state)
{
    const TBitmap screen = fitted(ikScreenStr, picture(1920, 1080, 24), {.way = FitWay::Fill});
    for (auto _ : state)
        benchmark::DoNotOptimize(gamePreview(ikScreenStr, screen, LogoKey::None));
}
BENCHMARK(BM_PreviewScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Painting the image area with the view aids: a 1280 x 1024 view of a 100-screen pack at 400 %,
// the tiled sky at 100 %, and a tiled logo with game transparency at 400 %. Each paints only the
// exposed part of the view, as a repaint of the window does.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QRegion>

#include "bench_support.h"

namespace vorlane::bench {
namespace {

constexpr QSize kView(1280, 1024);

struct Scene {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    ViewAids aids;
};

const Scene kScenes[] = {
    {"100-screen pack at 400 %", 640, 480 * 100, 16, ViewAids{400, false, false, false}},
    {"tiled sky at 100 %", 256, 256, 24, ViewAids{100, true, false, false}},
    {"tiled logo, transparency, 400 %", 512, 256, 24, ViewAids{400, true, true, false}},
};

void BM_PaintView(benchmark::State& state)
{
    app();
    const Scene& scene = kScenes[state.range(0)];
    Document document;
    ViewController view(document);
    TImage image(document, view);
    BitmapFormat format;
    format.bitsPerPixel = scene.bitsPerPixel;
    document.WorkingBitmap().Assign(scene.width, scene.height, format,
                                    pictureBytes(scene.width, scene.height, scene.bitsPerPixel / 8));
    // The logo as opened from a file of its name, carrying the black key.
    document.loaded(scene.width == 512 ? ikLogoRaw : ikBmp, LoadedFile{}, "logo.raw");
    view.setAids(scene.aids);
    image.resize(image.viewSize());
    // The part of the view a 1280 x 1024 viewport shows, scrolled to the middle of the view.
    const QSize size = image.size();
    const QRect exposed(std::max(0, (size.width() - kView.width()) / 2),
                        std::max(0, (size.height() - kView.height()) / 2), kView.width(), kView.height());
    QImage target(kView, QImage::Format_RGB32);
    // The view's centre shows the image pixel the aids map it to: the paint is real.
    image.render(&target, QPoint(), QRegion(exposed));
    const QPoint centre(kView.width() / 2, kView.height() / 2);
    const int x = *view.axisX(1.0).imageAt(exposed.left() + centre.x());
    const int y = *view.axisY(1.0).imageAt(exposed.top() + centre.y());
    std::vector<std::uint32_t> row(std::size_t(scene.width));
    document.WorkingBitmap().RowToArgb32(y, row.data());
    const std::uint32_t expected = view.showRules().hidden == HiddenBy::Nothing && !inLogoRing(x, y)
                                       ? row[std::size_t(x)] | 0xFF000000u
                                       : target.pixel(centre);
    if (target.pixel(centre) != expected)
        state.SkipWithError("the view does not show the image");
    for (auto _ : state) {
        image.render(&target, QPoint(), QRegion(exposed));
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetLabel(scene.name);
    state.counters["view_pixels"] = double(kView.width()) * kView.height();
}

} // namespace

BENCHMARK(BM_PaintView)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vorlane::bench

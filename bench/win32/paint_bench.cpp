// Painting the Windows program's image area with the view aids: a 1280 x 1024 view of a
// 100-screen pack at 400 %, the tiled sky at 100 %, and a tiled logo with game transparency at
// 400 %, each scrolled to the middle of the view as a repaint of the window paints it.
//
// Google Benchmark is not packaged for mingw-w64, so this program times itself: each scene is
// painted a few times to warm up and then timed repeatedly; it prints the median and the fastest
// of the runs. Run it under wine: scripts/bench-windows.sh.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/support/pictures.h"
#include "desktop/view_paint.h"
#include "win32/Main.h"
#include "win32/dib.h"

namespace vorlane {
namespace {

using bench::pictureBytes;

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 1024;
constexpr int kRuns = 60;

struct Scene {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    TImageKind kind;
    const char* fileName;
    ViewAids aids;
};

const Scene kScenes[] = {
    {"100-screen pack (640 x 48000) at 400 %", 640, 480 * 100, 16, ikBmp, "pack.bmp", ViewAids{400, false, false, false}},
    {"sky in the tiled view at 100 %", 256, 256, 24, ikBmp, "sky.bmp", ViewAids{100, true, false, false}},
    {"logo in the tiled view at 400 % with game transparency", 512, 256, 24, ikLogoRaw, "logo.raw",
     ViewAids{400, true, true, false}},
};

// A 1280 x 1024 32-bit bitmap in a memory DC, as the window's paint DC is backed under wine.
struct Target {
    Target()
    {
        BITMAPINFO info = win32::topDownInfo(kViewWidth, kViewHeight);
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, section);
    }
    ~Target()
    {
        SelectObject(dc, old);
        DeleteObject(section);
        DeleteDC(dc);
    }
    std::uint32_t pixel(int x, int y) const { return bits[std::size_t(y) * kViewWidth + x] & 0xFFFFFFu; }

    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* bits = nullptr;
};

// Paints the scene's middle 1280 x 1024 view pixels into `target`, through the window's own paint.
void paintMiddle(TMainForm& form, const Target& target, std::int64_t left, std::int64_t top)
{
    // The window's paint takes client pixels; the DC's origin moves the view's middle onto the
    // bitmap, as scrolling there would.
    SetViewportOrgEx(target.dc, int(-left), int(-top), nullptr);
    const RECT area{LONG(left), LONG(top), LONG(left + kViewWidth), LONG(top + kViewHeight)};
    form.SourceBox.paint(target.dc, area);
    GdiFlush();
}

int run()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    int failures = 0;
    std::printf("%-56s %10s %10s\n", "Scene (1280 x 1024 view pixels)", "median", "fastest");
    for (const Scene& scene : kScenes) {
        TMainForm form;
        MainForm = &form;
        Document& document = form.document();
        BitmapFormat format;
        format.bitsPerPixel = scene.bitsPerPixel;
        document.WorkingBitmap().Assign(scene.width, scene.height, format,
                                        pictureBytes(scene.width, scene.height, scene.bitsPerPixel / 8));
        document.loaded(scene.kind, LoadedFile{}, scene.fileName);
        form.view().setAids(scene.aids);
        const double ratio = form.ratio();
        const ViewAxis ax = form.view().axisX(ratio);
        const ViewAxis ay = form.view().axisY(ratio);
        const std::int64_t left = std::max<std::int64_t>(0, (ax.extent() - kViewWidth) / 2);
        const std::int64_t top = std::max<std::int64_t>(0, (ay.extent() - kViewHeight) / 2);

        // The paint is real: the bitmap holds what the core composes for the same part of the view.
        Target target;
        paintMiddle(form, target, left, top);
        const int w = int(std::min<std::int64_t>(kViewWidth, ax.extent() - left));
        const int h = int(std::min<std::int64_t>(kViewHeight, ay.extent() - top));
        std::vector<std::uint32_t> composed(std::size_t(w) * h);
        composeView(document, form.view(), ratio, {left, top, w, h}, composed.data(), std::size_t(w));
        bool same = true;
        for (int y = 0; y < h && same; ++y)
            for (int x = 0; x < w && same; ++x)
                same = target.pixel(x, y) == (composed[std::size_t(y) * w + x] & 0xFFFFFFu);
        if (!same) {
            std::printf("%-56s the window does not paint what the core composes\n", scene.name);
            ++failures;
            continue;
        }

        for (int i = 0; i < 5; ++i)
            paintMiddle(form, target, left, top);
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            const auto start = std::chrono::steady_clock::now();
            paintMiddle(form, target, left, top);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-56s %7.2f ms %7.2f ms\n", scene.name, ms[ms.size() / 2], ms.front());
        MainForm = nullptr;
    }
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace vorlane

int main()
{
    return vorlane::run();
}

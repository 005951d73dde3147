#include "desktop/view_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace vorlane {

ViewPart viewPartFor(const ViewController& view, double ratio, int left, int top, int width, int height)
{
    const ViewAxis ax = view.axisX(ratio);
    const ViewAxis ay = view.axisY(ratio);
    const std::int64_t x0 = std::max<std::int64_t>(0, std::int64_t(std::floor(left * ratio)));
    const std::int64_t x1 = std::min(ax.extent(), std::int64_t(std::ceil((left + width) * ratio)));
    const std::int64_t y0 = std::max<std::int64_t>(0, std::int64_t(std::floor(top * ratio)));
    const std::int64_t y1 = std::min(ay.extent(), std::int64_t(std::ceil((top + height) * ratio)));
    if (x0 >= x1 || y0 >= y1)
        return {x0, y0, 0, 0};
    return {x0, y0, int(x1 - x0), int(y1 - y0)};
}

ViewPart composeView(const Document& document, const ViewController& view, double ratio, ViewPart part,
                     std::uint32_t* out, std::size_t stride)
{
    const TBitmap& bitmap = document.WorkingBitmap();
    if (bitmap.Empty() || part.width <= 0 || part.height <= 0)
        return {part.x, part.y, 0, 0};
    const ViewAxis ax = view.axisX(ratio);
    const ViewAxis ay = view.axisY(ratio);
    const std::int64_t x0 = std::max<std::int64_t>(0, part.x);
    const std::int64_t y0 = std::max<std::int64_t>(0, part.y);
    const std::int64_t x1 = std::min(ax.extent(), part.x + part.width);
    const std::int64_t y1 = std::min(ay.extent(), part.y + part.height);
    if (x0 >= x1 || y0 >= y1)
        return {part.x, part.y, 0, 0};
    const int width = int(x1 - x0);
    const int height = int(y1 - y0);

    // The image column of each view column, and the span of them to convert.
    std::vector<int> columns(static_cast<std::size_t>(width));
    int from = bitmap.Width();
    int to = 0;
    for (int i = 0; i < width; ++i) {
        const int column = *ax.imageAt(x0 + i);
        columns[std::size_t(i)] = column;
        from = std::min(from, column);
        to = std::max(to, column + 1);
    }
    const bool identity = ax.tiles == 1 && ax.scaleNum == ax.scaleDen;
    const ShowRules rules = view.showRules();
    const bool plain = rules.hidden == HiddenBy::Nothing && !rules.mask && !rules.ring;
    const TBitmap* alpha = plain ? nullptr : document.alphaSource();

    std::vector<std::uint32_t> row(static_cast<std::size_t>(bitmap.Width()));
    int lastRow = -1;
    for (int i = 0; i < height; ++i) {
        std::uint32_t* line = out + std::size_t(i) * stride;
        const int y = *ay.imageAt(y0 + i);
        if (y == lastRow) {
            // Zoomed in, a run of view rows shows the same image row.
            std::memcpy(line, out + std::size_t(i - 1) * stride, std::size_t(width) * sizeof(std::uint32_t));
            continue;
        }
        bitmap.RowToArgb32(y, row.data());
        if (!plain)
            showRow(rules, y, row, alpha ? alpha->Pixels() + std::size_t(y) * alpha->Stride() + 3 : nullptr, from, to);
        lastRow = y;
        if (identity)
            std::memcpy(line, row.data() + x0, std::size_t(width) * sizeof(std::uint32_t));
        else
            for (int x = 0; x < width; ++x)
                line[x] = row[std::size_t(columns[std::size_t(x)])];
    }
    return {x0, y0, width, height};
}

} // namespace vorlane

#include "desktop/view_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace vorlane {

namespace {

// Draws, over view row `vy` (columns x0 .. x0 + line.size() - 1), the frame of every glyph cell the
// row crosses in each copy of the picture, and the hatching of the empty ones. Frames lie in view
// pixels, so they stay one device pixel wide at every zoom.
void drawCellFrames(const FontCellSurvey& cells, const ViewAxis& ax, const ViewAxis& ay, std::int64_t x0,
                    std::int64_t vy, int imageY, std::span<std::uint32_t> line)
{
    const std::int64_t x1 = x0 + std::int64_t(line.size());
    const int tileY = *ay.tileAt(vy);
    const int firstTile = *ax.tileAt(x0);
    const int lastTile = *ax.tileAt(x1 - 1);
    for (std::size_t i = 0; i < cells.empty.size(); ++i) {
        const GlyphCell& c = glyphCells()[i];
        if (imageY < c.y || imageY >= c.y + c.height)
            continue;
        const std::int64_t top = ay.startOf(c.y, tileY);
        const std::int64_t bottom = ay.startOf(c.y + c.height, tileY);
        const bool edgeRow = vy == top || vy == bottom - 1;
        for (int tile = firstTile; tile <= lastTile; ++tile) {
            const std::int64_t left = ax.startOf(c.x, tile);
            const std::int64_t right = ax.startOf(c.x + c.width, tile);
            auto paint = [&](std::int64_t vx) {
                if (vx < x0 || vx >= x1)
                    return;
                const FrameSide side = frameSide(vx, vy, left, top, right, bottom);
                if (side != FrameSide::None)
                    line[std::size_t(vx - x0)] = frameColour(side);
                else if (cells.empty[i] && !edgeRow && vx != left && vx != right - 1 &&
                         (vx + vy) % kEmptyCellHatchStep == 0)
                    // Inside only: the open corners stay open.
                    line[std::size_t(vx - x0)] = kEmptyCellHatch;
            };
            if (edgeRow || cells.empty[i]) {
                for (std::int64_t vx = std::max(left, x0); vx < std::min(right, x1); ++vx)
                    paint(vx);
            } else {
                // Between its top and bottom rows a filled cell's frame is its two side columns.
                paint(left);
                paint(right - 1);
            }
        }
    }
}

} // namespace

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
    const bool plain = rules.hidden == HiddenBy::Nothing && !rules.mask && !rules.ring && !rules.outsideCells;
    const TBitmap* alpha = plain ? nullptr : document.alphaSource();
    const FontCellSurvey* cells = view.aids().glyphCells ? document.fontCells() : nullptr;

    std::vector<std::uint32_t> row(static_cast<std::size_t>(bitmap.Width()));
    int lastRow = -1;
    for (int i = 0; i < height; ++i) {
        std::uint32_t* line = out + std::size_t(i) * stride;
        const int y = *ay.imageAt(y0 + i);
        if (y == lastRow && !cells) {
            // Zoomed in, a run of view rows shows the same image row.
            std::memcpy(line, out + std::size_t(i - 1) * stride, std::size_t(width) * sizeof(std::uint32_t));
            continue;
        }
        if (y != lastRow) {
            bitmap.RowToArgb32(y, row.data());
            if (!plain)
                showRow(rules, y, row, alpha ? alpha->Pixels() + std::size_t(y) * alpha->Stride() + 3 : nullptr, from,
                        to);
            lastRow = y;
        }
        if (identity)
            std::memcpy(line, row.data() + x0, std::size_t(width) * sizeof(std::uint32_t));
        else
            for (int x = 0; x < width; ++x)
                line[x] = row[std::size_t(columns[std::size_t(x)])];
        // The frames change from one view row to the next: drawn on each, over the row's pixels.
        if (cells && y < kGlyphCellRows)
            drawCellFrames(*cells, ax, ay, x0, y0 + i, y, {line, std::size_t(width)});
    }
    return {x0, y0, width, height};
}

} // namespace vorlane

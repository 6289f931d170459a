// Borders and backgrounds of a spine item as path items of their pages.
#include "kernel/JOVCallBack.h"

#include "kernel/JOVBook.h"

#include <algorithm>
#include <new>

namespace {

// The target order is kind, alpha, red, green, blue. A colour of kind 0 carries no usable value
// and is replaced by opaque black, {2, 255, 0, 0, 0}.
void SetColour(int32_t target[5], const EKColor& colour)
{
    if (colour.kind == 0) {
        const int32_t black[5] = {2, 255, 0, 0, 0};
        std::copy(black, black + 5, target);
        return;
    }
    const int32_t fields[5] = {colour.kind, colour.alpha, colour.red, colour.green, colour.blue};
    std::copy(fields, fields + 5, target);
}

// A path item holding a copy of `shape` with `points`; null when memory runs out.
EKPageItem* MakePathItem(const EKPathShape& shape, const std::vector<EKPathPoint>& points)
{
    auto* payload = new (std::nothrow) EKPathShape(shape);
    if (!payload)
        return nullptr;
    // The copied shape still has the caller's points pointer; the item needs an array of its own
    // because the caller's vector ends with its loop pass.
    payload->points = new (std::nothrow) EKPathPoint[points.size()];
    if (!payload->points) {
        delete payload;
        return nullptr;
    }
    std::copy(points.begin(), points.end(), payload->points);
    payload->pointCount = static_cast<int32_t>(points.size());
    auto* item = new (std::nothrow) EKPageItem{EK_ITEM_PATH, payload, nullptr, nullptr, 0};
    // Nothing else refers to the payload yet, so both of its parts are freed here.
    if (!item) {
        delete[] payload->points;
        delete payload;
    }
    return item;
}

}  // namespace

// Draws nothing for a book without a layout. All segments of one border style on a page share one
// path item, while each background rectangle gets an item of its own because its colour may
// differ. Borders are added before backgrounds.
void CJOVCallBack::AddDecorations(const BorderMap& borders, const BackgroundMap& backgrounds, int32_t spinePosition,
                                  int32_t layer)
{
    (void)layer;
    if (!m_book->Layout())
        return;
    const EKLayoutContext& context = m_book->Context();
    // Layout works in pixels and page items in millimetres: at 96 dpi one pixel is 25.4 / 96,
    // about 0.265 mm.
    const double mm = 25.4 / context.dpi;
    try {
        for (const auto& [key, pages] : borders) {
            if (pages.empty())
                continue;
            EKPathShape shape{};
            shape.stroke = 1;
            SetColour(shape.strokeColor, key.color);
            shape.fillRule = 1;
            const BorderLine line = BorderSideStyle(context, key);
            const bool twice = line.code == 4;
            shape.dashStyle = twice ? 1 : line.code;
            const double width = twice ? line.width / 3 : line.width;
            shape.lineWidth = width * mm;
            for (const auto& [page, segments] : pages) {
                if (segments.empty() || !EnsurePage(page, spinePosition))
                    continue;
                std::vector<EKPathPoint> points;
                for (const BorderSegment& segment : segments) {
                    if (twice) {
                        AppendSegmentPath(&points, segment, -width, mm);
                        AppendSegmentPath(&points, segment, width, mm);
                    } else {
                        AppendSegmentPath(&points, segment, 0, mm);
                    }
                }
                if (EKPageItem* item = MakePathItem(shape, points))
                    AddPageItem(page, spinePosition, item);
            }
        }
        for (const auto& [page, rects] : backgrounds) {
            if (rects.empty() || !EnsurePage(page, spinePosition))
                continue;
            for (const BackgroundRect& r : rects) {
                EKPathShape shape{};
                shape.fill = 1;
                SetColour(shape.fillColor, r.color);
                shape.fillRule = 1;
                // The rectangle runs from (x0, y0) through its other three corners and is then
                // closed. At 96 dpi, 0 to 192 pixels becomes 0 to 50.8 mm.
                const std::vector<EKPathPoint> points = {
                    {EK_PATH_MOVE, r.x0 * mm, r.y0 * mm}, {EK_PATH_LINE, r.x1 * mm, r.y0 * mm},
                    {EK_PATH_LINE, r.x1 * mm, r.y1 * mm}, {EK_PATH_LINE, r.x0 * mm, r.y1 * mm},
                    {EK_PATH_CLOSE, 1, 0}};
                if (EKPageItem* item = MakePathItem(shape, points))
                    AddPageItem(page, spinePosition, item);
            }
        }
    } catch (const std::bad_alloc&) {
    }
}

/*
 * Computes with sets of whole pixels, turns paths into such sets and rounds rectangles to pixel
 * edges. A region has two forms, told apart by native_: a plain rectangle in rect_, or a pixman
 * region in region_. Op tries RectOp first, which answers from the two rectangles where it can,
 * and otherwise brings both operands to the pixman form. SetPath scans a path row by row into
 * boxes and hands them to SetBoxes, which returns to the rectangle form for a single box. The form
 * that native_ does not select may be stale or uninitialised, so test native_ before reading
 * either.
 */
#include "render/KitRegion.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "render/KitPath.h"
#include "render/RenderMath.h"

namespace {

// Edges are half-open: left and top belong to the rectangle, right and bottom do not. So {3, 0, 3,
// 5} is empty, and so is an inverted one such as {5, 0, 3, 5}.
bool KitRectEmpty(const KitIRect& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

KitIRect KitRectOrEmpty(const KitIRect& r)
{
    return KitRectEmpty(r) ? KitIRect{} : r;
}

// Whether a holds all of b (b not empty).
bool KitRectHolds(const KitIRect& a, const KitIRect& b)
{
    return a.left <= b.left && a.top <= b.top && b.right <= a.right && b.bottom <= a.bottom;
}

// The comparisons are strict, so rectangles that merely share an edge do not meet: {0, 0, 10, 10}
// and {10, 0, 20, 10} fail at 10 < 10.
bool KitRectsMeet(const KitIRect& a, const KitIRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CKitRegion::CKitRegion() = default;

CKitRegion::CKitRegion(const CKitRegion& other) : rect_(other.rect_)
{
    if (other.native_) {
        // pixman copies into an initialised region, and region_ is raw memory until then, so the
        // init has to come first.
        pixman_region32_init(&region_);
        pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
        native_ = true;
    }
}

CKitRegion& CKitRegion::operator=(const CKitRegion& other)
{
    if (this == &other)
        return *this;
    if (!other.native_) {
        DropNative();
        rect_ = other.rect_;
        return *this;
    }
    // Leaves region_ initialised whichever form this region had, so the copy below has a valid
    // destination.
    MakeNative();
    pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
    return *this;
}

CKitRegion::~CKitRegion()
{
    DropNative();
}

void CKitRegion::MakeNative()
{
    if (native_)
        return;
    // The sizes are taken in 64 bits because the whole plane is 2^31 - 1 - (-2^31) = 4294967295
    // wide, which overflows int32_t but still fits uint32_t.
    if (IsEmpty())
        pixman_region32_init(&region_);
    else
        pixman_region32_init_rect(&region_, rect_.left, rect_.top, uint32_t(int64_t(rect_.right) - rect_.left),
                                  uint32_t(int64_t(rect_.bottom) - rect_.top));
    native_ = true;
}

// rect_ keeps whatever it held, possibly stale, so a caller that goes on using the region must set
// rect_ or region_ next.
void CKitRegion::DropNative()
{
    if (native_)
        pixman_region32_fini(&region_);
    native_ = false;
}

void CKitRegion::SetEmpty()
{
    DropNative();
    rect_ = KitIRect{};
}

void CKitRegion::SetRect(const KitIRect& r)
{
    DropNative();
    rect_ = KitRectOrEmpty(r);
}

void CKitRegion::SetBoxes(const pixman_box32_t* boxes, int count)
{
    if (count <= 0 || !boxes) {
        SetEmpty();
        return;
    }
    if (count == 1) {
        SetRect(KitIRect{boxes[0].x1, boxes[0].y1, boxes[0].x2, boxes[0].y2});
        return;
    }
    // This frees the old pixman storage before the boxes are read, so they must not point into
    // this same region.
    DropNative();
    native_ = true;
    // If pixman cannot build the region it becomes an empty one, so that queries and the
    // destructor still find an initialised region_.
    if (!pixman_region32_init_rects(&region_, boxes, count))
        pixman_region32_init(&region_);
}

// The pixman form can be empty too, for instance after an intersection, so native_ alone does not
// mean there are pixels.
bool CKitRegion::IsEmpty() const
{
    if (!native_)
        return KitRectEmpty(rect_);
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

bool CKitRegion::IsInfinite() const
{
    KitIRect b = Bounds();
    return IsRect() && b.left == kMin && b.top == kMin && b.right == kMax && b.bottom == kMax;
}

bool CKitRegion::IsRect() const
{
    return !native_ || pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region_)) <= 1;
}

KitIRect CKitRegion::Bounds() const
{
    if (IsEmpty())
        return KitIRect{};
    if (!native_)
        return rect_;
    // The extents enclose all the boxes, so for an L shape they also cover pixels outside the
    // region.
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
    return KitIRect{b->x1, b->y1, b->x2, b->y2};
}

bool CKitRegion::ContainsPoint(int32_t x, int32_t y) const
{
    if (!native_)
        return !IsEmpty() && rect_.left <= x && x < rect_.right && rect_.top <= y && y < rect_.bottom;
    return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region_), x, y, nullptr);
}

bool CKitRegion::Intersects(const KitIRect& r) const
{
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    if (!native_)
        return !IsEmpty() && KitRectsMeet(rect_, r);
    pixman_box32_t box{r.left, r.top, r.right, r.bottom};
    // pixman answers out, in or partly in; the last two both mean that some pixel is shared.
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region_), &box) != PIXMAN_REGION_OUT;
}

bool CKitRegion::Contains(const KitIRect& r) const
{
    // An empty rectangle counts as not contained, even in the infinite region.
    if (r.left >= r.right || r.top >= r.bottom)
        return false;
    if (!native_)
        return !IsEmpty() && KitRectHolds(rect_, r);
    pixman_box32_t box{r.left, r.top, r.right, r.bottom};
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(&region_), &box) == PIXMAN_REGION_IN;
}

// Where this returns false, rect_ is untouched: Op depends on that, since it then builds the
// pixman operand from the same rectangle.
bool CKitRegion::RectOp(const CKitRegion& other, KitRegionOp op)
{
    if (native_ || other.native_)
        return false;
    const KitIRect a = rect_, b = other.rect_;
    const bool aEmpty = KitRectEmpty(a), bEmpty = KitRectEmpty(b);
    switch (op) {
    case KIT_OP_REPLACE:
        rect_ = b;
        return true;
    case KIT_OP_INTERSECT:
        rect_ = KitRectOrEmpty(KitIRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                                        std::min(a.bottom, b.bottom)});
        return true;
    case KIT_OP_UNION:
        if (bEmpty || (!aEmpty && KitRectHolds(a, b)))
            return true;
        if (aEmpty || KitRectHolds(b, a)) {
            rect_ = b;
            return true;
        }
        // Side by side (or overlapping) along a whole edge: one rectangle.
        if ((a.top == b.top && a.bottom == b.bottom && a.left <= b.right && b.left <= a.right) ||
            (a.left == b.left && a.right == b.right && a.top <= b.bottom && b.top <= a.bottom)) {
            // For example {0, 0, 10, 10} and {10, 0, 20, 10} have equal top and bottom and touch
            // at x = 10, giving {0, 0, 20, 10}. A gap, or a different height, would put pixels
            // into the result that neither rectangle has.
            rect_ = KitIRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                             std::max(a.bottom, b.bottom)};
            return true;
        }
        return false;
    case KIT_OP_XOR:
        if (bEmpty)
            return true;
        if (aEmpty) {
            rect_ = b;
            return true;
        }
        return false;
    case KIT_OP_DIFFERENCE:
        if (aEmpty || bEmpty || !KitRectsMeet(a, b))
            return true;
        if (KitRectHolds(b, a)) {
            rect_ = KitIRect{};
            return true;
        }
        // Partial overlap goes to pixman even if one rectangle remains, as with {0, 0, 10, 10}
        // minus {5, 0, 10, 10}. IsRect still reports true for that result.
        return false;
    case KIT_OP_REVERSE_DIFFERENCE:
        if (bEmpty || (!aEmpty && KitRectHolds(a, b))) {
            rect_ = KitIRect{};
            return true;
        }
        if (aEmpty || !KitRectsMeet(a, b)) {
            rect_ = b;
            return true;
        }
        return false;
    }
    return false;
}

void CKitRegion::Op(const CKitRegion& other, KitRegionOp op)
{
    if (RectOp(other, op))
        return;
    MakeNative();
    // The other one's pixman form (a copy when it is a rectangle).
    CKitRegion otherNative(other);
    otherNative.MakeNative();
    auto* self = &region_;
    auto* o = &otherNative.region_;
    switch (op) {
    case KIT_OP_REPLACE:
        pixman_region32_copy(self, o);
        break;
    case KIT_OP_UNION:
        pixman_region32_union(self, self, o);
        break;
    case KIT_OP_XOR: {
        // Exclusive or is the union less the intersection. The intersection is taken from a copy
        // first, because the next step overwrites this region; the copy is in pixman form because
        // this region already is.
        CKitRegion both(*this);
        pixman_region32_intersect(&both.region_, &both.region_, o);
        pixman_region32_union(self, self, o);
        pixman_region32_subtract(self, self, &both.region_);
        break;
    }
    case KIT_OP_DIFFERENCE:
        pixman_region32_subtract(self, self, o);
        break;
    case KIT_OP_REVERSE_DIFFERENCE:
        pixman_region32_subtract(self, o, self);
        break;
    case KIT_OP_INTERSECT:
    default:
        pixman_region32_intersect(self, self, o);
        break;
    }
}

void CKitRegion::Op(const KitIRect& r, KitRegionOp op)
{
    CKitRegion other;
    other.SetRect(r);
    Op(other, op);
}

namespace {

constexpr int64_t kScanExtent = int64_t(1) << 16;

struct Edge {
    double x0, y0, x1, y1;
    int dir;
};

// NaN fails the first comparison and so becomes INT32_MIN. Out-of-range values are clamped before
// the cast, which would otherwise be undefined; the cast itself truncates, so callers apply floor
// or ceil beforehand.
int32_t ClampToInt(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

}  // namespace

// Fills by scanline: each row's centre line is cut with the path's edges, the crossings are sorted
// by x, and the spans the fill rule calls inside become boxes one row high. The previous content
// is dropped at once, so a path without usable edges leaves the region empty.
void CKitRegion::SetPath(const CKitPath& path, const KitIRect& limit)
{
    SetEmpty();
    CKitPath flat = path.Flattened(0.1);
    std::vector<Edge> edges;
    KitPoint start{}, last{};
    bool open = false;
    auto addEdge = [&edges](KitPoint a, KitPoint b) {
        // Horizontal edges never cross a row's centre line and would divide by zero below. Edges
        // are stored top to bottom, with dir keeping the original direction for the winding count.
        if (a.y != b.y && std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))
            edges.push_back(a.y < b.y ? Edge{a.x, a.y, b.x, b.y, 1} : Edge{b.x, b.y, a.x, a.y, -1});
    };
    flat.Walk([&](const KitSegment& s) {
        if (s.verb == KIT_MOVE) {
            // A fill treats an unclosed figure as closed, so the missing edge back to its start is
            // added when the next figure begins, and again after the walk for the last one.
            if (open)
                addEdge(last, start);
            start = last = s.pts[0];
            open = true;
        } else if (s.verb == KIT_LINE) {
            addEdge(s.pts[0], s.pts[1]);
            last = s.pts[1];
        } else if (s.verb == KIT_CLOSE) {
            last = start;
        }
    });
    if (open)
        addEdge(last, start);
    if (edges.empty())
        return;
    double minY = edges[0].y0, maxY = edges[0].y1;
    for (const Edge& e : edges) {
        minY = std::min(minY, e.y0);
        maxY = std::max(maxY, e.y1);
    }
    // Regions serve surfaces of at most 32767 pixels a side: rows far beyond
    // them are not scanned, however large the path.
    int64_t rowFrom = std::max<int64_t>({limit.top, ClampToInt(std::floor(minY)), -kScanExtent});
    int64_t rowTo = std::min<int64_t>({limit.bottom, int64_t(ClampToInt(std::ceil(maxY))) + 1, kScanExtent});
    // Sorting by top lets each edge enter the active list once, as the rows move down.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });
    std::vector<pixman_box32_t> boxes;
    std::vector<std::pair<double, int>> cross;
    std::vector<const Edge*> active;
    size_t next = 0;
    for (int64_t row = rowFrom; row < rowTo; ++row) {
        double yc = double(row) + 0.5;
        while (next < edges.size() && edges[next].y0 <= yc)
            active.push_back(&edges[next++]);
        cross.clear();
        std::erase_if(active, [yc](const Edge* e) { return e->y1 <= yc; });
        for (const Edge* e : active) {
            // The lower end is excluded, so a vertex lying exactly on the centre line, shared by
            // an edge above and one below, is counted once and not twice.
            if (e->y0 <= yc && yc < e->y1)
                cross.emplace_back(e->x0 + (yc - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0), e->dir);
        }
        std::sort(cross.begin(), cross.end());
        int winding = 0;
        size_t rowStart = boxes.size();
        for (size_t i = 0; i + 1 < cross.size(); ++i) {
            winding += path.evenOdd ? 1 : cross[i].second;
            bool inside = path.evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!inside)
                continue;
            // A pixel belongs to the span when its centre does. Crossings at 2.3 and 5.5 give
            // ceil(1.8) = 2 and ceil(5.0) = 5, so pixels 2, 3 and 4; pixel 5 has its centre on the
            // right crossing and is left out.
            int64_t x0 = std::max<int64_t>(limit.left, ClampToInt(std::ceil(cross[i].first - 0.5)));
            int64_t x1 = std::min<int64_t>(limit.right, ClampToInt(std::ceil(cross[i + 1].first - 0.5)));
            if (x0 >= x1)
                continue;
            // Touching spans of the same row are joined; rowStart keeps a span from being merged
            // into the row above.
            if (boxes.size() > rowStart && boxes.back().x2 >= x0)
                boxes.back().x2 = std::max<int32_t>(boxes.back().x2, int32_t(x1));
            else
                boxes.push_back(pixman_box32_t{int32_t(x0), int32_t(row), int32_t(x1), int32_t(row + 1)});
        }
    }
    if (boxes.empty())
        return;
    SetBoxes(boxes.data(), static_cast<int>(boxes.size()));
}

// Swapping comes before mapping, so flipped input gives the same result. Each edge is mapped by
// itself, so two rectangles with a common edge still share it afterwards.
KitIRect MapRectEdges(double left, double top, double right, double bottom, int32_t (*edge)(double))
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return KitIRect{edge(left), edge(top), edge(right), edge(bottom)};
}

KitIRect RoundRect(double left, double top, double right, double bottom)
{
    return MapRectEdges(left, top, right, bottom, RoundToPixel);
}

void RegionBoundsOut(const CKitRegion& region, bool infinite, double out[4])
{
    if (infinite || region.IsInfinite()) {
        out[0] = out[1] = 0;
        out[2] = out[3] = -1;
        return;
    }
    KitIRect b = region.Bounds();
    out[0] = b.left;
    out[1] = b.top;
    out[2] = b.right;
    out[3] = b.bottom;
}

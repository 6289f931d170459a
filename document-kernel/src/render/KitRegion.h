#pragma once
// CKitRegion: the raster kit's region of whole pixels over pixman. The
// rectangle (-2^31, -2^31, 2^31 - 1, 2^31 - 1) stands for the whole plane.
// A region of at most one rectangle is kept as that rectangle, without a
// call into pixman (whose library loads on first use: a page clipped to
// rectangles only never loads it); others as a pixman region.
#include <pixman.h>

#include <cstdint>

class CKitPath;

// Region operations: the clip combine codes map onto them.
enum KitRegionOp : int32_t { KIT_OP_REPLACE, KIT_OP_INTERSECT, KIT_OP_UNION, KIT_OP_XOR, KIT_OP_DIFFERENCE,
                             KIT_OP_REVERSE_DIFFERENCE };

struct KitIRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CKitRegion {
public:
    static constexpr int32_t kMin = INT32_MIN;
    static constexpr int32_t kMax = INT32_MAX;

    CKitRegion();
    CKitRegion(const CKitRegion& other);
    CKitRegion& operator=(const CKitRegion& other);
    ~CKitRegion();

    void SetEmpty();
    void SetRect(const KitIRect& r);
    void SetInfinite() { SetRect(KitIRect{kMin, kMin, kMax, kMax}); }
    // The union of pixman boxes (a region of another layer, say).
    void SetBoxes(const pixman_box32_t* boxes, int count);
    bool IsEmpty() const;
    bool IsInfinite() const;
    // One rectangle (or empty).
    bool IsRect() const;
    KitIRect Bounds() const;
    bool ContainsPoint(int32_t x, int32_t y) const;
    bool Intersects(const KitIRect& r) const;
    bool Contains(const KitIRect& r) const;
    void Op(const CKitRegion& other, KitRegionOp op);
    void Op(const KitIRect& r, KitRegionOp op);
    // The pixels whose centres lie inside the path's fill (by its fill rule),
    // within the limit and within 65536 rows of the origin.
    void SetPath(const CKitPath& path, const KitIRect& limit);
    // Spans of one pixel row, left to right.
    template <class F>
    void ForEachSpan(int32_t row, F visit) const
    {
        if (!native_) {
            if (!IsEmpty() && rect_.top <= row && row < rect_.bottom)
                visit(rect_.left, rect_.right);
            return;
        }
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
        for (int i = 0; i < n; ++i)
            if (boxes[i].y1 <= row && row < boxes[i].y2)
                visit(boxes[i].x1, boxes[i].x2);
    }
    template <class F>
    void ForEachRect(F visit) const
    {
        if (!native_) {
            if (!IsEmpty())
                visit(rect_);
            return;
        }
        int n = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
        for (int i = 0; i < n; ++i)
            visit(KitIRect{boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
    }

private:
    // To the pixman form (the rectangle form left behind).
    void MakeNative();
    void DropNative();
    // The result of op with other when both are rectangles and it is one
    // too (false: pixman works it out).
    bool RectOp(const CKitRegion& other, KitRegionOp op);

    bool native_ = false;
    KitIRect rect_;  // the rectangle form: all zero when empty
    pixman_region32_t region_;  // the pixman form (initialised only then)
};

// Rectangle edges rounded half away from zero after normalising.
KitIRect RoundRect(double left, double top, double right, double bottom);
// The normalised rectangle with each edge mapped by `edge`.
KitIRect MapRectEdges(double left, double top, double right, double bottom, int32_t (*edge)(double));
// A device region's bounds: the empty rectangle (0, 0, -1, -1) for the whole
// plane, all zero for an empty region.
void RegionBoundsOut(const CKitRegion& region, bool infinite, double out[4]);

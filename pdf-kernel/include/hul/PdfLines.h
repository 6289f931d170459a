#pragma once
// Path segments as the page records carry them: a singly linked list of
// __HULLINE nodes, each with the doubles its kind needs (device coordinates).
#include <cstdint>

enum HUL_GRAOP_TYPE : int32_t {
    HUL_GRAOP_MOVE = 0,
    HUL_GRAOP_LINE = 1,
    HUL_GRAOP_CURVE = 2,
    HUL_GRAOP_CURVE_V = 3,     // first control point is the current point
    HUL_GRAOP_CURVE_Y = 4,     // second control point is the end point
    HUL_GRAOP_RECT = 5,        // x, y, width, height
    HUL_GRAOP_CLOSE = 6,
    HUL_GRAOP_NONZERO = 7,     // end without painting; nonzero-rule marker in a line list
    HUL_GRAOP_EVENODD = 8,     // even-odd-rule marker
    HUL_GRAOP_STROKE = 9,
    HUL_GRAOP_FILL = 10,
    HUL_GRAOP_FILL_EVENODD = 11,
};

struct __HULLINE {
    int32_t kind = 0;
    __HULLINE* next = nullptr;
    double* points = nullptr;

    // The number of doubles a node of the kind carries (inline: hosts that
    // reach the kernel through its exports read line lists too).
    static int32_t PointCount(int32_t kind)
    {
        switch (kind) {
        case HUL_GRAOP_MOVE:
        case HUL_GRAOP_LINE:
            return 2;
        case HUL_GRAOP_CURVE:
            return 6;
        case HUL_GRAOP_CURVE_V:
        case HUL_GRAOP_CURVE_Y:
        case HUL_GRAOP_RECT:
            return 4;
        default:
            return 0;
        }
    }
    // A zeroed node of the kind; null when memory runs out.
    static __HULLINE* CreateHULLine(int32_t kind);
    // A copy of one node whose next pointer is cleared (the caller links it).
    static __HULLINE* CreateCopyHULLine(const __HULLINE* line);
    static void DestroyHULLine(__HULLINE* line);
    // Frees the node and every node after it.
    static void DestroyHULLineList(__HULLINE* head);
    // Copies a whole list; null when it is empty or memory runs out.
    static __HULLINE* CopyHULLineList(const __HULLINE* head, __HULLINE** tail);
};

// The line style of a painting record.
struct HULGraStyle {
    double lineWidth = 0;
    double strokeAlpha = 0;
    uint32_t color = 0;  // red + green * 256 + blue * 65536
    int32_t join = 0;
    int32_t cap = 0;
    int32_t flatness = 0;
};

// One graphic operation of a page in device coordinates: the segments of
// __HULLINE, 7 for a path ended unpainted, and 9 stroke, 10 fill, 11 even-odd
// fill with their style (9 also with a dash triple).
struct __HULGRAINFO {
    int32_t kind = 0;
    HULGraStyle* style = nullptr;
    double* dash = nullptr;  // three doubles
    double* points = nullptr;

    // A zeroed record of the kind; null above 11 or when memory runs out.
    static __HULGRAINFO* CreateHULGraInfo(int32_t kind);
    static void DestroyHULGraInfo(__HULGRAINFO* info);
};

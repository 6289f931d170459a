#pragma once
// CSLPath: a path of a content run (kind 1). Segments are kept as items
// {opcode, value}: one {opcode, 0} per segment, then one item per
// coordinate in operand order (opcodes 0-6 of HUL_GRAOP_TYPE). The path also
// holds how it is painted and whether it clips.
#include <cstdint>
#include <utility>
#include <vector>

#include "content/GraphicObject.h"

// How a path is painted: 0 not yet, 1 f/F, 2 f*, 3 S, 4 B, 5 B*, 6 s, 7 b,
// 8 b*, 9 clip only. 2, 5 and 8 use the even-odd rule.
enum PathPaintKind : int32_t {
    PAINT_NONE = 0,
    PAINT_FILL = 1,
    PAINT_EOFILL = 2,
    PAINT_STROKE = 3,
    PAINT_FILL_STROKE = 4,
    PAINT_EOFILL_STROKE = 5,
    PAINT_CLOSE_STROKE = 6,
    PAINT_CLOSE_FILL_STROKE = 7,
    PAINT_CLOSE_EOFILL_STROKE = 8,
    PAINT_CLIP_ONLY = 9,
};

class CSLPath final : public CSLGraphicObject {
public:
    int32_t GetKind() override { return GRAPHIC_PATH; }
    // Painting on a device comes with the path painting of the render work.
    void Draw(IHULRenderDevice*, void*, const double*, const double*, void*, CSLState*, bool, bool) override {}

    void AddSegment(int32_t opcode, const double* values, int32_t count);
    const std::vector<std::pair<int32_t, double>>& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.empty(); }

    static bool IsEvenOdd(int32_t paintKind)
    {
        return paintKind == PAINT_EOFILL || paintKind == PAINT_EOFILL_STROKE || paintKind == PAINT_CLOSE_EOFILL_STROKE;
    }

    int32_t paintKind = PAINT_NONE;
    int32_t clipMode = 0;

private:
    std::vector<std::pair<int32_t, double>> m_items;
};

// Makes a graphic object of the kind (null for kinds not made here yet).
CSLGraphicObject* CreateGraphicObject(int32_t kind);

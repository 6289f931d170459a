#pragma once
// CSLPath: a path of a content run (kind 1). Segments are kept as items
// {opcode, value}: one {opcode, 0} per segment, then one item per
// coordinate in operand order (opcodes 0-6 of HUL_GRAOP_TYPE). The path also
// holds how it is painted and whether it clips.
#include <cstdint>
#include <utility>
#include <vector>

#include "content/GraphicObject.h"
#include "render/HULRenderDevice.h"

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
    // Replays the path mapped by the state's matrix and then matrix, fills
    // and strokes it by its paint kind and clips to it by its clip mode.
    // Tiling-pattern fills draw with the pattern's tile; pattern strokes are
    // not drawn yet.
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;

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

// Sets up a device pen from the state's line style, stroke colour and
// opacity; matrix maps the state's space to the device. With scaled set the
// width and dashes are given in device units and the pen keeps no transform.
void ConfigurePen(IHULRenderDevice* device, IHULRenderPen* pen, const CSLState* state, const double matrix[6],
                  bool scaled);

// Fills a device path with the tile of the state's fill pattern (tiling
// patterns); matrix maps the page to the device.
void FillPathWithPattern(IHULRenderDevice* device, void* context, IHULRenderPath* path, CSLState* state,
                         int32_t fillMode, const double matrix[6]);

// Makes a graphic object of the kind (null for kinds not made here yet).
CSLGraphicObject* CreateGraphicObject(int32_t kind);

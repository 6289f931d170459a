#pragma once
// The nodes of the block-layout driver (kind 45, holding its kind-44 part)
// and the line record of the layout enumerator: the first and last glyph
// index (-1 before the first line is read), the line's run, and its
// position and extents.
#include <cstdint>

#include "model/ModelNode.h"

class CQuirKind44 final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Kind44")
};

class CQuirKind45 final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Kind45")
    CQuirKind44 Part;
};

struct QuirLayoutLine {
    int32_t firstGlyph = -1;
    int32_t lastGlyph = -1;
    int32_t run = 0;
    double metrics[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

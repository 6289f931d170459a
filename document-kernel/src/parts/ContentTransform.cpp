#include "parts/ContentTransform.h"

#include <cmath>

#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "zem/ZemResult.h"

namespace {

// Stored boundaries follow the objects: computed again where the unit is
// bound, else the stored box (a zero box stays zero) under the matrix.
void RescaleBoundaries(QuirList<CQuirPageBlock>& blocks, const CFloatMatrix& m)
{
    for (auto& block : blocks) {
        if (!block)
            continue;
        for (auto& object : block->PageObject) {
            if (!object)
                continue;
            if (object->Unit) {
                ComputePageObjectBoundary(*object);
            } else {
                CGeoRect box;
                object->Boundary = CFloatMatrix::TransformRectBounds(box, object->Boundary, m);
            }
        }
        RescaleBoundaries(block->PageBlock, m);
    }
}

}  // namespace

CGeoRect& PageAreaBox(CQuirPageArea& area, int32_t type)
{
    switch (type) {
    case 0: return area.PhysicalBox;
    case 1: return area.ApplicationBox;
    case 2: return area.ContentBox;
    default: return area.BleedBox;
    }
}

void TransformPageObject(CQuirPageObject& object, const CFloatMatrix& m)
{
    CFloatMatrix ctm;
    CFloatMatrix::Multiply(ctm, m, object.CTM);
    object.CTM = ctm;
    object.BoundaryValid = false;
    for (auto& clips : object.Clips)
        if (clips)
            for (CQuirClipArea& area : clips->Area) {
                CFloatMatrix clip;
                CFloatMatrix::Multiply(clip, m, area.CTM);
                area.CTM = clip;
            }
}

void TransformPageBlocks(QuirList<CQuirPageBlock>& blocks, const CFloatMatrix& m)
{
    for (auto& block : blocks) {
        if (!block)
            continue;
        CGeoRect box;
        block->Boundary = CFloatMatrix::TransformRectBounds(box, block->Boundary, m);
        for (auto& object : block->PageObject)
            if (object)
                TransformPageObject(*object, m);
        TransformPageBlocks(block->PageBlock, m);
    }
}

int32_t ScalePageContent(CQuirPage& page, double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0 || scale > 1e6 || scale < 1e-6)
        return ZEM_E_INVALID_ARG;
    CQuirPagePart* part = page.GetPart();
    if (!part)
        return ZEM_E_FAIL;
    // Regions are paths in page coordinates, which nothing scales yet.
    if (part->Actions)
        for (const auto& action : part->Actions->Action)
            if (action && action->Region)
                return ZEM_E_PENDING;
    const auto s = static_cast<float>(scale);
    const CFloatMatrix m(s, 0.0f, 0.0f, s, 0.0f, 0.0f);
    if (part->Content)
        for (auto& layer : part->Content->Layer)
            if (layer) {
                TransformPageBlocks(layer->PageBlock, m);
                RescaleBoundaries(layer->PageBlock, m);
            }
    // The boxes the page shows (its own, its page set's or the document's)
    // become its own.
    for (int32_t i = 0; i < 4; ++i) {
        QuirRect box{};
        page.GetBox(i, &box);
        PageAreaBox(part->Area, i) =
            CGeoRect(box.left * scale, box.top * scale, box.right * scale, box.bottom * scale);
    }
    return ZEM_OK;
}

double PageUnitRatio(const CQuirDocument& document, const CQuirDocument& source)
{
    const CQuirCommonData* ownCommon = document.GetCommonData();
    const CQuirCommonData* sourceCommon = source.GetCommonData();
    const double unit = ownCommon ? ownCommon->DefaultUnit : 0.1;
    const double sourceUnit = sourceCommon ? sourceCommon->DefaultUnit : 0.1;
    return std::fabs(unit) > 0.0001 ? sourceUnit / unit : 1.0;
}

/*
 * Applies a matrix or a scale to the geometry of a loaded page in place. ScalePageContent ties the
 * parts together: it scales the action regions first, since that step can refuse, then the
 * matrices and boundaries of the content, then the page boxes. Object geometry is not rewritten;
 * objects change through their CTM and clip CTMs, while regions, which have no matrix, have each
 * stored length multiplied. PageUnitRatio gives a factor between the units of two documents that
 * fits as the scale.
 */
#include "parts/ContentTransform.h"

#include <cmath>
#include <cstddef>

#include "base/TextFormat.h"
#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/GraphicUnit.h"
#include "parts/Page.h"
#include "parts/PageContent.h"
#include "parts/PathObjects.h"
#include "storage/BracketList.h"
#include "zem/ZemResult.h"

namespace {

// Stored boundaries follow the objects: computed again where the unit is
// bound, else the stored box (a zero box stays zero) under the matrix.
void RescaleBoundaries(QuirList<CQuirPageBlock>& blocks, const CFloatMatrix& m)
{
    // Runs after TransformPageBlocks, so a boundary computed again sees the new CTMs. The
    // boundaries of the blocks themselves are left alone here, as that pass has already moved them
    // and a second time would scale them twice.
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

void VisitPointLengths(CGeoPoint& point, auto& visit)
{
    visit(point.x);
    visit(point.y);
}

// The radii of an arc's EllipseSize (one or two numbers); 0 when it holds none.
int32_t ReadArcRadii(const CQuirArcSegment& arc, double radii[2])
{
    // Reading stops at the first child that is no number, so a number followed by a word gives 1.
    // Callers may use just the first `count` entries of `radii`.
    int32_t count = 0;
    while (count < 2 && ReadBracketNumber(arc.EllipseSize.GetChild(count), radii[count]))
        ++count;
    return count;
}

// Calls `visit` with every length of a region area: the points, control
// points, rectangle and radii of its segments, and of its compiled commands
// when a hit test made them (which folds the segments away). Arc radii of
// segments come through `arcRadii`, as their list is text.
template <typename Visit, typename ArcRadii>
void VisitAreaLengths(CQuirPath& area, Visit&& visit, ArcRadii&& arcRadii)
{
    // The casts pick the segment kind. A null segment fails each cast and is passed over, as is a
    // kind that is not listed, so a new segment kind with lengths needs a branch here.
    for (auto& segment : area.Operations) {
        CQuirPathSegment* item = segment.get();
        if (auto* start = dynamic_cast<CQuirStartSegment*>(item)) {
            VisitPointLengths(start->Point, visit);
        } else if (auto* current = dynamic_cast<CQuirCurrentSegment*>(item)) {
            VisitPointLengths(current->Point, visit);
        } else if (auto* line = dynamic_cast<CQuirLineSegment*>(item)) {
            VisitPointLengths(line->Point, visit);
        } else if (auto* quadratic = dynamic_cast<CQuirQuadraticBezierSegment*>(item)) {
            VisitPointLengths(quadratic->Point1, visit);
            VisitPointLengths(quadratic->Point2, visit);
        } else if (auto* cubic = dynamic_cast<CQuirCubicBezierSegment*>(item)) {
            if (cubic->Point1)
                VisitPointLengths(*cubic->Point1, visit);
            if (cubic->Point2)
                VisitPointLengths(*cubic->Point2, visit);
            VisitPointLengths(cubic->Point3, visit);
        } else if (auto* arc = dynamic_cast<CQuirArcSegment*>(item)) {
            VisitPointLengths(arc->EndPoint, visit);
            arcRadii(*arc);
        } else if (auto* rect = dynamic_cast<CQuirRectSegment*>(item)) {
            for (double* at : {&rect->Rect.left, &rect->Rect.top, &rect->Rect.right, &rect->Rect.bottom})
                visit(*at);
        } else if (auto* ellipse = dynamic_cast<CQuirEllipseSegment*>(item)) {
            VisitPointLengths(ellipse->Center, visit);
            visit(ellipse->Radius);
        }
    }
    // Compiled commands: an arc's flags and angle, a close's flag and an
    // ellipse's eccentricity and angle are no lengths.
    size_t at = 0;
    // `at` moves on by the full operand count of a command, not by its number of lengths, or the
    // next command would start on a flag or an angle. A code of 10 or more takes no operands, and
    // a list that ends too early stops the walk.
    for (uint8_t code : area.Commands) {
        const int32_t count = code < 10 ? PathCommandCount[code] : 0;
        if (at + static_cast<size_t>(count) > area.Operands.size())
            break;
        const int32_t lengths = code == QUIR_PATH_ARC       ? 4
                                : code == QUIR_PATH_CLOSE   ? 0
                                : code == QUIR_PATH_ELLIPSE ? 3
                                                            : count;
        for (int32_t i = 0; i < lengths; ++i)
            visit(area.Operands[at + static_cast<size_t>(i)]);
        at += static_cast<size_t>(count);
    }
}

}  // namespace

// Walks the regions twice: the first pass tests each product, the second stores it. As both go
// through eachArea they meet the same values, so a refusal leaves no region half scaled.
int32_t ScaleActionRegions(CQuirActions& actions, double scale)
{
    if (!std::isfinite(scale) || scale <= 0.0)
        return ZEM_E_INVALID_ARG;
    auto eachArea = [&](auto&& visit, auto&& arcRadii) {
        for (const auto& action : actions.Action)
            if (action && action->Region)
                for (const auto& area : action->Region->Area)
                    if (area)
                        VisitAreaLengths(*area, visit, arcRadii);
    };
    bool finite = true;
    // `finite` stays false once a product fails, whatever follows. A stored value that is already
    // infinite or not a number fails too.
    auto check = [&](double value) { finite = finite && std::isfinite(value * scale); };
    eachArea([&](double& value) { check(value); },
             [&](const CQuirArcSegment& arc) {
                 double radii[2];
                 for (int32_t i = 0, count = ReadArcRadii(arc, radii); i < count; ++i)
                     check(radii[i]);
             });
    if (!finite)
        return ZEM_E_INVALID_ARG;
    eachArea([&](double& value) { value *= scale; },
             [&](CQuirArcSegment& arc) {
                 double radii[2];
                 const int32_t count = ReadArcRadii(arc, radii);
                 if (count == 0)
                     return;  // a size that is no number stays as read
                 for (int32_t i = 0; i < count; ++i)
                     radii[i] *= scale;
                 // The radii are kept as a bracket list, so the products are written as text and
                 // parsed back into it. Radii 3 and 2 at scale 2 come back as 6 and 4; a single
                 // radius stays single.
                 CWideString text;
                 FormatRealArray(text, count, radii);
                 ParseBracketList(arc.EllipseSize, text.GetText());
             });
    return ZEM_OK;
}

CGeoRect& PageAreaBox(CQuirPageArea& area, int32_t type)
{
    // Returns a reference so that the caller can assign to the box. Any type outside 0 to 2,
    // negative ones included, selects the bleed box.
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
    // The right-hand matrix applies first, so `m` acts on the result of the old CTM. The stored
    // boundary no longer fits after this and is marked invalid.
    CFloatMatrix::Multiply(ctm, m, object.CTM);
    object.CTM = ctm;
    object.BoundaryValid = false;
    for (auto& clips : object.Clips)
        if (clips)
            for (CQuirClipArea& area : clips->Area) {
                // Clip areas carry a CTM of their own. Without the same `m` the object would move
                // out from under its clip.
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
        // Nested blocks take the same `m` unchanged, not one combined with their parent's, since a
        // block has a boundary here but no matrix.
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
    // Regions are paths in page coordinates: they grow with the content.
    if (part->Actions)
        if (int32_t result = ScaleActionRegions(*part->Actions, scale); result != 0)
            return result;
    // No step from here on returns an error, so the region scaling above had to come first to
    // leave the page unchanged on failure. The matrix holds the scale as a float, while regions
    // and boxes use the double.
    const auto s = static_cast<float>(scale);
    const CFloatMatrix m(s, 0.0f, 0.0f, s, 0.0f, 0.0f);
    if (part->Content)
        for (auto& layer : part->Content->Layer)
            if (layer) {
                // The order matters: this call changes the CTMs, and the next brings the object
                // boundaries in line with them.
                TransformPageBlocks(layer->PageBlock, m);
                RescaleBoundaries(layer->PageBlock, m);
            }
    // The boxes the page shows (its own, its page set's or the document's)
    // become its own.
    for (int32_t i = 0; i < 4; ++i) {
        // The box starts as zero, so one that GetBox does not fill is stored as zero.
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
    // With a source unit of 0.1 and a document unit of 0.05 the ratio is 2. A zero or negative
    // ratio can come out of odd units; ScalePageContent refuses it.
    return std::fabs(unit) > 0.0001 ? sourceUnit / unit : 1.0;
}

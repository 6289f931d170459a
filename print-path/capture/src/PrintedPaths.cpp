// Printed paths and clips of a page.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "FlowRegions.h"
#include "PrnQUIRPage.h"
#include "qob/QOBResource.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"

namespace {

// A chain longer than this is cut (a chain that loops back ends here too).
constexpr size_t kMaxPathSegments = size_t(1) << 20;
constexpr size_t kMaxQueuedPaths = size_t(1) << 20;

// Makes a chain of its own, cut at the segment limit. The links are set after the last push_back,
// which might otherwise move the elements; moving the finished vector keeps its buffer, so they
// stay valid for the caller.
std::vector<PathSegment> CopySegments(const PathSegment* first)
{
    std::vector<PathSegment> out;
    for (const PathSegment* s = first; s && out.size() < kMaxPathSegments; s = s->next)
        out.push_back(*s);
    for (size_t k = 0; k < out.size(); ++k)
        out[k].next = k + 1 < out.size() ? &out[k + 1] : nullptr;
    return out;
}

int32_t AlphaOf(double opacity)
{
    // Written as a negation so that NaN also ends at 0. Otherwise the fraction is cut off: 0.5
    // gives int(127.5) = 127, and 1 or more gives 255.
    if (!(opacity > 0))
        return 0;
    return opacity >= 1 ? 255 : int32_t(opacity * 255);
}

// Starts inside out, with left and top at plus infinity and right and bottom at minus infinity, so
// the first point sets all four sides. Until then left > right, which is what Empty tests. The
// initialisers build on left, so it must stay declared first.
struct PathBounds {
    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    void Add(double x, double y)
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool Empty() const { return left > right; }
};

// Takes the control points of curves as well as their ends, so the box holds the curve but can be
// larger than it. End segments do not stop the walk: all paths of one shape share one box.
PathBounds BoundsOf(const PathSegment* first)
{
    PathBounds b;
    size_t n = 0;
    for (const PathSegment* s = first; s && n < kMaxPathSegments; s = s->next, ++n) {
        switch (s->type) {
        case kSegmentMove:
        case kSegmentLine:
            b.Add(s->p[0], s->p[1]);
            break;
        case kSegmentCubic:
            b.Add(s->p[0], s->p[1]);
            b.Add(s->p[2], s->p[3]);
            b.Add(s->p[4], s->p[5]);
            break;
        case kSegmentQuadratic:
        case kSegmentQuadratic2:
            b.Add(s->p[0], s->p[1]);
            b.Add(s->p[2], s->p[3]);
            break;
        case kSegmentRect:
            b.Add(s->p[0], s->p[1]);
            // A rectangle is stored as x, y, width, height: 10, 20, 30, 40 adds the corners (10,
            // 20) and (40, 60).
            b.Add(s->p[0] + s->p[2], s->p[1] + s->p[3]);
            break;
        default:
            break;
        }
    }
    return b;
}

// The points of a shape as x, y pairs (rectangles by their four corners).
std::vector<double> PathPointsOf(const PathSegment* first)
{
    std::vector<double> points;
    size_t n = 0;
    for (const PathSegment* s = first; s && n < kMaxPathSegments; s = s->next, ++n) {
        const int pairs = s->type == kSegmentCubic ? 3 : s->type == kSegmentMove || s->type == kSegmentLine ? 1
                          : s->type == kSegmentQuadratic || s->type == kSegmentQuadratic2 ? 2 : 0;
        // Drops just the pair that is not finite, as PathBounds::Add does, whereas ApplySegment
        // leaves out the whole segment.
        for (int k = 0; k < pairs; ++k)
            if (std::isfinite(s->p[2 * k]) && std::isfinite(s->p[2 * k + 1]))
                points.insert(points.end(), {s->p[2 * k], s->p[2 * k + 1]});
        if (s->type == kSegmentRect)
            points.insert(points.end(), {s->p[0], s->p[1], s->p[0] + s->p[2], s->p[1] + s->p[3]});
    }
    return points;
}

// Applies one segment to an open path; true when the segment ends it.
bool ApplySegment(IQOBPath* path, const PathSegment& s, bool& first)
{
    // A segment with a point that is not finite is left out.
    const int used = s.type == kSegmentCubic ? 6 : s.type == kSegmentMove || s.type == kSegmentLine ? 2
                     : s.type == kSegmentQuadratic || s.type == kSegmentQuadratic2 || s.type == kSegmentRect ? 4 : 0;
    for (int k = 0; k < used; ++k)
        if (!std::isfinite(s.p[k]))
            return false;
    // The first subpath must open with AddStart and later ones with AddMove; the caller's flag
    // carries this from segment to segment.
    auto move = [&](double x, double y) {
        if (first)
            path->AddStart(x, y);
        else
            path->AddMove(x, y);
        first = false;
    };
    switch (s.type) {
    case kSegmentMove:
        move(s.p[0], s.p[1]);
        break;
    case kSegmentLine:
        path->AddLine(s.p[0], s.p[1]);
        break;
    case kSegmentCubic:
        path->AddCubicBezier(s.p[0], s.p[1], s.p[2], s.p[3], s.p[4], s.p[5]);
        break;
    case kSegmentQuadratic:
    case kSegmentQuadratic2:
        path->AddQuadraticBezier(s.p[0], s.p[1], s.p[2], s.p[3]);
        break;
    case kSegmentRect:
        // Drawn as a closed subpath of its own: 10, 20, 30, 40 runs (10, 20), (40, 20), (40, 60),
        // (10, 60) and back.
        move(s.p[0], s.p[1]);
        path->AddLine(s.p[0] + s.p[2], s.p[1]);
        path->AddLine(s.p[0] + s.p[2], s.p[1] + s.p[3]);
        path->AddLine(s.p[0], s.p[1] + s.p[3]);
        path->AddClose(true);
        break;
    case kSegmentClose:
        path->AddClose(true);
        break;
    case kSegmentEnd:
        // Tells the caller to drop this path and begin a new one if more segments follow.
        return true;
    case kSegmentEndEvenOdd:
        // Sets the rule for this path alone, whatever winding the record carries.
        path->SetRule(QOB_RULE_EVEN_ODD);
        return true;
    default:
        break;
    }
    return false;
}

}  // namespace

void CPrnQUIRPage::Draw(const PathRecord* path)
{
    if (!path || m_ended)
        return;
    m_received = true;
    // Keeps text that arrived before the path ahead of it on the page.
    if (m_text)
        m_text->Flush();
    DrawPath(*path);
}

void CPrnQUIRPage::QueuePaths(const PathRecord* first)
{
    if (!first || m_ended)
        return;
    m_received = true;
    size_t n = 0;
    for (const PathRecord* r = first; r && n < kMaxQueuedPaths; r = r->next, ++n) {
        auto copy = std::make_unique<QueuedPath>();
        copy->record = *r;
        // Shape and clip are copied so that the queued record no longer depends on the caller's
        // chains; the pointers below are then turned to the copies.
        copy->shape = CopySegments(r->shape);
        copy->clip = CopySegments(r->clip);
        copy->record.shape = copy->shape.empty() ? nullptr : copy->shape.data();
        copy->record.clip = copy->clip.empty() ? nullptr : copy->clip.data();
        copy->record.next = nullptr;
        m_queue.push_back(QueuedRecord{2, nullptr, std::move(copy), nullptr});
    }
}

int32_t CPrnQUIRPage::DrawPath(const PathRecord& record)
{
    if (!m_document)
        return kPrintNoPage;
    IQOBObjectFactory* factory = m_document->Factory();
    if (!factory)
        return kPrintNoBuilderFile;
    // One parameter object serves all the paths that PlacePath makes from this record.
    auto* param = static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM));
    if (!param)
        return kPrintNoObject;
    MakeDrawParam(record, param);
    if (m_resources)
        m_resources->AddObject(param);
    return PlacePath(record, param);
}

int32_t CPrnQUIRPage::MakeDrawParam(const PathRecord& record, IQOBDrawParam* param)
{
    // Mode 2 strokes, 3 fills, 4 and above do both; lower modes set no colour at all. NewPath
    // reads the mode the same way, and the two must agree.
    const int32_t mode = record.paintMode;
    if (mode == 3 || mode >= 4)
        param->SetFillColor(AlphaOf(record.brushOpacity), record.brush[0], record.brush[1], record.brush[2]);
    if (mode == 2 || mode >= 4) {
        param->SetLineCap(record.lineStyle44);
        param->SetLineJoin(record.lineStyle40);
        param->SetLineWidth(std::isfinite(record.lineWidth) ? record.lineWidth : 0.0);
        // A value of -1, within 0.0001, stands for not given.
        auto given = [](double v) { return std::fabs(v - -1.0) > 0.0001; };
        const bool finite = std::isfinite(record.dash1) && std::isfinite(record.dash2) && std::isfinite(record.dashOffset);
        // One given value is enough to set a dash: 3, 2 and offset 0 make the pattern {3, 2} with
        // phase 0, while three times -1 leaves the line solid. A value that is not finite drops
        // the dash altogether.
        if (finite && (given(record.dash1) || given(record.dash2) || given(record.dashOffset))) {
            param->SetDashPhase(record.dashOffset);
            const double pattern[2] = {record.dash1, record.dash2};
            param->SetDash(pattern, 2);
        }
        param->SetStrokeColor(AlphaOf(record.penOpacity), record.pen[0], record.pen[1], record.pen[2]);
    }
    return 0;
}

IQOBPath* CPrnQUIRPage::NewPath(int32_t paintMode, int32_t winding)
{
    IQOBObjectFactory* factory = m_document->Factory();
    auto* path = factory ? static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH)) : nullptr;
    if (!path)
        return nullptr;
    if (paintMode == 2) {
        path->SetFill(false);
        path->SetStroke(true);
    } else if (paintMode == 3) {
        path->SetFill(true);
        path->SetStroke(false);
    } else if (paintMode >= 4) {
        path->SetFill(true);
        path->SetStroke(true);
    }
    // Any other winding leaves the path's default rule in place.
    if (winding == 0)
        path->SetRule(QOB_RULE_EVEN_ODD);
    return path;
}

int32_t CPrnQUIRPage::PlacePath(const PathRecord& record, IQOBDrawParam* param)
{
    // A record without a shape is no error; it just places nothing.
    if (!record.shape)
        return 0;
    IQOBObjectFactory* factory = m_document->Factory();
    IQOBPath* path = nullptr;
    bool first = true;
    size_t n = 0;
    for (const PathSegment* s = record.shape; s && n < kMaxPathSegments; s = s->next, ++n) {
        // A path is made only when a segment needs one, so an end mark at the close of the chain
        // does not leave an empty path behind.
        if (!path) {
            path = NewPath(record.paintMode, record.winding);
            auto* reference = path ? static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF)) : nullptr;
            if (!reference)
                return kPrintNoObject;
            if (m_document->QUIRVersion() == 0)
                reference->SetBoundary(QOBRect{0, 0, 0, 0});
            reference->SetGraphicUnit(path);
            if (m_resources)
                m_resources->AddObject(path);
            // Can run while the path is still empty, because it measures the record's shape and
            // not the path object.
            const int32_t result = SetUpReference(record, reference, param);
            if (result != 0)
                return result;
            first = true;
        }
        if (ApplySegment(path, *s, first))
            path = nullptr;
    }
    return 0;
}

int32_t CPrnQUIRPage::SetUpReference(const PathRecord& record, IQOBGraphicRef* reference, IQOBDrawParam* param)
{
    const PathBounds b = BoundsOf(record.shape);
    // The box grows by the full line width on each side: width 2 turns 10 to 50 into 8 to 52. The
    // sign is ignored, and a width that is not finite adds nothing.
    const double widen = std::isfinite(record.lineWidth) ? std::fabs(record.lineWidth) : 0.0;
    reference->SetDrawParam(param);
    const double centreY = b.Empty() ? 0.0 : (b.top + b.bottom) / 2;
    // With Word areas the path goes to the area holding its centre; inside
    // a table or formula frame it is drawn from the frame's origin.
    double origin[2] = {0, 0};
    // Without a single finite point there is no centre to look up, so such a path skips the areas
    // and goes to PlaceReference with a height of 0.
    IQOBPageBlock* area =
        m_flow && !b.Empty() ? m_flow->PathBlock((b.left + b.right) / 2, centreY, PathPointsOf(record.shape), origin)
                             : nullptr;
    if (!b.Empty())
        reference->SetBoundary(QOBRect{b.left - widen - origin[0], b.top - widen - origin[1],
                                       b.right + widen - origin[0], b.bottom + widen - origin[1]});
    if (area ? !area->AddPageObject(reference) : !PlaceReference(reference, centreY))
        return kPrintNoLayer;
    // Moves page coordinates into the frame, matching the boundary above, which has already been
    // shifted by the same origin.
    const float ctm[6] = {1, 0, 0, 1, float(-origin[0]), float(-origin[1])};
    reference->SetCTM(ctm);
    if (!record.clip)
        return 0;
    IQOBObjectFactory* factory = m_document->Factory();
    auto* clip = static_cast<IQOBClip*>(factory->CreateObject(QOB_KIND_CLIP));
    if (!clip)
        return kPrintNoPath;
    IQOBPath* path = nullptr;
    bool first = true;
    size_t n = 0;
    for (const PathSegment* s = record.clip; s && n < kMaxPathSegments; s = s->next, ++n) {
        if (!path) {
            // Clip paths are always fill only, whatever the record's paint mode, but follow the
            // record's winding.
            path = NewPath(3, record.winding);
            if (!path)
                return kPrintNoObject;
            if (m_resources)
                m_resources->AddObject(path);
            // Each path of the clip chain opens a group of its own. It takes the same matrix as
            // the shape, so clip and shape shift together inside a frame.
            clip->AddGraphicUnit(QOB_CLIP_NEW_GROUP, path, ctm, nullptr);
            first = true;
        }
        if (ApplySegment(path, *s, first))
            path = nullptr;
    }
    // Attached once all its paths have their segments.
    reference->SetClip(clip);
    return 0;
}

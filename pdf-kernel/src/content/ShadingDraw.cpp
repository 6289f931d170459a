// Drawing axial and radial shadings: strips and rings of one colour each,
// neighbouring steps of near-equal colour merged.
#include <algorithm>
#include <cmath>
#include <memory>

#include "content/GraphicsState.h"
#include "content/Shading.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"
#include "render/HULRenderDevice.h"

namespace {

// Paints axial and radial shadings as a run of filled shapes, each in one averaged colour. Both
// Draw methods build the shading-to-device matrix, clip to the shading's box and then read the
// clip bounds, in that order, so the bounds already include the box. They walk the parameter s,
// which is 0 at the start and 1 at the end of the shading, in at most 256 steps. A shape grows
// while its colour stays close to its start colour, and its end colour and end edge begin the next
// one.
constexpr int32_t kShadingSteps = 256;
// FillPath's smoothing for strips and rings: no edge coverage, so that
// neighbouring strips leave no seams.
constexpr int32_t kStripSmoothing = 3;

PdfMatrix ShadingPdfMatrix(const double m[6])
{
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

void FillWithColor(IHULRenderDevice* device, void* context, IHULRenderPath* path, const uint8_t bgra[4],
                   int32_t fillRule)
{
    // The brush is deleted when the function returns; without a brush the path is left unpainted.
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(bgra));
    if (brush)
        device->FillPath(context, brush.get(), path, fillRule, kStripSmoothing, false, nullptr, false, false);
}

// The clip bounds ordered (x0 < x1, y0 < y1); false when empty.
bool OrderedClipBounds(IHULRenderDevice* device, void* context, double out[4])
{
    // The zeros matter: if the device writes nothing, the box stays empty and the result is false.
    double r[4] = {0, 0, 0, 0};
    device->GetClipBounds(context, r, false, nullptr);
    out[0] = std::min(r[0], r[2]);
    out[1] = std::min(r[1], r[3]);
    out[2] = std::max(r[0], r[2]);
    out[3] = std::max(r[1], r[3]);
    return out[2] > out[0] && out[3] > out[1];
}

// The clip box mapped into shading space (bounds of the four corners).
bool ClipBoxInShadingSpace(IHULRenderDevice* device, void* context, const PdfMatrix& m, double box[4])
{
    double clip[4];
    PdfMatrix inverse;
    // box is written only when the clip has an area and the matrix can be inverted; on false the
    // callers paint nothing.
    if (!OrderedClipBounds(device, context, clip) || !PdfMatrixInvert(m, &inverse))
        return false;
    PdfMatrixTransformRect(inverse, clip, box);
    if (box[0] > box[2])
        std::swap(box[0], box[2]);
    if (box[1] > box[3])
        std::swap(box[1], box[3]);
    // A nearly singular matrix can produce infinite corners, which would spread into s and the
    // path points.
    return std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) && std::isfinite(box[3]);
}

bool ColorsClose(const double* a, const double* b, int32_t count, double tolerance)
{
    // A count of 0 compares as close, so without a colour space the whole range becomes a single
    // shape.
    for (int32_t i = 0; i < count; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

}  // namespace

PdfMatrix CSLShading::ShadingToDevice(const CSLState* state, const double matrix[6]) const
{
    const PdfMatrix device = matrix != nullptr ? ShadingPdfMatrix(matrix) : PdfMatrix{};
    PdfMatrix m;
    if (hasPatternMatrix) {
        // A shading pattern lives in the page's default space.
        PdfMatrix toPage;
        // The order is pattern matrix, then the state's base matrix, then the device matrix; the
        // current ctm plays no part for a pattern.
        PdfMatrixConcat(ShadingPdfMatrix(patternMatrix), ShadingPdfMatrix(state->baseMatrix), &toPage);
        PdfMatrixConcat(toPage, device, &m);
    } else {
        // Without a pattern matrix the shading's coordinates are those of the ctm in force.
        PdfMatrixConcat(ShadingPdfMatrix(state->ctm), device, &m);
    }
    return m;
}

int32_t CSLShading::ClipToBBox(IHULRenderDevice* device, void* context, const PdfMatrix& m) const
{
    // -1 tells Draw that no state was saved, so it must not restore one.
    if (!hasBBox)
        return -1;
    // The save comes before ClipRect so that the caller's restore takes the clip away again.
    const int32_t saved = device->SaveState(context);
    double rect[4];
    PdfMatrixTransformRect(m, bbox, rect);
    device->ClipRect(context, rect, 1, false, nullptr);
    return saved;
}

void CSLAxialShading::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double*, void*,
                           CSLState* state, bool, bool)
{
    if (device == nullptr || state == nullptr)
        return;
    const PdfMatrix m = ShadingToDevice(state, matrix);
    const int32_t saved = ClipToBBox(device, context, m);
    double box[4];
    const double dx = x1 - x0, dy = y1 - y0;
    const double length2 = dx * dx + dy * dy;
    // An axis of zero length would divide by zero below; it paints nothing, but the state saved
    // above is still restored.
    if (length2 > 0 && ClipBoxInShadingSpace(device, context, m, box)) {
        const double k = 1 / length2;
        const double corners[4][2] = {{box[0], box[1]}, {box[0], box[3]}, {box[2], box[1]}, {box[2], box[3]}};
        double sMin = 0, sMax = 0, uMin = 0, uMax = 0;
        for (int32_t i = 0; i < 4; ++i) {
            // Projects the corner onto the axis. With an axis from (0, 0) to (100, 0), k is
            // 1/10000 and the corner (50, 20) gives s = 0.5 and u = 0.2.
            const double s = ((corners[i][0] - x0) * dx + (corners[i][1] - y0) * dy) * k;
            // The position across the axis, in units of the axis length.
            const double u = ((corners[i][0] - x0) * -dy + (corners[i][1] - y0) * dx) * k;
            sMin = i == 0 ? s : std::min(sMin, s);
            sMax = i == 0 ? s : std::max(sMax, s);
            uMin = i == 0 ? u : std::min(uMin, u);
            uMax = i == 0 ? u : std::max(uMax, u);
        }
        // Without extension the range is cut to 0..1. If the clip lies wholly before the start,
        // sMax stays negative while sMin becomes 0, and the loop below draws nothing.
        if (sMin < 0 && !extendStart)
            sMin = 0;
        if (sMax > 1 && !extendEnd)
            sMax = 1;
        const int32_t n = colorSpace != nullptr ? colorSpace->GetComponentCount() : 0;
        auto colorAt = [&](double s, double* out) {
            // An extended part keeps the colour of its end. Inside, t0 = 0, t1 = 2 and s = 0.25
            // give t = 0.5.
            const double t = s < 0 ? t0 : s > 1 ? t1 : t0 + s * (t1 - t0);
            EvalFunctions(t, out);
        };
        // The cross line at s reaches across the whole clip box; the device
        // clip cuts each strip to it.
        auto crossLine = [&](double s, double ends[4]) {
            // The across direction is the axis turned by a right angle, (-dy, dx), the same one u
            // was measured along, so uMin and uMax land on the outermost clip corners.
            const double px = x0 + s * dx, py = y0 + s * dy;
            PdfMatrixTransformPoint(px - uMin * dy, py + uMin * dx, &ends[0], &ends[1], m);
            PdfMatrixTransformPoint(px - uMax * dy, py + uMax * dx, &ends[2], &ends[3], m);
        };
        // Each strip after the first reaches back under its neighbour by
        // about a device pixel, so that edge coverage leaves no seam.
        double axisX = 0, axisY = 0;
        PdfMatrixTransformVector(m, dx, dy, &axisX, &axisY);
        const double axisLength = std::hypot(axisX, axisY);
        // Converts 0.7 device pixels into units of s: an axis 350 pixels long gives 0.002. The
        // test avoids dividing by zero when the axis collapses on the device.
        const double overlap = axisLength > 0 ? 0.7 / axisLength : 0;
        double a[kMaxFunctions] = {}, b[kMaxFunctions] = {};
        // On entry to each round a holds the colour and previous the edge where the next strip
        // starts.
        colorAt(sMin, a);
        double previous[4];
        crossLine(sMin, previous);
        for (int32_t current = 0; current < kShadingSteps && sMax > sMin;) {
            int32_t j = current + 1;
            // Compares with the strip's start colour, not with the step before, so a slow drift
            // still ends the strip. On a break b holds the colour at step j, which is the strip's
            // end.
            for (; j < kShadingSteps; ++j) {
                colorAt(sMin + (sMax - sMin) * j / kShadingSteps, b);
                if (!ColorsClose(a, b, n, 1.0 / 256))
                    break;
            }
            // The search stops short of the last step, so the end colour has to be computed here;
            // b would otherwise hold an earlier step's colour or the previous strip's.
            if (j == kShadingSteps)
                colorAt(sMax, b);
            // The strip is painted in the mean of its two ends, so 0.2 and 0.21 give 0.205.
            for (int32_t c = 0; c < n; ++c)
                a[c] = (a[c] + b[c]) / 2;
            double next[4];
            crossLine(sMin + (sMax - sMin) * j / kShadingSteps, next);
            std::unique_ptr<IHULRenderPath> path(device->CreatePath(nullptr));
            if (path) {
                path->StartFigure();
                path->AddLine(previous[0], previous[1], previous[2], previous[3]);
                path->AddLine(previous[2], previous[3], next[2], next[3]);
                path->AddLine(next[2], next[3], next[0], next[1]);
                path->AddLine(next[0], next[1], previous[0], previous[1]);
                path->CloseFigure();
                uint8_t bgra[4];
                PackColor(a, bgra);
                FillWithColor(device, context, path.get(), bgra, 0);
            }
            // Only the edge is moved back, not the colour. This and the two lines below also run
            // when no path could be made, so the walk goes on.
            crossLine(sMin + (sMax - sMin) * j / kShadingSteps - overlap, previous);
            // The next strip starts from the true end colour; a held the painted mean until now.
            std::copy(b, b + kMaxFunctions, a);
            current = j;
        }
    }
    if (saved >= 0)
        device->RestoreState(context, saved, false, nullptr);
}

void CSLRadialShading::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double*, void*,
                            CSLState* state, bool, bool)
{
    if (device == nullptr || state == nullptr)
        return;
    const PdfMatrix m = ShadingToDevice(state, matrix);
    double c0[2], c1[2];
    // The rings are built in device space, so the centres are mapped here and the radii are scaled
    // by a single factor.
    PdfMatrixTransformPoint(x0, y0, &c0[0], &c0[1], m);
    PdfMatrixTransformPoint(x1, y1, &c1[0], &c1[1], m);
    // This is the length of the mapped vector (1, 1) divided by the root of 2. A uniform scale of
    // 2 gives the root of (4 + 4) / 2, which is 2.
    const double factor = std::sqrt(((m.a + m.c) * (m.a + m.c) + (m.b + m.d) * (m.b + m.d)) / 2);
    const double R0 = r0 * factor, R1 = r1 * factor;
    const int32_t saved = ClipToBBox(device, context, m);
    double box[4];
    if (ClipBoxInShadingSpace(device, context, m, box)) {
        double sMin = 0, sMax = 1;
        // The diagonal of the clip box, in shading units like r0 and r1, serves as the radius at
        // which a growing extension stops.
        const double d = std::hypot(box[2] - box[0], box[3] - box[1]);
        // Going backwards, a shrinking circle ends at radius 0: r0 = 10 and r1 = 30 give s = -0.5.
        // A growing one ends at radius d: r0 = 30, r1 = 10 and d = 100 give -3.5, held within -20
        // and 0.
        if (extendStart) {
            if (r1 > r0)
                sMin = -r0 / (r1 - r0);
            else if (r1 < r0)
                sMin = std::clamp((d - r0) / (r1 - r0), -20.0, 0.0);
        }
        // The same beyond the end: r0 = 30 and r1 = 10 reach radius 0 at s = 1.5, while r0 = 10,
        // r1 = 30 and d = 100 stop at 4.5.
        if (extendEnd) {
            if (r0 > r1)
                sMax = -r0 / (r1 - r0);
            else if (r0 < r1)
                sMax = std::clamp((d - r0) / (r1 - r0), 1.0, 20.0);
        }
        const int32_t n = colorSpace != nullptr ? colorSpace->GetComponentCount() : 0;
        auto colorAt = [&](double s, double* out) {
            // t0 may be larger than t1, and std::clamp needs its lower bound first. Extended parts
            // keep the end colours.
            const double t = std::clamp(t0 + (t1 - t0) * s, std::min(t0, t1), std::max(t0, t1));
            EvalFunctions(t, out);
        };
        auto circleAt = [&](double s, double circle[3]) {
            circle[0] = c0[0] + s * (c1[0] - c0[0]);
            circle[1] = c0[1] + s * (c1[1] - c0[1]);
            // Rounding near the tip of an extension could leave a radius just below 0.
            circle[2] = std::max(0.0, R0 + s * (R1 - R0));
        };
        double a[kMaxFunctions] = {}, b[kMaxFunctions] = {};
        double circleA[3], circleB[3];
        circleAt(sMin, circleA);
        colorAt(sMin, a);
        for (int32_t i = 0; i < kShadingSteps; ++i) {
            double sB = sMin + (i + 1.0) / kShadingSteps * (sMax - sMin);
            while (true) {
                colorAt(sB, b);
                // Merges steps by moving i itself forward, with a tolerance ten times finer than
                // the axial one. The first test stops at the last step, so sB never passes sMax.
                if (i + 1 >= kShadingSteps || !ColorsClose(a, b, n, 1.0 / 2560))
                    break;
                ++i;
                sB = sMin + (i + 1.0) / kShadingSteps * (sMax - sMin);
            }
            circleAt(sB, circleB);
            for (int32_t c = 0; c < n; ++c)
                a[c] = (a[c] + b[c]) / 2;
            std::unique_ptr<IHULRenderPath> path(device->CreatePath(nullptr));
            if (path) {
                path->StartFigure();
                // The inner edge reaches under the ring drawn before.
                const double inner = std::max(0.0, circleA[2] + (circleB[2] < circleA[2] ? 0.7 : -0.7));
                // A ring growing from radius 10 to 12 gets its inner edge at 9.3; one shrinking
                // from 12 to 10 gets it at 12.7.
                path->AddEllipse(circleA[0] - inner, circleA[1] - inner, 2 * inner, 2 * inner);
                // Reversing this circle alone makes the two outlines run in opposite directions,
                // so their windings cancel where they overlap and the band between them is filled.
                path->Reverse();
                path->AddEllipse(circleB[0] - circleB[2], circleB[1] - circleB[2], 2 * circleB[2], 2 * circleB[2]);
                path->CloseFigure();
                uint8_t bgra[4];
                PackColor(a, bgra);
                FillWithColor(device, context, path.get(), bgra, 1);
            }
            std::copy(b, b + kMaxFunctions, a);
            std::copy(circleB, circleB + 3, circleA);
        }
    }
    if (saved >= 0)
        device->RestoreState(context, saved, false, nullptr);
}

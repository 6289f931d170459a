// Drawing function-based shadings and triangle meshes: a device bitmap over
// the part of the shading inside the device clip, filled pixel by pixel.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "content/DeviceArea.h"
#include "content/GraphicsState.h"
#include "content/Shading.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"
#include "render/HULRenderDevice.h"

namespace {

PdfMatrix BitmapPdfMatrix(const double m[6])
{
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// A mesh vertex in device space, later shifted to bitmap pixels, with its red, green and blue.
struct MeshVertex {
    double x, y;
    double c[3];
};

// Gouraud fill of one triangle into the bitmap, pixels sampled at their
// centres and kept inside the bitmap; answers the pixels visited.
int64_t FillTriangle(IHULRenderBitmap* bitmap, int32_t width, int32_t height, const MeshVertex& a,
                     const MeshVertex& b, const MeshVertex& c)
{
    // Twice the signed area. Its sign cancels in the weights below, so both windings fill alike.
    // The negated comparison refuses NaN along with flat triangles, which would divide by zero.
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (!(std::fabs(area) > 1e-12))
        return 0;
    const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min({a.x, b.x, c.x}))));
    const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min({a.y, b.y, c.y}))));
    const int32_t x1 = std::min(width - 1, static_cast<int32_t>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int32_t y1 = std::min(height - 1, static_cast<int32_t>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int32_t y = y0; y <= y1; ++y) {
        const double py = y + 0.5;
        for (int32_t x = x0; x <= x1; ++x) {
            const double px = x + 0.5;
            // Barycentric weights of the pixel centre. For a (0, 0), b (4, 0), c (0, 4) the area
            // value is 16, and the centre (0.5, 0.5) gets wa = 12 / 16 = 0.75, wb = 2 / 16 = 0.125
            // and wc = 0.125.
            const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            const double wc = 1 - wa - wb;
            // A little below zero, so rounding does not leave gaps along an edge two triangles
            // share; a centre on that edge is painted by both and the later one wins.
            constexpr double kEdge = -1e-9;
            if (wa < kEdge || wb < kEdge || wc < kEdge)
                continue;
            uint8_t bgra[4];
            PdfPackBGRA(wa * a.c[0] + wb * b.c[0] + wc * c.c[0], wa * a.c[1] + wb * b.c[1] + wc * c.c[1],
                        wa * a.c[2] + wb * b.c[2] + wc * c.c[2], bgra);
            bitmap->SetPixel(x, y, bgra);
        }
    }
    // Counts the whole box that was tested, not the pixels painted, since that is the work done:
    // the triangle above costs 5 x 5 = 25 in a bitmap large enough to hold it.
    return y1 >= y0 && x1 >= x0 ? int64_t(y1 - y0 + 1) * (x1 - x0 + 1) : 0;
}

}  // namespace

void CSLFunctionShading::Draw(IHULRenderDevice* device, void* context, const double deviceMatrix[6], const double*,
                              void*, CSLState* state, bool, bool)
{
    // An empty or reversed domain draws nothing; this also keeps the divisions by the domain's
    // width and height below from being by zero.
    if (device == nullptr || state == nullptr || !(xMax > xMin) || !(yMax > yMin))
        return;
    const PdfMatrix md = ShadingToDevice(state, deviceMatrix);
    const int32_t saved = ClipToBBox(device, context, md);
    PdfMatrix p;
    // The member matrix takes the domain to shading space and md takes that to the device, so p
    // maps domain to device. The parameter deviceMatrix is already part of md.
    PdfMatrixConcat(BitmapPdfMatrix(matrix), md, &p);
    PdfMatrix inverse;
    const double domain[4] = {xMin, yMin, xMax, yMax};
    double rect[4];
    PdfMatrixTransformRect(p, domain, rect);
    int32_t box[4];
    // The inverse is needed to take each pixel back to the domain. In box, elements 0 and 1 are
    // the device position of the bitmap, 2 and 3 its width and height.
    if (PdfMatrixInvert(p, &inverse) && DeviceClipPixelBox(device, context, rect, kMaxBitmapSide, box)) {
        std::unique_ptr<IHULRenderBitmap> bitmap(device->CreateBitmap(box[2], box[3]));
        if (bitmap) {
            // The domain is sampled on a grid of at most 256 x 256 values.
            constexpr int32_t kGrid = 256;
            // Caches packed colours, so the functions run at most 65536 times however large the
            // bitmap is.
            std::vector<uint32_t> cells(size_t(kGrid) * kGrid, 0);
            for (int32_t j = 0; j < box[3]; ++j) {
                for (int32_t i = 0; i < box[2]; ++i) {
                    double x = 0, y = 0;
                    PdfMatrixTransformPoint(box[0] + i + 0.5, box[1] + j + 0.5, &x, &y, inverse);
                    // The box bounds the mapped domain, so under a rotation its corners lie
                    // outside the domain; those pixels are not set.
                    if (!(x >= xMin && x <= xMax && y >= yMin && y <= yMax))
                        continue;
                    // At x equal to xMax the quotient gives 256, one past the last cell, hence the
                    // clamp to 255.
                    const int32_t gx = std::min(kGrid - 1, static_cast<int32_t>((x - xMin) / (xMax - xMin) * kGrid));
                    const int32_t gy = std::min(kGrid - 1, static_cast<int32_t>((y - yMin) / (yMax - yMin) * kGrid));
                    uint32_t& cell = cells[size_t(gy) * kGrid + size_t(gx)];
                    // Zero means not computed yet. The alpha byte stored below makes even black
                    // non-zero, so a cell is evaluated once.
                    if (cell == 0) {
                        // The colour is taken at the cell's upper end: in a domain from 0 to 1, x
                        // = 0.5 falls in cell 128 and is evaluated at 129 / 256.
                        const double xy[2] = {xMin + (gx + 1.0) / kGrid * (xMax - xMin),
                                              yMin + (gy + 1.0) / kGrid * (yMax - yMin)};
                        double values[kMaxFunctions] = {};
                        EvalFunctions(xy, values);
                        uint8_t bgra[4];
                        PackColor(values, bgra);
                        cell = uint32_t(bgra[0]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[2]) << 16 | 0xFF000000u;
                    }
                    const uint8_t bgra[4] = {uint8_t(cell), uint8_t(cell >> 8), uint8_t(cell >> 16), 255};
                    bitmap->SetPixel(i, j, bgra);
                }
            }
            device->DrawBitmap(context, box[0], box[1], 1.0, bitmap.get(), false, nullptr);
        }
    }
    // Placed after the drawing block so that the clip is undone even when no bitmap was made.
    if (saved >= 0)
        device->RestoreState(context, saved, false, nullptr);
}

void CSLMeshShading::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double*, void*,
                          CSLState* state, bool, bool)
{
    // Eighteen doubles are three vertices, the least that make a triangle.
    if (device == nullptr || state == nullptr || vertices.size() < 18)
        return;
    const PdfMatrix m = ShadingToDevice(state, matrix);
    const size_t count = vertices.size() / 6;
    std::vector<MeshVertex> mapped(count);
    double bounds[4] = {0, 0, 0, 0};
    for (size_t v = 0; v < count; ++v) {
        const double* in = &vertices[v * 6];
        MeshVertex& out = mapped[v];
        PdfMatrixTransformPoint(in[1], in[2], &out.x, &out.y, m);
        std::copy(in + 3, in + 6, out.c);
        // The first vertex seeds the bounds; starting from the zeros would stretch the box to the
        // device origin.
        bounds[0] = v == 0 ? out.x : std::min(bounds[0], out.x);
        bounds[1] = v == 0 ? out.y : std::min(bounds[1], out.y);
        bounds[2] = v == 0 ? out.x : std::max(bounds[2], out.x);
        bounds[3] = v == 0 ? out.y : std::max(bounds[3], out.y);
    }
    int32_t box[4];
    if (!DeviceClipPixelBox(device, context, bounds, kMaxBitmapSide, box))
        return;
    std::unique_ptr<IHULRenderBitmap> bitmap(device->CreateBitmap(box[2], box[3]));
    if (!bitmap)
        return;
    // FillTriangle counts pixels from the bitmap's corner, so the vertices move by the box
    // position.
    for (MeshVertex& v : mapped) {
        v.x -= box[0];
        v.y -= box[1];
    }
    // Flag 0 starts a triangle of the next three vertices; 1 and 2 share an
    // edge with the last triangle; 3 is skipped.
    MeshVertex va{}, vb{}, vc{};
    int32_t starting = 0;
    int64_t visited = 0;
    // The limit is tested between vertices, so a triangle once begun is filled whole. Two
    // triangles whose boxes cover a full 4096 x 4096 bitmap reach it, at 2^24 visits each.
    for (size_t v = 0; v < count && visited < kMaxPixelVisits; ++v) {
        const int32_t flag = static_cast<int32_t>(vertices[v * 6]);
        const MeshVertex& next = mapped[v];
        // While a triangle is being started, the flags of its second and third vertices are
        // ignored: at 2 the vertex becomes vb, at 1 it becomes vc and the triangle is filled.
        if (starting > 0) {
            (starting == 2 ? vb : vc) = next;
            if (--starting == 0)
                visited += FillTriangle(bitmap.get(), box[2], box[3], va, vb, vc);
            continue;
        }
        switch (flag) {
        case 0:
            va = next;
            starting = 2;
            break;
        case 1:
            // The shared edge is vb to vc. After triangle A B C, a vertex D with flag 1 fills B C
            // D, which is then the last triangle.
            visited += FillTriangle(bitmap.get(), box[2], box[3], vb, vc, next);
            va = vb;
            vb = vc;
            vc = next;
            break;
        case 2:
            // The shared edge is va to vc, so va stays: after A B C, a vertex D with flag 2 fills
            // A C D.
            visited += FillTriangle(bitmap.get(), box[2], box[3], va, vc, next);
            vb = vc;
            vc = next;
            break;
        default:
            break;
        }
    }
    // Also reached when the visit limit ended the loop, so the triangles filled by then still
    // appear.
    device->DrawBitmap(context, box[0], box[1], 1.0, bitmap.get(), false, nullptr);
}

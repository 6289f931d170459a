// Shading units: their bounds and their drawing through the device's axial,
// radial and Gouraud triangle shadings, in device coordinates.
#include <cmath>

#include "model/QuirGraphics.h"
#include "parts/GraphicUnit.h"
#include "render/RenderDevice.h"

namespace {

// Works on a copy because TransformPoint changes its argument in place; the shading's own point
// stays as it was.
CGeoPoint MapShadingPoint(const CFloatMatrix& m, const CGeoPoint& p)
{
    CGeoPoint q = p;
    CFloatMatrix::TransformPoint(m, q);
    return q;
}

// Writes the lowest byte first whatever the machine's byte order: 0x80FF4020 becomes 20, 40, FF,
// 80, so alpha comes last.
void PutColorBytes(uint32_t argb, uint8_t out[4])
{
    out[0] = static_cast<uint8_t>(argb);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb >> 16);
    out[3] = static_cast<uint8_t>(argb >> 24);
}

// MapUnit scaled by how much the matrix stretches the distance of two points.
double MappedPeriod(const CQuirShading& s, const CGeoPoint& a, const CGeoPoint& b, const CGeoPoint& ma,
                    const CGeoPoint& mb, double tolerance)
{
    // Only map types 1 and 2 have their unit scaled; for other types, or a unit nearer to zero
    // than the tolerance, it passes through unchanged.
    if ((s.MapType != 1 && s.MapType != 2) || std::fabs(s.MapUnit) < tolerance)
        return s.MapUnit;
    double before = std::hypot(b.x - a.x, b.y - a.y);
    // Points 10 apart that map to 20 apart turn a unit of 5 into 10. Coincident points give no
    // ratio, so the unit is kept and the division by zero avoided.
    return before == 0 ? s.MapUnit : s.MapUnit * (std::hypot(mb.x - ma.x, mb.y - ma.y) / before);
}

}  // namespace

// The box is in the shading's own coordinates, as no matrix is applied. False means a type other
// than triangle or radial, axial included, and leaves the box untouched. A triangle or radial
// shading with too few points or ellipses still returns true, with an all-zero box.
bool GetShadingBounds(const CQuirShading& shading, CGeoRect& box)
{
    if (auto* tri = dynamic_cast<const CQuirTriShd*>(&shading)) {
        box.Set(0.0, 0.0, 0.0, 0.0);
        if (tri->Point.size() >= 3) {
            box.Set(tri->Point[0]->Pos.x, tri->Point[0]->Pos.y, tri->Point[0]->Pos.x, tri->Point[0]->Pos.y);
            for (int i = 1; i < 3; ++i) {
                const CGeoPoint& p = tri->Point[i]->Pos;
                box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
                box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
            }
        }
        return true;
    }
    if (auto* radial = dynamic_cast<const CQuirRadialShd*>(&shading)) {
        box.Set(0.0, 0.0, 0.0, 0.0);
        if (radial->Ellipse.size() >= 2) {
            const auto& e0 = *radial->Ellipse[0];
            const auto& e1 = *radial->Ellipse[1];
            // Covers both circles but not what Extend may paint beyond them. Centres (10,10) and
            // (30,10) with radii 5 and 2 give left 5, top 5, right 32, bottom 15.
            box.Set(std::min(e0.Center.x - e0.Radius, e1.Center.x - e1.Radius),
                    std::min(e0.Center.y - e0.Radius, e1.Center.y - e1.Radius),
                    std::max(e0.Center.x + e0.Radius, e1.Center.x + e1.Radius),
                    std::max(e0.Center.y + e0.Radius, e1.Center.y + e1.Radius));
        }
        return true;
    }
    return false;
}

// Tries the triangle, radial and axial types in turn and makes at most one device call. A null
// device, an invisible shading, missing points or ellipses, or a type that is none of the three
// draws nothing, and the caller is not told.
void DrawShading(const CQuirShading& shading, IZemRenderDevice* device, const CFloatMatrix& m)
{
    if (!device || shading.Invisible)
        return;
    const float alpha = shading.Alpha;
    if (auto* tri = dynamic_cast<const CQuirTriShd*>(&shading)) {
        if (tri->Point.size() < 3)
            return;
        ShadingVertex v[3];
        for (int i = 0; i < 3; ++i) {
            CGeoPoint p = MapShadingPoint(m, tri->Point[i]->Pos);
            v[i].x = p.x;
            v[i].y = p.y;
            // The shading's alpha is worked into each corner's colour, as the triangle call has no
            // alpha argument of its own.
            PutColorBytes(ScaleColorAlpha(ColorWord(tri->Point[i]->Color.get()), alpha), v[i].color);
        }
        device->DrawGouraudTriangle(&v[0], &v[1], &v[2]);
        return;
    }
    if (auto* radial = dynamic_cast<const CQuirRadialShd*>(&shading)) {
        if (radial->Ellipse.size() < 2)
            return;
        const auto& e0 = *radial->Ellipse[0];
        const auto& e1 = *radial->Ellipse[1];
        CGeoPoint c0 = MapShadingPoint(m, e0.Center), c1 = MapShadingPoint(m, e1.Center);
        double scaleX = 0, scaleY = 0, shear = 0, rotation = 0, e = 0, f = 0;
        CFloatMatrix::Decompose(m, scaleX, scaleY, shear, rotation, e, f);
        // A circle stays a circle only under equal scaling without shear. Any other matrix, such
        // as scales 2 and 2.5, draws nothing, since ShadingCircle holds a single radius.
        if (std::fabs(shear) >= 0.0001 || std::fabs(scaleX - scaleY) > 0.0001)
            return;
        // The tiny tolerance lets practically every nonzero unit be scaled here, while the axial
        // case leaves units below 0.0001 alone.
        double period = MappedPeriod(shading, e0.Center, e1.Center, c0, c1, 1e-300);
        double eccentricity = radial->Eccentricity < 0 || radial->Eccentricity > 1 ? 0.0 : radial->Eccentricity;
        // scaleX serves for both directions because the check above has made the two scales equal
        // to within 0.0001.
        ShadingCircle start{c0.x, c0.y, e0.Radius * scaleX, e0.Extend, {}};
        ShadingCircle end{c1.x, c1.y, e1.Radius * scaleX, e1.Extend, {}};
        PutColorBytes(ScaleColorAlpha(ColorWord(e0.Color.get()), alpha), start.color);
        PutColorBytes(ScaleColorAlpha(ColorWord(e1.Color.get()), alpha), end.color);
        // The matrix rotation is in radians and Angle in degrees, so a quarter turn adds 90 to the
        // shading's angle.
        device->DrawRadialShading(shading.MapType, period, eccentricity, radial->Angle + rotation * 180.0 / 3.141592653589793,
                                  &start, &end);
        return;
    }
    if (auto* axial = dynamic_cast<const CQuirAxialShd*>(&shading)) {
        CGeoPoint p0 = MapShadingPoint(m, axial->StartPoint), p1 = MapShadingPoint(m, axial->EndPoint);
        double period = MappedPeriod(shading, axial->StartPoint, axial->EndPoint, p0, p1, 0.0001);
        // Values outside 0 to 3 fall back to 0, so 4 is passed on as 0. The radial case takes
        // Extend from each ellipse instead.
        int32_t extend = shading.Extend >= 0 && shading.Extend <= 3 ? shading.Extend : 0;
        device->DrawAxialShading(shading.MapType, period, extend, p0.x, p0.y,
                                 ScaleColorAlpha(ColorWord(axial->StartColor.get()), alpha), p1.x, p1.y,
                                 ScaleColorAlpha(ColorWord(axial->EndColor.get()), alpha));
    }
}

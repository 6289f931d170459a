// The PDF engine's shadings: axial and radial shadings between their
// function's first and last colours, free-form triangle meshes as one
// triangle shading each, all in one RGB colour space of the document.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/DocBuilder.h"
#include "core/PageBuilder.h"
#include "engines/pdf/PdfEngine.h"
#include "hul/HULDataObjs.h"
#include "qob/objects/ColorSpace.h"
#include "qob/objects/Shading.h"
#include "quircore/ResultCodes.h"

namespace {

// A mesh of more triangles than this is left out (noted).
constexpr size_t kPdfMaxMeshTriangles = 4096;

// Limits a colour component to 0..255, the range of the 8 bits per component set on the shared RGB
// space: 300 becomes 255 and -5 becomes 0.
int32_t PdfShadeChannel(int32_t value)
{
    return std::clamp(value, 0, 255);
}

}  // namespace

// Creates the colour space on first use and keeps it in rgbSpace, so that it is added to the
// builder's public resources only once. A failed creation leaves rgbSpace null: the caller must
// check for that, and the next call tries again.
IQOBColorSpace* CGLADocManager::GetRgbSpace()
{
    if (rgbSpace)
        return rgbSpace;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    rgbSpace = factory ? static_cast<IQOBColorSpace*>(factory->CreateObject(QOB_KIND_COLOR_SPACE)) : nullptr;
    if (rgbSpace) {
        rgbSpace->SetType(QOB_CS_RGB);
        rgbSpace->SetBitsPerComponent(8);
        builder->AddPublicResource(rgbSpace);
    }
    return rgbSpace;
}

// Axial and radial sources each fill one shading object, which the common tail gives its colour
// space and places; meshes leave through DrawMesh. A false return means that an object could not
// be created, a mesh was refused or Place did not succeed.
bool CGLADocManager::DrawShading(const HUL_DATA_OBJ& source)
{
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    IQOBColorSpace* space = GetRgbSpace();
    if (!factory || !space)
        return false;
    // A circle has a single radius, so a replay matrix that stretches unevenly is reduced to the
    // square root of its absolute determinant. With replay 2, 0, 0, 8 the area factor is 16 and
    // radii grow by 4, before the user unit and the point-to-book factor.
    const double area = std::fabs(replay[0] * replay[3] - replay[1] * replay[2]);
    const double scale = userUnit * kPdfPointToBook * std::sqrt(area);
    IQOBShading* unit = nullptr;
    if (source.kind == HUL_DATA_AXIAL) {
        const auto& axial = static_cast<const HUL_DATA_AXIAL_OBJ&>(source);
        auto* shading = static_cast<IQOBAxialShd*>(factory->CreateObject(QOB_KIND_AXIAL_SHADING));
        if (!shading)
            return false;
        double x = 0, y = 0;
        ToBook(axial.start[0], axial.start[1], &x, &y);
        shading->SetStartPoint(x, y);
        ToBook(axial.end[0], axial.end[1], &x, &y);
        shading->SetEndPoint(x, y);
        shading->SetExtend(std::clamp(axial.extend, 0, 3));
        const int32_t* a = axial.function.startColor;
        const int32_t* b = axial.function.endColor;
        shading->SetStartColor(PdfShadeChannel(a[0]), PdfShadeChannel(a[1]), PdfShadeChannel(a[2]));
        shading->SetEndColor(PdfShadeChannel(b[0]), PdfShadeChannel(b[1]), PdfShadeChannel(b[2]));
        unit = shading;
    } else if (source.kind == HUL_DATA_RADIAL) {
        const auto& radial = static_cast<const HUL_DATA_RADIAL_OBJ&>(source);
        auto* shading = static_cast<IQOBRadialShd*>(factory->CreateObject(QOB_KIND_RADIAL_SHADING));
        if (!shading)
            return false;
        const int32_t* a = radial.function.startColor;
        const int32_t* b = radial.function.endColor;
        ShadingEllipse start{}, end{};
        ToBook(radial.centre0[0], radial.centre0[1], &start.centerX, &start.centerY);
        ToBook(radial.centre1[0], radial.centre1[1], &end.centerX, &end.centerY);
        start.radius = std::fabs(radial.radius0) * scale;
        end.radius = std::fabs(radial.radius1) * scale;
        start.extend = radial.extendStart != 0;
        end.extend = radial.extendEnd != 0;
        start.red = PdfShadeChannel(a[0]), start.green = PdfShadeChannel(a[1]), start.blue = PdfShadeChannel(a[2]);
        end.red = PdfShadeChannel(b[0]), end.green = PdfShadeChannel(b[1]), end.blue = PdfShadeChannel(b[2]);
        shading->SetStartEllipse(start);
        shading->SetEndEllipse(end);
        // The comparisons are also false for NaN, so eccentricity and angle are set only for a
        // usable value and otherwise stay as the new object has them.
        if (radial.eccentricity > 0.0001 && radial.eccentricity <= 1.0) {
            shading->SetEccentricity(radial.eccentricity);
            if (std::isfinite(radial.rotation))
                shading->SetAngle(radial.rotation);
        }
        unit = shading;
    } else {
        // Every kind other than axial and radial is cast to a mesh here, so callers must pass only
        // these three kinds.
        return DrawMesh(static_cast<const HUL_DATA_MESH_OBJ&>(source));
    }
    unit->SetColorSpace(space);
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    return Place(reference, unit, nullptr, source.state) == QUIR_OK;
}

bool CGLADocManager::DrawMesh(const HUL_DATA_MESH_OBJ& mesh)
{
    // Vertices: flag, x, y, red, green, blue. Flag 0 starts a triangle of
    // three new vertices; 1 and 2 add one vertex to the last triangle's
    // (b, c) or (a, c) edge.
    struct Vertex {
        double x, y;
        int32_t red, green, blue;
    };
    // Triangles are collected before the first is placed, so a mesh over the limit is refused
    // without drawing part of it.
    std::vector<std::array<Vertex, 3>> triangles;
    std::array<Vertex, 3> last{};
    bool haveLast = false;
    const std::vector<double>& values = mesh.vertices;
    // The count may go one past the limit before the loop stops: 4097 entries are how the check
    // below recognises a mesh that is too large.
    for (size_t i = 0; i + 6 <= values.size() && triangles.size() <= kPdfMaxMeshTriangles;) {
        auto vertex = [&](size_t at) {
            Vertex v{};
            ToBook(values[at + 1], values[at + 2], &v.x, &v.y);
            // Clamping while the value is still a double keeps a huge number from overflowing the
            // conversion to int32_t; fractions are cut off, so 254.9 gives 254.
            v.red = PdfShadeChannel(static_cast<int32_t>(std::clamp(values[at + 3], 0.0, 255.0)));
            v.green = PdfShadeChannel(static_cast<int32_t>(std::clamp(values[at + 4], 0.0, 255.0)));
            v.blue = PdfShadeChannel(static_cast<int32_t>(std::clamp(values[at + 5], 0.0, 255.0)));
            return v;
        };
        const double flag = values[i];
        // Without a previous triangle there is no edge to share, so the first record starts a new
        // one whatever its flag. The flags of the second and third vertices are not read.
        if (flag == 0.0 || !haveLast) {
            // A new triangle needs 3 vertices of 6 values. If the data ends sooner, the triangles
            // found so far are still drawn.
            if (i + 18 > values.size())
                break;
            last = {vertex(i), vertex(i + 6), vertex(i + 12)};
            i += 18;
        } else {
            // After triangle A, B, C, a vertex D with flag 1 gives B, C, D; any other nonzero flag
            // is handled as 2 and gives A, C, D. The result becomes the triangle that the next
            // vertex extends.
            last = flag == 1.0 ? std::array<Vertex, 3>{last[1], last[2], vertex(i)}
                               : std::array<Vertex, 3>{last[0], last[2], vertex(i)};
            i += 6;
        }
        haveLast = true;
        triangles.push_back(last);
    }
    if (triangles.empty() || triangles.size() > kPdfMaxMeshTriangles)
        return false;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    IQOBColorSpace* space = GetRgbSpace();
    // Each triangle is placed separately with the mesh's state. A failure ends the loop, but the
    // triangles placed before it are not withdrawn here, so false does not mean that nothing was
    // drawn.
    for (const auto& triangle : triangles) {
        auto* shading = factory ? static_cast<IQOBTriShd*>(factory->CreateObject(QOB_KIND_TRIANGLE_SHADING)) : nullptr;
        if (!shading || !space)
            return false;
        for (int32_t corner = 0; corner < 3; ++corner) {
            const Vertex& v = triangle[static_cast<size_t>(corner)];
            // Corners are numbered from 1 in SetPointInfo, while the array counts from 0.
            shading->SetPointInfo(v.x, v.y, v.red, v.green, v.blue, corner + 1);
        }
        shading->SetColorSpace(space);
        auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
        if (Place(reference, shading, nullptr, mesh.state) != QUIR_OK)
            return false;
    }
    return true;
}

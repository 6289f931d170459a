/*
 * Writes the body of a shading into an element that is already open, picking the kind by the
 * object's dynamic type. WriteShadingElement writes the common attributes first, then a body
 * function adds the attributes of its kind, calls WriteShadingChildren, and ends with colours,
 * ellipses or points. That order matters because XML attributes must come before the first child
 * element. Optional values outside their range are left out rather than reported, while a wrong
 * number of ellipses or points is an error.
 */
#include "serializers/ShadingWriters.h"

#include <cmath>

#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/DrawParamWriters.h"
#include "serializers/SerializationFrame.h"
#include "serializers/UnitWriters.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// The subset for which `Function` is not written.
constexpr int32_t kShadingSubsetA = 1;

int32_t WriteShadingPoint(IXmlWriter* writer, const char16_t* name, const CGeoPoint& point)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WritePoint(point.x, point.y);
    // EndAttribute is evaluated first so that it also runs after a failed BeginAttribute or
    // WritePoint.
    return writer->EndAttribute() != 0 || code != 0 ? ZEM_E_FAIL : ZEM_OK;
}

// `MapType` and `MapUnit` of axial and radial shadings.
int32_t WriteShadingMapping(IXmlWriter* writer, const CQuirShading& shading)
{
    // A MapType other than 1 or 2 gives no attribute at all, and the shading is still written.
    const char16_t* type = shading.MapType == 1 ? u"Repeat" : shading.MapType == 2 ? u"Reflect" : nullptr;
    if (type && WriteAttributeText(writer, u"MapType", type) != 0)
        return ZEM_E_FAIL;
    // A zero or negative MapUnit is left out.
    if (shading.MapUnit > 0 && WriteRealAttribute(writer, u"MapUnit", shading.MapUnit) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

// The unit children, then `ColorSpace` always and `Function` outside QUIR_A when set.
int32_t WriteShadingChildren(IXmlWriter* writer, const CQuirShading& shading, const CQuirFileContext* context,
                             int32_t subset, int32_t version)
{
    // The code of the unit child writer goes up as it is, while failures of the two elements below
    // become ZEM_E_FAIL.
    if (int32_t code = WriteGraphicChildren(writer, shading, subset, version); code != 0)
        return code;
    // An unset colour space is still written, as 0, since FinalObjectId keeps 0. `Function` with 0
    // is dropped instead.
    if (WriteLongElement(writer, u"ColorSpace", FinalObjectId(shading.ColorSpace, context)) != 0)
        return ZEM_E_FAIL;
    if (subset != kShadingSubsetA && shading.Function != 0 &&
        WriteLongElement(writer, u"Function", FinalObjectId(shading.Function, context)) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

int32_t WriteAxialBody(IXmlWriter* writer, const CQuirAxialShd& shading, const CQuirFileContext* context,
                       int32_t subset, int32_t version)
{
    if (WriteShadingMapping(writer, shading) != 0)
        return ZEM_E_FAIL;
    // Extend is written as a number from 1 to 3; 0 and anything else leave the attribute out.
    if (shading.Extend >= 1 && shading.Extend <= 3 && WriteAttributeInt(writer, u"Extend", shading.Extend) != 0)
        return ZEM_E_FAIL;
    // The points are attributes, so they have to be written before WriteShadingChildren adds the
    // first child element.
    if (WriteShadingPoint(writer, u"StartPoint", shading.StartPoint) != 0 ||
        WriteShadingPoint(writer, u"EndPoint", shading.EndPoint) != 0)
        return ZEM_E_FAIL;
    if (int32_t code = WriteShadingChildren(writer, shading, context, subset, version); code != 0)
        return code;
    if (WriteColorValueElement(writer, u"StartColor", shading.StartColor.get()) != 0 ||
        WriteColorValueElement(writer, u"EndColor", shading.EndColor.get()) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

int32_t WriteRadialBody(IXmlWriter* writer, const CQuirRadialShd& shading, const CQuirFileContext* context,
                        int32_t subset, int32_t version)
{
    if (WriteShadingMapping(writer, shading) != 0)
        return ZEM_E_FAIL;
    // Eccentricity is written for values above 0 up to and including 1: 0.5 and 1 appear, 0 and
    // 1.2 do not.
    if (shading.Eccentricity > 0 && shading.Eccentricity <= 1 &&
        WriteRealAttribute(writer, u"Eccentricity", shading.Eccentricity) != 0)
        return ZEM_E_FAIL;
    // An angle closer to zero than 0.0001 counts as no rotation and is left out; -30 is written,
    // as the absolute value is compared.
    if (std::fabs(shading.Angle) >= 0.0001 && WriteRealAttribute(writer, u"Angle", shading.Angle) != 0)
        return ZEM_E_FAIL;
    if (int32_t code = WriteShadingChildren(writer, shading, context, subset, version); code != 0)
        return code;
    // The count is checked only after the attributes and common children have gone out, so a
    // shading with one ellipse fails with part of its body already in the writer.
    if (shading.Ellipse.size() != 2)
        return ZEM_E_FAIL;
    for (const auto& ellipse : shading.Ellipse) {
        if (!ellipse)
            return ZEM_E_FAIL;
        // The conditions run left to right and stop at the first failure: the start tag, the
        // attributes Center, Radius and Extend, then the Color child and the end tag. Extend is a
        // flag here, written as "true" when it is not 0, unlike the number of an axial shading.
        if (writer->StartElement(u"Ellipse") != 0 || WriteShadingPoint(writer, u"Center", ellipse->Center) != 0 ||
            WriteRealAttribute(writer, u"Radius", ellipse->Radius) != 0 ||
            (ellipse->Extend != 0 && WriteAttributeText(writer, u"Extend", u"true") != 0) ||
            WriteColorValueElement(writer, u"Color", ellipse->Color.get()) != 0 ||
            writer->EndElement(u"Ellipse") != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

int32_t WriteTriangleBody(IXmlWriter* writer, const CQuirTriShd& shading, const CQuirFileContext* context,
                          int32_t subset, int32_t version)
{
    if (int32_t code = WriteShadingChildren(writer, shading, context, subset, version); code != 0)
        return code;
    // As with the ellipses, the count and the null entries are found after earlier output has been
    // written.
    if (shading.Point.size() != 3)
        return ZEM_E_FAIL;
    for (const auto& point : shading.Point) {
        if (!point)
            return ZEM_E_FAIL;
        if (writer->StartElement(u"Point") != 0 || WriteShadingPoint(writer, u"Pos", point->Pos) != 0 ||
            WriteColorValueElement(writer, u"Color", point->Color.get()) != 0 || writer->EndElement(u"Point") != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

}  // namespace

// Tests the classes in the same order as WriteShadingElement, so the tag name and the body agree.
// A new kind has to be added to both.
const char16_t* ShadingElementName(const CQuirShading& shading)
{
    if (dynamic_cast<const CQuirAxialShd*>(&shading))
        return u"AxialShd";
    if (dynamic_cast<const CQuirRadialShd*>(&shading))
        return u"RadialShd";
    if (dynamic_cast<const CQuirTriShd*>(&shading))
        return u"TriShd";
    return nullptr;
}

int32_t WriteShadingElement(IXmlWriter* writer, const CQuirShading& shading, const CQuirFileContext* context,
                            int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // The common attributes are written before the class is known, so an unknown class fails at
    // the end with these already written. A caller can find that out beforehand from a null
    // ShadingElementName.
    if (int32_t code = WriteGraphicAttributes(writer, shading, context); code != 0)
        return code;
    if (auto* axial = dynamic_cast<const CQuirAxialShd*>(&shading))
        return WriteAxialBody(writer, *axial, context, subset, version);
    if (auto* radial = dynamic_cast<const CQuirRadialShd*>(&shading))
        return WriteRadialBody(writer, *radial, context, subset, version);
    if (auto* triangle = dynamic_cast<const CQuirTriShd*>(&shading))
        return WriteTriangleBody(writer, *triangle, context, subset, version);
    return ZEM_E_FAIL;
}

// The "AxialShd", "RadialShd" and "TriShd" elements.
#include "base/XmlWriter.h"
#include "objects/ObjectXml.h"
#include "objects/ShadingObjects.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kNoColorSpace = 4100;
constexpr int32_t kBadEccentricity = 4102;
constexpr int32_t kCornerMissing = 4103;
constexpr int32_t kBadExtend = 4104;
// WriteMap serves both shadings and gets the code as an argument, so a bad unit is reported
// differently for axial and radial.
constexpr int32_t kBadAxialUnit = 4105;
constexpr int32_t kBadRadialUnit = 4106;

// Used to treat a stored number as not given. The bounds are strict, so a value of exactly
// kTolerance no longer counts as zero.
bool NearZero(double value)
{
    return value > -kTolerance && value < kTolerance;
}

// A template because each shading has a different instance of TShadingResource as its base. Its
// null checks also cover the callers, which dereference the shading only after this has returned
// QOB_OK.
template <class Shading>
int32_t WriteShadingAttributes(IXmlWriter* writer, Shading* shading)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (shading == nullptr || shading->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    return WriteGraphicUnitAttributes(writer, shading->GetGraphicPart());
}

// To be called once all attributes are written, since it starts the child elements. The order is
// the graphic part's children, then "ColorSpace", then "Function".
template <class Shading>
int32_t WriteShadingChildren(IXmlWriter* writer, Shading* shading, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (shading == nullptr || shading->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    int32_t code = WriteGraphicUnitChildren(writer, shading->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;
    // Required in every subset, but tested after the graphic children are out, so a failure here
    // leaves a partly filled element.
    if (shading->GetColorSpaceId() == 0)
        return kNoColorSpace;
    if (WriteLongElement(writer, u"ColorSpace", shading->GetColorSpaceId()) != 0)
        return QOB_E_FAIL;
    // Subset A drops a function without an error, so the caller cannot tell from the result that
    // it was left out.
    if (subset == QOB_SUBSET_A || shading->GetFunctionId() == 0)
        return QOB_OK;
    return WriteLongElement(writer, u"Function", shading->GetFunctionId()) != 0 ? QOB_E_FAIL : QOB_OK;
}

// "MapType" and "MapUnit"; the unit is checked and written only with a map
// type and when it is not near 0.
int32_t WriteMap(IXmlWriter* writer, const ShadingMap& map, int32_t badUnit)
{
    if (map.type == QOB_MAP_NONE)
        return QOB_OK;
    if (map.type != QOB_MAP_REPEAT && map.type != QOB_MAP_REFLECT)
        return QOB_E_FAIL;
    if (WriteAttrWord(writer, u"MapType", map.type == QOB_MAP_REPEAT ? u"Repeat" : u"Reflect") != 0)
        return QOB_E_FAIL;
    // A unit of 0 leaves "MapType" alone in the output, 5.0 adds "MapUnit", and -5.0 gets past
    // this test and returns badUnit below.
    if (NearZero(map.unit))
        return QOB_OK;
    if (map.unit <= 0.0)
        return badUnit;
    return WriteAttrDouble(writer, u"MapUnit", map.unit) != 0 ? QOB_E_FAIL : QOB_OK;
}

// An element with the colour's text as its "Value" attribute.
int32_t WriteColorValue(IXmlWriter* writer, const char16_t* name, const CQuirValueArray& color)
{
    CWideString text;
    color.FormatColor(text);
    if (writer->StartElement(name) != 0 || WriteAttributeString(writer, u"Value", text) != 0 ||
        writer->EndElement(name) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

int32_t WriteEllipse(IXmlWriter* writer, const ShadingEllipse& ellipse)
{
    if (writer->StartElement(u"Ellipse") != 0 ||
        WriteAttrPoint(writer, u"Center", ellipse.centerX, ellipse.centerY) != 0 ||
        WriteAttrDouble(writer, u"Radius", ellipse.radius) != 0)
        return QOB_E_FAIL;
    // A false value is expressed by leaving the attribute out.
    if (ellipse.extend && WriteAttrBool(writer, u"Extend", true) != 0)
        return QOB_E_FAIL;
    // The ellipse carries plain red, green and blue values, not a CQuirValueArray, so the colour
    // is written straight into an opened attribute and WriteColorValue is not used.
    if (writer->StartElement(u"Color") != 0 || writer->BeginAttribute(u"Value") != 0 ||
        writer->WriteColorRGB(ellipse.red, ellipse.green, ellipse.blue) != 0 || writer->EndAttribute() != 0 ||
        writer->EndElement(u"Color") != 0)
        return QOB_E_FAIL;
    return writer->EndElement(u"Ellipse") != 0 ? QOB_E_FAIL : QOB_OK;
}

}  // namespace

// Attributes of the graphic part, map, extend and points all come before WriteShadingChildren,
// because its child elements end the start tag. The two colours are children and follow it.
int32_t WriteAxialShdElement(IXmlWriter* writer, CQOBAxialShd* shading, int32_t subset, int32_t version)
{
    int32_t code = WriteShadingAttributes(writer, shading);
    if (code != QOB_OK)
        return code;
    const CQOBAxialShd& s = *shading;
    code = WriteMap(writer, s.m_map, kBadAxialUnit);
    if (code != QOB_OK)
        return code;
    if (s.m_extend != 0) {
        // With 0 already ruled out, 1 to 3 pass, while -1 and 4 are refused.
        if (s.m_extend < 0 || s.m_extend > 3)
            return kBadExtend;
        if (WriteAttributeInt(writer, u"Extend", s.m_extend) != 0)
            return QOB_E_FAIL;
    }
    if (WriteAttrPoint(writer, u"StartPoint", s.m_start[0], s.m_start[1]) != 0 ||
        WriteAttrPoint(writer, u"EndPoint", s.m_end[0], s.m_end[1]) != 0)
        return QOB_E_FAIL;
    // From here the first failing code skips the remaining steps and is returned as it is.
    code = WriteShadingChildren(writer, shading, subset, version);
    if (code == QOB_OK)
        code = WriteColorValue(writer, u"StartColor", s.m_startColor);
    if (code == QOB_OK)
        code = WriteColorValue(writer, u"EndColor", s.m_endColor);
    return code;
}

int32_t WriteRadialShdElement(IXmlWriter* writer, CQOBRadialShd* shading, int32_t subset, int32_t version)
{
    int32_t code = WriteShadingAttributes(writer, shading);
    if (code != QOB_OK)
        return code;
    const CQOBRadialShd& s = *shading;
    code = WriteMap(writer, s.m_map, kBadRadialUnit);
    if (code != QOB_OK)
        return code;
    if (!NearZero(s.m_eccentricity)) {
        // 0.5 passes the interval. NearlyEqual admits 1.0 itself and a rounding error above it,
        // and the value is then written unchanged; 1.5 and -0.5 are refused.
        bool inRange = (s.m_eccentricity > 0.0 && s.m_eccentricity < 1.0) ||
                       NearlyEqual(s.m_eccentricity, 1.0, kTolerance);
        if (!inRange)
            return kBadEccentricity;
        if (WriteAttrDouble(writer, u"Eccentricity", s.m_eccentricity) != 0)
            return QOB_E_FAIL;
    }
    if (!NearZero(s.m_angle) && WriteAttrDouble(writer, u"Angle", s.m_angle) != 0)
        return QOB_E_FAIL;
    code = WriteShadingChildren(writer, shading, subset, version);
    // The code is tested before each round, so no ellipse is written after failed children, and no
    // end ellipse after a failed start.
    for (int i = 0; code == QOB_OK && i < 2; ++i)
        code = WriteEllipse(writer, s.m_ellipses[i]);
    return code;
}

// A triangle has no attributes beyond those of its graphic part, so the children can follow at
// once.
int32_t WriteTriShdElement(IXmlWriter* writer, CQOBTriShd* shading, int32_t subset, int32_t version)
{
    int32_t code = WriteShadingAttributes(writer, shading);
    if (code == QOB_OK)
        code = WriteShadingChildren(writer, shading, subset, version);
    if (code != QOB_OK)
        return code;
    const CQOBTriShd& s = *shading;
    for (int i = 0; i < 3; ++i) {
        // Checked corner by corner: with corners 1 and 3 set, the first "Point" is written before
        // the missing second one ends the call.
        if (!s.m_set[i])
            return kCornerMissing;
        if (writer->StartElement(u"Point") != 0 ||
            WriteAttrPoint(writer, u"Pos", s.m_points[i][0], s.m_points[i][1]) != 0)
            return QOB_E_FAIL;
        // The colour is a child of the point, so it has to be written before "Point" is closed.
        code = WriteColorValue(writer, u"Color", s.m_colors[i]);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Point") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

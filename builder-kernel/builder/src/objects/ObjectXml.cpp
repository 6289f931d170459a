/*
 * Gives the element writers one-call helpers for attributes and simple elements. Two templates
 * hold the begin, value and end sequence of the XML writer, and the typed helpers pass in a lambda
 * that writes just the value. The comparison functions at the end tell whether a value is close
 * enough to a default to be taken as it.
 */
#include "objects/ObjectXml.h"

#include <cmath>

#include "base/GeoRect.h"
#include "base/XmlWriter.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr double kTransformTolerance = 0.0001;

// EndAttribute runs even when the start or the value failed, but the first error is the one
// returned; the code from the end counts only if all went well before.
template <class Body>
int32_t Attribute(IXmlWriter* writer, const char16_t* name, Body body)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = body();
    int32_t end = writer->EndAttribute();
    return code != 0 ? code : end;
}

// Unlike an attribute, an element is not ended after a failure, so it stays open when an error
// comes back.
template <class Body>
int32_t Element(IXmlWriter* writer, const char16_t* name, Body body)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = body();
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

}  // namespace

int32_t WriteAttrWord(IXmlWriter* writer, const char16_t* name, const char16_t* word)
{
    return Attribute(writer, name, [&] { return writer->WriteText(word, -1, 0); });
}

int32_t WriteAttrDouble(IXmlWriter* writer, const char16_t* name, double value)
{
    return Attribute(writer, name, [&] { return writer->WriteDouble(value); });
}

int32_t WriteAttrBool(IXmlWriter* writer, const char16_t* name, bool value)
{
    return Attribute(writer, name, [&] { return writer->WriteBool(value); });
}

int32_t WriteAttrMatrix(IXmlWriter* writer, const char16_t* name, const float matrix[6])
{
    return Attribute(writer, name, [&] { return writer->WriteMatrix(matrix); });
}

int32_t WriteAttrRect(IXmlWriter* writer, const char16_t* name, const CGeoRect& rect)
{
    return Attribute(writer, name, [&] { return writer->WriteRect(rect); });
}

int32_t WriteAttrPoint(IXmlWriter* writer, const char16_t* name, double x, double y)
{
    return Attribute(writer, name, [&] { return writer->WritePoint(x, y); });
}

int32_t WriteIntElement(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    return Element(writer, name, [&] { return writer->WriteInt(value); });
}

int32_t WriteDoubleElement(IXmlWriter* writer, const char16_t* name, double value)
{
    return Element(writer, name, [&] { return writer->WriteDouble(value); });
}

int32_t WriteSizeAttr(IXmlWriter* writer, const char16_t* name, int32_t value, int32_t badSize)
{
    if (value == 0)
        return QOB_OK;
    if (value < 0)
        return badSize;
    return WriteAttributeInt(writer, name, value) != 0 ? QOB_E_FAIL : QOB_OK;
}

bool IsIdentityTransform(const float matrix[6])
{
    static const float identity[6] = {1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 6; ++i) {
        // A scale of 1.00005 still counts as identity, 1.0002 does not.
        if (!NearlyEqual(matrix[i], identity[i], kTransformTolerance))
            return false;
    }
    return true;
}

bool NearlyEqual(double a, double b, double tolerance)
{
    // A NaN makes the comparison false, so it is not near any value.
    return std::fabs(a - b) <= tolerance;
}

/*
 * Writes single attributes and one-value elements through an IXmlWriter, turns codes into fixed
 * words, and compares geometry and time values with a small tolerance. The writing helpers hold no
 * state and return the first non-zero code they meet. Attribute helpers end the attribute even
 * after an error, while element helpers stop at the first failure and leave the element unended.
 */
#include "shared/XmlHelpers.h"

#include <cmath>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "base/TextFormat.h"
#include "base/XmlWriter.h"

namespace {

constexpr double kTolerance = 0.0001;

// Keeps the earlier error: Chain(5, 3) is 5 and Chain(0, 3) is 3. Both arguments are evaluated
// before the call, so an EndAttribute() passed as the second runs whatever the first code is.
int32_t Chain(int32_t first, int32_t second)
{
    return first != 0 ? first : second;
}

}  // namespace

int32_t WriteAttributeString(IXmlWriter* writer, const char16_t* name, const CWideString& value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteString(value);
    return Chain(code, writer->EndAttribute());
}

int32_t WriteAttributeText(IXmlWriter* writer, const char16_t* name, const char16_t* text)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteText(text, -1, 0);
    return Chain(code, writer->EndAttribute());
}

int32_t WriteAttrLong(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteLong(value);
    return Chain(code, writer->EndAttribute());
}

int32_t WriteAttributeInt(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    int32_t code = writer->BeginAttribute(name);
    if (code == 0)
        code = writer->WriteInt(value);
    return Chain(code, writer->EndAttribute());
}

// EndElement is called only after the start and the content succeeded, so after a non-zero code
// the caller must not count on a balanced document.
int32_t WriteTextElement(IXmlWriter* writer, const char16_t* name, const CWideString& text)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteString(text);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

int32_t WriteTextElement(IXmlWriter* writer, const char16_t* name, const char16_t* text)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteText(text, -1, 0);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

int32_t WriteLongElement(IXmlWriter* writer, const char16_t* name, int32_t value)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteLong(value);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

int32_t WriteRectElement(IXmlWriter* writer, const char16_t* name, const CGeoRect& rect)
{
    int32_t code = writer->StartElement(name);
    if (code == 0)
        code = writer->WriteRect(rect);
    if (code == 0)
        code = writer->EndElement(name);
    return code;
}

const char16_t* SubsetWord(int32_t subset)
{
    switch (subset) {
    case 1:
        return u"QUIR_A";
    case 8:
        return u"QUIR_M";
    case 16:
        return u"QUIR_Full";
    default:
        return nullptr;
    }
}

// The codes read as hexadecimal with the major number in the high byte and the minor in the low
// one: 258 is 0x102, version 1.2.
const char16_t* VersionWord(int32_t version)
{
    switch (version) {
    case 256:
        return u"1.0";
    case 257:
        return u"1.1";
    case 258:
        return u"1.2";
    default:
        return nullptr;
    }
}

bool IsIdentityMatrix(const CFloatMatrix& m)
{
    // The bound is strict and works both ways: 1.00005 counts as 1, 1.0002 does not. A NaN fails
    // the comparison, so such a matrix is not an identity.
    auto near = [](double v, double target) { return std::fabs(v - target) < kTolerance; };
    return near(m.a, 1) && near(m.d, 1) && near(m.b, 0) && near(m.c, 0) && near(m.e, 0) && near(m.f, 0);
}

bool IsTimeZero(const TimeValue& time)
{
    // An indefinite time is never zero, even when its value field holds 0.
    return time.value > -kTolerance && time.value < kTolerance && !time.indefinite;
}

bool PointsDiffer(const CGeoPoint& a, const CGeoPoint& b)
{
    // Each axis is judged alone, not the distance: points 0.00009 apart in both x and y still
    // count as equal.
    return std::fabs(a.x - b.x) > kTolerance || std::fabs(a.y - b.y) > kTolerance;
}

/*
 * Holds line and colour settings and writes those that differ from their defaults into an open
 * element. Related objects are kept as IDs, and each colour has a flag saying whether it was ever
 * set. The setters do not validate; WriteDrawParamElement checks the stroke values as it reaches
 * them, so a refusal can leave earlier children written.
 */
#include "objects/DrawParamObject.h"

#include <new>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

// One code covers a bad width, join, cap or miter limit.
constexpr int32_t kBadStroke = 4410;
constexpr double kDefaultMiterLimit = 10.0;

int32_t WriteColorElement(IXmlWriter* writer, const char16_t* name, const CQuirValueArray& color)
{
    CWideString text;
    color.FormatColor(text);
    if (writer->StartElement(name) != 0 || WriteAttributeString(writer, u"Value", text) != 0 ||
        writer->EndElement(name) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

}  // namespace

int32_t CQOBDrawParam::SetRelative(IQOBDrawParam* relative)
{
    // Taken at call time: an ID given to the other object later is not picked up.
    m_relativeId = relative != nullptr ? relative->GetID() : 0;
    return m_relativeId;
}

int32_t CQOBDrawParam::SetColorSpace(IQOBColorSpace* colorSpace)
{
    m_colorSpaceId = ColorSpaceIdOf(colorSpace);
    return m_colorSpaceId;
}

void CQOBDrawParam::SetFillColor(double alpha, double c, double m, double y, double k)
{
    m_fillColor.SetACMYK(alpha, c, m, y, k);
    // The flag makes the writer emit the colour, so an unset fill differs from one explicitly set
    // to black.
    m_fillSet = true;
}

void CQOBDrawParam::SetFillColor(double c, double m, double y, double k)
{
    m_fillColor.SetCMYK(c, m, y, k);
    m_fillSet = true;
}

// Four integers select this overload, four doubles the CMYK one; whichever setter ran last decides
// the colour.
void CQOBDrawParam::SetFillColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    m_fillColor.SetARGB(alpha, red, green, blue);
    m_fillSet = true;
}

void CQOBDrawParam::SetFillColor(int32_t red, int32_t green, int32_t blue)
{
    m_fillColor.SetRGB(red, green, blue);
    m_fillSet = true;
}

void CQOBDrawParam::SetStrokeColor(double alpha, double c, double m, double y, double k)
{
    m_strokeColor.SetACMYK(alpha, c, m, y, k);
    m_strokeSet = true;
}

void CQOBDrawParam::SetStrokeColor(double c, double m, double y, double k)
{
    m_strokeColor.SetCMYK(c, m, y, k);
    m_strokeSet = true;
}

void CQOBDrawParam::SetStrokeColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    m_strokeColor.SetARGB(alpha, red, green, blue);
    m_strokeSet = true;
}

void CQOBDrawParam::SetStrokeColor(int32_t red, int32_t green, int32_t blue)
{
    m_strokeColor.SetRGB(red, green, blue);
    m_strokeSet = true;
}

void CQOBDrawParam::SetDash(const double* values, int32_t count)
{
    m_dash.clear();
    // Null or a count of 0 or less removes the dash, and the writer then omits the element.
    if (values == nullptr || count <= 0)
        return;
    try {
        m_dash.assign(values, values + count);
    } catch (const std::bad_alloc&) {
        // Out of memory ends the same way as no dash, without an error to the caller.
        m_dash.clear();
    }
}

void CQOBDrawParam::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"DrawParams";
    element = u"DrawParam";
}

int32_t CQOBDrawParam::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteDrawParamElement(writer, this, version);
}

int32_t WriteDrawParamElement(IXmlWriter* writer, CQOBDrawParam* drawParam, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (drawParam == nullptr)
        return QOB_E_FAIL;
    const CQOBDrawParam& p = *drawParam;
    int32_t code = drawParam->m_identity.WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    // Written before any child element, because it is an attribute like the ID.
    if (p.m_relativeId != 0 && WriteAttrLong(writer, u"Relative", p.m_relativeId) != 0)
        return QOB_E_FAIL;
    if (p.m_colorSpaceId != 0 && WriteLongElement(writer, u"ColorSpace", p.m_colorSpaceId) != 0)
        return QOB_E_FAIL;
    if (p.m_fillSet && WriteColorElement(writer, u"FillColor", p.m_fillColor) != 0)
        return QOB_E_FAIL;
    if (p.m_strokeSet && WriteColorElement(writer, u"StrokeColor", p.m_strokeColor) != 0)
        return QOB_E_FAIL;
    // Widths within the tolerance of zero count as unset and are left out; only clearly negative
    // ones are refused.
    if (p.m_lineWidth <= -kTolerance)
        return kBadStroke;
    if (p.m_lineWidth >= kTolerance && WriteDoubleElement(writer, u"Width", p.m_lineWidth) != 0)
        return QOB_E_FAIL;
    // 0 is the default and is omitted, 1 and 2 are written, and 3 or -1 is refused. The cap below
    // follows the same rule.
    if (p.m_join != 0) {
        if (p.m_join < 0 || p.m_join > 2)
            return kBadStroke;
        if (WriteIntElement(writer, u"Join", p.m_join) != 0)
            return QOB_E_FAIL;
    }
    if (!p.m_dash.empty()) {
        CWideString text;
        // The phase is written only together with a pattern; alone it has no effect.
        FormatDashArray(text, p.m_dash.data(), static_cast<int32_t>(p.m_dash.size()), p.m_dashPhase);
        if (WriteTextElement(writer, u"Dash", text) != 0)
            return QOB_E_FAIL;
    }
    if (p.m_cap != 0) {
        if (p.m_cap < 0 || p.m_cap > 2)
            return kBadStroke;
        if (WriteIntElement(writer, u"Cap", p.m_cap) != 0)
            return QOB_E_FAIL;
    }
    // A limit of 10 is left out in every version. Any other needs version 12 and must be positive:
    // 4.0 is written there but refused in earlier versions.
    if (!NearlyEqual(p.m_miterLimit, kDefaultMiterLimit, kTolerance)) {
        if (version < QOB_VERSION_12 || p.m_miterLimit <= 0.0)
            return kBadStroke;
        if (WriteDoubleElement(writer, u"MiterLimit", p.m_miterLimit) != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

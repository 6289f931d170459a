/*
 * Turns drawing parameter and colour space objects into XML through a writer the caller owns,
 * inside a start tag the caller has already opened. WriteDrawParamElement writes attributes first
 * and child elements after them, because a start tag takes no more attributes once a child has
 * begun. Object IDs and references pass through the file context, so the numbers written can
 * differ from those in the model. A failure returns at once and leaves what was already written in
 * the output, so the caller has to drop the result.
 */
#include "serializers/DrawParamWriters.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/ValueArray.h"
#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/SerializationFrame.h"
#include "shared/XmlHelpers.h"
#include "zem/ZemResult.h"

namespace {

// Stored 1 and 2 trade places in the file; 3 and more are written as 0.
const char16_t* CapJoinText(int32_t value)
{
    // The null for 0 tells WriteDrawParamElement to leave the element out, whereas "0" is written
    // as text. A negative value also falls to the default and gives "0".
    switch (value) {
    case 0:
        return nullptr;
    case 1:
        return u"2";
    case 2:
        return u"1";
    default:
        return u"0";
    }
}

// "[a b ...]", preceded by the phase as "[phase [a b ...]]" when it is not
// about 0; fewer than two lengths are "[]".
std::u16string DashText(const DashPattern& dash)
{
    // Phase 2 with lengths 3 and 1 gives "[2.000 [3.000 1.000]]"; with phase 0 the same lengths
    // give "[3.000 1.000]".
    const std::u16string lengths = DashLengthsText(dash.lengths.get(), dash.count);
    if (std::fabs(dash.phase) < 0.0001)
        return lengths;
    std::u16string text = u"[";
    AppendFixed(text, dash.phase);
    return text + u" " + lengths + u"]";
}

}  // namespace

void AppendFixed(std::u16string& text, double value)
{
    char buffer[64];
    // Three decimals are kept, so 0.0004 becomes "0.000". snprintf bounds the text to 63
    // characters and a terminator, and the loop below widens it one character at a time.
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    for (const char* c = buffer; *c; ++c)
        text.push_back(static_cast<char16_t>(*c));
}

std::u16string DashLengthsText(const double* lengths, int32_t count)
{
    std::u16string text = u"[";
    if (lengths && count >= 2) {
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0)
                text += u' ';
            AppendFixed(text, lengths[i]);
        }
    }
    return text + u']';
}

int32_t WriteColorValueElement(IXmlWriter* writer, const char16_t* name, const CQuirColorRef* color)
{
    CWideString text;
    // Without a colour the text stays empty but the element and its Value attribute are still
    // written, so FillColor and StrokeColor both appear in a drawing parameter that has neither.
    if (color && color->Value)
        color->Value->FormatColor(text);
    if (writer->StartElement(name) != 0 || WriteAttributeString(writer, u"Value", text) != 0 ||
        writer->EndElement(name) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

int32_t WriteDrawParamElement(IXmlWriter* writer, const CQuirDrawParam& param, const CQuirFileContext* context,
                              int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (WriteObjectIdAttribute(writer, param.ID, context) != 0)
        return ZEM_E_FAIL;
    if (param.Relative > 0 && WriteObjectRefAttribute(writer, u"Relative", param.Relative, context) != 0)
        return ZEM_E_FAIL;
    if (param.ColorSpace > 0 &&
        WriteLongElement(writer, u"ColorSpace", FinalObjectId(param.ColorSpace, context)) != 0)
        return ZEM_E_FAIL;
    if (WriteColorValueElement(writer, u"FillColor", param.FillColor.get()) != 0 ||
        WriteColorValueElement(writer, u"StrokeColor", param.StrokeColor.get()) != 0)
        return ZEM_E_FAIL;
    // A width of 0 or less is left out rather than written.
    if (param.Width > 0) {
        int32_t code = writer->StartElement(u"Width");
        if (code == 0)
            code = writer->WriteDouble(param.Width);
        if (code != 0 || writer->EndElement(u"Width") != 0)
            return ZEM_E_FAIL;
    }
    if (const char16_t* join = CapJoinText(param.Join); join && WriteTextElement(writer, u"Join", join) != 0)
        return ZEM_E_FAIL;
    // A single length passes this test but not the one in DashLengthsText, so it is written as
    // "[]".
    if (param.Dash.count > 0 && param.Dash.lengths &&
        WriteTextElement(writer, u"Dash", DashText(param.Dash).c_str()) != 0)
        return ZEM_E_FAIL;
    if (const char16_t* cap = CapJoinText(param.Cap); cap && WriteTextElement(writer, u"Cap", cap) != 0)
        return ZEM_E_FAIL;
    // 10 is treated as the value that needs no element, within 0.0001: 10.00005 is left out, 10.5
    // is written. Targets below 0x102 never get the element.
    if (version >= 0x102 && param.MiterLimit > 0 && std::fabs(param.MiterLimit - 10) > 0.0001) {
        int32_t code = writer->StartElement(u"MiterLimit");
        if (code == 0)
            code = writer->WriteDouble(param.MiterLimit);
        if (code != 0 || writer->EndElement(u"MiterLimit") != 0)
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

int32_t WriteColorSpaceElement(IXmlWriter* writer, const CQuirColorSpace& space, const CQuirFileContext* context)
{
    static const char16_t* const kTypes[] = {u"GRAY", u"RGB", u"ARGB", u"SCRGB", u"CMYK", u"ACMYK"};
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // This and the type check come before the first write, so both refusals leave the output
    // untouched.
    if (space.Palette.Count > 0 || !space.Palette.CV.empty())
        return ZEM_E_PENDING;
    // Types count from 1 and the table from 0: type 1 is "GRAY" and type 5 is "CMYK". This check
    // keeps the index below inside the table.
    if (space.Type < 1 || space.Type > 6)
        return ZEM_E_FAIL;
    if (WriteObjectIdAttribute(writer, space.ID, context) != 0 ||
        WriteAttributeText(writer, u"Type", kTypes[space.Type - 1]) != 0)
        return ZEM_E_FAIL;
    // Types 4 to 6 have their bits neither checked nor written. For 1 to 3 a bad count returns
    // 1210 after ID and Type have gone out.
    if (space.Type <= 3) {
        const int32_t bits = space.BitsPerComponent;
        if (bits != 1 && bits != 8 && bits != 24 && bits != 32)
            return 1210;
        if (WriteAttributeInt(writer, u"BitsPerComponent", bits) != 0)
            return ZEM_E_FAIL;
    }
    if (space.Profile && !space.Profile->Name().IsEmpty() &&
        WriteAttributeString(writer, u"Profile", space.Profile->Name()) != 0)
        return ZEM_E_FAIL;
    return ZEM_OK;
}

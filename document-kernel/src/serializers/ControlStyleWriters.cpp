/*
 * Turns the style records of form controls into XML on a writer the caller supplies. Enumeration
 * numbers first become words through small lookup functions, and EnumAttribute decides whether a
 * word is written, left out or treated as a failure. WriteControlStyle sits on top: it writes the
 * name as an attribute and then hands its records to the border, background and text style
 * writers. Each of those wraps the same writer in a CQuirXmlOut of its own, so a nested result
 * reaches the caller's only by being passed to Fail.
 */
#include "serializers/ControlStyleWriters.h"

#include "model/QuirControls.h"
#include "serializers/SerializationFrame.h"
#include "serializers/XmlOut.h"

namespace {

// The word of an enumeration value: null for the value left unwritten,
// `bad` for one outside the list.
const char16_t kUnwritten[] = u"";

// Value 0 is the default and yields kUnwritten, 1 to 3 yield words, and anything else, such as 4
// or -1, yields null, which EnumAttribute turns into a failure.
const char16_t* HAlignWord(int32_t value)
{
    switch (value) {
    case 0: return kUnwritten;
    case 1: return u"Middle";
    case 2: return u"Right";
    case 3: return u"Justify";
    default: return nullptr;
    }
}

// The default here is 1, not 0 as for HAlign: a value of 0 is written out as "Top".
const char16_t* VAlignWord(int32_t value)
{
    switch (value) {
    case 0: return u"Top";
    case 1: return kUnwritten;
    case 2: return u"Bottom";
    default: return nullptr;
    }
}

// A type of 0 still produces an attribute, "None"; the value that is left out is 1.
const char16_t* LineTypeWord(int32_t value)
{
    switch (value) {
    case 0: return u"None";
    case 1: return kUnwritten;
    case 2: return u"Dash";
    default: return nullptr;
    }
}

const char16_t* AppearanceWord(int32_t value)
{
    switch (value) {
    case 0: return kUnwritten;
    case 1: return u"Sunken";
    case 2: return u"Flat";
    default: return nullptr;
    }
}

// Writes the word unless it is the unwritten default; a value outside the
// list fails the writer with 1.
void EnumAttribute(CQuirXmlOut& out, const char16_t* name, const char16_t* word)
{
    // Null has to be tested before the first character is read; the two cases differ, as null is
    // an error and kUnwritten only means no attribute.
    if (!word)
        out.Fail(ZEM_E_FAIL);
    else if (*word)
        out.Word(name, word);
}

void ColorAttribute(CQuirXmlOut& out, const char16_t* name, const CQuirValueArray& color)
{
    CWideString text;
    color.FormatColor(text);
    out.Text(name, text);
}

// LineWidth, Color and Type of a border or a side.
void LineAttributes(CQuirXmlOut& out, double width, const CQuirValueArray& color, int32_t type)
{
    // The type comes last, so a type outside the list fails after width and color have been handed
    // to the writer.
    out.Double(u"LineWidth", width);
    ColorAttribute(out, u"Color", color);
    EnumAttribute(out, u"Type", LineTypeWord(type));
}

}  // namespace

int32_t WriteTextStyle(IXmlWriter* writer, const CQuirTextStyle* style)
{
    if (!writer || !style)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    out.Start(u"TextStyle");
    EnumAttribute(out, u"HAlign", HAlignWord(style->HAlign));
    EnumAttribute(out, u"VAlign", VAlignWord(style->VAlign));
    // Written even when empty: readers require the attribute.
    out.Text(u"Font", style->Font);
    out.Double(u"Size", static_cast<double>(style->Size));
    ColorAttribute(out, u"Color", style->Color);
    out.End(u"TextStyle");
    return out.code;
}

int32_t WriteBackground(IXmlWriter* writer, const char16_t* name, const CQuirBackground* background,
                        const CQuirFileContext* context)
{
    if (!writer || !name || !background)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    out.Start(name);
    if (background->Color.Value) {
        out.Start(u"Color");
        ColorAttribute(out, u"Value", *background->Color.Value);
        out.End(u"Color");
    }
    // An ID of 0 means there is no image, and likewise no shading below. Other IDs go through
    // FinalObjectId with the context instead of being written as held.
    if (background->Image != 0)
        out.IntElement(u"Image", FinalObjectId(background->Image, context));
    if (background->Shading != 0)
        out.IntElement(u"Shading", FinalObjectId(background->Shading, context));
    out.End(name);
    return out.code;
}

int32_t WriteBorderSide(IXmlWriter* writer, const char16_t* name, const CQuirBorderSide* side)
{
    if (!writer || !name || !side)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    out.Start(name);
    LineAttributes(out, side->LineWidth, side->Color, side->Type);
    out.End(name);
    return out.code;
}

int32_t WriteBorder(IXmlWriter* writer, const char16_t* name, const CQuirBorder* border)
{
    if (!writer || !name || !border)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    out.Start(name);
    EnumAttribute(out, u"Appearance", AppearanceWord(border->Appearance));
    LineAttributes(out, border->LineWidth, border->Color, border->Type);
    // The array fixes the element order as Top, Bottom, Left, Right. A null side is skipped, so a
    // border has between none and four side elements.
    const std::pair<const char16_t*, const CQuirBorderSide*> sides[] = {
        {u"Top", border->Top.get()}, {u"Bottom", border->Bottom.get()},
        {u"Left", border->Left.get()}, {u"Right", border->Right.get()}};
    // WriteBorderSide cannot see a failure recorded in `out`, so Ok is tested before each side;
    // without that, sides would still be sent to the writer after an error.
    for (const auto& [sideName, side] : sides)
        if (side && out.Ok())
            out.Fail(WriteBorderSide(writer, sideName, side));
    out.End(name);
    return out.code;
}

int32_t WriteControlStyle(IXmlWriter* writer, const CQuirControlStyle& style)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // Both checks come before the first write, so a style without a name or with a missing record
    // leaves the writer untouched.
    if (style.Name.IsEmpty())
        return 1150;
    if (!style.Border || !style.Background || !style.UIBorder || !style.UIBackground || !style.TextStyle)
        return ZEM_E_FAIL;
    CQuirXmlOut out{writer};
    out.Text(u"Name", style.Name);
    // The attribute must precede the children, and each child is tried only while the earlier
    // steps succeeded, so the first failing record ends the sequence.
    if (out.Ok())
        out.Fail(WriteBorder(writer, u"Border", style.Border.get()));
    if (out.Ok())
        out.Fail(WriteBackground(writer, u"Background", style.Background.get(), style.GetFileContext()));
    if (out.Ok())
        out.Fail(WriteBorder(writer, u"UIBorder", style.UIBorder.get()));
    if (out.Ok())
        out.Fail(WriteBackground(writer, u"UIBackground", style.UIBackground.get(), style.GetFileContext()));
    if (out.Ok())
        out.Fail(WriteTextStyle(writer, style.TextStyle.get()));
    return out.code;
}

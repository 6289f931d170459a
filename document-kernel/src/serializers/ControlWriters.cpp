/*
 * Writes the body of one form control, chosen by its type number, into an element that is already
 * open. The common attributes come first, then those of the kind, then the child elements, because
 * XML attributes can only be added while the start tag is open. WriteControlElement drives this
 * order; the helpers share its CQuirXmlOut, which also carries the result code back. Radio, radio
 * group and list kinds write their own children and leave early, while the other kinds share the
 * common ending.
 */
#include "serializers/ControlWriters.h"

#include <cmath>

#include "model/QuirControls.h"
#include "serializers/ControlStyleWriters.h"
#include "serializers/PageContentWriters.h"
#include "serializers/UnitWriters.h"
#include "serializers/XmlOut.h"

namespace {

// Only a set flag is written; a zero flag produces no attribute at all, so a missing attribute
// stands for false.
void FlagAttribute(CQuirXmlOut& out, const char16_t* name, uint8_t flag)
{
    if (flag)
        out.Attribute(name, [&] { return out.writer->WriteBool(true); });
}

void BoundaryAttribute(CQuirXmlOut& out, const CGeoRect& box)
{
    out.Attribute(u"UIBoundary", [&] { return out.writer->WriteRect(box); });
}

// The attributes every control starts with.
void ControlAttributes(CQuirXmlOut& out, const CQuirControl& control, const CQuirFileContext* context)
{
    out.Fail(WriteGraphicAttributes(out.writer, control, context));
    if (!out.Ok())
        return;
    // The comparisons are negated so that NaN is refused along with 0 and negative sizes: NaN > 0
    // is false, and so the test fails the control.
    if (!(control.Width > 0) || !(control.Height > 0)) {
        out.Fail(QUIR_CONTROL_BAD_SIZE);
        return;
    }
    out.Double(u"Width", control.Width);
    out.Double(u"Height", control.Height);
    FlagAttribute(out, u"Disabled", control.Disabled);
    if (!control.StyleName.IsEmpty())
        out.Text(u"StyleName", control.StyleName);
    if (!control.PromptText.IsEmpty())
        out.Text(u"PromptText", control.PromptText);
}

// An empty binding is an error here, unlike StyleName and PromptText, which are simply left out
// when empty.
void BindingAttribute(CQuirXmlOut& out, const CQuirControl& control)
{
    if (control.Binding.IsEmpty())
        out.Fail(QUIR_CONTROL_NO_BINDING);
    else
        out.Text(u"Binding", control.Binding);
}

// The graphic-unit children, the caption's text objects, Border and Background.
void ControlChildren(CQuirXmlOut& out, const CQuirControl& control, const CQuirFileContext* context,
                     int32_t subset, int32_t version)
{
    // From here on child elements are written, so every attribute of the control has to be out
    // before this is called.
    if (!out.Ok())
        return;
    out.Fail(WriteGraphicChildren(out.writer, control, subset, version));
    // The Caption element is written even when the control has no text objects; null entries in
    // the list are skipped.
    out.Start(u"Caption");
    for (const auto& object : control.Caption.TextObj)
        if (object && out.Ok())
            out.Element(u"TextObj",
                        [&] { return WritePageObjectContent(out.writer, *object, context, subset, version); });
    out.End(u"Caption");
    // Border and Background are optional for a control, whereas WriteControlStyle fails when one
    // of its records is missing.
    if (control.Border && out.Ok())
        out.Fail(WriteBorder(out.writer, u"Border", control.Border.get()));
    if (control.Background && out.Ok())
        out.Fail(WriteBackground(out.writer, u"Background", control.Background.get(), context));
}

void FrameChildren(CQuirXmlOut& out, const CQuirBorder* border, const CQuirBackground* background,
                   const char16_t* borderName, const char16_t* backgroundName, const CQuirFileContext* context)
{
    if (border && out.Ok())
        out.Fail(WriteBorder(out.writer, borderName, border));
    if (background && out.Ok())
        out.Fail(WriteBackground(out.writer, backgroundName, background, context));
}

void UserInterfaceFrame(CQuirXmlOut& out, const CQuirControl& control, const CQuirFileContext* context)
{
    FrameChildren(out, control.UIBorder.get(), control.UIBackground.get(), u"UIBorder", u"UIBackground", context);
}

// A null word means the attribute is left out. This is the opposite of EnumAttribute in the style
// writers, where null is a failure.
void WordAttribute(CQuirXmlOut& out, const char16_t* name, const char16_t* word)
{
    if (word)
        out.Word(name, word);
}

// An empty text and the preset text give the same output, no attribute: with the preset "True",
// both an empty value and "True" are dropped, and "Yes" is written.
void TextUnlessDefault(CQuirXmlOut& out, const char16_t* name, const CWideString& text, const char16_t* preset)
{
    if (!text.IsEmpty() && !(text == CWideString(preset)))
        out.Text(name, text);
}

// Gives null for the preset and for values outside 0 to 3, so an unknown shape is omitted without
// an error. With preset 1, shape 2 gives "SunkenCircle", while 1 and 7 give null.
const char16_t* ShapeWord(int32_t shape, int32_t preset)
{
    static const char16_t* const kWords[] = {u"SolidCircle", u"SolidSquare", u"SunkenCircle", u"SunkenSquare"};
    return shape != preset && shape >= 0 && shape < 4 ? kWords[shape] : nullptr;
}

const char16_t* MarkWord(int32_t mark, int32_t preset)
{
    static const char16_t* const kWords[] = {u"Check", u"Cross", u"Star", u"Circle"};
    return mark != preset && mark >= 0 && mark < 4 ? kWords[mark] : nullptr;
}

void WriteButton(CQuirXmlOut& out, const CQuirButton& button)
{
    // Only 0 and 2 have a word; 1 and all other values write no attribute.
    WordAttribute(out, u"Highlighting",
                  button.Highlighting == 0 ? u"Push" : button.Highlighting == 2 ? u"Inverted" : nullptr);
}

void WriteImageField(CQuirXmlOut& out, const CQuirImageField& field)
{
    BindingAttribute(out, field);
    BoundaryAttribute(out, field.UIBoundary);
    FlagAttribute(out, u"ScaleToFit", field.ScaleToFit);
    FlagAttribute(out, u"Anisotropic", field.Anisotropic);
}

void WriteCheckBox(CQuirXmlOut& out, const CQuirCheckBox& box)
{
    BindingAttribute(out, box);
    BoundaryAttribute(out, box.UIBoundary);
    // The presets belong to the check box: shape 1, "SolidSquare", and mark 0, "Check", are left
    // out. A radio has other presets, so the two kinds cannot share these calls.
    WordAttribute(out, u"Shape", ShapeWord(box.Shape, 1));
    WordAttribute(out, u"Mark", MarkWord(box.Mark, 0));
    FlagAttribute(out, u"AllowNeutral", box.AllowNeutral);
    TextUnlessDefault(out, u"OnValue", box.OnValue, u"True");
    TextUnlessDefault(out, u"OffValue", box.OffValue, u"False");
    TextUnlessDefault(out, u"NeutralValue", box.NeutralValue, u"Neutral");
}

void WriteTextField(CQuirXmlOut& out, const CQuirTextField& field)
{
    BindingAttribute(out, field);
    BoundaryAttribute(out, field.UIBoundary);
    FlagAttribute(out, u"EchoChar", field.EchoChar);
    FlagAttribute(out, u"ReadOnly", field.ReadOnly);
    FlagAttribute(out, u"NumberOnly", field.NumberOnly);
    FlagAttribute(out, u"MultipleLine", field.MultipleLine);
    FlagAttribute(out, u"Vertical", field.Vertical);
    FlagAttribute(out, u"RightToLeft", field.RightToLeft);
    // Spacing within 0.0001 of 1.0 counts as the default, so 1.00005 is left out and 1.5 is
    // written. Zero and negative values are left out too.
    if (field.LineSpacing > 0 && std::fabs(field.LineSpacing - 1.0) > 0.0001)
        out.Double(u"LineSpacing", field.LineSpacing);
    // A limit of 0 is written; only a negative value means the attribute is absent.
    if (field.MaxChars >= 0)
        out.Int(u"MaxChars", field.MaxChars);
}

void WriteRichTextField(CQuirXmlOut& out, const CQuirRichTextField& field)
{
    BindingAttribute(out, field);
    BoundaryAttribute(out, field.UIBoundary);
    FlagAttribute(out, u"ReadOnly", field.ReadOnly);
    FlagAttribute(out, u"MultipleLine", field.MultipleLine);
}

// The items of a list control: 1 without items or with a negative height.
void WriteItems(CQuirXmlOut& out, const CQuirChoiceControl& list)
{
    if (!out.Ok())
        return;
    const CQuirItems* items = list.Items.get();
    // The height test is negated to catch NaN as well as negative values; a height of 0 is
    // accepted.
    if (!items || !(items->ItemHeight >= 0) || items->Item.empty()) {
        out.Fail(ZEM_E_FAIL);
        return;
    }
    out.Start(u"Items");
    out.Double(u"ItemHeight", items->ItemHeight);
    for (const auto& item : items->Item) {
        if (!item)
            continue;
        out.Start(u"Item");
        out.Text(u"ItemText", item->First);
        // ItemText is written for each item, even when empty, but ItemValue only when there is
        // one.
        if (!item->Second.IsEmpty())
            out.Text(u"ItemValue", item->Second);
        out.End(u"Item");
    }
    out.End(u"Items");
}

// Items, the input field's frame and the text style of the list controls.
void ListChildren(CQuirXmlOut& out, const CQuirChoiceControl& list, const CQuirFileContext* context)
{
    // Items come right after the common children and are mandatory; the input field's border and
    // background and the text style may each be null.
    WriteItems(out, list);
    FrameChildren(out, list.InputFieldBorder.get(), list.InputFieldBackground.get(), u"InputFieldBorder",
                  u"InputFieldBackground", context);
    if (list.TextStyle && out.Ok())
        out.Fail(WriteTextStyle(out.writer, list.TextStyle.get()));
}

// Serves both a radio nested in a group and a radio written by itself, which is why it includes
// the common attributes and children. It writes no Binding; for a nested radio that attribute is
// on the group.
void WriteRadioBody(CQuirXmlOut& out, const CQuirRadio& radio, const CQuirFileContext* context, int32_t subset,
                    int32_t version)
{
    ControlAttributes(out, radio, context);
    BoundaryAttribute(out, radio.UIBoundary);
    out.Attribute(u"Pos", [&] { return out.writer->WritePoint(radio.Pos.x, radio.Pos.y); });
    if (radio.Value.IsEmpty())
        out.Fail(ZEM_E_FAIL);
    else
        out.Text(u"Value", radio.Value);
    WordAttribute(out, u"Shape", ShapeWord(radio.Shape, 0));
    // Mark 3, "Circle", is the radio's default and is left out by the range test. Passing 3 as the
    // preset keeps marks 0 to 2 from being dropped, so mark 0 is written as "Check", which a check
    // box would omit.
    WordAttribute(out, u"Mark", radio.Mark >= 0 && radio.Mark < 3 ? MarkWord(radio.Mark, 3) : nullptr);
    ControlChildren(out, radio, context, subset, version);
    UserInterfaceFrame(out, radio, context);
}

void WriteRadioGroup(CQuirXmlOut& out, const CQuirRadioGroup& group, const CQuirFileContext* context,
                     int32_t subset, int32_t version)
{
    BindingAttribute(out, group);
    ControlChildren(out, group, context, subset, version);
    // Stops here so that an earlier failure is not followed by the test for missing radios.
    if (!out.Ok())
        return;
    // This test runs after the group's attributes and children, so a group without radios has
    // already produced output when it fails.
    if (group.Radio.empty()) {
        out.Fail(QUIR_CONTROL_NO_RADIO);
        return;
    }
    for (const auto& radio : group.Radio) {
        if (!radio || !out.Ok())
            continue;
        out.Start(u"Radio");
        WriteRadioBody(out, *radio, context, subset, version);
        out.End(u"Radio");
    }
}

}  // namespace

// Types start at 1, so the index is the type minus 1: type 5 reads entry 4, "Radio". The table
// order must match the type numbers in the switch of WriteControlElement.
const char16_t* ControlElementName(int32_t controlType)
{
    static const char16_t* const kNames[] = {u"Button",       u"ImageField",    u"CheckBox",
                                             u"RadioGroup",   u"Radio",         u"TextField",
                                             u"RichTextField", u"DropdownList", u"ListBox"};
    return controlType >= 1 && controlType <= 9 ? kNames[controlType - 1] : nullptr;
}

// The casts below are unchecked and rely on GetControlType agreeing with the object's real class.
// A new kind needs a case here and a name in ControlElementName.
int32_t WriteControlElement(IXmlWriter* writer, const CQuirControl& control, const CQuirFileContext* context,
                            int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    const int32_t type = control.GetControlType();
    // Handled before the common path because WriteRadioBody writes the common attributes itself;
    // falling through would write them twice.
    if (type == 5) {
        WriteRadioBody(out, static_cast<const CQuirRadio&>(control), context, subset, version);
        return out.code;
    }
    ControlAttributes(out, control, context);
    switch (type) {
    case 1:
        WriteButton(out, static_cast<const CQuirButton&>(control));
        break;
    case 2:
        WriteImageField(out, static_cast<const CQuirImageField&>(control));
        break;
    case 3:
        WriteCheckBox(out, static_cast<const CQuirCheckBox&>(control));
        break;
    case 4:
        // The group has written its own children by now, so it must return instead of reaching
        // ControlChildren below. It gets no UIBorder or UIBackground.
        WriteRadioGroup(out, static_cast<const CQuirRadioGroup&>(control), context, subset, version);
        return out.code;
    case 6:
        WriteTextField(out, static_cast<const CQuirTextField&>(control));
        break;
    case 7:
        WriteRichTextField(out, static_cast<const CQuirRichTextField&>(control));
        break;
    case 8: {
        const auto& list = static_cast<const CQuirDropdownList&>(control);
        BindingAttribute(out, list);
        BoundaryAttribute(out, list.UIBoundary);
        // The reverse of FlagAttribute: only the false value is written for a drop-down list, so a
        // missing attribute stands for read-only.
        if (!list.ReadOnly)
            out.Attribute(u"ReadOnly", [&] { return writer->WriteBool(false); });
        // Lists return from their case because Items must follow the common children, and because
        // they use the input field frame in place of the user interface frame.
        ControlChildren(out, list, context, subset, version);
        ListChildren(out, list, context);
        return out.code;
    }
    case 9: {
        const auto& list = static_cast<const CQuirListBox&>(control);
        BindingAttribute(out, list);
        BoundaryAttribute(out, list.UIBoundary);
        FlagAttribute(out, u"MultipleSelection", list.MultipleSelection);
        ControlChildren(out, list, context, subset, version);
        ListChildren(out, list, context);
        return out.code;
    }
    default:
        // An unknown type is found only after the common attributes were written.
        return out.Stop(ZEM_E_FAIL);
    }
    // Reached by types 1, 2, 3, 6 and 7, whose cases above added attributes only.
    ControlChildren(out, control, context, subset, version);
    if (type != 1)
        UserInterfaceFrame(out, control, context);
    // The text style comes after the user interface frame and is written for the plain text field
    // only; the rich text field has none.
    if (type == 6) {
        const auto& field = static_cast<const CQuirTextField&>(control);
        if (field.TextStyle && out.Ok())
            out.Fail(WriteTextStyle(writer, field.TextStyle.get()));
    }
    return out.code;
}

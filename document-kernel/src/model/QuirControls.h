#pragma once
// Form controls with their border objects, captions and styles, and the
// forms of the forms part.
#include <functional>

#include "model/QuirGraphics.h"

class CQuirBorder final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Border")
    int32_t Appearance = 0;
    double LineWidth = 0.0;
    CQuirValueArray Color = OpaqueColor(0, 0, 0);
    int32_t Type = 1;
    std::unique_ptr<CQuirBorderSide> Top;
    std::unique_ptr<CQuirBorderSide> Bottom;
    std::unique_ptr<CQuirBorderSide> Left;
    std::unique_ptr<CQuirBorderSide> Right;
};

// The caption's text objects, held inside every control.
class CQuirControlCaption final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ControlCaption")
    QuirList<CQuirPageObject> TextObj;
};

// Validation codes of the controls.
enum QuirControlCode : int32_t {
    QUIR_CONTROL_BAD_CAPTION = 1160,
    QUIR_CONTROL_NO_RADIO = 1161,
    QUIR_CONTROL_DROPDOWN_NO_ITEM = 1162,
    QUIR_CONTROL_LIST_BOX_NO_ITEM = 1163,
    QUIR_CONTROL_NO_BINDING = 1164,
    QUIR_CONTROL_BAD_SIZE = 1165,
    QUIR_CONTROL_DROPDOWN_BAD_ITEM_HEIGHT = 1166,
    QUIR_CONTROL_LIST_BOX_BAD_ITEM_HEIGHT = 1167,
};

class CQuirControl : public CQuirGraphic {
    QUIR_RESOURCE_CLASS("Control", 21)
    // The control's completion check: 0 or one of the codes above.
    int32_t CheckComplete() override { return Validate(); }
    // The base check: 1165 unless Width and Height are positive, 1164
    // without Binding (buttons and radios need none).
    virtual int32_t Validate();
    // Removes the caption text objects whose unit `resourceTypeOf` (the
    // resource type of a unit ID, 0 when it does not resolve) does not give
    // as a text unit, and strips the others of their anchor name and clips:
    // 1160 when one was removed, else 0.
    int32_t CleanCaption(const std::function<int32_t(int32_t id)>& resourceTypeOf);
    double Width = 0.0;
    double Height = 0.0;
    uint8_t Disabled = 0;
    CWideString StyleName;
    CWideString PromptText;
    CQuirControlCaption Caption;
    std::unique_ptr<CQuirBorder> Border;
    std::unique_ptr<CQuirBackground> Background;
    // Shared by the controls bound to form data.
    CWideString Binding;
    CGeoRect UIBoundary;
    std::unique_ptr<CQuirBorder> UIBorder;
    std::unique_ptr<CQuirBackground> UIBackground;

protected:
    bool m_needsBinding = true;
};

class CQuirButton final : public CQuirControl {
    QUIR_MODEL_CLASS("Button")
    CQuirButton() { m_needsBinding = false; }
    int32_t Highlighting = 1;
};

class CQuirImageField final : public CQuirControl {
    QUIR_MODEL_CLASS("ImageField")
    uint8_t ScaleToFit = 0;
    uint8_t Anisotropic = 0;
};

class CQuirCheckBox final : public CQuirControl {
    QUIR_MODEL_CLASS("CheckBox")
    CQuirCheckBox();
    int32_t Shape = 1;
    int32_t Mark = 0;
    uint8_t AllowNeutral = 0;
    CWideString OnValue;
    CWideString OffValue;
    CWideString NeutralValue;
};

class CQuirTextField final : public CQuirControl {
    QUIR_MODEL_CLASS("TextField")
    uint8_t EchoChar = 0;
    uint8_t ReadOnly = 0;
    uint8_t NumberOnly = 0;
    uint8_t MultipleLine = 0;
    uint8_t Vertical = 0;
    uint8_t RightToLeft = 0;
    double LineSpacing = 1.0;
    int32_t MaxChars = -1;
    std::unique_ptr<CQuirTextStyle> TextStyle;
};

class CQuirRichTextField final : public CQuirControl {
    QUIR_MODEL_CLASS("RichTextField")
    int32_t ContentType = 0;
    uint8_t ReadOnly = 0;
    uint8_t MultipleLine = 0;
};

// The two list controls.
class CQuirChoiceControl : public CQuirControl {
public:
    // 1162/1163 without items, 1166/1167 for a negative item height; items
    // without a value take their 1-based position as value.
    int32_t Validate() override;
    std::unique_ptr<CQuirItems> Items;
    std::unique_ptr<CQuirBorder> InputFieldBorder;
    std::unique_ptr<CQuirBackground> InputFieldBackground;
    std::unique_ptr<CQuirTextStyle> TextStyle;
};

class CQuirDropdownList final : public CQuirChoiceControl {
    QUIR_MODEL_CLASS("DropdownList")
    uint8_t ReadOnly = 1;
};

class CQuirListBox final : public CQuirChoiceControl {
    QUIR_MODEL_CLASS("ListBox")
    uint8_t MultipleSelection = 0;
};

class CQuirRadio final : public CQuirControl {
    QUIR_MODEL_CLASS("Radio")
    CQuirRadio() { m_needsBinding = false; }
    CGeoPoint Pos;
    CWideString Value;
    int32_t Shape = 0;
    int32_t Mark = 3;
};

class CQuirRadioGroup final : public CQuirControl {
    QUIR_MODEL_CLASS("RadioGroup")
    // 1161 without radios; each radio's own check, then the base check.
    int32_t Validate() override;
    QuirList<CQuirRadio> Radio;
};

class CQuirControlStyle final : public CQuirModelNode {
    QUIR_MODEL_CLASS("ControlStyle")
    CWideString Name;
    std::unique_ptr<CQuirBorder> Border;
    std::unique_ptr<CQuirBackground> Background;
    std::unique_ptr<CQuirBorder> UIBorder;
    std::unique_ptr<CQuirBackground> UIBackground;
    std::unique_ptr<CQuirTextStyle> TextStyle;
};

class CQuirForm final : public CQuirResourceObject {
    QUIR_RESOURCE_CLASS("Form", 5)
    // The location of the default form data when `defaultData` is set, else
    // that of the form data.
    const CWideString& SelectFormDataLocation(bool defaultData) const
    {
        return defaultData ? DefaultFormData.Name() : FormData.Name();
    }
    // The embedded nodes belong to the form from the start; attaching the
    // form passes its file context on to them.
    CQuirForm()
    {
        for (CQuirNamedNode* node : {&DataSchema, &DefaultFormData, &FormData})
            node->CQuirNode::Attach(this);
    }
    int32_t Attach(CQuirNode* parent) override
    {
        int32_t result = CQuirResourceObject::Attach(parent);
        for (CQuirNamedNode* node : {&DataSchema, &DefaultFormData, &FormData})
            node->CQuirNode::Attach(this);
        return result;
    }
    CWideString Name;
    // Their names locate the parts of the form.
    CQuirNamedNode DataSchema;
    CQuirNamedNode DefaultFormData;
    CQuirNamedNode FormData;
};

// The form data of a file: the values bound to the controls by name. It is
// stored as a part of its own.
class CQuirKind29 final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Kind29")
    // 1 for an empty name; stores the value and reports the change.
    int32_t SetValue(const char16_t* name, const char16_t* value);
    // 1 for an empty or unknown name.
    int32_t GetValue(const char16_t* name, CWideString& value) const;
    size_t GetCount() const { return m_values.size(); }

private:
    std::vector<CQuirNameValue> m_values;
};

#pragma once
// Form controls with their border objects, captions and styles, and the
// forms of the forms part.
#include <functional>

#include "model/QuirGraphics.h"

class CQuirBorder final : public CQuirModelNode, public IQuirBorder {
    QUIR_MODEL_CLASS("Border")
    QUIR_VIEW_INTERFACE(QUIR_ID_BORDER, IQuirBorder, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetAppearance() const override { return Appearance; }
    double GetLineWidth() const override { return LineWidth; }
    void GetColor(CQuirValueArray& color) const override { color = Color; }
    int32_t GetType() const override { return Type; }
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

class CQuirKind29;
class CQuirFileContext;
// Alpha, red, green, blue of a background's colour: 1 without one.
int32_t BackgroundArgb(const CQuirBackground* background, int32_t argb[4]);
// The form data of the file a context belongs to; null without one.
CQuirKind29* QuirFormDataOf(CQuirFileContext* context);

class CQuirControl : public CQuirGraphic, public IQuirControl {
    QUIR_RESOURCE_CLASS("Control", 21)
    QUIR_VIEW_INTERFACE(QUIR_ID_CONTROL, IQuirControl, CQuirGraphic)
    int32_t GetControlType() const override = 0;
    const char16_t* GetBinding() const override { return TextOrNull(Binding); }
    double GetWidth() const override { return Width; }
    double GetHeight() const override { return Height; }
    uint8_t GetDisabled() const override { return Disabled; }
    const char16_t* GetStyleName() const override { return TextOrNull(StyleName); }
    const char16_t* GetPromptText() const override { return TextOrNull(PromptText); }
    int32_t GetCaptionCount() const override { return static_cast<int32_t>(Caption.TextObj.size()); }
    IQuirPageObject* GetCaption(int32_t index) override
    {
        return index >= 0 && index < GetCaptionCount() ? Caption.TextObj[static_cast<size_t>(index)].get() : nullptr;
    }
    IQuirBorder* GetBorder() override { return Border.get(); }
    int32_t GetBackgroundColor(int32_t argb[4]) const override;
    // A control's box is (0, 0, Width, Height).
    void UpdateBoundingBox() override { BoundingBox = CGeoRect(0.0, 0.0, Width, Height); }
    void GetUIBoundary(CGeoRect& box) const { box = UIBoundary; }
    // The kind's own frame: UIBorder and UIBackground, the input field's for
    // the list controls.
    virtual CQuirBorder* KindBorder() const { return UIBorder.get(); }
    virtual const CQuirBackground* KindBackground() const { return UIBackground.get(); }
    // The text style of text fields and list controls; null for the others.
    virtual const CQuirTextStyle* KindTextStyle() const { return nullptr; }
    // The same records for editing (the text style's holder null for kinds
    // without one).
    virtual std::unique_ptr<CQuirBorder>& KindBorderSlot() { return UIBorder; }
    virtual std::unique_ptr<CQuirBackground>& KindBackgroundSlot() { return UIBackground; }
    virtual std::unique_ptr<CQuirTextStyle>* KindTextStyleSlot() { return nullptr; }
    int32_t GetTextStyleOf(int32_t* hAlign, int32_t* vAlign, const char16_t** face, double* size,
                           int32_t argb[4]) const;
    // The value of the form data item the control is bound to: 1 for a
    // control without a bound value (buttons and radios answer 0 and leave
    // `value` as it is), no form data or an empty Binding.
    virtual int32_t GetBoundValue(CWideString& value) const;
    // Stores the value of the bound item: 0 for buttons and radios; 1 without
    // form data or Binding; 8 when the form data cannot be reached.
    virtual int32_t SetBoundValue(const char16_t* value);
    // Looks the Image (type 15) and Shading (type 19) references of
    // Background, then of UIBackground, up in the document's resources: 1 at
    // the first that does not resolve, else 0.
    int32_t ResolveFormAppearance(CQuirResourceHolder* resources) const;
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

class CQuirButton final : public CQuirControl, public IQuirButton {
    QUIR_MODEL_CLASS("Button")
    QUIR_VIEW_INTERFACE(QUIR_ID_BUTTON, IQuirButton, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 1; }
    int32_t GetBoundValue(CWideString&) const override { return 0; }
    int32_t SetBoundValue(const char16_t*) override { return 0; }
    int32_t GetHighlighting() const override { return Highlighting; }
    CQuirButton() { m_needsBinding = false; }
    int32_t Highlighting = 1;
};

class CQuirImageField final : public CQuirControl, public IQuirImageField {
    QUIR_MODEL_CLASS("ImageField")
    QUIR_VIEW_INTERFACE(QUIR_ID_IMAGE_FIELD, IQuirImageField, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 2; }
    void GetUIBoundary(CGeoRect& box) const override { CQuirControl::GetUIBoundary(box); }
    IQuirBorder* GetUIBorder() override { return KindBorder(); }
    int32_t GetUIBackgroundColor(int32_t argb[4]) const override { return BackgroundArgb(KindBackground(), argb); }
    uint8_t GetScaleToFit() const override { return ScaleToFit; }
    uint8_t GetAnisotropic() const override { return Anisotropic; }
    uint8_t ScaleToFit = 0;
    uint8_t Anisotropic = 0;
};

class CQuirCheckBox final : public CQuirControl, public IQuirCheckBox {
    QUIR_MODEL_CLASS("CheckBox")
    QUIR_VIEW_INTERFACE(QUIR_ID_CHECK_BOX, IQuirCheckBox, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 3; }
    void GetUIBoundary(CGeoRect& box) const override { CQuirControl::GetUIBoundary(box); }
    IQuirBorder* GetUIBorder() override { return KindBorder(); }
    int32_t GetUIBackgroundColor(int32_t argb[4]) const override { return BackgroundArgb(KindBackground(), argb); }
    int32_t GetShape() const override { return Shape; }
    int32_t GetMark() const override { return Mark; }
    uint8_t GetAllowNeutral() const override { return AllowNeutral; }
    const char16_t* GetOnValue() const override { return TextOrNull(OnValue); }
    const char16_t* GetOffValue() const override { return TextOrNull(OffValue); }
    const char16_t* GetNeutralValue() const override { return TextOrNull(NeutralValue); }
    CQuirCheckBox();
    int32_t Shape = 1;
    int32_t Mark = 0;
    uint8_t AllowNeutral = 0;
    CWideString OnValue;
    CWideString OffValue;
    CWideString NeutralValue;
};

class CQuirTextField final : public CQuirControl, public IQuirTextField {
    QUIR_MODEL_CLASS("TextField")
    QUIR_VIEW_INTERFACE(QUIR_ID_TEXT_FIELD, IQuirTextField, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 6; }
    void GetUIBoundary(CGeoRect& box) const override { CQuirControl::GetUIBoundary(box); }
    IQuirBorder* GetUIBorder() override { return KindBorder(); }
    int32_t GetUIBackgroundColor(int32_t argb[4]) const override { return BackgroundArgb(KindBackground(), argb); }
    uint8_t GetEchoChar() const override { return EchoChar; }
    uint8_t GetReadOnly() const override { return ReadOnly; }
    uint8_t GetNumberOnly() const override { return NumberOnly; }
    uint8_t GetMultipleLine() const override { return MultipleLine; }
    uint8_t GetVertical() const override { return Vertical; }
    uint8_t GetRightToLeft() const override { return RightToLeft; }
    double GetLineSpacing() const override { return LineSpacing; }
    int32_t GetMaxChars() const override { return MaxChars; }
    const CQuirTextStyle* KindTextStyle() const override { return TextStyle.get(); }
    std::unique_ptr<CQuirTextStyle>* KindTextStyleSlot() override { return &TextStyle; }
    int32_t GetTextStyle(int32_t* hAlign, int32_t* vAlign, const char16_t** face, double* size,
                         int32_t argb[4]) const override
    {
        return GetTextStyleOf(hAlign, vAlign, face, size, argb);
    }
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

class CQuirRichTextField final : public CQuirControl, public IQuirRichTextField {
    QUIR_MODEL_CLASS("RichTextField")
    QUIR_VIEW_INTERFACE(QUIR_ID_RICH_TEXT_FIELD, IQuirRichTextField, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 7; }
    int32_t ContentType = 0;
    uint8_t ReadOnly = 0;
    uint8_t MultipleLine = 0;
};

// The two list controls.
class CQuirChoiceControl : public CQuirControl {
public:
    double GetChoiceItemHeight() const { return Items ? Items->ItemHeight : 0.0; }
    int32_t GetChoiceItemCount() const { return Items ? static_cast<int32_t>(Items->Item.size()) : 0; }
    void GetChoiceItem(int32_t index, const char16_t** value, const char16_t** text) const;
    // 1162/1163 without items, 1166/1167 for a negative item height; items
    // without a value take their 1-based position as value.
    int32_t Validate() override;
    CQuirBorder* KindBorder() const override { return InputFieldBorder.get(); }
    const CQuirBackground* KindBackground() const override { return InputFieldBackground.get(); }
    const CQuirTextStyle* KindTextStyle() const override { return TextStyle.get(); }
    std::unique_ptr<CQuirBorder>& KindBorderSlot() override { return InputFieldBorder; }
    std::unique_ptr<CQuirBackground>& KindBackgroundSlot() override { return InputFieldBackground; }
    std::unique_ptr<CQuirTextStyle>* KindTextStyleSlot() override { return &TextStyle; }
    std::unique_ptr<CQuirItems> Items;
    std::unique_ptr<CQuirBorder> InputFieldBorder;
    std::unique_ptr<CQuirBackground> InputFieldBackground;
    std::unique_ptr<CQuirTextStyle> TextStyle;
};

// The view operations the dropdown list and the list box share, over the
// choice control's items and styles.
template <class View>
class CQuirChoiceListView : public CQuirChoiceControl, public View {
public:
    int32_t GetTextStyle(int32_t* hAlign, int32_t* vAlign, const char16_t** face, double* size,
                         int32_t argb[4]) const override
    {
        return GetTextStyleOf(hAlign, vAlign, face, size, argb);
    }
    void GetUIBoundary(CGeoRect& box) const override { CQuirControl::GetUIBoundary(box); }
    IQuirBorder* GetUIBorder() override { return KindBorder(); }
    int32_t GetUIBackgroundColor(int32_t argb[4]) const override { return BackgroundArgb(KindBackground(), argb); }
    double GetItemHeight() const override { return GetChoiceItemHeight(); }
    int32_t GetItemCount() const override { return GetChoiceItemCount(); }
    void GetItem(int32_t index, const char16_t** value, const char16_t** text) const override
    {
        GetChoiceItem(index, value, text);
    }
};

class CQuirDropdownList final : public CQuirChoiceListView<IQuirDropdownList> {
    QUIR_MODEL_CLASS("DropdownList")
    QUIR_VIEW_INTERFACE(QUIR_ID_DROPDOWN_LIST, IQuirDropdownList, CQuirChoiceListView<IQuirDropdownList>)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 8; }
    uint8_t GetReadOnly() const override { return ReadOnly; }
    uint8_t ReadOnly = 1;
};

class CQuirListBox final : public CQuirChoiceListView<IQuirListBox> {
    QUIR_MODEL_CLASS("ListBox")
    QUIR_VIEW_INTERFACE(QUIR_ID_LIST_BOX, IQuirListBox, CQuirChoiceListView<IQuirListBox>)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 9; }
    uint8_t GetMultipleSelection() const override { return MultipleSelection; }
    uint8_t MultipleSelection = 0;
};

class CQuirRadio final : public CQuirControl, public IQuirRadio {
    QUIR_MODEL_CLASS("Radio")
    QUIR_VIEW_INTERFACE(QUIR_ID_RADIO, IQuirRadio, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 5; }
    void GetUIBoundary(CGeoRect& box) const override { CQuirControl::GetUIBoundary(box); }
    IQuirBorder* GetUIBorder() override { return KindBorder(); }
    int32_t GetUIBackgroundColor(int32_t argb[4]) const override { return BackgroundArgb(KindBackground(), argb); }
    int32_t GetBoundValue(CWideString&) const override { return 0; }
    int32_t SetBoundValue(const char16_t*) override { return 0; }
    void GetPos(CGeoPoint& point) const override { point = Pos; }
    const char16_t* GetValue() const override { return TextOrNull(Value); }
    int32_t GetShape() const override { return Shape; }
    int32_t GetMark() const override { return Mark; }
    CQuirRadio() { m_needsBinding = false; }
    CGeoPoint Pos;
    CWideString Value;
    int32_t Shape = 0;
    int32_t Mark = 3;
};

class CQuirRadioGroup final : public CQuirControl, public IQuirRadioGroup {
    QUIR_MODEL_CLASS("RadioGroup")
    QUIR_VIEW_INTERFACE(QUIR_ID_RADIO_GROUP, IQuirRadioGroup, CQuirControl)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetControlType() const override { return 4; }
    int32_t GetRadioCount() const override { return static_cast<int32_t>(Radio.size()); }
    IQuirRadio* GetRadio(int32_t index) override
    {
        return index >= 0 && index < GetRadioCount() ? Radio[static_cast<size_t>(index)].get() : nullptr;
    }
    // 1161 without radios; each radio's own check, then the base check.
    int32_t Validate() override;
    QuirList<CQuirRadio> Radio;
};

class CQuirControlStyle final : public CQuirModelNode, public IQuirControlStyle {
    QUIR_MODEL_CLASS("ControlStyle")
    QUIR_VIEW_INTERFACE(QUIR_ID_CONTROL_STYLE, IQuirControlStyle, CQuirModelNode)
    const char16_t* GetName() const override { return TextOrNull(Name); }
    CWideString Name;
    std::unique_ptr<CQuirBorder> Border;
    std::unique_ptr<CQuirBackground> Background;
    std::unique_ptr<CQuirBorder> UIBorder;
    std::unique_ptr<CQuirBackground> UIBackground;
    std::unique_ptr<CQuirTextStyle> TextStyle;
};

class CQuirForm final : public CQuirResourceObject, public IQuirForm {
    QUIR_RESOURCE_CLASS("Form", 5)
    QUIR_VIEW_INTERFACE(QUIR_ID_FORM, IQuirForm, CQuirResourceObject)
    const char16_t* GetName() const override { return TextOrNull(Name); }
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
    CQuirWriterAdapter* GetWriterAdapter() override;
    CWideString Name;
    // Their names locate the parts of the form.
    CQuirNamedNode DataSchema;
    CQuirNamedNode DefaultFormData;
    CQuirNamedNode FormData;
};

// The form data of a file: the values bound to the controls by name. It is
// stored as a part of its own.
class CQuirKind29 final : public CQuirModelNode, public IQuirKind29 {
    QUIR_MODEL_CLASS("Kind29")
    QUIR_VIEW_INTERFACE(QUIR_ID_KIND29, IQuirKind29, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    // 1 for an empty name; stores the value and reports the change.
    int32_t SetValue(const char16_t* name, const char16_t* value);
    // 1 for an empty or unknown name.
    int32_t GetValue(const char16_t* name, CWideString& value) const override;
    int32_t GetValueCount() const override { return static_cast<int32_t>(m_values.size()); }
    size_t GetCount() const { return m_values.size(); }

private:
    std::vector<CQuirNameValue> m_values;
};

// The writer adapters of the form controls and the control operations that
// reach the form data.
#include <algorithm>

#include "model/UnitAdapters.h"
#include "zem/ZemResult.h"

// Applies edits to form controls and links controls to the form data of their document. The free
// functions check their arguments, create missing sub-records on demand, write the value and then
// call NotifyNodeModified. The adapter classes at the end expose such edits as write interfaces,
// most of them through one-line setters on the node they belong to. Bound values take another
// path: the control's Binding text serves as the key into the form data that QuirFormDataOf finds
// for the file context.
void* SetControlSize(CQuirControl& control, double CQuirControl::*member, double value)
{
    control.*member = value;
    // The notification's result is kept before the bounding box is refreshed, because that result
    // is what the caller gets. The refresh has to follow the assignment, or it would run while the
    // member still holds the old size.
    void* result = NotifyNodeModified(control);
    control.UpdateBoundingBox();
    return result;
}

int32_t SetControlBinding(CQuirControl& control, const char16_t* form, const char16_t* item)
{
    // The form name may be empty but not null, while the item name must have text. "Form1" and
    // "Name" give the binding "Form1:Name"; an empty form name gives ":Name".
    if (!form || !item || !*item)
        return ZEM_E_FAIL;
    CWideString binding(form);
    binding += u":";
    binding += item;
    control.Binding = binding;
    NotifyNodeModified(control);
    return ZEM_OK;
}

namespace {

// Alpha comes first in the array, then red, green and blue. For example 0x80FF0010 unpacks to 128,
// 255, 0, 16.
void UnpackArgb(uint32_t packed, int32_t argb[4])
{
    argb[0] = static_cast<int32_t>((packed >> 24) & 0xFF);
    argb[1] = static_cast<int32_t>((packed >> 16) & 0xFF);
    argb[2] = static_cast<int32_t>((packed >> 8) & 0xFF);
    argb[3] = static_cast<int32_t>(packed & 0xFF);
}

}  // namespace

int32_t BackgroundArgb(const CQuirBackground* background, int32_t argb[4])
{
    // A background record can exist without a colour, since it may carry only an image or a
    // shading, so that case fails just like a missing record. The output array is left untouched
    // on failure.
    if (!background || !background->Color.Value || !argb)
        return ZEM_E_FAIL;
    UnpackArgb(background->Color.Value->GetPacked(), argb);
    return ZEM_OK;
}

int32_t CQuirControl::GetBackgroundColor(int32_t argb[4]) const { return BackgroundArgb(Background.get(), argb); }

int32_t CQuirControl::GetTextStyleOf(int32_t* hAlign, int32_t* vAlign, const char16_t** face, double* size,
                                     int32_t argb[4]) const
{
    // KindTextStyle answers null when there is no style to read, and then no output is written.
    // Otherwise each output is optional: a null pointer skips that one value, so a caller can ask
    // for the size alone.
    const CQuirTextStyle* style = KindTextStyle();
    if (!style)
        return ZEM_E_FAIL;
    if (hAlign)
        *hAlign = style->HAlign;
    if (vAlign)
        *vAlign = style->VAlign;
    if (face)
        *face = TextOrNull(style->Font);
    if (size)
        *size = style->Size;
    if (argb)
        UnpackArgb(style->Color.GetPacked(), argb);
    return ZEM_OK;
}

// Taking the slot by reference lets one routine serve whichever border member the caller passes.
// Only the call that creates the border notifies the control; later calls return the writer of the
// existing border. Null means that the allocation failed or that the cast gave no writer.
IQuirBorderWriter* GetOrCreateBorderIn(CQuirControl& control, std::unique_ptr<CQuirBorder>& holder)
{
    if (!holder) {
        holder.reset(new (std::nothrow) CQuirBorder());
        if (!holder)
            return nullptr;
        // The new border gets its parent before the control is notified and before the writer is
        // requested, so neither step meets a detached node.
        holder->Attach(&control);
        NotifyNodeModified(control);
    }
    return static_cast<IQuirBorderWriter*>(holder->CastTo(QUIR_ID_BORDER_WRITER));
}

IQuirBorderWriter* GetOrCreateControlBorder(CQuirControl& control) { return GetOrCreateBorderIn(control, control.Border); }

void* RemoveControlBorder(CQuirControl& control)
{
    // Destroys the record at once, so a pointer to the old border must not be used afterwards. The
    // control is notified even when it had no border.
    control.Border.reset();
    return NotifyNodeModified(control);
}

void SetClampedArgb(CQuirValueArray& color, int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    // Each channel is limited before packing, so an out-of-range input cannot spill into its
    // neighbour: -5 becomes 0 and 300 becomes 255.
    auto byte = [](int32_t value) { return std::clamp(value, 0, 255); };
    color.SetARGB(byte(alpha), byte(red), byte(green), byte(blue));
}

// Fills the given background slot, creating first the record and then its colour value if either
// is missing. If the second allocation fails, the new record stays in the slot without a colour,
// which BackgroundArgb reports as a failure. The control is notified only once the colour is
// written.
int32_t SetBackgroundColorIn(CQuirControl& control, std::unique_ptr<CQuirBackground>& holder, int32_t alpha,
                             int32_t red, int32_t green, int32_t blue)
{
    if (!holder)
        holder.reset(new (std::nothrow) CQuirBackground());
    if (!holder)
        return ZEM_E_NO_MEMORY;
    CQuirColorRef& color = holder->Color;
    if (!color.Value)
        color.Value.reset(new (std::nothrow) CQuirValueArray());
    if (!color.Value)
        return ZEM_E_NO_MEMORY;
    SetClampedArgb(*color.Value, alpha, red, green, blue);
    NotifyNodeModified(control);
    return ZEM_OK;
}

int32_t SetControlBackgroundColor(CQuirControl& control, int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    return SetBackgroundColorIn(control, control.Background, alpha, red, green, blue);
}

int32_t SetControlTextStyle(CQuirControl& control, const QuirTextStyleArgs& style)
{
    // The slot is a pointer to the owning pointer, so a missing style can be created in place. A
    // null slot means that this control has nowhere to keep a text style, which is a failure and
    // not a reason to create one.
    std::unique_ptr<CQuirTextStyle>* holder = control.KindTextStyleSlot();
    if (!holder)
        return ZEM_E_FAIL;
    if (!*holder)
        holder->reset(new (std::nothrow) CQuirTextStyle());
    if (!*holder)
        return ZEM_E_NO_MEMORY;
    CQuirTextStyle& record = **holder;
    record.HAlign = style.HAlign;
    record.VAlign = style.VAlign;
    // A null font name is stored as empty text, so a font set earlier does not survive the call.
    // All the fields are replaced together; there is no way here to change just one of them.
    record.Font.AssignText(style.Font ? style.Font : u"");
    // The size is narrowed to single precision, so a value such as 10.1 does not come back from
    // GetTextStyleOf exactly as it was given.
    record.Size = static_cast<float>(style.Size);
    SetClampedArgb(record.Color, style.Alpha, style.Red, style.Green, style.Blue);
    NotifyNodeModified(control);
    return ZEM_OK;
}

namespace {

// The item record is created on first use. Null is returned only when that allocation fails, so
// callers have to test the result before using it.
CQuirItems* EnsureChoiceItems(CQuirChoiceControl& list)
{
    if (!list.Items)
        list.Items.reset(new (std::nothrow) CQuirItems());
    return list.Items.get();
}

}  // namespace

int32_t SetChoiceItemHeight(CQuirChoiceControl& list, double height)
{
    // The height lives in the item record and not in the control, so setting it on a list without
    // items creates an empty record. The sign is not checked here; CQuirChoiceControl::Validate
    // rejects a negative height later.
    CQuirItems* items = EnsureChoiceItems(list);
    if (!items)
        return ZEM_E_NO_MEMORY;
    items->ItemHeight = height;
    NotifyNodeModified(list);
    return ZEM_OK;
}

int32_t SetChoiceItem(CQuirChoiceControl& list, int32_t index, const char16_t* text, const char16_t* value)
{
    // The range check has to come before the access below, which dereferences both the item record
    // and the entry without testing them.
    if (index < 0 || index >= list.GetChoiceItemCount())
        return ZEM_E_INVALID_ARG;
    CQuirNameValue& item = *list.Items->Item[static_cast<size_t>(index)];
    // The first half of the pair holds the displayed text and the second half the value.
    // CQuirChoiceControl::Validate fills in an empty value later.
    AssignTextMember(item.First, text);
    AssignTextMember(item.Second, value);
    NotifyNodeModified(list);
    return ZEM_OK;
}

int32_t InsertChoiceItem(CQuirChoiceControl& list, int32_t index, const char16_t* text, const char16_t* value)
{
    CQuirItems* items = EnsureChoiceItems(list);
    std::unique_ptr<CQuirNameValue> item(new (std::nothrow) CQuirNameValue());
    // Both allocations are tested together. If only one succeeded, the new item is freed by its
    // owner on return, while a newly created item record stays with the list.
    if (!items || !item)
        return ZEM_E_NO_MEMORY;
    AssignTextMember(item->First, text);
    AssignTextMember(item->Second, value);
    // Out-of-range positions are moved to the nearest end instead of being refused. With 3 items,
    // -1 inserts at 0 and 7 inserts at 3, which appends.
    const size_t position = index < 0 ? 0 : std::min(static_cast<size_t>(index), items->Item.size());
    // The nothrow allocations above do not cover the growth of the vector, which throws. The
    // exception is turned into a result code here so that it does not reach the caller.
    try {
        items->Item.insert(items->Item.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    NotifyNodeModified(list);
    return ZEM_OK;
}

int32_t RemoveChoiceItem(CQuirChoiceControl& list, int32_t index)
{
    if (index < 0 || index >= list.GetChoiceItemCount())
        return ZEM_E_INVALID_ARG;
    // Erasing frees the item and moves the later ones down by one, so indexes a caller kept beyond
    // this position no longer match.
    list.Items->Item.erase(list.Items->Item.begin() + index);
    NotifyNodeModified(list);
    return ZEM_OK;
}

int32_t ClearChoiceItems(CQuirChoiceControl& list)
{
    // Removes the entries from the back and keeps the item record itself, so the item height
    // survives the clearing. The list is notified even if it was already empty.
    while (list.GetChoiceItemCount() > 0)
        list.Items->Item.pop_back();
    NotifyNodeModified(list);
    return ZEM_OK;
}

int32_t MoveChoiceItem(CQuirChoiceControl& list, int32_t from, int32_t to)
{
    if (!list.Items)
        return ZEM_E_FAIL;
    const int32_t count = list.GetChoiceItemCount();
    // Moving an item onto itself counts as an invalid argument, not as a move without effect. Both
    // indexes must name existing items, so with 3 items the largest target is 2.
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return ZEM_E_INVALID_ARG;
    return MoveNotifying(list, list.Items->Item, from, to);
}

int32_t CQuirControl::GetBoundValue(CWideString& value) const
{
    CQuirKind29* data = QuirFormDataOf(GetFileContext());
    // There is no value without form data or without a binding. The whole "form:item" text is the
    // lookup name, so it has to match the stored name exactly.
    if (!data || Binding.IsEmpty())
        return ZEM_E_FAIL;
    return data->GetValue(Binding.GetText(), value);
}

int32_t CQuirControl::SetBoundValue(const char16_t* value)
{
    CQuirKind29* data = QuirFormDataOf(GetFileContext());
    if (!data || Binding.IsEmpty())
        return ZEM_E_FAIL;
    // An unknown name is added to the form data rather than refused. The node reported as modified
    // is the form data, not this control.
    return data->SetValue(Binding.GetText(), value);
}

// Checks that the images and shadings named by both backgrounds can be found. An ID of 0 means
// that none is named, so a control without backgrounds, or with plain ones, succeeds even without
// resources. A nonzero ID fails when the lookup gives null, which includes a null holder and a
// missing lookup hook.
int32_t CQuirControl::ResolveFormAppearance(CQuirResourceHolder* resources) const
{
    constexpr int32_t kImageType = 15;
    constexpr int32_t kShadingType = 19;
    for (const CQuirBackground* record : {Background.get(), UIBackground.get()}) {
        if (!record)
            continue;
        if (record->Image != 0 && !QuirFindResource(resources, kImageType, record->Image))
            return ZEM_E_FAIL;
        if (record->Shading != 0 && !QuirFindResource(resources, kShadingType, record->Shading))
            return ZEM_E_FAIL;
    }
    return ZEM_OK;
}

// The outputs come in the order value, text, the reverse of the parameters of SetChoiceItem. An
// index out of range is not an error: each requested output is set to null, so callers never read
// a stale pointer.
void CQuirChoiceControl::GetChoiceItem(int32_t index, const char16_t** value, const char16_t** text) const
{
    const CQuirNameValue* item = nullptr;
    if (Items && index >= 0 && static_cast<size_t>(index) < Items->Item.size())
        item = Items->Item[static_cast<size_t>(index)].get();
    if (value)
        *value = item ? TextOrNull(item->Second) : nullptr;
    if (text)
        *text = item ? TextOrNull(item->First) : nullptr;
}

// Adds the button's own interface on top of the shared control level. A request for
// QUIR_ID_BUTTON_WRITER is answered here and other identifiers go down to that level. Node() casts
// the owner without a check, so this adapter must only be made for a CQuirButton.
class CQuirButtonAdapter final
    : public TQuirWriterLevel<CQuirButton, TQuirControlLevel<CQuirButton>, IQuirButtonWriter, QUIR_ID_BUTTON_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetHighlighting(int32_t value) override { return SetMember(Node(), &CQuirButton::Highlighting, value); }
};
CQuirWriterAdapter* CQuirButton::GetWriterAdapter() { return AdapterOf<CQuirButtonAdapter>(); }

class CQuirImageFieldAdapter final
    : public TQuirBoxedControlAdapter<CQuirImageField, IQuirImageFieldWriter, QUIR_ID_IMAGE_FIELD_WRITER> {
public:
    using TQuirBoxedControlAdapter::TQuirBoxedControlAdapter;
    void* SetScaleToFit(uint8_t value) override { return SetMember(Node(), &CQuirImageField::ScaleToFit, value); }
    void* SetAnisotropic(uint8_t value) override { return SetMember(Node(), &CQuirImageField::Anisotropic, value); }
};
CQuirWriterAdapter* CQuirImageField::GetWriterAdapter() { return AdapterOf<CQuirImageFieldAdapter>(); }

class CQuirCheckBoxAdapter final
    : public TQuirBoxedControlAdapter<CQuirCheckBox, IQuirCheckBoxWriter, QUIR_ID_CHECK_BOX_WRITER> {
public:
    using TQuirBoxedControlAdapter::TQuirBoxedControlAdapter;
    void* SetShape(int32_t shape) override { return SetMember(Node(), &CQuirCheckBox::Shape, shape); }
    void* SetMark(int32_t mark) override { return SetMember(Node(), &CQuirCheckBox::Mark, mark); }
    void* SetAllowNeutral(uint8_t allow) override { return SetMember(Node(), &CQuirCheckBox::AllowNeutral, allow); }
    // Replaces the default that the CQuirCheckBox constructor sets, which is "True" here, "False"
    // for the off value and "Neutral" for the neutral one.
    void* SetOnValue(const char16_t* text) override { return SetTextMember(Node(), &CQuirCheckBox::OnValue, text); }
    void* SetOffValue(const char16_t* text) override { return SetTextMember(Node(), &CQuirCheckBox::OffValue, text); }
    void* SetNeutralValue(const char16_t* text) override
    {
        return SetTextMember(Node(), &CQuirCheckBox::NeutralValue, text);
    }
};
CQuirWriterAdapter* CQuirCheckBox::GetWriterAdapter() { return AdapterOf<CQuirCheckBoxAdapter>(); }

class CQuirRadioAdapter final : public TQuirBoxedControlAdapter<CQuirRadio, IQuirRadioWriter, QUIR_ID_RADIO_WRITER> {
public:
    using TQuirBoxedControlAdapter::TQuirBoxedControlAdapter;
    void* SetPos(const CGeoPoint& point) override { return SetMember(Node(), &CQuirRadio::Pos, point); }
    void* SetValue(const char16_t* text) override { return SetTextMember(Node(), &CQuirRadio::Value, text); }
    void* SetShape(int32_t shape) override { return SetMember(Node(), &CQuirRadio::Shape, shape); }
    void* SetMark(int32_t mark) override { return SetMember(Node(), &CQuirRadio::Mark, mark); }
};
CQuirWriterAdapter* CQuirRadio::GetWriterAdapter() { return AdapterOf<CQuirRadioAdapter>(); }

class CQuirRadioGroupAdapter final
    : public TQuirWriterLevel<CQuirRadioGroup, TQuirControlLevel<CQuirRadioGroup>, IQuirRadioGroupWriter,
                              QUIR_ID_RADIO_GROUP_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // Appending is an insertion at the current count, so with 2 radios the new one goes to index
    // 2.
    IQuirRadioWriter* AddRadio() override { return InsertRadio(Node().GetRadioCount()); }
    IQuirRadioWriter* InsertRadio(int32_t index) override
    {
        // A negative index means the front. The test has to come before the cast, since -1 as a
        // size_t would become a huge position.
        size_t position = index < 0 ? 0 : static_cast<size_t>(index);
        return InsertNewNode<IQuirRadioWriter, CQuirRadio>(Node(), Node().Radio, position, QUIR_ID_RADIO_WRITER);
    }
    int32_t RemoveRadio(int32_t index) override { return RemoveNotifying(Node(), Node().Radio, index); }
    int32_t MoveRadio(int32_t from, int32_t to) override
    {
        const int32_t count = Node().GetRadioCount();
        // An empty group gives a plain failure, while a bad index in a filled group gives an
        // invalid argument. As in MoveChoiceItem, equal indexes are refused.
        if (count == 0)
            return ZEM_E_FAIL;
        if (from < 0 || to < 0 || from >= count || to >= count || from == to)
            return ZEM_E_INVALID_ARG;
        return MoveNotifying(Node(), Node().Radio, from, to);
    }
};
CQuirWriterAdapter* CQuirRadioGroup::GetWriterAdapter() { return AdapterOf<CQuirRadioGroupAdapter>(); }

class CQuirTextFieldAdapter final
    : public TQuirBoxedControlAdapter<CQuirTextField, IQuirTextFieldWriter, QUIR_ID_TEXT_FIELD_WRITER> {
public:
    using TQuirBoxedControlAdapter::TQuirBoxedControlAdapter;
    void* SetEchoChar(uint8_t value) override { return SetMember(Node(), &CQuirTextField::EchoChar, value); }
    void* SetReadOnly(uint8_t value) override { return SetMember(Node(), &CQuirTextField::ReadOnly, value); }
    void* SetNumberOnly(uint8_t value) override { return SetMember(Node(), &CQuirTextField::NumberOnly, value); }
    void* SetMultipleLine(uint8_t value) override { return SetMember(Node(), &CQuirTextField::MultipleLine, value); }
    void* SetVertical(uint8_t value) override { return SetMember(Node(), &CQuirTextField::Vertical, value); }
    void* SetRightToLeft(uint8_t value) override { return SetMember(Node(), &CQuirTextField::RightToLeft, value); }
    void* SetLineSpacing(double spacing) override { return SetMember(Node(), &CQuirTextField::LineSpacing, spacing); }
    void* SetMaxChars(int32_t count) override { return SetMember(Node(), &CQuirTextField::MaxChars, count); }
    // The style goes through the shared function as one set of values, so the control is notified
    // once and not once per field.
    int32_t SetTextStyle(const QuirTextStyleArgs& style) override { return SetControlTextStyle(Node(), style); }
};
CQuirWriterAdapter* CQuirTextField::GetWriterAdapter() { return AdapterOf<CQuirTextFieldAdapter>(); }

// Has no setters of its own. It exists so that the rich text field answers its own write
// identifier, with the control level below it doing the work.
class CQuirRichTextFieldAdapter final
    : public TQuirWriterLevel<CQuirRichTextField, TQuirControlLevel<CQuirRichTextField>, IQuirRichTextFieldWriter,
                              QUIR_ID_RICH_TEXT_FIELD_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
};
CQuirWriterAdapter* CQuirRichTextField::GetWriterAdapter() { return AdapterOf<CQuirRichTextFieldAdapter>(); }

class CQuirDropdownListAdapter final
    : public TQuirChoiceControlAdapter<CQuirDropdownList, IQuirDropdownListWriter, QUIR_ID_DROPDOWN_LIST_WRITER> {
public:
    using TQuirChoiceControlAdapter::TQuirChoiceControlAdapter;
    void* SetReadOnly(uint8_t value) override { return SetMember(Node(), &CQuirDropdownList::ReadOnly, value); }
};
CQuirWriterAdapter* CQuirDropdownList::GetWriterAdapter() { return AdapterOf<CQuirDropdownListAdapter>(); }

class CQuirListBoxAdapter final
    : public TQuirChoiceControlAdapter<CQuirListBox, IQuirListBoxWriter, QUIR_ID_LIST_BOX_WRITER> {
public:
    using TQuirChoiceControlAdapter::TQuirChoiceControlAdapter;
    void* SetMultipleSelection(uint8_t value) override
    {
        return SetMember(Node(), &CQuirListBox::MultipleSelection, value);
    }
};
CQuirWriterAdapter* CQuirListBox::GetWriterAdapter() { return AdapterOf<CQuirListBoxAdapter>(); }

// The form data is not a control, so it builds on the part adapter and gets none of the control
// setters. The node's SetValue does its own notification, so none is added here.
class CQuirKind29Adapter final
    : public TQuirWriterLevel<CQuirKind29, CQuirModelPartAdapter, IQuirKind29Writer, QUIR_ID_KIND29_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    int32_t SetValue(const char16_t* name, const char16_t* value) override { return Node().SetValue(name, value); }
};
CQuirWriterAdapter* CQuirKind29::GetWriterAdapter() { return AdapterOf<CQuirKind29Adapter>(); }

#pragma once
// The writer levels shared by the resource classes: the resource writer
// (cast only), the graphic writer of drawable units and the control writer
// of form controls. A class's adapter stacks them base first and adds its
// own interface on top.
#include "model/ModelAdapters.h"
#include "model/QuirControls.h"
#include "model/QuirWriters.h"

class CQuirContent;
// Makes the content's layer list with the body layer and its root page block
// (a new object ID) when it has none: 0, or 8 without memory.
int32_t EnsureFirstLayer(CQuirContent& content);

template <typename Owner, typename Base = CQuirPlainAdapter>
using TQuirResourceLevel = TQuirWriterLevel<Owner, Base, IQuirResourceObjectWriter, QUIR_ID_RESOURCE_OBJECT_WRITER>;

template <typename Owner, typename Base = TQuirResourceLevel<Owner>>
class TQuirGraphicLevel : public TQuirWriterLevel<Owner, Base, IQuirGraphicWriter, QUIR_ID_GRAPHIC_WRITER> {
    using Level = TQuirWriterLevel<Owner, Base, IQuirGraphicWriter, QUIR_ID_GRAPHIC_WRITER>;

public:
    using Level::Level;
    void* SetInvisible(uint8_t invisible) override
    {
        return SetMember(this->Node(), &CQuirGraphic::Invisible, invisible);
    }
    void* SetAlpha(float alpha) override { return SetMember(this->Node(), &CQuirGraphic::Alpha, alpha); }
};

// Stores the size member, reports the change, then makes the control's box.
void* SetControlSize(CQuirControl& control, double CQuirControl::*member, double value);
int32_t SetControlBinding(CQuirControl& control, const char16_t* form, const char16_t* item);
IQuirBorderWriter* GetOrCreateControlBorder(CQuirControl& control);
void* RemoveControlBorder(CQuirControl& control);
int32_t SetControlBackgroundColor(CQuirControl& control, int32_t alpha, int32_t red, int32_t green, int32_t blue);
// The colour from four components, each clamped to 0..255.
void SetClampedArgb(CQuirValueArray& color, int32_t alpha, int32_t red, int32_t green, int32_t blue);
// The same over one of the control's border or background holders.
IQuirBorderWriter* GetOrCreateBorderIn(CQuirControl& control, std::unique_ptr<CQuirBorder>& holder);
int32_t SetBackgroundColorIn(CQuirControl& control, std::unique_ptr<CQuirBackground>& holder, int32_t alpha,
                             int32_t red, int32_t green, int32_t blue);
// The text style holder made on first use and copied from the record: 8
// when it cannot be made, 1 for a kind without text style.
int32_t SetControlTextStyle(CQuirControl& control, const QuirTextStyleArgs& style);
// Item editing of the list kinds (results as IQuirChoiceControlWriter).
int32_t SetChoiceItemHeight(CQuirChoiceControl& list, double height);
int32_t SetChoiceItem(CQuirChoiceControl& list, int32_t index, const char16_t* text, const char16_t* value);
int32_t InsertChoiceItem(CQuirChoiceControl& list, int32_t index, const char16_t* text, const char16_t* value);
int32_t RemoveChoiceItem(CQuirChoiceControl& list, int32_t index);
int32_t ClearChoiceItems(CQuirChoiceControl& list);
int32_t MoveChoiceItem(CQuirChoiceControl& list, int32_t from, int32_t to);

template <typename Owner, typename Base = TQuirGraphicLevel<Owner>>
class TQuirControlLevel : public TQuirWriterLevel<Owner, Base, IQuirControlWriter, QUIR_ID_CONTROL_WRITER> {
    using Level = TQuirWriterLevel<Owner, Base, IQuirControlWriter, QUIR_ID_CONTROL_WRITER>;

public:
    using Level::Level;
    int32_t SetBinding(const char16_t* form, const char16_t* item) override
    {
        return SetControlBinding(this->Node(), form, item);
    }
    void* SetWidth(double width) override { return SetControlSize(this->Node(), &CQuirControl::Width, width); }
    void* SetHeight(double height) override { return SetControlSize(this->Node(), &CQuirControl::Height, height); }
    void* SetDisabled(uint8_t disabled) override { return SetMember(this->Node(), &CQuirControl::Disabled, disabled); }
    void* SetStyleName(const char16_t* name) override
    {
        return SetTextMember(this->Node(), &CQuirControl::StyleName, name);
    }
    void* SetPromptText(const char16_t* text) override
    {
        return SetTextMember(this->Node(), &CQuirControl::PromptText, text);
    }
    IQuirBorderWriter* GetOrCreateBorder() override { return GetOrCreateControlBorder(this->Node()); }
    void* RemoveBorder() override { return RemoveControlBorder(this->Node()); }
    int32_t SetBackgroundColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override
    {
        return SetControlBackgroundColor(this->Node(), alpha, red, green, blue);
    }
};

// The content box shared by the control kinds' writers.
template <typename Owner, typename Interface, int32_t Id>
class TQuirBoxedControlAdapter : public TQuirWriterLevel<Owner, TQuirControlLevel<Owner>, Interface, Id> {
    using Level = TQuirWriterLevel<Owner, TQuirControlLevel<Owner>, Interface, Id>;

public:
    using Level::Level;
    void* SetUIBoundary(const CGeoRect& box) override
    {
        return SetMember(this->Node(), &CQuirControl::UIBoundary, box);
    }
    IQuirBorderWriter* GetOrCreateUIBorder() override
    {
        return GetOrCreateBorderIn(this->Node(), this->Node().KindBorderSlot());
    }
    void* RemoveUIBorder() override
    {
        this->Node().KindBorderSlot().reset();
        return NotifyNodeModified(this->Node());
    }
    int32_t SetUIBackgroundColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override
    {
        return SetBackgroundColorIn(this->Node(), this->Node().KindBackgroundSlot(), alpha, red, green, blue);
    }
};

// The items and text style of the two list kinds.
template <typename Owner, typename Interface, int32_t Id>
class TQuirChoiceControlAdapter : public TQuirBoxedControlAdapter<Owner, Interface, Id> {
public:
    using TQuirBoxedControlAdapter<Owner, Interface, Id>::TQuirBoxedControlAdapter;
    int32_t SetItemHeight(double height) override { return SetChoiceItemHeight(this->Node(), height); }
    int32_t SetItem(int32_t index, const char16_t* text, const char16_t* value) override
    {
        return SetChoiceItem(this->Node(), index, text, value);
    }
    int32_t InsertItem(int32_t index, const char16_t* text, const char16_t* value) override
    {
        return InsertChoiceItem(this->Node(), index, text, value);
    }
    int32_t AppendItem(int32_t* index, const char16_t* text, const char16_t* value) override
    {
        const int32_t count = this->Node().GetChoiceItemCount();
        if (index)
            *index = count;
        return InsertChoiceItem(this->Node(), count, text, value);
    }
    int32_t RemoveItem(int32_t index) override { return RemoveChoiceItem(this->Node(), index); }
    int32_t ClearItems() override { return ClearChoiceItems(this->Node()); }
    int32_t MoveItem(int32_t from, int32_t to) override { return MoveChoiceItem(this->Node(), from, to); }
    int32_t SetTextStyle(const QuirTextStyleArgs& style) override { return SetControlTextStyle(this->Node(), style); }
};

// Completion checks, attachment and destruction of the model classes.
#include <new>
#include <string>
#include <string_view>

#include "model/ModelWriting.h"
#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "zem/ZemResult.h"

// Checks model nodes for completeness, attaches their nested records and takes them apart. The
// checks return 0 on success and otherwise the code of the first problem found; some also repair
// or normalise data on the way, so running them can change the model. The form data's name and
// value store and the resolving of action resources are here as well.
CQuirRegion::CQuirRegion() = default;
CQuirRegion::~CQuirRegion() = default;

int32_t CQuirLaunchAction::Attach(CQuirNode* parent)
{
    int32_t result = CQuirActionItem::Attach(parent);
    // File is a record held inside the action, so it needs its own link to the parent. The
    // qualified name calls the base version directly, whatever override the record's class has.
    File.CQuirNode::Attach(this);
    return result;
}

CQuirAction::~CQuirAction()
{
    // Operations that belong to someone else are released from their owning pointers first;
    // otherwise the vector's destructor would delete them a second time.
    if (!OwnsOperations)
        for (auto& operation : Operations)
            operation.release();
}

int32_t CQuirAction::CheckComplete()
{
    if (Operations.empty())
        return 1090;
    if (Region) {
        if (Region->Area.empty())
            return 1091;
        // Areas of an action region are forced to be filled and not stroked, so the check
        // overwrites whatever was set before.
        for (auto& area : Region->Area) {
            area->Fill = 1;
            area->Stroke = 0;
        }
    }
    return 0;
}

int32_t CQuirAnnot::CheckComplete()
{
    if (Creator.IsEmpty())
        return 1261;
    if (LastModDate.IsEmpty())
        return 1260;
    if (Galleries)
        Galleries->CQuirNode::Attach(this);
    return 0;
}

CQuirCheckBox::CQuirCheckBox()
{
    OnValue.AssignText(u"True");
    OffValue.AssignText(u"False");
    NeutralValue.AssignText(u"Neutral");
}

int32_t CQuirControl::Validate()
{
    // Written as a negated test so that NaN is refused too: any comparison with NaN is false,
    // which "Width <= 0" would let through.
    if (!(Width > 0.0 && Height > 0.0))
        return QUIR_CONTROL_BAD_SIZE;
    if (m_needsBinding && Binding.IsEmpty())
        return QUIR_CONTROL_NO_BINDING;
    return 0;
}

int32_t CQuirControl::CleanCaption(const std::function<int32_t(int32_t id)>& resourceTypeOf)
{
    constexpr int32_t kTextUnit = 12;
    bool removed = false;
    auto& texts = Caption.TextObj;
    // Walks backwards so that erasing an entry moves only those already visited. Without a type
    // lookup every text is removed.
    for (size_t i = texts.size(); i-- > 0;) {
        CQuirPageObject* text = texts[i].get();
        if (!text || !resourceTypeOf || resourceTypeOf(text->BaseRef) != kTextUnit) {
            texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            continue;
        }
        // Texts that stay in the caption lose their anchor name and clips. This alone does not
        // count as a bad caption; only a removal does.
        text->AnchorName.reset();
        text->Clips.clear();
    }
    if (texts.empty())
        texts.shrink_to_fit();
    return removed ? QUIR_CONTROL_BAD_CAPTION : 0;
}

int32_t CQuirChoiceControl::Validate()
{
    bool listBox = ClassEntry() == CQuirListBox::Entry();
    if (!Items || Items->Item.empty())
        return listBox ? QUIR_CONTROL_LIST_BOX_NO_ITEM : QUIR_CONTROL_DROPDOWN_NO_ITEM;
    if (Items->ItemHeight < 0.0)
        return listBox ? QUIR_CONTROL_LIST_BOX_BAD_ITEM_HEIGHT : QUIR_CONTROL_DROPDOWN_BAD_ITEM_HEIGHT;
    int32_t position = 0;
    for (auto& item : Items->Item) {
        // Positions count from 1 and include empty slots, so a third item without a value gets the
        // value "3".
        ++position;
        if (item && item->Second.IsEmpty()) {
            std::string digits = std::to_string(position);
            std::u16string text(digits.begin(), digits.end());
            item->Second.AssignText(text.c_str());
        }
    }
    return CQuirControl::Validate();
}

int32_t CQuirRadioGroup::Validate()
{
    if (Radio.empty())
        return QUIR_CONTROL_NO_RADIO;
    for (auto& radio : Radio) {
        if (!radio)
            return 1;
        // The first radio that fails decides the result, and the group's own size and binding are
        // checked only after all the radios pass.
        if (int32_t result = radio->Validate())
            return result;
    }
    return CQuirControl::Validate();
}

CQuirPageSet::~CQuirPageSet()
{
    // Nested page sets are taken apart without recursion.
    std::vector<std::unique_ptr<CQuirPageTreeItem>> pending = std::move(Items);
    Items.clear();
    while (!pending.empty()) {
        std::unique_ptr<CQuirPageTreeItem> item = std::move(pending.back());
        pending.pop_back();
        if (item && item->GetItemKind() == 1) {
            auto* set = static_cast<CQuirPageSet*>(item.get());
            // The children move to the pending list before their set is destroyed, so its
            // destructor finds nothing left to walk. Deep nesting therefore costs heap memory and
            // not call stack.
            for (auto& child : set->Items)
                pending.push_back(std::move(child));
            set->Items.clear();
        }
    }
}

void* CQuirDocInfo::RemoveCreatorInfo()
{
    CreatorInfo.reset();
    return NotifyNodeModified(*this);
}

void* CQuirDocInfo::RemoveModifierInfo()
{
    ModifierInfo.reset();
    return NotifyNodeModified(*this);
}

int32_t CQuirKind29::SetValue(const char16_t* name, const char16_t* value)
{
    if (!name || !*name)
        return 1;
    std::u16string_view key(name);
    CQuirNameValue* entry = nullptr;
    for (CQuirNameValue& item : m_values)
        if (key == item.First.GetText())
            entry = &item;
    try {
        // A name not yet stored gets a new entry; a known one keeps its place and only its value
        // changes. A null value is stored as empty text, so this never removes an entry.
        if (!entry) {
            m_values.emplace_back();
            entry = &m_values.back();
            entry->First.AssignText(name);
        }
    } catch (const std::bad_alloc&) {
        return 8;
    }
    entry->Second.AssignText(value ? value : u"");
    NotifyNodeModified(*this);
    return 0;
}

int32_t CQuirKind29::GetValue(const char16_t* name, CWideString& value) const
{
    if (!name || !*name)
        return 1;
    std::u16string_view key(name);
    for (const CQuirNameValue& item : m_values)
        if (key == item.First.GetText()) {
            value = item.Second;
            return 0;
        }
    // An unknown name leaves the output as the caller had it.
    return 1;
}

int32_t CQuirActions::ResolveActions(CQuirResourceHolder* resources)
{
    if (!resources)
        return ZEM_E_INVALID_ARG;
    for (auto& action : Action) {
        if (!action)
            continue;
        // Stops at the first operation that fails, with the earlier ones already resolved.
        for (auto& operation : action->Operations)
            if (operation)
                if (int32_t result = operation->ResolveResources(resources))
                    return result;
    }
    return ZEM_OK;
}

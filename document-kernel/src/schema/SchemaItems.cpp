/*
 * Implements the descriptors that drive the reading of a part, and the cache of schemas that hold
 * them. Builders link elements, attributes and text into reference-counted graphs; items a schema
 * lacks are replaced by shared absent ones that can be used in the same calls. In reading,
 * FindChild picks a descriptor and gets its object, hooks, attributes and text work on that
 * object, and CommitChild stores it or Discard drops it. The caller keeps a bit mask of the items
 * that occurred, which feeds the duplicate and required checks.
 */
#include "schema/SchemaItems.h"

#include <map>
#include <new>
#include <utility>

#include "schema/Diagnostics.h"

namespace {

// Name comparison of the reading steps, run for every candidate of every
// event: stops at the first difference without measuring either name.
bool SameName(const char16_t* a, const char16_t* b)
{
    // Both names must be non-null. "Page" against "Pages" stops at the terminator and the 's',
    // which differ.
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

template <typename T>
void Replace(std::unique_ptr<T>& slot, T* object)
{
    slot.reset(object);
}

// Starts with a count of one, and Release ignores absent items, so the shared instance is not
// deleted. Bindings set on it just replace the previous ones.
class CAbsentAttribute final : public CQuirSchemaAttribute {
public:
    CAbsentAttribute() : CQuirSchemaAttribute(u"", QUIR_OCCURS_ONE) { m_refCount = 1; }
    bool IsAbsent() const override { return true; }
};

class CAbsentText final : public CQuirSchemaText {
public:
    CAbsentText() { m_refCount = 1; }
    bool IsAbsent() const override { return true; }
};

// Frees an item given to the absent element unless something else holds it.
void DropUnheld(CQuirSchemaItem* item)
{
    if (item && !item->IsAbsent() && !item->IsHeld())
        item->Release();
}

// Lets builders go on chaining calls on an element the schema lacks. Children, attributes and
// content offered to it are freed unless another owner holds them, so they do not leak.
class CAbsentElement final : public CQuirSchemaElement {
public:
    CAbsentElement() : CQuirSchemaElement(u"", QUIR_OCCURS_ONE) { m_refCount = 1; }
    bool IsAbsent() const override { return true; }
    CQuirSchemaElement* AddChildElement(CQuirSchemaElement* child) override
    {
        if (child != this)
            DropUnheld(child);
        return this;
    }
    CQuirSchemaElement* AddAttribute(CQuirSchemaAttribute* attribute) override
    {
        DropUnheld(attribute);
        return this;
    }
    CQuirSchemaElement* SetContent(CQuirSchemaText* content) override
    {
        DropUnheld(content);
        return this;
    }
};

}  // namespace

CQuirSchemaAttribute* AbsentAttribute()
{
    static CAbsentAttribute* absent = new CAbsentAttribute();
    return absent;
}

CQuirSchemaElement* AbsentElement()
{
    // Not deleted at exit, because schemas destroyed then may hold it as a root and still call
    // Release on it.
    static CAbsentElement* absent = new CAbsentElement();
    return absent;
}

CQuirSchemaText* AbsentText()
{
    static CAbsentText* absent = new CAbsentText();
    return absent;
}

void CQuirSchemaItem::Release()
{
    if (IsAbsent())
        return;
    // Zero or below deletes, so a single Release also frees an item that nobody retained, as
    // DropUnheld needs.
    if (--m_refCount <= 0)
        delete this;
}

uint32_t CQuirSchemaItem::Bit() const
{
    // Index 5 gives the mask 0x20; index 32 would not fit. The check runs when the bit is needed
    // in reading, not when the item is added.
    if (m_index < 0 || m_index >= 32)
        throw CQuirReadAbort("Schema item index out of range.");
    return 1u << m_index;
}

CQuirSchemaItem* CQuirSchemaItem::SetAccessor(IQuirSchemaAccessor* accessor)
{
    Replace(m_accessor, accessor);
    return this;
}

CQuirSchemaItem* CQuirSchemaItem::SetConverter(IQuirSchemaConverter* converter)
{
    Replace(m_converter, converter);
    return this;
}

CQuirSchemaItem* CQuirSchemaItem::SetSetter(IQuirSchemaSetter* setter)
{
    Replace(m_setter, setter);
    return this;
}

// Runs Get, Convert and Set in turn, then hands the storage to Commit on success or to Discard on
// failure. An item without an accessor ignores its value and reports success; one without a
// converter fails with 1. Get may return null, so converters have to check the storage.
int32_t CQuirSchemaItem::SetValue(const SaxValue* value, void* object)
{
    if (!m_accessor)
        return 0;
    void* storage = m_accessor->Get(object);
    int32_t result = m_converter ? m_converter->Convert(storage, value) : 1;
    if (result == 0 && m_setter) {
        QuirSetterRecord record{0, storage};
        result = m_setter->Set(object, &record);
    }
    if (result == 0)
        m_accessor->Commit(storage);
    else
        m_accessor->Discard(storage);
    return result;
}

CQuirSchemaElement::~CQuirSchemaElement()
{
    for (CQuirSchemaElement* child : m_children)
        if (child != this)
            child->Release();
    for (CQuirSchemaAttribute* attribute : m_attributes)
        attribute->Release();
    if (m_content)
        m_content->Release();
}

CQuirSchemaElement* CQuirSchemaElement::AddChildElement(CQuirSchemaElement* child)
{
    if (!child || child->IsAbsent())
        return this;
    child->m_index = NextIndex();
    m_children.push_back(child);
    m_hasChildList = true;
    // A self link is not counted, as the cycle would keep the element alive for good. The
    // destructor skips it to match.
    if (child != this)
        child->Retain();
    if (child->IsRequired())
        m_requiredChildren.push_back(child);
    return this;
}

CQuirSchemaElement* CQuirSchemaElement::AddAttribute(CQuirSchemaAttribute* attribute)
{
    if (!attribute || attribute->IsAbsent())
        return this;
    attribute->m_index = NextIndex();
    m_attributes.push_back(attribute);
    m_hasAttributeList = true;
    attribute->Retain();
    if (attribute->IsRequired())
        m_requiredAttributes.push_back(attribute);
    return this;
}

CQuirSchemaElement* CQuirSchemaElement::SetContent(CQuirSchemaText* content)
{
    if (!content || content->IsAbsent())
        return this;
    // Retained before the old content is released, so setting the same item again does not destroy
    // it.
    content->Retain();
    if (m_content)
        m_content->Release();
    m_converter.reset();
    m_content = content;
    return this;
}

CQuirSchemaElement* CQuirSchemaElement::SetStartHook(IQuirSchemaHook* hook)
{
    Replace(m_startHook, hook);
    return this;
}

CQuirSchemaElement* CQuirSchemaElement::SetEndHook(IQuirSchemaHook* hook)
{
    Replace(m_endHook, hook);
    return this;
}

// Finds the child for a start tag and gets its object, which the caller must later pass to
// CommitChild or Discard. The scan goes on after a match: the last one wins and the object of the
// earlier one is discarded. A second occurrence of a non-repeatable child yields null even if
// another candidate matched before it.
CQuirSchemaElement* CQuirSchemaElement::FindChild(const char16_t* name, void* parentObject, uint32_t occurred,
                                                  CQuirDiagnostics* diagnostics, void*& childObject) const
{
    childObject = nullptr;
    if (!m_hasChildList)
        return nullptr;
    CQuirSchemaElement* found = nullptr;
    for (CQuirSchemaElement* child : m_children) {
        if (!SameName(name, child->GetName()))
            continue;
        if (child->IsDeprecated() && diagnostics)
            diagnostics->ReportWarningAt(QUIR_READ_DEPRECATED_ELEMENT, name);
        if (!child->IsRepeatable() && (occurred & child->Bit())) {
            if (diagnostics)
                diagnostics->ReportErrorAt(QUIR_READ_DUPLICATE_ELEMENT, name);
            if (found && found->m_accessor)
                found->m_accessor->Discard(childObject);
            childObject = nullptr;
            return nullptr;
        }
        if (found && found->m_accessor)
            found->m_accessor->Discard(childObject);
        found = child;
        childObject = child->m_accessor ? child->m_accessor->Get(parentObject) : nullptr;
    }
    if (!found && diagnostics)
        diagnostics->ReportErrorAt(QUIR_READ_UNEXPECTED_ELEMENT, name);
    return found;
}

int32_t CQuirSchemaElement::ReadAttribute(const char16_t* name, const SaxValue* value, void* object,
                                          uint32_t& occurred, CQuirDiagnostics* diagnostics)
{
    if (!m_hasAttributeList)
        return 0;
    for (CQuirSchemaAttribute* attribute : m_attributes) {
        if (!SameName(name, attribute->GetName()))
            continue;
        if (attribute->IsDeprecated() && diagnostics)
            diagnostics->ReportWarningAt(QUIR_READ_DEPRECATED_ATTRIBUTE, name);
        // The first value stands: a repeat is reported but neither read nor treated as a failure.
        if (occurred & attribute->Bit()) {
            if (diagnostics)
                diagnostics->ReportErrorAt(QUIR_READ_DUPLICATE_ATTRIBUTE, name);
            return 0;
        }
        int32_t result = attribute->SetValue(value, object);
        if (result != 0) {
            if (diagnostics)
                diagnostics->ReportErrorAt(QUIR_READ_BAD_ATTRIBUTE, name);
            return result;
        }
        // Set only after success, so an attribute with a bad value still counts as missing in
        // CheckRequiredAttributes.
        occurred |= attribute->Bit();
        return 0;
    }
    if (diagnostics)
        diagnostics->ReportErrorAt(QUIR_READ_UNEXPECTED_ATTRIBUTE, name);
    return 0;
}

int32_t CQuirSchemaElement::ReadText(const SaxValue* value, void* object, CQuirDiagnostics* diagnostics)
{
    int32_t result;
    // Content has its own accessor to find the storage inside the object; the element's converter
    // writes to the object itself.
    if (m_content) {
        result = m_content->SetValue(value, object);
    } else if (m_converter) {
        result = m_converter->Convert(object, value);
    } else {
        if (diagnostics)
            diagnostics->ReportErrorAt(QUIR_READ_UNEXPECTED_TEXT, nullptr);
        return 0;
    }
    if (result != 0 && diagnostics)
        diagnostics->ReportErrorAt(QUIR_READ_BAD_TEXT, nullptr);
    return result;
}

int32_t CQuirSchemaElement::RunStartHook(void* object, void* parentObject, CQuirDiagnostics* diagnostics)
{
    if (!m_startHook)
        return 0;
    int32_t result = m_startHook->Call(object, parentObject);
    if (result != 0 && diagnostics)
        diagnostics->ReportErrorAt(QUIR_READ_BAD_ELEMENT, m_name);
    return result;
}

int32_t CQuirSchemaElement::RunEndHook(void* object, void* parentObject, CQuirDiagnostics* diagnostics)
{
    if (!m_endHook)
        return 0;
    int32_t result = m_endHook->Call(object, parentObject);
    if (result != 0 && diagnostics)
        diagnostics->ReportErrorAt(QUIR_READ_BAD_ELEMENT, m_name);
    return result;
}

int32_t CQuirSchemaElement::CheckRequiredAttributes(uint32_t occurred, CQuirDiagnostics* diagnostics) const
{
    // The loop does not stop at the first gap, so each missing attribute gets its own report.
    int32_t result = 0;
    for (CQuirSchemaAttribute* attribute : m_requiredAttributes) {
        if (occurred & attribute->Bit())
            continue;
        if (diagnostics)
            diagnostics->ReportErrorAt(QUIR_READ_MISSING_ATTRIBUTE, attribute->GetName());
        result = QUIR_READ_MISSING_ATTRIBUTE;
    }
    return result;
}

int32_t CQuirSchemaElement::CheckRequiredElements(uint32_t occurred, CQuirDiagnostics* diagnostics) const
{
    int32_t result = 0;
    for (CQuirSchemaElement* child : m_requiredChildren) {
        // CommitChild sets the bit after storing, so a child that was opened but could not be
        // stored counts as missing.
        if (occurred & child->Bit())
            continue;
        if (diagnostics)
            diagnostics->ReportErrorAt(QUIR_READ_MISSING_ELEMENT, child->GetName());
        result = QUIR_READ_MISSING_ELEMENT;
    }
    return result;
}

int32_t CQuirSchemaElement::CommitChild(const char16_t* endName, void* parentObject, void* object,
                                        uint32_t& parentOccurred, CQuirDiagnostics* diagnostics)
{
    // A mismatched end tag returns before anything is stored, and the object is left to the
    // caller.
    if (!SameName(endName, m_name)) {
        if (diagnostics)
            diagnostics->ReportFatal(QUIR_READ_NOT_WELL_FORMED, m_name);
        return QUIR_READ_NOT_WELL_FORMED;
    }
    if (m_setter) {
        QuirSetterRecord record{0, object};
        int32_t result = m_setter->Set(parentObject, &record);
        if (result != 0) {
            if (diagnostics)
                diagnostics->ReportErrorAt(QUIR_READ_BAD_ELEMENT, endName);
            Discard(object);
            return result;
        }
    }
    parentOccurred |= Bit();
    // Comes after the setter, since a factory accessor whose setter stored a copy destroys the
    // made object here; it must not be used afterwards.
    if (m_accessor)
        m_accessor->Commit(object);
    return 0;
}

void CQuirSchemaElement::Discard(void* object)
{
    if (m_accessor)
        m_accessor->Discard(object);
}

void CQuirSchema::SetRoot(QuirRootSlot slot, CQuirSchemaElement* root)
{
    // Retained first, because the new root may be the one already in the slot.
    if (root)
        root->Retain();
    if (m_roots[slot])
        m_roots[slot]->Release();
    m_roots[slot] = root;
}

bool CQuirSchema::IsPresent(const QuirSchemaItemSpec& item) const
{
    // One shared subset bit is enough: subset 2 passes mask 6 and fails mask 5.
    return m_version >= item.minVersion && (m_subset & item.subsetMask) != 0;
}

CQuirSchema::~CQuirSchema()
{
    for (CQuirSchemaElement*& root : m_roots) {
        if (root)
            root->Release();
        root = nullptr;
    }
}

// The caller must hold SchemaBuildLock. A filled slot is returned as it is; a build that throws
// leaves the slot null, so the next request builds again.
CQuirSchemaElement* CQuirSchema::GetOrBuildRoot(QuirRootSlot slot, CQuirSchemaElement* (*build)(CQuirSchema&))
{
    if (m_roots[slot])
        return m_roots[slot];
    try {
        SetRoot(slot, build(*this));
    } catch (...) {
        SetRoot(slot, nullptr);
    }
    return m_roots[slot];
}

CQuirSchemaAttribute* MakeAttribute(const QuirSchemaItemSpec& item, const CQuirSchema& schema)
{
    // Builders can bind and add the absent attribute like a real one, because AddAttribute ignores
    // it.
    if (!schema.IsPresent(item))
        return AbsentAttribute();
    int32_t kind = item.kind | (schema.IsDeprecated(item) ? CQuirSchemaItem::kDeprecatedBit : 0);
    return new CQuirSchemaAttribute(item.name, kind);
}

CQuirSchemaElement* MakeElement(const QuirSchemaItemSpec& item, const CQuirSchema& schema)
{
    if (!schema.IsPresent(item))
        return AbsentElement();
    int32_t kind = item.kind | (schema.IsDeprecated(item) ? CQuirSchemaItem::kDeprecatedBit : 0);
    return new CQuirSchemaElement(item.name, kind);
}

CQuirSchemaText* MakeText(const CQuirSchema& schema)
{
    return schema.GetVersion() >= kQuirVersion10 ? new CQuirSchemaText() : AbsentText();
}

CQuirSchemaAttribute* MakeFixedAttribute(const char16_t* name)
{
    return new CQuirSchemaAttribute(name, QUIR_OCCURS_ONE);
}

// Also guards the shared absent items, which builders of different schemas write to when they set
// bindings.
std::mutex& SchemaBuildLock()
{
    static std::mutex lock;
    return lock;
}

CQuirSchema* GetSchema(int32_t version, int32_t subset)
{
    // Kept for the life of the process; released in slot order at exit.
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<CQuirSchema>> cache;
    // Needs SchemaBuildLock, as the map has no lock of its own. The lookup inserts an empty entry,
    // so a failed allocation leaves null there and is tried again next time.
    auto& entry = cache[{version, subset}];
    if (!entry)
        entry.reset(new (std::nothrow) CQuirSchema(version, subset));
    return entry.get();
}

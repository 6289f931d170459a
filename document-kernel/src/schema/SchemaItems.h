#pragma once
// The schema of one format version and subset: descriptors of elements,
// attributes and text content, made present or absent by version and subset,
// reference-counted by their parents, and the reading steps the validating
// reader applies through them (occurrence, requiredness, values, hooks).
//
// Built schemas are read-only and may be shared by readers; building (the
// factories, the Add operations, GetSchema and the root getters) must be
// serialised: SchemaBuildLock() is the one lock for it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "schema/SchemaBinding.h"

class CQuirDiagnostics;
class CQuirSchema;
class CQuirSchemaElement;

// Occurrence kinds.
enum QuirOccurrence : int32_t {
    QUIR_OCCURS_ONE = 1,          // exactly one
    QUIR_OCCURS_OPTIONAL = 2,     // at most one
    QUIR_OCCURS_ANY = 3,          // any number
    QUIR_OCCURS_ONE_OR_MORE = 4,
};

// Subset codes and masks.
enum QuirSubset : int32_t {
    QUIR_SUBSET_A = 1,
    QUIR_SUBSET_P = 2,
    QUIR_SUBSET_I = 4,
    QUIR_SUBSET_M = 8,
    QUIR_SUBSET_FULL = 16,
};
inline constexpr int32_t kQuirMaskAll = -1;
inline constexpr int32_t kQuirMaskNotA = -2;
inline constexpr int32_t kQuirMaskFull = 16;

// Format versions.
inline constexpr int32_t kQuirVersion10 = 256;
inline constexpr int32_t kQuirVersion11 = 257;
inline constexpr int32_t kQuirVersion12 = 258;
inline constexpr int32_t kQuirNeverDeprecated = 0xFFFF;

struct QuirSchemaItemSpec {
    const char16_t* name;  // static text, not copied
    int32_t kind;
    int32_t subsetMask;
    int32_t minVersion;
    int32_t deprecatedFrom;
};

// Raised to abort reading a part (the reason text is not shown to users).
class CQuirReadAbort {
public:
    explicit CQuirReadAbort(const char* reason) : m_reason(reason) {}
    const char* Reason() const { return m_reason; }

private:
    const char* m_reason;
};

class CQuirSchemaItem {
public:
    static constexpr int32_t kDeprecatedBit = 0x10000;

    virtual bool IsAbsent() const { return false; }
    virtual ~CQuirSchemaItem() = default;

    void Retain() { ++m_refCount; }
    bool IsHeld() const { return m_refCount > 0; }
    // Deletes the item when no parent holds it any more.
    void Release();

    const char16_t* GetName() const { return m_name; }
    int32_t GetKind() const { return m_kindWord & 0xFFFF; }
    bool IsDeprecated() const { return (m_kindWord & kDeprecatedBit) != 0; }
    bool IsRequired() const { return GetKind() == QUIR_OCCURS_ONE || GetKind() == QUIR_OCCURS_ONE_OR_MORE; }
    bool IsRepeatable() const { return GetKind() == QUIR_OCCURS_ANY || GetKind() == QUIR_OCCURS_ONE_OR_MORE; }
    int32_t GetIndex() const { return m_index; }
    // The item's bit in its parent's occurrence set; aborts the read for an
    // index the set cannot hold.
    uint32_t Bit() const;

    // Binding: each replaces what the slot held and returns the item.
    CQuirSchemaItem* SetAccessor(IQuirSchemaAccessor* accessor);
    CQuirSchemaItem* SetConverter(IQuirSchemaConverter* converter);
    CQuirSchemaItem* SetSetter(IQuirSchemaSetter* setter);
    IQuirSchemaAccessor* GetAccessor() const { return m_accessor.get(); }
    IQuirSchemaConverter* GetConverter() const { return m_converter.get(); }
    IQuirSchemaSetter* GetSetter() const { return m_setter.get(); }

    // Stores a value through accessor, converter and setter: 0, or the
    // failing result (the storage is then discarded).
    int32_t SetValue(const SaxValue* value, void* object);

protected:
    CQuirSchemaItem(const char16_t* name, int32_t kindWord) : m_name(name), m_kindWord(kindWord) {}

    int32_t m_refCount = 0;
    int32_t m_index = 0;
    const char16_t* m_name;
    int32_t m_kindWord;
    std::unique_ptr<IQuirSchemaAccessor> m_accessor;
    std::unique_ptr<IQuirSchemaConverter> m_converter;
    std::unique_ptr<IQuirSchemaSetter> m_setter;

    friend class CQuirSchemaElement;
};

class CQuirSchemaAttribute : public CQuirSchemaItem {
public:
    CQuirSchemaAttribute(const char16_t* name, int32_t kindWord) : CQuirSchemaItem(name, kindWord) {}
};

class CQuirSchemaText : public CQuirSchemaItem {
public:
    CQuirSchemaText() : CQuirSchemaItem(u"", QUIR_OCCURS_OPTIONAL) {}
};

class CQuirSchemaElement : public CQuirSchemaItem {
public:
    CQuirSchemaElement(const char16_t* name, int32_t kindWord) : CQuirSchemaItem(name, kindWord) {}
    ~CQuirSchemaElement() override;

    // Each returns the element so that calls chain; null and absent items are ignored.
    virtual CQuirSchemaElement* AddChildElement(CQuirSchemaElement* child);
    virtual CQuirSchemaElement* AddAttribute(CQuirSchemaAttribute* attribute);
    virtual CQuirSchemaElement* SetContent(CQuirSchemaText* content);
    CQuirSchemaElement* SetStartHook(IQuirSchemaHook* hook);
    CQuirSchemaElement* SetEndHook(IQuirSchemaHook* hook);

    bool AcceptsText() const { return m_content || m_converter; }
    CQuirSchemaText* GetContent() const { return m_content; }
    size_t GetChildCount() const { return m_children.size(); }
    size_t GetAttributeCount() const { return m_attributes.size(); }
    CQuirSchemaElement* GetChild(size_t index) const { return m_children[index]; }
    CQuirSchemaAttribute* GetAttribute(size_t index) const { return m_attributes[index]; }

    // The reading steps; `diagnostics` may be null.
    CQuirSchemaElement* FindChild(const char16_t* name, void* parentObject, uint32_t occurred,
                                  CQuirDiagnostics* diagnostics, void*& childObject) const;
    int32_t ReadAttribute(const char16_t* name, const SaxValue* value, void* object, uint32_t& occurred,
                          CQuirDiagnostics* diagnostics);
    int32_t ReadText(const SaxValue* value, void* object, CQuirDiagnostics* diagnostics);
    int32_t RunStartHook(void* object, void* parentObject, CQuirDiagnostics* diagnostics);
    int32_t RunEndHook(void* object, void* parentObject, CQuirDiagnostics* diagnostics);
    int32_t CheckRequiredAttributes(uint32_t occurred, CQuirDiagnostics* diagnostics) const;
    int32_t CheckRequiredElements(uint32_t occurred, CQuirDiagnostics* diagnostics) const;
    int32_t CommitChild(const char16_t* endName, void* parentObject, void* object, uint32_t& parentOccurred,
                        CQuirDiagnostics* diagnostics);
    void Discard(void* object);

private:
    int32_t NextIndex() const { return static_cast<int32_t>(m_children.size() + m_attributes.size()); }

    std::vector<CQuirSchemaElement*> m_children;
    std::vector<CQuirSchemaAttribute*> m_attributes;
    std::vector<CQuirSchemaElement*> m_requiredChildren;
    std::vector<CQuirSchemaAttribute*> m_requiredAttributes;
    CQuirSchemaText* m_content = nullptr;
    std::unique_ptr<IQuirSchemaHook> m_startHook;
    std::unique_ptr<IQuirSchemaHook> m_endHook;
    bool m_hasChildList = false;
    bool m_hasAttributeList = false;
};

// The shared absent descriptors: never freed; an absent element frees what
// is added to it, so a subtree built under it disappears.
CQuirSchemaAttribute* AbsentAttribute();
CQuirSchemaElement* AbsentElement();
CQuirSchemaText* AbsentText();

// The schema of one (version, subset) pair with its root slots.
enum QuirRootSlot : int32_t {
    QUIR_ROOT_MAIN = 0,
    QUIR_ROOT_SECURITY = 1,
    QUIR_ROOT_SIGNATURE = 2,
    QUIR_ROOT_DOCUMENT = 3,
    QUIR_ROOT_PAGE = 4,
    QUIR_ROOT_RESOURCE = 5,
    QUIR_ROOT_FORMS = 6,
    QUIR_ROOT_STRUCTURE = 7,
    QUIR_ROOT_STYLE_TABLE = 8,
    QUIR_ROOT_ACTION = 9,
    QUIR_ROOT_LAYER = 10,
    QUIR_ROOT_COUNT = 11,
};

class CQuirSchema {
public:
    CQuirSchema(int32_t version, int32_t subset) : m_version(version), m_subset(subset) {}
    ~CQuirSchema();
    CQuirSchema(const CQuirSchema&) = delete;
    CQuirSchema& operator=(const CQuirSchema&) = delete;

    int32_t GetVersion() const { return m_version; }
    int32_t GetSubset() const { return m_subset; }
    // True when an item so described exists in this schema.
    bool IsPresent(const QuirSchemaItemSpec& item) const;
    bool IsDeprecated(const QuirSchemaItemSpec& item) const { return m_version >= item.deprecatedFrom; }

    CQuirSchemaElement* GetRoot(QuirRootSlot slot) const { return m_roots[slot]; }
    // Builds the root of a slot on first use with `build`; null when the
    // build fails (the slot is then emptied).
    CQuirSchemaElement* GetOrBuildRoot(QuirRootSlot slot, CQuirSchemaElement* (*build)(CQuirSchema&));
    // The slot holds a reference to its root, as a parent does to a child,
    // so shared sub-grammars live until their last holder lets go.
    void SetRoot(QuirRootSlot slot, CQuirSchemaElement* root);

private:
    int32_t m_version;
    int32_t m_subset;
    CQuirSchemaElement* m_roots[QUIR_ROOT_COUNT] = {};
};

CQuirSchemaAttribute* MakeAttribute(const QuirSchemaItemSpec& item, const CQuirSchema& schema);
CQuirSchemaElement* MakeElement(const QuirSchemaItemSpec& item, const CQuirSchema& schema);
CQuirSchemaText* MakeText(const CQuirSchema& schema);
// Present whatever the version and subset; kind 1.
CQuirSchemaAttribute* MakeFixedAttribute(const char16_t* name);

// The cached schema of the pair, made empty on first request; null without memory.
CQuirSchema* GetSchema(int32_t version, int32_t subset);
// The lock that serialises schema building.
std::mutex& SchemaBuildLock();

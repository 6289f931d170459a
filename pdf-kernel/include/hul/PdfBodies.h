#pragma once
// The shared bodies of PDF values. A body starts with a count of 0; the
// handle that makes it adds the first reference and the last release deletes
// it. The owner (the document's cross-reference table) is not a reference: a
// body must not outlive its table.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hul/PdfValue.h"

class CHULObjectBody {
public:
    CHULObjectBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation)
        : m_indirect(indirect), m_owner(owner), m_objNum(number), m_genNum(generation) {}
    CHULObjectBody(const CHULObjectBody&) = delete;
    CHULObjectBody& operator=(const CHULObjectBody&) = delete;

    virtual void VisitReferences(IPdfObjectVisitor* visitor) {}
    virtual ~CHULObjectBody() = default;
    virtual CILXRefTable* GetOwner() const { return m_owner; }
    virtual void DeleteSelf() { delete this; }
    virtual int32_t GetBodyKind() const = 0;
    virtual int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) = 0;

    // The body with its object frame when it is indirect.
    int64_t WriteTo(IPdfOutput* output, IPdfRenumberMap* map);

    void AddRef() { ++m_refCount; }
    void Release() {
        if (--m_refCount <= 0)
            DeleteSelf();
    }

    bool m_indirect;
    CILXRefTable* m_owner;
    int32_t m_objNum;
    int32_t m_genNum;
    int32_t m_refCount = 0;
};

class CHULIntegerBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_INTEGER;
    CHULIntegerBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, int32_t value)
        : CHULObjectBody(owner, indirect, number, generation), m_value(value) {}
    int32_t GetBodyKind() const override { return PDFOBJ_INTEGER; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    int32_t m_value;
};

class CHULRealBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_REAL;
    CHULRealBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, double value)
        : CHULObjectBody(owner, indirect, number, generation), m_value(value) {}
    int32_t GetBodyKind() const override { return PDFOBJ_REAL; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    double m_value;
};

class CHULBoolBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_BOOLEAN;
    CHULBoolBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, bool value)
        : CHULObjectBody(owner, indirect, number, generation), m_value(value) {}
    int32_t GetBodyKind() const override { return PDFOBJ_BOOLEAN; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    bool m_value;
};

class CHULNameBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_NAME;
    CHULNameBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, PdfNameAtom value)
        : CHULObjectBody(owner, indirect, number, generation), m_value(value) {}
    int32_t GetBodyKind() const override { return PDFOBJ_NAME; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    PdfNameAtom m_value;
};

// An operator keyword too long to be kept in the handle itself.
class CHULOperatorBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_OPERATOR;
    explicit CHULOperatorBody(std::string text) : CHULObjectBody(nullptr, false, 0, 0), m_text(std::move(text)) {}
    int32_t GetBodyKind() const override { return PDFOBJ_OPERATOR; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    std::string m_text;
};

class CHULStringBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_STRING;
    CHULStringBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, const void* bytes,
                   int32_t length);
    int32_t GetBodyKind() const override { return PDFOBJ_STRING; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    const char* GetText();

    std::string m_bytes;  // std::string keeps a NUL after the bytes
    std::string m_text;
    bool m_textMade = false;
    bool m_hex = false;
};

class CHULStreamBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_STREAM;
    CHULStreamBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation);
    ~CHULStreamBody() override;
    void VisitReferences(IPdfObjectVisitor* visitor) override;
    int32_t GetBodyKind() const override { return PDFOBJ_STREAM; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;
    CPDFStream* GetStream();

    CHULObjectHandle m_dict;
    CPDFStream* m_streamObject = nullptr;
    CPDFMemoryStream* m_memory = nullptr;
    COLStream* m_source = nullptr;
    int64_t m_dataStart = 0;
    int64_t m_dataLength = 0;
    bool m_keyFlag = false;
    uint8_t m_key[16] = {};
    int32_t m_keyLength = 0;
};

// The entries of a dictionary: one per key, ordered by the key's text (the
// same from run to run), in one sorted vector (dictionaries are small; small
// ones are searched by the key atom's address, larger ones by binary search).
class PdfDictEntries {
public:
    using Entry = std::pair<PdfNameAtom, CHULObjectHandle>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    const_iterator find(PdfNameAtom key) const;
    size_t count(PdfNameAtom key) const { return find(key) != end() ? 1 : 0; }
    size_t erase(PdfNameAtom key);
    // Stores value under key, replacing an entry of the same key.
    void assign(PdfNameAtom key, const CHULObjectHandle& value);
    // Stores pairs[from..] as assign would one by one (a later pair replaces
    // an earlier one of its key), moving them; pairs is cut back to from.
    void assign_all(std::vector<Entry>& pairs, size_t from);

private:
    const_iterator lower(PdfNameAtom key) const;
    std::vector<Entry> m_items;
};

class CHULDictBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_DICTIONARY;
    using CHULObjectBody::CHULObjectBody;
    void VisitReferences(IPdfObjectVisitor* visitor) override;
    int32_t GetBodyKind() const override { return PDFOBJ_DICTIONARY; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;

    CHULObjectHandle GetRaw(PdfNameAtom key) const;
    CHULObjectHandle Get(PdfNameAtom key) const;
    bool Contains(PdfNameAtom key) const { return m_entries.count(key) != 0; }
    bool HasType(PdfNameAtom atom) const;
    bool Set(PdfNameAtom key, const CHULObjectHandle& value);
    bool Remove(PdfNameAtom key) { return m_entries.erase(key) != 0; }
    bool Enumerate(PdfDictEnumProc proc, void* user, bool resolved) const;

    PdfDictEntries m_entries;
};

class CHULArrayBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_ARRAY;
    using CHULObjectBody::CHULObjectBody;
    void VisitReferences(IPdfObjectVisitor* visitor) override;
    int32_t GetBodyKind() const override { return PDFOBJ_ARRAY; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;

    CHULObjectHandle GetAtRaw(int32_t index) const;
    CHULObjectHandle GetAt(int32_t index) const;
    bool InsertAt(int32_t index, const CHULObjectHandle& value);
    bool SetAt(int32_t index, const CHULObjectHandle& value);
    void RemoveAt(int32_t index);

    std::vector<CHULObjectHandle> m_items;
};

class CHULRefBody : public CHULObjectBody {
public:
    static constexpr int32_t kKind = PDFOBJ_REFERENCE;
    CHULRefBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, int32_t refNum,
                int32_t refGen)
        : CHULObjectBody(owner, indirect, number, generation), m_refNum(refNum), m_refGen(refGen) {}
    void VisitReferences(IPdfObjectVisitor* visitor) override;
    int32_t GetBodyKind() const override { return PDFOBJ_REFERENCE; }
    int64_t WriteBody(IPdfOutput* output, IPdfRenumberMap* map) override;

    int32_t m_refNum;
    int32_t m_refGen;
    bool m_renumbered = false;
};

// The visit step of a reference: fetches (number, generation) through the
// visitor's table when it accepts them and visits what is not a page.
void PdfVisitReference(IPdfObjectVisitor* visitor, int32_t number, int32_t generation);

// Writes a name in its "/" form with "#" escapes and a space; returns the count.
int64_t PdfWriteName(IPdfOutput* output, PdfNameAtom name);
// The shortest "C" text of a real that reads back the same, without exponent.
std::string PdfFormatShortestReal(double value);

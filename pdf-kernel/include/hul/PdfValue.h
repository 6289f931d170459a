#pragma once
// The PDF value: a kind tag and one payload, either the inline value or a
// pointer to a shared, reference-counted body. Integers and reals are kept
// inline; an indirect one has a body of its own. Copying a handle shares the
// body; dictionaries and arrays change for every handle that shares them.
// Reference counts are plain integers: values that share a body are used by
// one thread at a time. Lookups never fail: a miss gives the null value.
#include <cstdint>
#include <cstring>
#include <string>

#include "hul/PdfNames.h"

class CILXRefTable;
class CHULObjectBody;
class CPDFStream;
class CPDFMemoryStream;
class COLStream;
class IHULCBFileOP;
class CHULObjectHandle;

// Kind of a value; the shared form of a kind is kind + 1.
enum PdfObjKind : int32_t {
    PDFOBJ_EMPTY = 0,
    PDFOBJ_NULL = 2,
    PDFOBJ_INTEGER = 4,
    PDFOBJ_REAL = 6,
    PDFOBJ_BOOLEAN = 8,
    PDFOBJ_NAME = 10,
    PDFOBJ_REFERENCE = 12,
    PDFOBJ_STRING = 14,
    PDFOBJ_DICTIONARY = 16,
    PDFOBJ_ARRAY = 18,
    PDFOBJ_STREAM = 20,
    PDFOBJ_OPERATOR = 22,
    PDFOBJ_ENDOFINPUT = 24,
    PDFOBJ_MARKER = 26,
    PDFOBJ_LEXERROR = 28,
};

// Codes of the parser markers (kind 26).
enum PdfMarker : int32_t {
    PDFMARK_DICT_BEGIN = 0,
    PDFMARK_DICT_END = 1,
    PDFMARK_ARRAY_BEGIN = 2,
    PDFMARK_ARRAY_END = 3,
    PDFMARK_STREAM = 4,
    PDFMARK_ENDSTREAM = 5,
    PDFMARK_TRAILER = 6,
    PDFMARK_STARTXREF = 7,
    PDFMARK_XREF = 8,
    PDFMARK_OBJ = 9,
    PDFMARK_ENDOBJ = 10,
};

// Where the serialiser's bytes go (the file callbacks of the writers).
using IPdfOutput = IHULCBFileOP;
using CPdfWriterStream = IHULCBFileOP;

// Optional renumbering of objects while writing.
class IPdfRenumberMap {
public:
    virtual ~IPdfRenumberMap() = default;
    // True with the new numbers when the map holds (number, generation).
    virtual bool Lookup(int32_t number, int32_t generation, int32_t* newNumber, int32_t* newGeneration) = 0;
    // True: a reference keeps its own numbers after a hit; false: it adopts
    // the new numbers for good.
    virtual bool KeepNumbers() = 0;
    bool AppliesEachWrite() { return KeepNumbers(); }
};
using CPdfRenumberTable = IPdfRenumberMap;

// A walk over the objects a value refers to.
class IPdfObjectVisitor {
public:
    virtual ~IPdfObjectVisitor() = default;
    virtual void Visit(const CHULObjectHandle& value) = 0;
    // True when the walk shall enter (number, generation).
    virtual bool Accept(int32_t number, int32_t generation) = 0;
    virtual CILXRefTable* GetXRef() = 0;
};
using CPdfObjectVisitor = IPdfObjectVisitor;

// Callback of the dictionary enumerations; false stops the walk.
using PdfDictEnumProc = bool (*)(PdfNameAtom key, const CHULObjectHandle& value, void* user);

class CHULObjectHandle {
public:
    CHULObjectHandle() = default;
    explicit CHULObjectHandle(double real);  // a real, kept inline
    // Copies and moves are inline: values without a body cost no call.
    CHULObjectHandle(const CHULObjectHandle& other) : m_tag(other.m_tag), m_payload(other.m_payload)
    {
        if (IsShared())
            HoldBody(m_payload.body);
    }
    CHULObjectHandle(CHULObjectHandle&& other) noexcept : m_tag(other.m_tag), m_payload(other.m_payload)
    {
        other.m_tag = 0;
        other.m_payload.body = nullptr;
    }
    CHULObjectHandle& operator=(const CHULObjectHandle& other)
    {
        if (other.IsShared())
            HoldBody(other.m_payload.body);
        if (IsShared())
            DropBody(m_payload.body);
        m_tag = other.m_tag;
        m_payload = other.m_payload;
        return *this;
    }
    CHULObjectHandle& operator=(CHULObjectHandle&& other) noexcept
    {
        if (this != &other) {
            if (IsShared())
                DropBody(m_payload.body);
            m_tag = other.m_tag;
            m_payload = other.m_payload;
            other.m_tag = 0;
            other.m_payload.body = nullptr;
        }
        return *this;
    }
    ~CHULObjectHandle()
    {
        if (IsShared())
            DropBody(m_payload.body);
    }

    // Construction in place.
    void InitEmpty(int flag = 0);
    void InitNull()
    {
        Clear();
        m_tag = PDFOBJ_NULL;
    }
    void InitInteger(int32_t value)
    {
        Clear();
        m_tag = PDFOBJ_INTEGER;
        m_payload.integer = value;
    }
    void InitReal(double value)
    {
        Clear();
        m_tag = PDFOBJ_REAL;
        m_payload.real = value;
    }
    void InitBool(bool value);
    void InitName(PdfNameAtom atom)
    {
        Clear();
        m_tag = PDFOBJ_NAME;
        m_payload.atom = atom;
    }
    void InitString(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation, const void* bytes,
                    int32_t length);
    void InitDictionary(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation);
    void InitDict(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation) {
        InitDictionary(owner, indirect, number, generation);
    }
    void InitArray(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation);
    // A reference in a new reference body (own number -1, generation 0).
    void InitRef(int32_t number, int32_t generation);
    void InitStreamFromFile(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                            const CHULObjectHandle& dict, COLStream* file, int64_t start, int64_t length);
    void InitStreamFromObject(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                              CPDFStream* stream);
    // Takes the memory stream over.
    void InitStream(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                    CPDFMemoryStream* memory);
    void InitOperator(const char* text);
    void InitParserMarker(int32_t code);
    void InitEndOfInput();
    void InitLexError();
    void InitCopy(const CHULObjectHandle& other) { *this = other; }
    void Set(const CHULObjectHandle& other) { *this = other; }

    // Kind and identity.
    int32_t GetType() const { return m_tag & ~1; }
    int32_t GetTag() const { return m_tag; }
    bool IsValid(int flag = 0) const { return flag != 0 || m_tag != 0; }
    bool IsEmpty(int flag = 0) const { return flag == 0 && m_tag == 0; }
    bool IsNone() const { return m_tag == 0; }
    bool IsNull() const { return GetType() == PDFOBJ_NULL; }
    bool IsShared() const { return (m_tag & 1) != 0; }
    bool IsDirect() const { return (m_tag & 1) == 0; }
    bool IsIndirect() const;
    int32_t GetObjNum() const;
    int32_t GetGenNum() const;
    CILXRefTable* GetOwner() const;
    bool IsSame(const CHULObjectHandle& other) const;
    bool IsNameEqual(PdfNameAtom atom) const { return GetName() == atom; }
    bool IsOperator(const char* text) const
    {
        if (m_tag == PDFOBJ_OPERATOR)
            return std::strcmp(m_payload.op, text) == 0;  // kept with a NUL after it
        return m_tag == PDFOBJ_OPERATOR + 1 && HasOperatorText(text);
    }
    bool IsMarker(int32_t code) const { return m_tag == PDFOBJ_MARKER && m_payload.code == code; }
    bool IsNumber() const { return GetType() == PDFOBJ_INTEGER || GetType() == PDFOBJ_REAL; }

    // Accessors; each is defined for the kind it names.
    int32_t GetInteger() const { return m_tag == PDFOBJ_INTEGER ? m_payload.integer : GetBodyInteger(); }
    double GetReal() const { return m_tag == PDFOBJ_REAL ? m_payload.real : GetBodyReal(); }
    double GetNumber() const;  // an integer or a real as a double; 0 otherwise
    bool GetBool() const;
    PdfNameAtom GetName() const { return m_tag == PDFOBJ_NAME ? m_payload.atom : GetBodyName(); }
    void GetNameAtom(PdfNameAtom* out) const { *out = GetName(); }
    int32_t GetRefObjNum() const;
    int32_t GetRefGenNum() const;
    const uint8_t* GetString(int32_t* length = nullptr) const;
    std::string GetStringBytes() const;
    const char* GetStringText() const;  // the text string in the ANSI code page, cached
    void StringAppend(const void* bytes, int32_t count);
    void SetStringHex(bool hex);
    // The operator's keyword, whole; "" for other kinds.
    const char* GetOperator() const;
    int32_t GetMarker() const { return m_tag == PDFOBJ_MARKER ? m_payload.code : -1; }
    CHULObjectBody* GetBody() const { return IsShared() ? m_payload.body : nullptr; }

    // Streams.
    CHULObjectHandle GetStreamDict() const;
    // The decoded stream with one reference for the caller, or null.
    CPDFStream* GetStream() const;
    CPDFMemoryStream* GetMemoryStream() const;
    int64_t GetStreamDataStart() const;
    int64_t GetStreamDataLength() const;
    bool SetStreamKey(const uint8_t* key, int32_t bits);

    // Dictionaries (a stream value answers for its dictionary).
    CHULObjectHandle DictGet(PdfNameAtom key) const;
    CHULObjectHandle DictGetRaw(PdfNameAtom key) const;
    CHULObjectHandle DictGetByName(const char* key) const;
    CHULObjectHandle DictGetResolvedByName(const char* key) const;
    bool DictSet(PdfNameAtom key, const CHULObjectHandle& value) const;
    bool DictSetByName(const char* key, const CHULObjectHandle& value) const;
    bool DictRemove(PdfNameAtom key) const;
    bool DictRemoveByName(const char* key) const;
    bool DictHasName(const char* key) const;
    bool DictHasKey(PdfNameAtom key) const;
    bool DictHasType(PdfNameAtom atom) const;
    int32_t DictGetCount() const;
    PdfNameAtom DictGetKeyAt(int32_t n) const;
    CHULObjectHandle DictGetValueAt(int32_t n) const;
    CHULObjectHandle DictGetRawValueAt(int32_t n) const;
    bool DictEnumerate(PdfDictEnumProc proc, void* user) const;
    bool DictEnumerateResolved(PdfDictEnumProc proc, void* user) const;

    // Arrays (see also CPdfArrayObject).
    int32_t ArrayGetCount() const;
    CHULObjectHandle ArrayGetAt(int32_t index) const;  // a reference resolved
    CHULObjectHandle ArrayGetRawAt(int32_t index) const;
    bool ArrayAdd(const CHULObjectHandle& value) const;
    // Room for count elements in all, so adding up to them allocates no more.
    bool ArrayReserve(int32_t count) const;

    // References.
    void FetchFromXRef(CHULObjectHandle* out, CILXRefTable* table) const;
    // Fetches while the result is a reference; a loop or a missing link ends
    // as the null value.
    void Resolve(CHULObjectHandle* out, CILXRefTable* table) const;
    CHULObjectHandle Resolved(CILXRefTable* table = nullptr) const;

    // Writing and walking.
    int64_t WriteTo(IPdfOutput* output, IPdfRenumberMap* map) const;
    static void MakeIndirect(CHULObjectHandle* out, const CHULObjectHandle& value, int32_t number,
                             int32_t generation);
    void ClearIndirect() const;
    void VisitReferences(IPdfObjectVisitor* visitor) const;

    void Clear()
    {
        if (IsShared())
            DropBody(m_payload.body);
        m_tag = 0;
        m_payload.body = nullptr;
    }
    void SetEmpty() { Clear(); }
    void ResetToZero();

    static const CHULObjectHandle& Null();

private:
    // A reference more, and one less (the last frees the body).
    static void HoldBody(CHULObjectBody* body);
    static void DropBody(CHULObjectBody* body);
    // The out-of-line parts of the accessors above.
    bool HasOperatorText(const char* text) const;
    int32_t GetBodyInteger() const;
    double GetBodyReal() const;
    PdfNameAtom GetBodyName() const;
    void Adopt(int32_t tag, CHULObjectBody* body);
    template <class Body>
    Body* BodyAs() const;

    int32_t m_tag = 0;
    union Payload {
        int32_t integer;
        double real;
        uint8_t boolean;
        PdfNameAtom atom;
        CHULObjectBody* body;
        char op[4];
        int32_t code;
    } m_payload{};
};

// The static null value (PdfNullValue).
inline const CHULObjectHandle& PdfNullValue() { return CHULObjectHandle::Null(); }

// The array holder through which arrays are read and built.
class CPdfArrayObject {
public:
    CPdfArrayObject() = default;
    explicit CPdfArrayObject(const CHULObjectHandle& value) : m_value(value) {}
    virtual ~CPdfArrayObject() = default;
    virtual void VisitReferences(IPdfObjectVisitor* visitor) { m_value.VisitReferences(visitor); }

    void InitNewArray(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation) {
        m_value.InitArray(owner, indirect, number, generation);
    }
    void InitNull() { m_value.Clear(); }
    void InitEmpty() { m_value.Clear(); }
    void InitCopy(const CPdfArrayObject& other) { m_value = other.m_value; }
    void Assign(const CPdfArrayObject& other) { m_value = other.m_value; }
    void Clear() { m_value.Clear(); }

    int32_t GetCount() const { return m_value.ArrayGetCount(); }
    CHULObjectHandle GetAt(int32_t index) const { return m_value.ArrayGetAt(index); }
    CHULObjectHandle GetAtRaw(int32_t index) const { return m_value.ArrayGetRawAt(index); }
    bool Add(const CHULObjectHandle& value) { return m_value.ArrayAdd(value); }
    bool InsertAt(int32_t index, const CHULObjectHandle& value);
    bool SetAt(int32_t index, const CHULObjectHandle& value);
    void RemoveAt(int32_t index);

    const CHULObjectHandle& GetValue() const { return m_value; }

private:
    CHULObjectHandle m_value;
};

// True when value is a dictionary whose /Type (resolved) is /Page.
bool PdfIsPageDict(const CHULObjectHandle& value);
// Gives a non-standard Type 1 /BaseFont a name made unique by number.
bool PdfRenameType1BaseFont(const CHULObjectHandle& value, int32_t number, CPdfNameTable* names);

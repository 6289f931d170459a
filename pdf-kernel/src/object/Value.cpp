// The PDF value handle: construction, copying, kinds and accessors.
#include <cstring>

#include "hul/PdfBodies.h"
#include "hul/PdfStream.h"
#include "hul/XRefTable.h"

namespace {

// Longest chain of references that Resolve follows.
constexpr int kMaxResolveHops = 64;

}  // namespace

// A tag equal to a kind means the value sits inline in the payload; kind + 1 means the payload
// points to a counted body of that kind. The tag is the sole check before the cast, so tag and
// body must be set together, as Adopt does.
template <class Body>
Body* CHULObjectHandle::BodyAs() const
{
    return m_tag == Body::kKind + 1 ? static_cast<Body*>(m_payload.body) : nullptr;
}

// One shared null, built on first use. The accessors below return copies of it when the value has
// the wrong kind or an index is out of range, so callers get a PDF null and not an empty handle.
const CHULObjectHandle& CHULObjectHandle::Null()
{
    static const CHULObjectHandle null = [] {
        CHULObjectHandle value;
        value.InitNull();
        return value;
    }();
    return null;
}

CHULObjectHandle::CHULObjectHandle(double real)
{
    InitReal(real);
}

void CHULObjectHandle::HoldBody(CHULObjectBody* body)
{
    body->AddRef();
}

void CHULObjectHandle::DropBody(CHULObjectBody* body)
{
    body->Release();
}

// An empty handle stays empty; any other value is replaced by the integer 0.
void CHULObjectHandle::ResetToZero()
{
    if (!IsNone())
        InitInteger(0);
}

void CHULObjectHandle::Adopt(int32_t tag, CHULObjectBody* body)
{
    // The new reference is taken before the old value is dropped. If this handle already holds the
    // same body, the reverse order could free it before it is stored again.
    body->AddRef();
    Clear();
    m_tag = tag;
    m_payload.body = body;
}

void CHULObjectHandle::InitEmpty(int)
{
    Clear();
}

void CHULObjectHandle::InitBool(bool value)
{
    Clear();
    m_tag = PDFOBJ_BOOLEAN;
    m_payload.boolean = value ? 1 : 0;
}

void CHULObjectHandle::InitString(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                                  const void* bytes, int32_t length)
{
    Adopt(PDFOBJ_STRING + 1, new CHULStringBody(owner, indirect, number, generation, bytes, length));
}

void CHULObjectHandle::InitDictionary(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation)
{
    Adopt(PDFOBJ_DICTIONARY + 1, new CHULDictBody(owner, indirect, number, generation));
}

void CHULObjectHandle::InitArray(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation)
{
    Adopt(PDFOBJ_ARRAY + 1, new CHULArrayBody(owner, indirect, number, generation));
}

void CHULObjectHandle::InitRef(int32_t number, int32_t generation)
{
    // The body's own number is -1 and it is not indirect; the arguments name the target. It has no
    // owner either, so resolving such a reference needs a table from the caller.
    Adopt(PDFOBJ_REFERENCE + 1, new CHULRefBody(nullptr, false, -1, 0, number, generation));
}

void CHULObjectHandle::InitStreamFromFile(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                                          const CHULObjectHandle& dict, COLStream* file, int64_t start,
                                          int64_t length)
{
    auto* body = new CHULStreamBody(owner, indirect, number, generation);
    // The dictionary handle is copied before Adopt clears this handle, so dict may be this same
    // handle. The copy shares its body with the caller's dictionary, and a change made through one
    // shows in the other.
    body->m_dict = dict;
    body->m_source = file;
    // The body keeps the file pointer beyond this call, so a reference is taken for it. Null is
    // accepted and leaves the body without a source.
    if (file)
        file->AddRef();
    body->m_dataStart = start;
    body->m_dataLength = length;
    Adopt(PDFOBJ_STREAM + 1, body);
}

void CHULObjectHandle::InitStreamFromObject(CILXRefTable* owner, bool indirect, int32_t number,
                                            int32_t generation, CPDFStream* stream)
{
    auto* body = new CHULStreamBody(owner, indirect, number, generation);
    if (stream) {
        // The dictionary is filled from the stream object itself, so DictGet on the new value
        // works without opening the data.
        stream->GetDict(&body->m_dict);
        stream->AddRef();
    }
    body->m_streamObject = stream;
    Adopt(PDFOBJ_STREAM + 1, body);
}

void CHULObjectHandle::InitStream(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                                  CPDFMemoryStream* memory)
{
    auto* body = new CHULStreamBody(owner, indirect, number, generation);
    if (memory)
        body->m_dict = memory->GetDict();
    body->m_memory = memory;
    Adopt(PDFOBJ_STREAM + 1, body);
}

void CHULObjectHandle::InitOperator(const char* text)
{
    Clear();
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Text that would leave no room for the terminator goes to a shared body. With an 8-byte
    // buffer, for example, 7 characters would fit inline and 8 would not.
    if (length >= sizeof(m_payload.op)) {
        Adopt(PDFOBJ_OPERATOR + 1, new CHULOperatorBody(std::string(text, length)));
        return;
    }
    m_tag = PDFOBJ_OPERATOR;
    // The whole buffer is zeroed, not just terminated: IsSame compares all of its bytes, so
    // leftovers after a short operator would make equal operators differ.
    std::memset(m_payload.op, 0, sizeof(m_payload.op));
    if (length > 0)
        std::memcpy(m_payload.op, text, length);
}

// For an inline operator the pointer leads into this handle, so it lasts no longer than the handle
// and its present value. Other kinds give an empty text, never null.
const char* CHULObjectHandle::GetOperator() const
{
    if (m_tag == PDFOBJ_OPERATOR)
        return m_payload.op;
    if (m_tag == PDFOBJ_OPERATOR + 1)
        return static_cast<const CHULOperatorBody*>(m_payload.body)->m_text.c_str();
    return "";
}

void CHULObjectHandle::InitParserMarker(int32_t code)
{
    Clear();
    m_tag = PDFOBJ_MARKER;
    m_payload.code = code;
}

void CHULObjectHandle::InitEndOfInput()
{
    Clear();
    m_tag = PDFOBJ_ENDOFINPUT;
}

void CHULObjectHandle::InitLexError()
{
    Clear();
    m_tag = PDFOBJ_LEXERROR;
}

bool CHULObjectHandle::IsIndirect() const
{
    return IsShared() && m_payload.body->m_indirect;
}

// Inline values have no object number and report -1. A body whose indirect mark was removed by
// ClearIndirect reports 0, so use IsIndirect to tell whether the number counts.
int32_t CHULObjectHandle::GetObjNum() const
{
    return IsShared() ? m_payload.body->m_objNum : -1;
}

int32_t CHULObjectHandle::GetGenNum() const
{
    return IsShared() ? m_payload.body->m_genNum : 0;
}

CILXRefTable* CHULObjectHandle::GetOwner() const
{
    return IsShared() ? m_payload.body->GetOwner() : nullptr;
}

bool CHULObjectHandle::IsSame(const CHULObjectHandle& other) const
{
    // Tags must match first, so an inline integer 5 and a shared integer body holding 5 are not
    // the same.
    if (m_tag != other.m_tag)
        return false;
    // Shared values are compared by identity: two separate dictionaries with equal entries count
    // as different.
    if (IsShared())
        return m_payload.body == other.m_payload.body;
    switch (GetType()) {
    case PDFOBJ_INTEGER:
    case PDFOBJ_MARKER:
        return m_payload.integer == other.m_payload.integer;
    case PDFOBJ_REAL:
        // Compares bits, not numeric value: 0.0 and -0.0 differ, while a NaN equals a NaN with the
        // same bits.
        return std::memcmp(&m_payload.real, &other.m_payload.real, sizeof(double)) == 0;
    case PDFOBJ_BOOLEAN:
        return m_payload.boolean == other.m_payload.boolean;
    case PDFOBJ_NAME:
        return m_payload.atom == other.m_payload.atom;
    case PDFOBJ_OPERATOR:
        return std::memcmp(m_payload.op, other.m_payload.op, sizeof(m_payload.op)) == 0;
    default:
        return true;
    }
}

// The text must not be null. Since GetOperator gives an empty text for other kinds, an empty
// argument matches those too.
bool CHULObjectHandle::HasOperatorText(const char* text) const
{
    return std::strcmp(GetOperator(), text) == 0;
}

int32_t CHULObjectHandle::GetBodyInteger() const
{
    auto* body = BodyAs<CHULIntegerBody>();
    return body ? body->m_value : 0;
}

double CHULObjectHandle::GetBodyReal() const
{
    auto* body = BodyAs<CHULRealBody>();
    return body ? body->m_value : 0.0;
}

// Accepts integers and reals alike, inline or shared; any other kind counts as 0.0, so check the
// type first where a real zero has to be told apart.
double CHULObjectHandle::GetNumber() const
{
    if (GetType() == PDFOBJ_INTEGER)
        return GetInteger();
    if (GetType() == PDFOBJ_REAL)
        return GetReal();
    return 0.0;
}

bool CHULObjectHandle::GetBool() const
{
    if (m_tag == PDFOBJ_BOOLEAN)
        return m_payload.boolean != 0;
    auto* body = BodyAs<CHULBoolBody>();
    return body && body->m_value;
}

PdfNameAtom CHULObjectHandle::GetBodyName() const
{
    auto* body = BodyAs<CHULNameBody>();
    return body ? body->m_value : PdfEmptyName;
}

int32_t CHULObjectHandle::GetRefObjNum() const
{
    auto* body = BodyAs<CHULRefBody>();
    return body ? body->m_refNum : 0;
}

int32_t CHULObjectHandle::GetRefGenNum() const
{
    auto* body = BodyAs<CHULRefBody>();
    return body ? body->m_refGen : 0;
}

// The bytes may contain zeros, so rely on the length and not on a terminator. The pointer leads
// into the body and becomes invalid when the string is changed or its last handle goes away. Other
// kinds give null and length 0.
const uint8_t* CHULObjectHandle::GetString(int32_t* length) const
{
    auto* body = BodyAs<CHULStringBody>();
    if (length)
        *length = body ? static_cast<int32_t>(body->m_bytes.size()) : 0;
    return body ? reinterpret_cast<const uint8_t*>(body->m_bytes.c_str()) : nullptr;
}

std::string CHULObjectHandle::GetStringBytes() const
{
    auto* body = BodyAs<CHULStringBody>();
    return body ? body->m_bytes : std::string();
}

const char* CHULObjectHandle::GetStringText() const
{
    auto* body = BodyAs<CHULStringBody>();
    return body ? body->GetText() : "";
}

// Changes the shared body in place, so every handle to this string sees the added bytes. Null
// bytes, a count of zero or less and other kinds are ignored.
void CHULObjectHandle::StringAppend(const void* bytes, int32_t count)
{
    auto* body = BodyAs<CHULStringBody>();
    if (body && bytes && count > 0)
        body->m_bytes.append(static_cast<const char*>(bytes), count);
}

void CHULObjectHandle::SetStringHex(bool hex)
{
    if (auto* body = BodyAs<CHULStringBody>())
        body->m_hex = hex;
}

// Returns a handle to the stream's own dictionary, not a deep copy, so DictSet on the result
// changes the stream.
CHULObjectHandle CHULObjectHandle::GetStreamDict() const
{
    auto* body = BodyAs<CHULStreamBody>();
    return body ? body->m_dict : Null();
}

CPDFStream* CHULObjectHandle::GetStream() const
{
    auto* body = BodyAs<CHULStreamBody>();
    return body ? body->GetStream() : nullptr;
}

CPDFMemoryStream* CHULObjectHandle::GetMemoryStream() const
{
    auto* body = BodyAs<CHULStreamBody>();
    return body ? body->m_memory : nullptr;
}

int64_t CHULObjectHandle::GetStreamDataStart() const
{
    auto* body = BodyAs<CHULStreamBody>();
    return body ? body->m_dataStart : 0;
}

int64_t CHULObjectHandle::GetStreamDataLength() const
{
    auto* body = BodyAs<CHULStreamBody>();
    return body ? body->m_dataLength : 0;
}

bool CHULObjectHandle::SetStreamKey(const uint8_t* key, int32_t bits)
{
    auto* body = BodyAs<CHULStreamBody>();
    if (!body)
        return false;
    // A null key or a bit count outside 1 to 128 switches the key off and returns false. Otherwise
    // bits / 8 bytes are copied: 40 bits give 5 bytes, 128 give 16.
    body->m_keyFlag = key != nullptr && bits > 0 && bits <= 128;
    if (body->m_keyFlag) {
        body->m_keyLength = bits / 8;
        std::memcpy(body->m_key, key, body->m_keyLength);
    }
    return body->m_keyFlag;
}

namespace {

// Lets all the Dict calls work on a stream as well, by passing on to its dictionary. Null means
// the value has no dictionary at all, and each caller turns that into its own default.
CHULDictBody* DictBodyOf(const CHULObjectHandle& value)
{
    if (value.GetTag() == PDFOBJ_DICTIONARY + 1)
        return static_cast<CHULDictBody*>(value.GetBody());
    if (value.GetTag() == PDFOBJ_STREAM + 1) {
        const CHULObjectHandle& dict = static_cast<CHULStreamBody*>(value.GetBody())->m_dict;
        if (dict.GetTag() == PDFOBJ_DICTIONARY + 1)
            return static_cast<CHULDictBody*>(dict.GetBody());
    }
    return nullptr;
}

// Entries are keyed by atoms, so text has to become an atom before a lookup. The owner's name
// table can intern any key; a dictionary without an owner has just the built-in names to search.
PdfNameAtom InternKey(const CHULDictBody* dict, const char* key)
{
    if (CILXRefTable* owner = dict->GetOwner())
        return owner->GetNameTable()->Intern(key);
    PdfNameAtom builtin = PdfFindBuiltinName(key ? key : "");
    return builtin ? builtin : PdfEmptyName;
}

}  // namespace

CHULObjectHandle CHULObjectHandle::DictGet(PdfNameAtom key) const
{
    auto* dict = DictBodyOf(*this);
    return dict ? dict->Get(key) : Null();
}

CHULObjectHandle CHULObjectHandle::DictGetRaw(PdfNameAtom key) const
{
    auto* dict = DictBodyOf(*this);
    return dict ? dict->GetRaw(key) : Null();
}

CHULObjectHandle CHULObjectHandle::DictGetByName(const char* key) const
{
    auto* dict = DictBodyOf(*this);
    return dict ? dict->GetRaw(InternKey(dict, key)) : Null();
}

CHULObjectHandle CHULObjectHandle::DictGetResolvedByName(const char* key) const
{
    auto* dict = DictBodyOf(*this);
    return dict ? dict->Get(InternKey(dict, key)) : Null();
}

// This is const because the handle itself does not change. The shared body does, so the new entry
// shows through every handle to it. Returns false if there is no dictionary.
bool CHULObjectHandle::DictSet(PdfNameAtom key, const CHULObjectHandle& value) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->Set(key, value);
}

bool CHULObjectHandle::DictSetByName(const char* key, const CHULObjectHandle& value) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->Set(InternKey(dict, key), value);
}

bool CHULObjectHandle::DictRemove(PdfNameAtom key) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->Remove(key);
}

bool CHULObjectHandle::DictRemoveByName(const char* key) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->Remove(InternKey(dict, key));
}

bool CHULObjectHandle::DictHasName(const char* key) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->Contains(InternKey(dict, key));
}

bool CHULObjectHandle::DictHasKey(PdfNameAtom key) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->Contains(key);
}

bool CHULObjectHandle::DictHasType(PdfNameAtom atom) const
{
    auto* dict = DictBodyOf(*this);
    return dict && dict->HasType(atom);
}

int32_t CHULObjectHandle::DictGetCount() const
{
    auto* dict = DictBodyOf(*this);
    return dict ? static_cast<int32_t>(dict->m_entries.size()) : 0;
}

PdfNameAtom CHULObjectHandle::DictGetKeyAt(int32_t n) const
{
    auto* dict = DictBodyOf(*this);
    // The index runs in the order of the entries container, so adding or removing keys can shift
    // it. Out of range gives null here, while DictGetRawValueAt gives a PDF null.
    if (!dict || n < 0 || n >= static_cast<int32_t>(dict->m_entries.size()))
        return nullptr;
    return std::next(dict->m_entries.begin(), n)->first;
}

CHULObjectHandle CHULObjectHandle::DictGetValueAt(int32_t n) const
{
    // References are looked up in the dictionary's owner. If it has none, Resolve falls back on
    // the owner of the reference itself.
    return DictGetRawValueAt(n).Resolved(GetOwner());
}

CHULObjectHandle CHULObjectHandle::DictGetRawValueAt(int32_t n) const
{
    auto* dict = DictBodyOf(*this);
    if (!dict || n < 0 || n >= static_cast<int32_t>(dict->m_entries.size()))
        return Null();
    return std::next(dict->m_entries.begin(), n)->second;
}

bool CHULObjectHandle::DictEnumerate(PdfDictEnumProc proc, void* user) const
{
    auto* dict = DictBodyOf(*this);
    // A value without a dictionary returns true, unlike the other bool calls, and proc is not
    // called.
    return !dict || dict->Enumerate(proc, user, false);
}

bool CHULObjectHandle::DictEnumerateResolved(PdfDictEnumProc proc, void* user) const
{
    auto* dict = DictBodyOf(*this);
    return !dict || dict->Enumerate(proc, user, true);
}

int32_t CHULObjectHandle::ArrayGetCount() const
{
    auto* array = BodyAs<CHULArrayBody>();
    return array ? static_cast<int32_t>(array->m_items.size()) : 0;
}

CHULObjectHandle CHULObjectHandle::ArrayGetAt(int32_t index) const
{
    auto* array = BodyAs<CHULArrayBody>();
    return array ? array->GetAt(index) : Null();
}

CHULObjectHandle CHULObjectHandle::ArrayGetRawAt(int32_t index) const
{
    auto* array = BodyAs<CHULArrayBody>();
    return array ? array->GetAtRaw(index) : Null();
}

// Appends to the shared body, so all handles to this array see the new item. The item is a handle
// too: a shared value is stored by reference, not cloned.
bool CHULObjectHandle::ArrayAdd(const CHULObjectHandle& value) const
{
    auto* array = BodyAs<CHULArrayBody>();
    if (!array)
        return false;
    array->m_items.push_back(value);
    return true;
}

bool CHULObjectHandle::ArrayReserve(int32_t count) const
{
    auto* array = BodyAs<CHULArrayBody>();
    if (!array || count < 0)
        return false;
    array->m_items.reserve(static_cast<size_t>(count));
    return true;
}

// Follows a single reference, so the result may be another reference; Resolve does the repeating.
// A missing table or a value that is no reference gives a PDF null.
void CHULObjectHandle::FetchFromXRef(CHULObjectHandle* out, CILXRefTable* table) const
{
    if (table == nullptr || GetType() != PDFOBJ_REFERENCE) {
        out->InitNull();
        return;
    }
    table->FetchObject(out, GetRefObjNum(), GetRefGenNum());
}

void CHULObjectHandle::Resolve(CHULObjectHandle* out, CILXRefTable* table) const
{
    if (GetType() != PDFOBJ_REFERENCE) {
        *out = *this;
        return;
    }
    if (table == nullptr)
        table = GetOwner();
    // Working on a copy keeps the chain intact even if out is this same handle.
    CHULObjectHandle current = *this;
    int32_t first = GetRefObjNum();
    for (int hop = 0; hop < kMaxResolveHops; ++hop) {
        CHULObjectHandle next;
        current.FetchFromXRef(&next, table);
        if (next.GetType() != PDFOBJ_REFERENCE) {
            *out = std::move(next);
            return;
        }
        // Catches loops that return to the start: with 5 pointing to 7 and 7 back to 5, the second
        // fetch finds 5 again and the result is null. A loop that skips the start, such as 5, 6,
        // 7, 6, is ended by the hop limit.
        if (next.GetRefObjNum() == first)
            break;
        current = std::move(next);
    }
    out->InitNull();
}

CHULObjectHandle CHULObjectHandle::Resolved(CILXRefTable* table) const
{
    CHULObjectHandle out;
    Resolve(&out, table);
    return out;
}

void CHULObjectHandle::MakeIndirect(CHULObjectHandle* out, const CHULObjectHandle& value, int32_t number,
                                    int32_t generation)
{
    if (value.IsShared()) {
        // The body is marked in place, so every handle that shares it becomes indirect under this
        // number, not just out.
        CHULObjectBody* body = value.m_payload.body;
        body->m_indirect = true;
        body->m_objNum = number;
        body->m_genNum = generation;
        *out = value;
        return;
    }
    // Inline values have nowhere to keep an object number, so a body is made to carry it. It has
    // no owner.
    switch (value.GetType()) {
    case PDFOBJ_INTEGER:
        out->Adopt(PDFOBJ_INTEGER + 1, new CHULIntegerBody(nullptr, true, number, generation, value.GetInteger()));
        return;
    case PDFOBJ_REAL:
        out->Adopt(PDFOBJ_REAL + 1, new CHULRealBody(nullptr, true, number, generation, value.GetReal()));
        return;
    case PDFOBJ_BOOLEAN:
        out->Adopt(PDFOBJ_BOOLEAN + 1, new CHULBoolBody(nullptr, true, number, generation, value.GetBool()));
        return;
    case PDFOBJ_NAME:
        out->Adopt(PDFOBJ_NAME + 1, new CHULNameBody(nullptr, true, number, generation, value.GetName()));
        return;
    // Other inline kinds, null among them, are copied as they are and stay direct; check
    // IsIndirect on the result.
    default:
        *out = value;
    }
}

// Acts on the shared body, so the containers that hold it will write the value in full from then
// on and not as a reference.
void CHULObjectHandle::ClearIndirect() const
{
    if (!IsShared())
        return;
    m_payload.body->m_indirect = false;
    m_payload.body->m_objNum = 0;
    m_payload.body->m_genNum = 0;
}

void CHULObjectHandle::VisitReferences(IPdfObjectVisitor* visitor) const
{
    if (IsShared() && visitor)
        m_payload.body->VisitReferences(visitor);
}

namespace {

// The same tag test as BodyAs, made through the public accessors for code outside the handle
// class.
CHULArrayBody* ArrayBodyOf(const CHULObjectHandle& value)
{
    return value.GetTag() == PDFOBJ_ARRAY + 1 ? static_cast<CHULArrayBody*>(value.GetBody()) : nullptr;
}

}  // namespace

bool CPdfArrayObject::InsertAt(int32_t index, const CHULObjectHandle& value)
{
    auto* array = ArrayBodyOf(m_value);
    return array && array->InsertAt(index, value);
}

bool CPdfArrayObject::SetAt(int32_t index, const CHULObjectHandle& value)
{
    auto* array = ArrayBodyOf(m_value);
    return array && array->SetAt(index, value);
}

void CPdfArrayObject::RemoveAt(int32_t index)
{
    if (auto* array = ArrayBodyOf(m_value))
        array->RemoveAt(index);
}

bool PdfIsPageDict(const CHULObjectHandle& value)
{
    // The type test comes first because DictGet would also look into a stream's dictionary; a
    // stream with Type Page is not a page.
    if (value.GetType() != PDFOBJ_DICTIONARY)
        return false;
    CHULObjectHandle type = value.DictGet(PdfNames::Type);
    return type.GetType() == PDFOBJ_NAME && type.IsNameEqual(PdfNames::Page);
}

// The shared bodies of PDF values.
#include <algorithm>
#include <cstring>

#include "hul/PdfBodies.h"
#include "hul/PdfPlatform.h"
#include "hul/PdfStream.h"
#include "hul/XRefTable.h"
#include "platform/CodePage.h"

// Holds the values behind PDF object handles: strings, streams, dictionaries, arrays and
// references. Containers keep their entries as stored, so a reference stays a reference; the plain
// getters resolve it through the owning table, while the raw ones hand it back. Dictionary entries
// sit in one sorted vector, whose order the lookups, inserts and bulk loads must all keep. The
// reference walk passes a visitor down through the containers, and PdfVisitReference fetches what
// a reference points to.
CHULStringBody::CHULStringBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation,
                               const void* bytes, int32_t length)
    : CHULObjectBody(owner, indirect, number, generation)
{
    if (bytes && length > 0)
        m_bytes.assign(static_cast<const char*>(bytes), length);
}

const char* CHULStringBody::GetText()
{
    // The text is converted on the first call and kept. The flag is separate from m_text, so a
    // failed or empty conversion is not tried again. The returned pointer belongs to this body.
    if (!m_textMade) {
        const std::u16string wide =
            PdfDecodeText(reinterpret_cast<const uint8_t*>(m_bytes.data()), static_cast<int32_t>(m_bytes.size()));
        m_text = platform::Utf16ToAnsi(wide.c_str()).value_or(std::string());
        m_textMade = true;
    }
    return m_text.c_str();
}

CHULStreamBody::CHULStreamBody(CILXRefTable* owner, bool indirect, int32_t number, int32_t generation)
    : CHULObjectBody(owner, indirect, number, generation)
{
}

CHULStreamBody::~CHULStreamBody()
{
    // The stream object and the source are counted and lose one reference here; the memory block
    // belongs to this body alone and is deleted.
    if (m_streamObject)
        m_streamObject->Release();
    if (m_source)
        m_source->Release();
    delete m_memory;
}

void CHULStreamBody::VisitReferences(IPdfObjectVisitor* visitor)
{
    // Only the dictionary is walked; the stream's data are not searched for references.
    if (!m_dict.IsNone())
        m_dict.VisitReferences(visitor);
}

// Returns a stream that carries a reference for the caller to release, or null when there is no
// data. An attached stream object comes first, then data made in memory, then the stretch of the
// source file.
CPDFStream* CHULStreamBody::GetStream()
{
    if (m_streamObject) {
        m_streamObject->AddRef();
        return m_streamObject;
    }
    if (m_memory) {
        // Data made in memory are plain until the writer deflates them.
        const std::vector<uint8_t>& bytes = m_memory->GetData();
        auto* plain = new CPDFBufferStream(bytes.data(), static_cast<int64_t>(bytes.size()));
        if (!m_memory->IsCompressed()) {
            plain->AddRef();  // the caller's
            return plain;
        }
        // Keeps the plain stream alive while the chain is built on it. This path has no decryption
        // step, unlike data from the file.
        CPdfStreamRef hold(plain);
        return PdfBuildDecodeChain(plain, GetOwner(), m_dict, m_objNum, m_genNum, 0);
    }
    if (!m_source)
        return nullptr;
    COLStream* raw = m_source->CreateDataStream(m_dataStart, m_dataLength, m_dict);
    if (!raw)
        return nullptr;
    raw->SetDocument(GetOwner());
    CPdfStreamRef hold(raw);
    if (GetOwner() == nullptr)
        return raw->BuildDecodeChain(m_dict, m_objNum, m_genNum, 0);
    // Decryption goes beneath the decode filters, because PDF data are encoded first and encrypted
    // last. The chain must therefore read bytes that are already decrypted.
    CPdfStreamRef data(GetOwner()->WrapDecryption(raw, m_dict, m_objNum, m_genNum), false);
    return PdfBuildDecodeChain(data.Get(), GetOwner(), m_dict, m_objNum, m_genNum, 0);
}

namespace {

// A dictionary's keys in the order of their text, so that every walk of a
// dictionary (its written form, its enumeration) is the same from run to run;
// the atoms' addresses differ between runs. Atoms of one text are one atom;
// two of one text (from two name tables) are told apart by their address.
bool KeyBefore(PdfNameAtom a, PdfNameAtom b)
{
    if (a == b)
        return false;
    const int order = std::strcmp(a, b);
    return order != 0 ? order < 0 : std::less<PdfNameAtom>()(a, b);
}

// Dictionaries this small are searched by address, entry by entry.
constexpr size_t kScannedEntries = 8;

}  // namespace

PdfDictEntries::const_iterator PdfDictEntries::lower(PdfNameAtom key) const
{
    // The first entry whose key is not before the given one, which is also the place to insert it.
    // It relies on m_items being sorted by KeyBefore.
    return std::lower_bound(m_items.begin(), m_items.end(), key,
                            [](const Entry& entry, PdfNameAtom k) { return KeyBefore(entry.first, k); });
}

PdfDictEntries::const_iterator PdfDictEntries::find(PdfNameAtom key) const
{
    // An atom's address is its identity, so a short dictionary needs no text comparison. Both
    // branches demand the same address, so an equal text from another name table is not a match.
    if (m_items.size() <= kScannedEntries) {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->first == key)
                return it;
        return m_items.end();
    }
    auto it = lower(key);
    return it != m_items.end() && it->first == key ? it : m_items.end();
}

size_t PdfDictEntries::erase(PdfNameAtom key)
{
    auto it = find(key);
    if (it == m_items.end())
        return 0;
    m_items.erase(it);
    return 1;
}

void PdfDictEntries::assign(PdfNameAtom key, const CHULObjectHandle& value)
{
    auto it = lower(key);
    if (it != m_items.end() && it->first == key) {
        // The constant iterator is turned into an index to reach the entry for writing.
        m_items[it - m_items.begin()].second = value;
        return;
    }
    m_items.emplace(m_items.begin() + (it - m_items.begin()), key, value);
}

// Moves the pairs from position from onward into the dictionary and cuts them off the vector,
// leaving the earlier ones in place. A repeated key ends with its last value.
void PdfDictEntries::assign_all(std::vector<Entry>& pairs, size_t from)
{
    const auto first = pairs.begin() + static_cast<std::ptrdiff_t>(std::min(from, pairs.size()));
    auto byKey = [](const Entry& a, const Entry& b) { return KeyBefore(a.first, b.first); };
    if (m_items.empty()) {
        // In key order, the last pair of each key kept: few pairs are
        // sorted in place, many through the library's merge.
        if (pairs.end() - first <= 24) {
            for (auto it = first; it != pairs.end(); ++it)
                for (auto at = it; at != first && byKey(*at, *(at - 1)); --at)
                    std::iter_swap(at, at - 1);
        } else {
            std::stable_sort(first, pairs.end(), byKey);
        }
        m_items.reserve(static_cast<size_t>(pairs.end() - first));
        for (auto it = first; it != pairs.end(); ++it) {
            // Equal keys are now neighbours, so the later value replaces the earlier. A=1, B=2,
            // A=3 is sorted to A=1, A=3, B=2 and stored as A=3, B=2.
            if (!m_items.empty() && m_items.back().first == it->first)
                m_items.back().second = std::move(it->second);
            else
                m_items.push_back(std::move(*it));
        }
    } else {
        for (auto it = first; it != pairs.end(); ++it)
            assign(it->first, it->second);
    }
    pairs.erase(first, pairs.end());
}

CHULObjectHandle CHULDictBody::GetRaw(PdfNameAtom key) const
{
    // A missing key gives the null object, just as a key that holds null does; the two cannot be
    // told apart here.
    auto it = m_entries.find(key);
    return it != m_entries.end() ? it->second : CHULObjectHandle::Null();
}

CHULObjectHandle CHULDictBody::Get(PdfNameAtom key) const
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return CHULObjectHandle::Null();
    return it->second.Resolved(GetOwner());
}

bool CHULDictBody::HasType(PdfNameAtom atom) const
{
    // Get resolves the value, so a Type given through a reference is recognised too.
    CHULObjectHandle type = Get(PdfNames::Type);
    return type.GetType() == PDFOBJ_NAME && type.IsNameEqual(atom);
}

bool CHULDictBody::Set(PdfNameAtom key, const CHULObjectHandle& value)
{
    // A null value is stored like any other and does not remove the key.
    m_entries.assign(key, value);
    return true;
}

// Calls proc in key order and stops with false as soon as proc returns false. The loop walks the
// entries in place, so proc must not add or remove keys of this dictionary.
bool CHULDictBody::Enumerate(PdfDictEnumProc proc, void* user, bool resolved) const
{
    for (const auto& [key, value] : m_entries) {
        if (!proc(key, resolved ? value.Resolved(GetOwner()) : value, user))
            return false;
    }
    return true;
}

void CHULDictBody::VisitReferences(IPdfObjectVisitor* visitor)
{
    for (const auto& entry : m_entries)
        entry.second.VisitReferences(visitor);
}

CHULObjectHandle CHULArrayBody::GetAtRaw(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_items.size()))
        return CHULObjectHandle::Null();
    return m_items[index];
}

CHULObjectHandle CHULArrayBody::GetAt(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_items.size()))
        return CHULObjectHandle::Null();
    return m_items[index].Resolved(GetOwner());
}

bool CHULArrayBody::InsertAt(int32_t index, const CHULObjectHandle& value)
{
    // An index equal to the size is allowed and appends.
    if (index < 0 || index > static_cast<int32_t>(m_items.size()))
        return false;
    m_items.insert(m_items.begin() + index, value);
    return true;
}

bool CHULArrayBody::SetAt(int32_t index, const CHULObjectHandle& value)
{
    if (index < 0)
        return false;
    if (index < static_cast<int32_t>(m_items.size())) {
        m_items[index] = value;
        return true;
    }
    // Writing past the end fills the gap with nulls. For 2 items and index 5, items 2 to 4 become
    // null, the value becomes item 5 and the size is 6.
    m_items.resize(index, CHULObjectHandle::Null());
    m_items.push_back(value);
    return true;
}

void CHULArrayBody::RemoveAt(int32_t index)
{
    // An index out of range is ignored. Later items move down by one, so a loop that removes
    // several should run from the end.
    if (index >= 0 && index < static_cast<int32_t>(m_items.size()))
        m_items.erase(m_items.begin() + index);
}

void CHULArrayBody::VisitReferences(IPdfObjectVisitor* visitor)
{
    if (!visitor)
        return;
    for (const auto& item : m_items)
        if (!item.IsNone())
            item.VisitReferences(visitor);
}

void CHULRefBody::VisitReferences(IPdfObjectVisitor* visitor)
{
    PdfVisitReference(visitor, m_refNum, m_refGen);
}

void PdfVisitReference(IPdfObjectVisitor* visitor, int32_t number, int32_t generation)
{
    // The visitor is asked before the object is fetched, so a refused reference costs no loading.
    if (!visitor || !visitor->Accept(number, generation))
        return;
    CILXRefTable* table = visitor->GetXRef();
    if (!table)
        return;
    CHULObjectHandle value;
    table->FetchObject(&value, number, generation);
    // A page dictionary is not entered, so a walk that meets a link to a page does not spread into
    // that page.
    if (value.IsNone() || value.IsNull() || PdfIsPageDict(value))
        return;
    visitor->Visit(value);
}

// Appends the object number to the BaseFont of a Type 1 font, so that MyFont in object 12 becomes
// MyFont+12. True means that the value is a Type 1 font dictionary, even when its name was left
// alone. The handle is const, but the dictionary it refers to is changed.
bool PdfRenameType1BaseFont(const CHULObjectHandle& value, int32_t number, CPdfNameTable* names)
{
    static const char* const kStandard14[] = {
        "Courier",   "Courier-Bold",     "Courier-Oblique", "Courier-BoldOblique", "Helvetica",
        "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique", "Times-Roman", "Times-Bold",
        "Times-Italic", "Times-BoldItalic", "Symbol",       "ZapfDingbats"};
    if (value.GetType() != PDFOBJ_DICTIONARY || !value.DictHasType(PdfNames::Font))
        return false;
    CHULObjectHandle subtype = value.DictGet(PdfNames::Subtype);
    if (subtype.GetType() != PDFOBJ_NAME || !subtype.IsNameEqual(PdfNames::Type1))
        return false;
    CHULObjectHandle base = value.DictGet(PdfNames::BaseFont);
    if (base.GetType() != PDFOBJ_NAME || names == nullptr)
        return true;
    std::string name = base.GetName();
    // The standard fonts are known by their exact names, so these must stay as they are.
    for (const char* standard : kStandard14)
        if (name == standard)
            return true;
    const std::string digits = std::to_string(number);
    if (name.size() + digits.size() > 127)
        name.resize(125 - digits.size());
    name += "+" + digits;
    CHULObjectHandle renamed;
    renamed.InitName(names->Intern(name.c_str()));
    value.DictSet(PdfNames::BaseFont, renamed);
    return true;
}

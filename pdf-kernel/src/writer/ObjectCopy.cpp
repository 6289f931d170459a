// Collecting, numbering and writing the objects a copied value reaches.
#include "writer/ObjectCopy.h"

#include <cstring>
#include <string>

#include "hul/PdfBodies.h"
#include "hul/PdfStream.h"
#include "hul/XRefTable.h"

namespace {

// The null test comes first because strcmp needs a real string.
bool IsCryptName(const CHULObjectHandle& value)
{
    return value.GetType() == PDFOBJ_NAME && value.GetName() && std::strcmp(value.GetName(), "Crypt") == 0;
}

// A stream dictionary without a leading Crypt filter (its parameters too).
void DropCryptFilter(const CHULObjectHandle& dict)
{
    // With a single filter name, DecodeParms belongs to that filter alone, so both entries go.
    CHULObjectHandle filter = dict.DictGet(PdfNames::Filter);
    if (IsCryptName(filter)) {
        dict.DictRemove(PdfNames::Filter);
        dict.DictRemove(PdfNames::DecodeParms);
        return;
    }
    if (filter.GetType() != PDFOBJ_ARRAY || !IsCryptName(filter.ArrayGetAt(0)))
        return;
    // The arrays are copied before the removal so that those of the source document stay as they
    // are. Filters and parameters match by position: [Crypt FlateDecode] becomes [FlateDecode],
    // and the parameters must lose their first element too.
    CPdfArrayObject filters(PdfCopyArray(filter));
    filters.RemoveAt(0);
    dict.DictSet(PdfNames::Filter, filters.GetValue());
    CHULObjectHandle params = dict.DictGet(PdfNames::DecodeParms);
    if (params.GetType() == PDFOBJ_ARRAY) {
        CPdfArrayObject copy(PdfCopyArray(params));
        copy.RemoveAt(0);
        dict.DictSet(PdfNames::DecodeParms, copy.GetValue());
    }
}

// Appends to out without clearing it. False means that the stream was missing or could not be
// rewound.
bool ReadAll(CPDFStream* stream, std::string* out)
{
    if (!stream || !stream->Rewind())
        return false;
    uint8_t buffer[65536];
    int64_t got = 0;
    while (stream->Read(buffer, sizeof(buffer), &got) && got > 0)
        out->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
    stream->Close();
    return true;
}

// A stream whose data lie in the source file: its stored bytes, deciphered.
bool WriteFileStream(CPdfObjectWriter* writer, CHULStreamBody* body, IPdfRenumberMap* map)
{
    CILXRefTable* owner = body->GetOwner();
    // Length and perhaps the filters change below, so this works on a copy of the dictionary.
    CHULObjectHandle dict = PdfCopyDict(body->m_dict);
    std::string data;
    COLStream* raw = body->m_source->CreateDataStream(body->m_dataStart, body->m_dataLength, body->m_dict);
    if (raw) {
        raw->SetDocument(owner);
        CPdfStreamRef hold(raw);
        // Only the encryption is undone; other filters such as FlateDecode stay applied. The key
        // of an object can depend on its number, so the source's numbers are passed, not the new
        // one. The Crypt filter has to go because the bytes written are no longer enciphered.
        if (owner && owner->GetDocumentKey()) {
            CPdfStreamRef plain(owner->WrapDecryption(raw, body->m_dict, body->m_objNum, body->m_genNum), false);
            ReadAll(plain.Get(), &data);
            DropCryptFilter(dict);
        } else {
            ReadAll(raw, &data);
        }
    }
    // Length is taken from the bytes at hand because deciphering can shrink them: AES data lose
    // their 16-byte initialization vector and the padding.
    CHULObjectHandle length;
    length.InitInteger(static_cast<int32_t>(data.size()));
    dict.DictSet(PdfNames::Length, length);
    dict.WriteTo(writer->Output(), map);
    writer->Put("stream\r\n");
    writer->Put(data);
    return writer->Put("\r\nendstream\r");
}

}  // namespace

// ---- number map ----

void CPdfNumberMap::Add(int32_t oldNumber, int32_t oldGeneration, int32_t newNumber, int32_t newGeneration)
{
    // The first mapping of an old number wins. The reverse map is filled only when the insertion
    // took place, which keeps both directions in step.
    if (m_byOld.emplace(oldNumber, newNumber).second)
        m_byNew[newNumber] = {oldNumber, oldGeneration};
    (void)newGeneration;
}

// Translates a reference during writing; the generation is ignored, and the new one is 0 in every
// case. Unlike Find, it can allocate: with a miss source set, unknown numbers all turn into one
// shared number instead of failing.
bool CPdfNumberMap::Lookup(int32_t number, int32_t, int32_t* newNumber, int32_t* newGeneration)
{
    auto it = m_byOld.find(number);
    if (it != m_byOld.end()) {
        *newNumber = it->second;
    } else {
        if (!m_missWriter || !m_missSlot)
            return false;
        // 0 marks the slot as unused. The number is allocated at the first miss and kept in the
        // slot, so the next miss, also in another map with the same slot, gets it again.
        if (*m_missSlot == 0)
            *m_missSlot = m_missWriter->Allocate();
        *newNumber = *m_missSlot;
    }
    *newGeneration = 0;
    return true;
}

bool CPdfNumberMap::Find(int32_t number, int32_t* newNumber) const
{
    auto it = m_byOld.find(number);
    if (it == m_byOld.end())
        return false;
    if (newNumber)
        *newNumber = it->second;
    return true;
}

bool CPdfNumberMap::ReverseLookup(int32_t newNumber, int32_t, int32_t* oldNumber, int32_t* oldGeneration) const
{
    auto it = m_byNew.find(newNumber);
    if (it == m_byNew.end())
        return false;
    *oldNumber = it->second.first;
    *oldGeneration = it->second.second;
    return true;
}

void CPdfNumberMap::Remove(int32_t oldNumber, int32_t)
{
    auto it = m_byOld.find(oldNumber);
    if (it == m_byOld.end())
        return;
    // The reverse entry goes first, while the iterator still holds the new number.
    m_byNew.erase(it->second);
    m_byOld.erase(it);
}

// The old parent is tested before the base map because it is excluded from collecting and would
// otherwise count as a miss. If the source page has parent 12, its reference to 12 comes out as
// the new page tree.
bool CPdfParentMap::Lookup(int32_t number, int32_t generation, int32_t* newNumber, int32_t* newGeneration)
{
    if (number == m_parent) {
        *newNumber = m_tree;
        *newGeneration = 0;
        return true;
    }
    return m_base && m_base->Lookup(number, generation, newNumber, newGeneration);
}

// ---- collector ----

bool CPdfObjectCollector::Add(int32_t number, int32_t generation)
{
    // Gives each number at most one entry, which also ends the walk on cyclic references. An
    // excluded number is not marked as seen.
    if (m_excluded.count(number) || !m_seen.insert(number).second)
        return false;
    PdfObjectEntry entry;
    entry.objNum = number;
    entry.genNum = generation;
    m_collected.push_back(std::move(entry));
    return true;
}

bool CPdfObjectCollector::AddWithValue(int32_t number, int32_t generation, const CHULObjectHandle& value)
{
    if (!Add(number, generation))
        return false;
    m_collected.back().value = value;
    return true;
}

void CPdfObjectCollector::Exclude(int32_t number, int32_t)
{
    m_excluded.insert(number);
}

// The caller's own fetch function has precedence over the cross-reference table. An object that is
// null counts as not found.
bool CPdfObjectCollector::Fetch(int32_t number, int32_t generation, CHULObjectHandle* out)
{
    if (m_fetch && m_fetch(number, generation, out))
        return true;
    if (!m_table || number <= 0)
        return false;
    m_table->FetchObject(out, number, generation);
    return !out->IsNone() && !out->IsNull();
}

// Starts a walk. A direct value is walked without getting an entry, and an indirect one seen
// before is not walked again. The page test of Reach does not apply here, so a page passed in is
// walked while pages it merely refers to are not.
void CPdfObjectCollector::Visit(const CHULObjectHandle& value)
{
    if (value.IsNone())
        return;
    if (value.IsIndirect()) {
        if (!AddWithValue(value.GetObjNum(), value.GetGenNum(), value))
            return;
    }
    m_pending.push_back(value);
    Walk();
}

// Takes only indirect values, and tells the caller whether the object was new to the collector.
bool CPdfObjectCollector::VisitWithValue(const CHULObjectHandle& value)
{
    if (value.IsNone() || !value.IsIndirect())
        return false;
    if (!AddWithValue(value.GetObjNum(), value.GetGenNum(), value))
        return false;
    m_pending.push_back(value);
    Walk();
    return true;
}

// A member of a walked value: a reference or an object of its own is
// collected (and walked unless it is a page), a direct container walked.
void CPdfObjectCollector::Reach(const CHULObjectHandle& member)
{
    const int32_t type = member.GetType();
    if (type == PDFOBJ_REFERENCE) {
        const int32_t number = member.GetRefObjNum();
        const int32_t generation = member.GetRefGenNum();
        // The entry is made before the skip test: an object already in the output stays listed,
        // but its members are not walked again.
        if (!Add(number, generation))
            return;
        if (m_skip && m_skip(number))
            return;
        CHULObjectHandle object;
        // On failure the entry stays without a value, and GetObject tries the fetch again later.
        if (!Fetch(number, generation, &object))
            return;
        m_collected.back().value = object;
        // Without this test a link to another page would pull in that page's whole content. The
        // page still has its entry and so receives a number the link can use.
        if (m_walkPages || !PdfIsPageDict(object))
            m_pending.push_back(object);
        return;
    }
    if (member.IsIndirect()) {
        if (!AddWithValue(member.GetObjNum(), member.GetGenNum(), member))
            return;
        if (m_skip && m_skip(member.GetObjNum()))
            return;
        if (m_walkPages || !PdfIsPageDict(member))
            m_pending.push_back(member);
        return;
    }
    if (type == PDFOBJ_DICTIONARY || type == PDFOBJ_ARRAY || type == PDFOBJ_STREAM)
        m_pending.push_back(member);
}

// Uses a list of its own instead of recursion, so deep nesting does not use up the call stack. The
// value is moved out before its members are looked at, because Reach may append to the same list.
void CPdfObjectCollector::Walk()
{
    while (!m_pending.empty()) {
        CHULObjectHandle value = std::move(m_pending.back());
        m_pending.pop_back();
        const int32_t type = value.GetType();
        if (type == PDFOBJ_DICTIONARY || type == PDFOBJ_STREAM) {
            const int32_t count = value.DictGetCount();
            // Raw values are needed here: Reach must see the reference itself to learn the
            // object's number.
            for (int32_t i = 0; i < count; ++i)
                Reach(value.DictGetRawValueAt(i));
        } else if (type == PDFOBJ_ARRAY) {
            const int32_t count = value.ArrayGetCount();
            for (int32_t i = 0; i < count; ++i)
                Reach(value.ArrayGetRawAt(i));
        }
    }
}

// False for an excluded entry as well as past the end, so a loop must run to GetCount and not stop
// at the first false.
bool CPdfObjectCollector::GetEntry(size_t index, int32_t* number, int32_t* generation) const
{
    if (index >= m_collected.size())
        return false;
    *number = m_collected[index].objNum;
    *generation = m_collected[index].genNum;
    return !m_excluded.count(*number);
}

bool CPdfObjectCollector::GetObject(size_t index, CHULObjectHandle* out)
{
    out->Clear();
    if (index >= m_collected.size())
        return false;
    const PdfObjectEntry& entry = m_collected[index];
    // The value kept from the walk is preferred; the fetch serves entries that were added by
    // number only.
    if (!entry.value.IsNone())
        *out = entry.value;
    else if (!Fetch(entry.objNum, entry.genNum, out))
        out->Clear();
    if (out->IsNone() || out->IsNull()) {
        out->Clear();
        return false;
    }
    return true;
}

// ---- values ----

CHULObjectHandle PdfCopyDict(const CHULObjectHandle& dict, bool indirect, int32_t number, int32_t generation)
{
    // Rebuilds the top level only. Entries are taken raw, so references stay references and are
    // renumbered when the copy is written.
    CHULObjectHandle copy;
    copy.InitDictionary(dict.GetOwner(), indirect, number, generation);
    const int32_t count = dict.DictGetCount();
    for (int32_t i = 0; i < count; ++i)
        copy.DictSet(dict.DictGetKeyAt(i), dict.DictGetRawValueAt(i));
    return copy;
}

CHULObjectHandle PdfCopyArray(const CHULObjectHandle& array)
{
    CHULObjectHandle copy;
    copy.InitArray(array.GetOwner(), false, 0, 0);
    const int32_t count = array.ArrayGetCount();
    copy.ArrayReserve(count);
    for (int32_t i = 0; i < count; ++i)
        copy.ArrayAdd(array.ArrayGetRawAt(i));
    return copy;
}

// Writes one complete object under its new number, with generation 0.
bool PdfWriteObject(CPdfObjectWriter* writer, int32_t number, const CHULObjectHandle& value, IPdfRenumberMap* map)
{
    if (writer->Failed() || value.IsNone())
        return false;
    // The offset must be recorded before the first byte, since the cross-reference entry points to
    // the object's number.
    writer->RecordOffset(number, 0);
    writer->Put(PdfNumberText(number) + " 0 obj\r");
    CHULObjectBody* body = value.GetBody();
    // A stream whose data still lie in the source file needs its bytes fetched and perhaps
    // deciphered; other bodies write themselves.
    if (body && body->GetBodyKind() == PDFOBJ_STREAM && static_cast<CHULStreamBody*>(body)->m_source)
        WriteFileStream(writer, static_cast<CHULStreamBody*>(body), map);
    else if (body)
        body->WriteBody(writer->Output(), map);
    else
        value.WriteTo(writer->Output(), map);
    return writer->Put("endobj\r");
}

// ---- page copying ----

void CPdfPageCopier::PrepareCollector(CPdfObjectCollector* collector, CPdfNumberMap* map, int32_t parent)
{
    // Excluding the parent keeps the walk from climbing into the source's page tree and from there
    // to its other pages.
    if (parent != 0)
        collector->Exclude(parent, 0);
    CPdfObjectWriter* writer = m_writer;
    // Having a number is not enough to skip an object: a page linked to earlier has one before it
    // is written. The function holds the map and the writer by pointer, so both must outlive the
    // collector's walk.
    collector->SetSkip([writer, map](int32_t number) {
        int32_t mapped = 0;
        return map->Find(number, &mapped) && writer->IsWritten(mapped);
    });
}

bool CPdfPageCopier::AssignNumbers(CPdfObjectCollector* collector, CPdfNumberMap* map)
{
    for (size_t i = 0; i < collector->GetCount(); ++i) {
        int32_t number = 0;
        int32_t generation = 0;
        // An object mapped by an earlier page keeps its number, so a font shared by two pages is
        // referred to by the same number in both.
        if (!collector->GetEntry(i, &number, &generation) || map->Find(number, nullptr))
            continue;
        map->Add(number, generation, m_writer->Allocate(), 0);
    }
    return true;
}

bool CPdfPageCopier::WritePage(const CHULObjectHandle& page, int32_t parent, CPdfNumberMap* map, int32_t* outNumber)
{
    if (page.IsNone() || !map)
        return false;
    int32_t number = 0;
    // The number may exist already, from a link on a page copied earlier; using it again makes
    // that link meet this page.
    if (!map->Find(page.GetObjNum(), &number)) {
        number = m_writer->Allocate();
        map->Add(page.GetObjNum(), page.GetGenNum(), number, 0);
    }
    if (outNumber)
        *outNumber = number;
    // The number has been handed out by now, so the caller gets it even when the page is not
    // written a second time.
    if (m_writer->IsWritten(number))
        return false;
    // Only pages are written through this map; the other objects use the plain one.
    CPdfParentMap pageMap(map, parent, m_pageTree);
    return PdfWriteObject(m_writer, number, page, &pageMap);
}

bool CPdfPageCopier::WriteCollected(CPdfObjectCollector* collector, CPdfNumberMap* map)
{
    CPdfNameTable* names = collector->GetXRef() ? collector->GetXRef()->GetNameTable() : nullptr;
    for (size_t i = 0; i < collector->GetCount() && !m_writer->Failed(); ++i) {
        int32_t number = 0;
        int32_t generation = 0;
        int32_t mapped = 0;
        if (!collector->GetEntry(i, &number, &generation) || !map->Find(number, &mapped) ||
            m_writer->IsWritten(mapped))
            continue;
        CHULObjectHandle value;
        // Pages are left to WritePage, which redirects their Parent.
        if (!collector->GetObject(i, &value) || PdfIsPageDict(value))
            continue;
        if (value.GetType() == PDFOBJ_DICTIONARY && value.DictHasType(PdfNames::Font)) {
            // The renamed font is a copy: the source keeps its name.
            CHULObjectHandle copy = PdfCopyDict(value);
            // The counter advances only after a rename that took place, so the next renamed font
            // gets a different count.
            if (PdfRenameType1BaseFont(copy, m_fontCounter, names)) {
                ++m_fontCounter;
                value = copy;
            }
        }
        PdfWriteObject(m_writer, mapped, value, map);
    }
    return !m_writer->Failed();
}

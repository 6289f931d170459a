// Rebuilding the cross-reference table from the file's own lines.
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "../PdfWhite.h"
#include "hul/PdfParser.h"
#include "hul/XRefTable.h"

namespace {

constexpr int32_t kLineBytes = 256;

// "n g obj" at the start of a line: the numbers, or false.
bool ParseObjectLine(const char* line, int64_t* number, int64_t* generation)
{
    const char* p = line;
    auto digits = [&p](int64_t* value) {
        const char* begin = p;
        *value = 0;
        while (*p >= '0' && *p <= '9') {
            if (*value < (int64_t{1} << 40))
                *value = *value * 10 + (*p - '0');
            ++p;
        }
        return p > begin;
    };
    auto white = [&p] {
        const char* begin = p;
        while (*p && IsWhite(static_cast<uint8_t>(*p)))
            ++p;
        return p > begin;
    };
    return digits(number) && white() && digits(generation) && white() && std::strncmp(p, "obj", 3) == 0;
}

}  // namespace

namespace {

// Calls onObject(offset, number, generation) for every object line and
// onTrailer(offset) for every "trailer" line, offsets from the header.
void ScanLines(CPDFFileDataStream* file, int64_t headerOffset,
               const std::function<void(int64_t, int64_t, int64_t)>& onObject,
               const std::function<void(int64_t)>& onTrailer, bool* sawStreamTables = nullptr,
               int64_t* lastEndObj = nullptr)
{
    CPdfStreamRef hold(new CPDFFileDataStream(file->GetFile(), headerOffset, -1, file->GetFileLimit(),
                                              CHULObjectHandle(), 65536));
    CPDFStream* in = hold.Get();
    in->Rewind();
    char line[kLineBytes];
    for (;;) {
        const int64_t offset = in->GetPos() - headerOffset;
        if (!in->ReadLine(line, kLineBytes))
            break;
        // Object and cross-reference streams name their type within their first lines.
        if (sawStreamTables != nullptr && !*sawStreamTables &&
            (std::strstr(line, "/ObjStm") != nullptr || std::strstr(line, "/XRef") != nullptr))
            *sawStreamTables = true;
        if (lastEndObj != nullptr && std::strstr(line, "endobj") != nullptr)
            *lastEndObj = offset;
        if (std::strncmp(line, "trailer", 7) == 0) {
            onTrailer(offset);
        } else if (line[0] >= '0' && line[0] <= '9') {
            int64_t number = 0;
            int64_t generation = 0;
            if (ParseObjectLine(line, &number, &generation))
                onObject(offset, number, generation);
        }
    }
}

}  // namespace

bool CILXRefTable::ConstructXRef()
{
    bool found = false;
    bool streamTables = false;
    int64_t lastEndObj = -1;
    std::vector<std::pair<int64_t, int32_t>> lines;  // (offset, number) of every object line, in file order
    ScanLines(
        m_stream, m_headerOffset,
        [this, &lines](int64_t offset, int64_t number, int64_t generation) {
            if (number > kMaxObjects || generation > 65535 || offset > INT32_MAX)
                return;  // beyond the table: damage, not an entry
            if (m_entries.empty() && m_sparse.empty())
                m_size = 0;
            if (number >= m_size)
                m_size = static_cast<int32_t>(number) + 1;
            XRefEntry* entry = SetEntry(static_cast<int32_t>(number));
            entry->offset = static_cast<int32_t>(offset);
            entry->number = static_cast<int32_t>(number);
            entry->generation = static_cast<int32_t>(generation);
            entry->type = 1;
            entry->cached.Clear();
            lines.emplace_back(offset, static_cast<int32_t>(number));
        },
        [this, &found](int64_t offset) {
            std::unique_ptr<CPDFParser> parser(MakeParserAt(offset + 8));
            CHULObjectHandle trailer;
            parser->GetObject(&trailer, nullptr, false, 0, 0);
            if (trailer.GetType() != PDFOBJ_DICTIONARY)
                return;
            CHULObjectHandle root = trailer.DictGetRaw(PdfNames::Root);
            if (root.GetType() == PDFOBJ_REFERENCE) {
                m_trailer = trailer;
                m_rootNum = root.GetRefObjNum();
                m_rootGen = root.GetRefGenNum();
                found = true;
            } else if (!found) {
                m_trailer = trailer;
            }
        },
        &streamTables, &lastEndObj);
    // Files of classic tables alone need no look into their objects. A file
    // that ends inside its last object (cut short) gets no trailer made for it.
    const bool cutInsideObject = !lines.empty() && lastEndObj < lines.back().first;
    if (!found || streamTables)
        RecoverFromScannedObjects(lines, &found, cutInsideObject);
    return found;
}

// What the scan's objects give beyond their own entries: the members of
// object streams (an object line of the same number keeps its own entry,
// a later stream's member replaces an earlier one's), and, when no trailer
// names a catalog, the last cross-reference stream that does (the trailer
// of files that have no "trailer" line), else the last catalog met unless
// the file ends inside an object.
void CILXRefTable::RecoverFromScannedObjects(const std::vector<std::pair<int64_t, int32_t>>& lines, bool* found,
                                             bool cutInsideObject)
{
    std::vector<bool> direct;
    for (const auto& line : lines) {
        if (static_cast<size_t>(line.second) >= direct.size())
            direct.resize(static_cast<size_t>(line.second) + 1, false);
        direct[static_cast<size_t>(line.second)] = true;
    }
    const bool encrypted = m_trailer.GetType() == PDFOBJ_DICTIONARY && m_trailer.DictHasKey(PdfNames::Encrypt);
    CHULObjectHandle lastXRef;
    int32_t catalog = -1;
    int32_t catalogGen = 0;
    for (const auto& [offset, number] : lines) {
        const XRefEntry* entry = EntryAt(number);
        if (entry == nullptr || entry->type != 1 || entry->offset != offset)
            continue;  // a later line of the number holds it
        CHULObjectHandle value;
        ParseObjectAt(&value, offset, number, entry->generation);
        if (value.GetType() == PDFOBJ_STREAM) {
            if (value.DictHasType(PdfNames::XRef)) {
                m_xrefStreamNums.insert(number);
                if (value.GetStreamDict().DictGetRaw(PdfNames::Root).GetType() == PDFOBJ_REFERENCE)
                    lastXRef = value.GetStreamDict();
            } else if (value.DictHasType(PdfNames::ObjStm) && !encrypted) {
                // Members of a stream that is itself damaged stay unknown.
                if (PdfObjectStreamMembers* stream = ObjectStreamMembers(number))
                    for (size_t index = 0; index < stream->members.size(); ++index) {
                        const int32_t member = stream->members[index].first;
                        if (member <= 0 || member > kMaxObjects || member == number ||
                            (static_cast<size_t>(member) < direct.size() && direct[static_cast<size_t>(member)]))
                            continue;
                        XRefEntry* slot = SetEntry(member);
                        if (slot == nullptr)
                            continue;
                        slot->type = 2;
                        slot->number = number;
                        slot->index = static_cast<int32_t>(index);
                        slot->offset = -1;
                        slot->generation = 0;
                        slot->cached.Clear();
                        if (member >= m_size)
                            m_size = member + 1;
                    }
            }
        } else if (value.GetType() == PDFOBJ_DICTIONARY && value.DictHasType(PdfNames::Catalog)) {
            catalog = number;
            catalogGen = entry->generation;
        }
    }
    if (*found)
        return;
    if (lastXRef.GetType() == PDFOBJ_DICTIONARY) {
        const CHULObjectHandle root = lastXRef.DictGetRaw(PdfNames::Root);
        m_trailer = lastXRef;
        m_rootNum = root.GetRefObjNum();
        m_rootGen = root.GetRefGenNum();
        *found = true;
        return;
    }
    if (cutInsideObject)
        return;  // a truncated file: its catalog's tree may name what was cut off
    if (catalog < 0) {
        // A catalog inside an object stream.
        for (int32_t number = 1; number < m_size && catalog < 0; ++number) {
            const XRefEntry* entry = EntryAt(number);
            if (entry == nullptr || entry->type != 2)
                continue;
            CHULObjectHandle value;
            FetchObject(&value, number, 0);
            if (value.GetType() == PDFOBJ_DICTIONARY && value.DictHasType(PdfNames::Catalog))
                catalog = number;
        }
    }
    if (catalog < 0)
        return;
    // A trailer of the catalog alone (an Info or ID of the lost trailer is not known).
    CHULObjectHandle trailer;
    trailer.InitDictionary(this, false, 0, 0);
    CHULObjectHandle root;
    root.InitRef(catalog, catalogGen);
    trailer.DictSet(PdfNames::Root, root);
    m_trailer = trailer;
    m_rootNum = catalog;
    m_rootGen = catalogGen;
    *found = true;
}

void CILXRefTable::BuildRepairIndex()
{
    if (m_repairIndexBuilt)
        return;
    m_repairIndexBuilt = true;
    ScanLines(
        m_stream, m_headerOffset,
        [this](int64_t offset, int64_t number, int64_t generation) {
            if (number <= kMaxObjects && generation <= 65535 && offset <= INT32_MAX)
                m_repairIndex[static_cast<int32_t>(number)] = {static_cast<int32_t>(offset),
                                                               static_cast<int32_t>(generation)};
        },
        [](int64_t) {});
}

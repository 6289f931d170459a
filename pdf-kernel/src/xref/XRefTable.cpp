// The cross-reference table: sections, trailer, object fetches.
#include "hul/XRefTable.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "../PdfWhite.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfParser.h"

namespace {

// Bytes at the end of the file searched for "startxref".
constexpr int64_t kTailSize = 1024;
// Nested fetches (a Length that refers to another object, object streams).
constexpr int32_t kMaxFetchDepth = 32;
// How far beyond the dense entries a number may lie and still extend them.
constexpr int32_t kDenseStep = 65536;
// Width of one field of a cross-reference stream row.
constexpr int32_t kMaxFieldWidth = 8;

// Reads "n g obj" from the parser; on success the parser stands on the
// object's first token.
bool ReadObjectHeader(CPDFParser* parser, int32_t* number, int32_t* generation)
{
    // The parser shows two tokens at a time. For "12 0 obj <<" these are 12 and 0, and both values
    // are copied out before the first Shift moves the window.
    const CHULObjectHandle& n = parser->Current();
    const CHULObjectHandle& g = parser->Next();
    if (n.GetType() != PDFOBJ_INTEGER || g.GetType() != PDFOBJ_INTEGER)
        return false;
    *number = n.GetInteger();
    *generation = g.GetInteger();
    parser->Shift();
    if (!parser->Next().IsMarker(PDFMARK_OBJ))
        return false;
    // Two shifts drop the generation and "obj", leaving "<<" as the current token in that example.
    parser->Shift();
    parser->Shift();
    return true;
}

bool IsXRefStream(const CHULObjectHandle& value)
{
    return value.GetType() == PDFOBJ_STREAM && value.DictHasType(PdfNames::XRef);
}

}  // namespace

bool CILXRefTable::ReadObjectHeaderAt(CPDFParser* parser, int32_t* number, int32_t* generation)
{
    return ReadObjectHeader(parser, number, generation);
}

// Loading goes from the trailer through the chain of sections to a check of the root, with a full
// scan as the fallback, and ends with the encryption dictionary. No password is tried here; that
// is left to Authenticate.
CILXRefTable::CILXRefTable(CPDFFileDataStream* stream, bool cacheStreams)
    : m_nameTable(new CPdfNameTable()), m_cacheStreams(cacheStreams), m_stream(stream),
      m_headerOffset(stream->GetStart())
{
    m_imageColorMaps = std::make_unique<CPdfImageColorMapCache>();
    m_nameTable->AddRef();
    m_stream->AddRef();
    m_stream->SetDocument(this);
    // Each filter kind starts out mapped to itself, until SetFilterKind changes one.
    for (int32_t kind = 0; kind < 13; ++kind)
        m_filterKinds[kind] = kind;

    DetectLinearized();
    int64_t offset = ReadTrailer();
    if (offset > 0 && m_ok) {
        // Each call reads one section and moves offset to the one before it, so the newest section
        // comes first.
        while (ReadXRef(&offset)) {
        }
    } else {
        m_ok = false;
    }
    // Sections that read but lead nowhere (a cross-reference stream whose
    // rows are damaged) are rebuilt as a missing table is.
    if (!m_ok || m_rootNum < 0 || !RootIsReadable()) {
        // All that the sections left behind has to go before the scan. An entry that is already
        // filled is kept by the section readers, and old section offsets would count as read.
        ClearEntries();
        m_xrefStreamNums.clear();
        m_sectionsRead.clear();
        m_objectStreams.clear();
        m_objectStreamBytes = 0;
        m_size = 0;
        m_trailer.Clear();
        m_rootNum = -1;
        // The scan's result replaces the earlier failure, so a damaged file can still end up
        // usable.
        m_ok = ConstructXRef();
        m_repaired = true;
    }
    if (!m_ok)
        return;
    // Encrypted with another handler, or Encrypt not a dictionary: not usable.
    if (ReadEncryption() && !m_standard)
        m_ok = false;
}

// The root entry leads to a dictionary: parsed from its offset (nothing is
// cached: the key is not known yet), or from its object stream unless the
// file is encrypted (read later, once the key is known).
bool CILXRefTable::RootIsReadable()
{
    // A missing or free entry (type 0) cannot be the root.
    const XRefEntry* entry = GetEntry(m_rootNum);
    if (entry == nullptr || entry->type == 0)
        return false;
    CHULObjectHandle root;
    if (entry->type == 1) {
        // When the offset is wrong, ParseObjectAt looks the object up in a scan of the file, so
        // the root may count as readable although its table row is off.
        ParseObjectAt(&root, entry->offset, m_rootNum, entry->generation);
    } else if (entry->type == 2) {
        if (m_trailer.GetType() == PDFOBJ_DICTIONARY && m_trailer.DictHasKey(PdfNames::Encrypt))
            return true;
        LoadObjectStream(m_rootNum, &root);
    }
    return root.GetType() == PDFOBJ_DICTIONARY;
}

CILXRefTable::~CILXRefTable()
{
    m_imageColorMaps.reset();
    // Cached values may hold bodies that point here: drop them first.
    for (auto& entry : m_entries)
        entry.cached.Clear();
    for (auto& entry : m_sparse)
        entry.second.cached.Clear();
    // The handles are cleared while the stream and the name table are still held, as the values
    // may depend on both.
    m_trailer.Clear();
    m_linearizationDict.Clear();
    m_xrefStmDict.Clear();
    m_currentXRefStm.Clear();
    m_stream->Release();
    m_nameTable->Release();
}

CPdfImageColorMapCache* CILXRefTable::GetImageColorMaps()
{
    return m_imageColorMaps.get();
}

const XRefEntry* CILXRefTable::GetEntry(int32_t number) const
{
    const XRefEntry* entry = const_cast<CILXRefTable*>(this)->EntryAt(number);
    // A negative type marks a slot that no section has filled, such as one created when the dense
    // part grew past it. Callers see it as absent, which lets an older section fill it. The cast
    // is for the lookup only: EntryAt adds nothing.
    return entry && entry->type >= 0 ? entry : nullptr;
}

// The pointer leads into m_entries or m_sparse. One into m_entries is no longer valid once
// SetEntry makes the dense part grow.
XRefEntry* CILXRefTable::EntryAt(int32_t number)
{
    if (number < 0)
        return nullptr;
    if (number < static_cast<int32_t>(m_entries.size()))
        return &m_entries[number];
    auto it = m_sparse.find(number);
    return it != m_sparse.end() ? &it->second : nullptr;
}

XRefEntry* CILXRefTable::SetEntry(int32_t number)
{
    // The cap keeps a damaged number from asking for a huge table; callers have to handle the
    // null.
    if (number < 0 || number > kMaxObjects)
        return nullptr;
    const auto dense = static_cast<int32_t>(m_entries.size());
    if (number < dense)
        return &m_entries[number];
    // Both conditions must hold for a number to be kept apart. With 100 dense entries, 70000 goes
    // to the map; with 100000 dense entries, 170000 is also over 65536 away but below twice the
    // size, so the dense part grows to reach it.
    if (number - dense >= kDenseStep && number >= 2 * dense)
        return &m_sparse[number];
    m_entries.resize(static_cast<size_t>(number) + 1);
    // Entries kept apart that the dense part now reaches move into it.
    while (!m_sparse.empty() && m_sparse.begin()->first <= number) {
        // The map is ordered by number, so taking from its front moves exactly the entries up to
        // number. Each entry then lives in one place only, and EntryAt, which looks in the dense
        // part first, finds it.
        m_entries[m_sparse.begin()->first] = std::move(m_sparse.begin()->second);
        m_sparse.erase(m_sparse.begin());
    }
    return &m_entries[number];
}

void CILXRefTable::ClearEntries()
{
    m_entries.clear();
    m_sparse.clear();
}

int32_t CILXRefTable::GetFilterKind(int32_t kind) const
{
    // Kinds outside the table are returned unchanged.
    return kind >= 0 && kind < 13 ? m_filterKinds[kind] : kind;
}

void CILXRefTable::SetFilterKind(int32_t kind, int32_t value)
{
    // Only kinds 1 to 9 can be remapped; other calls are ignored.
    if (kind >= 1 && kind <= 9)
        m_filterKinds[kind] = value;
}

CPDFParser* CILXRefTable::MakeParserAt(int64_t offset, int64_t length)
{
    // Offsets in the file count from its header, not from its first byte, so the header's position
    // is added here. The caller owns the parser.
    COLStream* sub = m_stream->CreateDataStream(m_headerOffset + offset, length, CHULObjectHandle());
    sub->SetDocument(this);
    auto* lexer = new CPDFLexer(sub, m_nameTable);
    return new CPDFParser(this, lexer);
}

bool CILXRefTable::EnterSection(int64_t offset)
{
    // False means the offset was entered before. ReadXRef and ReadXRefStm share this set, so a
    // loop ends even when it runs through both kinds of section.
    return m_sectionsRead.insert(offset).second;
}

// Finds the newest section and takes Size and Root from it, without reading any rows. The result
// is the section's offset for ReadXRef, or 0 when it cannot be used and the file has to be
// scanned.
int64_t CILXRefTable::ReadTrailer()
{
    const int64_t fileLimit = m_stream->GetFileLimit();
    // A file shorter than the tail is searched from its header on.
    const int64_t from = std::max(m_headerOffset, fileLimit - kTailSize);
    char tail[kTailSize];
    int64_t got = 0;
    m_stream->Seek(from);
    m_stream->Read(tail, kTailSize, &got);
    int64_t at = -1;
    // The search runs backwards, so the last "startxref" wins, as an updated file may hold
    // several. It begins at the last place where 9 bytes fit; with fewer than 9 bytes read it does
    // not run at all.
    for (int64_t i = got - 9; i >= 0; --i) {
        if (std::memcmp(tail + i, "startxref", 9) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return 0;
    int64_t i = at + 9;
    while (i < got && IsWhite(static_cast<uint8_t>(tail[i])))
        ++i;
    int64_t startXRef = 0;
    int digits = 0;
    // Eighteen digits at most keep the sum within 64 bits.
    for (; i < got && tail[i] >= '0' && tail[i] <= '9' && digits < 18; ++i, ++digits)
        startXRef = startXRef * 10 + (tail[i] - '0');
    m_startXRef = startXRef;
    if (startXRef <= 0 || m_headerOffset + startXRef >= fileLimit)
        return 0;

    char keyword[4] = {};
    m_stream->Seek(m_headerOffset + startXRef);
    m_stream->Read(keyword, 4, &got);
    if (got == 4 && std::memcmp(keyword, "xref", 4) == 0)
        return TrailerReading(startXRef);

    // Without the "xref" keyword the offset has to hold a cross-reference stream object.
    std::unique_ptr<CPDFParser> parser(MakeParserAt(startXRef));
    int32_t number = 0;
    int32_t generation = 0;
    if (!ReadObjectHeader(parser.get(), &number, &generation))
        return 0;
    CHULObjectHandle value;
    parser->GetObject(&value, nullptr, true, number, generation);
    if (!IsXRefStream(value))
        return 0;
    // The number is noted so that ParseObjectAt later reads this object without the key.
    m_xrefStreamNums.insert(number);
    m_hasXRefStreams = true;
    // The dictionary of a cross-reference stream also serves as the trailer.
    m_xrefStmDict = value.GetStreamDict();
    if (!TakeTrailer(m_xrefStmDict))
        return 0;
    return startXRef;
}

// Gets from "xref" to the trailer by jumping over the rows. It returns the offset of "xref" rather
// than that of the trailer, because ReadXRef reads the section from its start.
int64_t CILXRefTable::TrailerReading(int64_t offset)
{
    const int64_t fileLimit = m_stream->GetFileLimit();
    int64_t position = offset + 4;
    for (;;) {
        char buffer[35];
        int64_t got = 0;
        if (m_headerOffset + position >= fileLimit)
            return 0;
        m_stream->Seek(m_headerOffset + position);
        m_stream->Read(buffer, sizeof(buffer), &got);
        // Fewer than 7 bytes cannot hold "trailer".
        if (got < 7)
            return 0;
        if (std::memcmp(buffer, "trailer", 7) == 0)
            break;
        int64_t i = 0;
        auto skipWhite = [&] {
            while (i < got && IsWhite(static_cast<uint8_t>(buffer[i])))
                ++i;
        };
        skipWhite();
        while (i < got && buffer[i] >= '0' && buffer[i] <= '9')
            ++i;
        skipWhite();
        int64_t count = 0;
        int digits = 0;
        // Digits after the tenth are passed over but not counted, which keeps 20 * count far from
        // overflow.
        for (; i < got && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
            if (++digits <= 10)
                count = count * 10 + (buffer[i] - '0');
        skipWhite();
        // Nothing was consumed, so the text is neither a subsection header nor the trailer.
        // Stopping here also ensures that each pass moves forward.
        if (i == 0)
            return 0;
        // A row is 20 bytes. For "\n0 6\n" the header takes 5 bytes and the rows 120, so the next
        // pass begins 125 bytes further on.
        position += i + 20 * count;
    }
    position += 7;
    std::unique_ptr<CPDFParser> parser(MakeParserAt(position));
    CHULObjectHandle trailer;
    parser->GetObject(&trailer, nullptr, false, 0, 0);
    return TakeTrailer(trailer) ? offset : 0;
}

// This runs for the newest section only. ReadXRef reads older trailers just for their links, so
// the first Size and Root stay in force.
bool CILXRefTable::TakeTrailer(const CHULObjectHandle& dict)
{
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return false;
    m_trailer = dict;
    CHULObjectHandle size = dict.DictGet(PdfNames::Size);
    // Root is taken unresolved, because the object number is what is needed and not the dictionary
    // behind it.
    CHULObjectHandle root = dict.DictGetRaw(PdfNames::Root);
    // A Size beyond the cap is damage: the table is rebuilt by the scan.
    if (size.GetType() != PDFOBJ_INTEGER || size.GetInteger() < 0 || size.GetInteger() > kMaxObjects + 1)
        return false;
    if (root.GetType() != PDFOBJ_REFERENCE)
        return false;
    m_size = size.GetInteger();
    m_rootNum = root.GetRefObjNum();
    m_rootGen = root.GetRefGenNum();
    return true;
}

// True means that offset now holds the previous section and the caller should go on. False ends
// the chain, and m_ok tells whether it ended in damage.
bool CILXRefTable::ReadXRef(int64_t* offset)
{
    if (!EnterSection(*offset))
        return false;  // a Prev chain back to a section already read ends
    int64_t firstByte = *offset;
    // The result is 1 for a table whose rows were read, 0 when there is no "xref" keyword, and -1
    // for damage.
    const int32_t r = ParseXRef(*offset, &firstByte);
    if (r == -1) {
        m_ok = false;
        return false;
    }
    if (r == 1) {
        // ParseXRef left firstByte on the "t" that ended the rows, which has to begin the word
        // "trailer".
        std::unique_ptr<CPDFParser> parser(MakeParserAt(firstByte));
        if (!parser->Current().IsMarker(PDFMARK_TRAILER)) {
            m_ok = false;
            return false;
        }
        parser->Shift();
        CHULObjectHandle trailer;
        parser->GetObject(&trailer, nullptr, false, 0, 0);
        if (trailer.GetType() != PDFOBJ_DICTIONARY) {
            m_ok = false;
            return false;
        }
        CHULObjectHandle stm = trailer.DictGet(PdfNames::XRefStm);
        if (stm.GetType() == PDFOBJ_INTEGER) {
            int64_t stmOffset = stm.GetInteger();
            int32_t rc;
            // The stream is read after this table and before Prev. Filled entries are never
            // replaced, so its rows yield to the table's and win over those of older sections.
            while ((rc = ReadXRefStm(&stmOffset)) == 1) {
            }
            if (rc == -1) {
                m_ok = false;
                return false;
            }
        }
        CHULObjectHandle prev = trailer.DictGet(PdfNames::Prev);
        if (prev.GetType() == PDFOBJ_INTEGER) {
            *offset = prev.GetInteger();
            return true;
        }
        return false;
    }
    *offset = firstByte;
    int32_t rc;
    // EnterSection has already noted this offset above. Unless it is erased, ReadXRefStm would
    // take the stream as already read and return without any of its rows.
    m_sectionsRead.erase(firstByte);
    while ((rc = ReadXRefStm(offset)) == 1) {
    }
    if (rc == -1)
        m_ok = false;
    // The loop above has followed the streams' own Prev links, so nothing is left for the caller
    // to continue with.
    return false;
}

int32_t CILXRefTable::ParseXRef(int64_t offset, int64_t* firstByte)
{
    const int64_t start = m_headerOffset + offset;
    // The section is read through a buffered stream of its own, so reading many short rows does
    // not move m_stream.
    CPdfStreamRef hold(new CPDFFileDataStream(m_stream->GetFile(), start, -1, m_stream->GetFileLimit(),
                                              CHULObjectHandle(), 65536));
    CPDFStream* in = hold.Get();
    in->Rewind();
    while (IsWhite(in->PeekChar()))
        in->Skip();
    *firstByte = in->GetPos() - m_headerOffset;
    char keyword[4] = {};
    int64_t got = 0;
    in->Read(keyword, 4, &got);
    // On 0, firstByte stands on the first byte that is not white space, where the caller expects
    // an object header.
    if (got != 4 || std::memcmp(keyword, "xref", 4) != 0)
        return 0;
    auto readNumber = [&](int64_t* value) {
        int digits = 0;
        *value = 0;
        while (digits < 20) {
            const int c = in->PeekChar();
            if (c < '0' || c > '9')
                break;
            in->Skip();
            *value = *value * 10 + (c - '0');
            // Values stop at 2^40, so neither the next digit nor the sum of first and count can
            // overflow.
            if (*value > (int64_t{1} << 40))
                *value = int64_t{1} << 40;
            ++digits;
        }
        if (digits > 0 && in->PeekChar() >= 0)
            in->Skip();  // the byte that ends the number
        return digits > 0;
    };
    for (;;) {
        while (IsWhite(in->PeekChar()))
            in->Skip();
        if (in->PeekChar() == 't') {
            *firstByte = in->GetPos() - m_headerOffset;
            return 1;
        }
        int64_t first = 0;
        int64_t count = 0;
        if (!readNumber(&first))
            return -1;
        while (IsWhite(in->PeekChar()))
            in->Skip();
        if (!readNumber(&count))
            return -1;
        while (IsWhite(in->PeekChar()))
            in->Skip();
        const int64_t end = std::min<int64_t>(first + count, m_size);
        for (int64_t i = std::max<int64_t>(first, 0); i < end; ++i) {
            char row[20];
            in->Read(row, 20, &got);
            if (got != 20)
                return -1;
            // The row is read before this test because it has to be consumed either way. Sections
            // come newest first, so a filled entry is newer than this row and is kept.
            const XRefEntry* existing = GetEntry(static_cast<int32_t>(i));
            if (existing)
                continue;
            int64_t rowOffset = 0;
            int64_t rowGen = 0;
            // Bytes 0 to 9 are the offset, 11 to 15 the generation and 17 the type. "0000000017
            // 00000 n" gives offset 17, generation 0 and type 1.
            for (int k = 0; k < 10; ++k) {
                if (row[k] < '0' || row[k] > '9')
                    return -1;
                rowOffset = rowOffset * 10 + (row[k] - '0');
            }
            for (int k = 11; k < 16; ++k) {
                if (row[k] < '0' || row[k] > '9')
                    return -1;
                rowGen = rowGen * 10 + (row[k] - '0');
            }
            XRefEntry* entry = SetEntry(static_cast<int32_t>(i));
            if (!entry)
                return -1;
            if (row[17] == 'n') {
                entry->type = 1;
                // Ten digits can exceed the 32-bit field, so 9999999999 is stored as 2147483647.
                entry->offset = static_cast<int32_t>(std::min<int64_t>(rowOffset, INT32_MAX));
                entry->number = static_cast<int32_t>(i);
            } else if (row[17] == 'f') {
                entry->type = 0;
                entry->offset = -1;
                // In a free row the first field is the number of the next free object, not an
                // offset.
                entry->number = static_cast<int32_t>(std::min<int64_t>(rowOffset, INT32_MAX));
            } else {
                return -1;
            }
            entry->generation = static_cast<int32_t>(rowGen);
        }
    }
}

// Returns 1 when offset has moved to a previous section, 0 at the end of the chain and -1 for
// damage. The stream and its widths are kept in m_currentXRefStm and m_widths, which the two
// helpers below read, so both have to be set before the rows are.
int32_t CILXRefTable::ReadXRefStm(int64_t* offset)
{
    if (!EnterSection(*offset))
        return 0;
    std::unique_ptr<CPDFParser> parser(MakeParserAt(*offset));
    int32_t number = 0;
    int32_t generation = 0;
    if (!ReadObjectHeader(parser.get(), &number, &generation))
        return -1;
    CHULObjectHandle value;
    parser->GetObject(&value, nullptr, true, number, generation);
    parser.reset();
    if (!IsXRefStream(value))
        return -1;
    m_xrefStreamNums.insert(number);
    m_currentXRefStm = value;
    CHULObjectHandle widths = value.DictGet(PdfNames::W);
    if (widths.GetType() != PDFOBJ_ARRAY)
        return 0;
    for (int k = 0; k < 3; ++k) {
        CHULObjectHandle w = widths.ArrayGetAt(k);
        // The upper limit keeps a row within the 24-byte buffer of ReadXRefStmEntries.
        if (w.GetType() != PDFOBJ_INTEGER || w.GetInteger() < 0 || w.GetInteger() > kMaxFieldWidth)
            return -1;
        m_widths[k] = w.GetInteger();
    }
    if (!ReadXRefStmEntries())
        return -1;
    CHULObjectHandle prev = value.DictGet(PdfNames::Prev);
    m_currentXRefStm.Clear();
    if (prev.GetType() == PDFOBJ_INTEGER) {
        *offset = prev.GetInteger();
        return 1;
    }
    return 0;
}

bool CILXRefTable::ReadXRefStmIndex(std::vector<std::pair<int64_t, int64_t>>* pairs)
{
    CHULObjectHandle index = m_currentXRefStm.DictGet(PdfNames::Index);
    if (index.IsNull()) {
        // Without an Index the rows cover every number from 0 up to Size.
        pairs->emplace_back(0, m_size);
        return true;
    }
    const int32_t n = index.ArrayGetCount();
    if (index.GetType() != PDFOBJ_ARRAY || n == 0 || n % 2 != 0)
        return false;
    for (int32_t k = 0; k < n; k += 2) {
        CHULObjectHandle first = index.ArrayGetAt(k);
        CHULObjectHandle count = index.ArrayGetAt(k + 1);
        if (first.GetType() != PDFOBJ_INTEGER || count.GetType() != PDFOBJ_INTEGER)
            return false;
        pairs->emplace_back(first.GetInteger(), count.GetInteger());
    }
    // Overlaps are looked for in a sorted copy, because the rows follow the pairs in their
    // original order and pairs must keep it.
    auto sorted = *pairs;
    std::sort(sorted.begin(), sorted.end());
    int64_t previousEnd = 0;
    for (const auto& [first, count] : sorted) {
        // With [0 5 3 2] the second range begins at 3, before the first one ends at 5, so the
        // Index is refused. With [0 3 10 2] and Size 12 the last range ends exactly at 12 and
        // passes.
        if (first < 0 || count <= 0 || first < previousEnd || first + count > m_size)
            return false;
        previousEnd = first + count;
    }
    return true;
}

bool CILXRefTable::ReadXRefStmEntries()
{
    const int32_t rowLength = m_widths[0] + m_widths[1] + m_widths[2];
    if (rowLength < 1)
        return false;
    std::vector<std::pair<int64_t, int64_t>> pairs;
    if (!ReadXRefStmIndex(&pairs))
        return false;
    CPdfStreamRef data(m_currentXRefStm.GetStream(), false);
    if (!data)
        return false;
    data->Rewind();
    uint8_t row[3 * kMaxFieldWidth];
    for (const auto& [first, count] : pairs) {
        for (int64_t number = first; number < first + count; ++number) {
            if (number >= m_size)
                return true;
            int64_t got = 0;
            data->Read(row, rowLength, &got);
            // Data that ends early is not an error here: the rows read so far stay, and the
            // constructor's check of the root decides whether they are enough.
            if (got != rowLength)
                return true;
            if (GetEntry(static_cast<int32_t>(number)))
                continue;
            // A field of width 0 keeps its default, so rows without a type field are of type 1.
            uint32_t fields[3] = {1, 0, 0};
            const uint8_t* p = row;
            for (int k = 0; k < 3; ++k) {
                if (m_widths[k] == 0)
                    continue;
                uint32_t value = 0;
                // Fields are big-endian. With widths 1, 2 and 1, the row 01 01 2C 00 gives type 1,
                // offset 300 and generation 0. Of a field wider than 4 bytes only the low 32 bits
                // remain.
                for (int b = 0; b < m_widths[k]; ++b)
                    value = (value << 8) | *p++;
                fields[k] = value;
            }
            const auto field2 = static_cast<int32_t>(fields[1]);
            const auto field3 = static_cast<int32_t>(fields[2]);
            XRefEntry* entry = SetEntry(static_cast<int32_t>(number));
            if (!entry)
                return false;
            switch (fields[0]) {
            case 0:
                if (m_widths[1] == 0)
                    return false;
                entry->type = 0;
                entry->number = field2;
                entry->generation = field3;
                break;
            case 1:
                // A field of 2^31 or more turned negative in the cast above and is refused here.
                if (m_widths[1] == 0 || field2 < 0 || field3 < 0)
                    return false;
                entry->type = 1;
                entry->offset = field2;
                entry->number = static_cast<int32_t>(number);
                entry->generation = field3;
                break;
            case 2:
                // Here field 2 is the number of the object stream that holds the object, so it has
                // to lie below Size. Field 3 is the position inside that stream, and the
                // generation is 0 by definition.
                if (m_widths[1] == 0 || field2 < 0 || field2 >= m_size)
                    return false;
                entry->type = 2;
                entry->number = field2;
                entry->generation = 0;
                entry->index = field3;
                break;
            default:
                entry->type = 1;
                entry->number = static_cast<int32_t>(number);
                entry->generation = field3;
                // Other types stand for the null object. FetchObject looks at the cached value
                // first, so this null is returned and no offset is used.
                entry->cached.InitNull();
            }
        }
    }
    return true;
}

void CILXRefTable::FetchObject(CHULObjectHandle* out, int32_t number, int32_t generation)
{
    // Null is the answer for every failure below: an unknown number, another generation, a free
    // entry or an object that cannot be read.
    out->InitNull();
    XRefEntry* entry = number < m_size ? EntryAt(number) : nullptr;
    if (!entry || entry->type < 0 || entry->generation != generation)
        return;
    if (!entry->cached.IsNone()) {
        entry->touched = true;
        *out = entry->cached;
        return;
    }
    // An object that is needed while it is itself being read, such as a stream whose Length refers
    // back to that stream, gets null here instead of recursing without end. The depth limit does
    // the same for long chains.
    if (entry->loading || m_fetchDepth >= kMaxFetchDepth)
        return;
    // Nested fetches add no entries, so the entry stays where it is.
    ++m_fetchDepth;
    entry->loading = true;
    CHULObjectHandle result;
    if (entry->type == 1 && entry->offset >= 0) {
        ParseObjectAt(&result, entry->offset, number, generation);
        const bool usable = !result.IsNone() && !result.IsNull();
        // A nested fetch may have filled the cache in the meantime, and that value is kept.
        // Streams are cached only on request. Null results are not cached, so a broken object is
        // parsed again at each fetch.
        if (usable && entry->cached.IsNone() && (result.GetType() != PDFOBJ_STREAM || m_cacheStreams)) {
            entry->cached = result;
            NoteCached(number);
        }
    } else if (entry->type == 2) {
        LoadObjectStream(number, &result);
    }
    // There is no return between setting this flag and clearing it. An early exit added there
    // would make every later fetch of the object null.
    entry->loading = false;
    --m_fetchDepth;
    if (!result.IsNone())
        *out = std::move(result);
}

// Objects come in ascending order, since the map only holds numbers beyond the dense part. An
// object that cannot be read is still visited, as null. The callback must not add entries, because
// that could move the ones being walked.
void CILXRefTable::ForEachObject(const std::function<void(int32_t, int32_t, const CHULObjectHandle&)>& visit)
{
    auto each = [&](int32_t number, const XRefEntry& entry) {
        if (number >= m_size || entry.type < 1)
            return;
        // Objects in object streams have generation 0, which Fetch has to be given to match the
        // entry.
        const int32_t generation = entry.type == 2 ? 0 : entry.generation;
        visit(number, generation, Fetch(number, generation));
    };
    for (int32_t n = 0; n < static_cast<int32_t>(m_entries.size()); ++n)
        each(n, m_entries[n]);
    for (const auto& [number, entry] : m_sparse)
        each(number, entry);
}

void CILXRefTable::ParseObjectAt(CHULObjectHandle* out, int64_t offset, int32_t number, int32_t generation)
{
    out->InitNull();
    std::unique_ptr<CPDFParser> parser(MakeParserAt(offset));
    int32_t n = 0;
    int32_t g = 0;
    const bool header = ReadObjectHeader(parser.get(), &n, &g);
    if (!header || n != number || g != generation) {
        // The offset does not hold the object asked for: take it from a scan.
        parser.reset();
        BuildRepairIndex();
        auto it = m_repairIndex.find(number);
        // If the scan points to the same offset, a second try would fail in the same way. A
        // different generation means that the object found is not the one asked for.
        if (it == m_repairIndex.end() || it->second.first == offset || it->second.second != generation)
            return;
        parser.reset(MakeParserAt(it->second.first));
        if (!ReadObjectHeader(parser.get(), &n, &g) || n != number || g != generation)
            return;
    }
    // At this point n and g equal the number and generation asked for. They go to the parser
    // together with the key, since decryption depends on the object.
    if (n < 0 || g < 0 || g > 65535)
        return;
    // Cross-reference streams are never encrypted.
    parser->GetObject(out, m_xrefStreamNums.count(n) ? nullptr : GetDocumentKey(), true, n, g);
}

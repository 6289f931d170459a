// Linearization: the parameter dictionary and the page table of the page
// offset hint table.
#include <memory>

#include "hul/PdfParser.h"
#include "hul/XRefTable.h"

namespace {

// Bytes of the file searched for the linearization dictionary.
constexpr int64_t kFirstObjectWindow = 1024;

// Bits of a decoded hint stream, most significant first.
class HintBits {
public:
    explicit HintBits(std::vector<uint8_t> data) : m_data(std::move(data)) {}
    // False when the data end before n bits.
    bool Read(int32_t n, uint32_t* out)
    {
        // Bits gather from the left across byte borders: the first three bits of 0xA5 (10100101)
        // give 5. A width of zero succeeds with 0, and a failed read leaves out untouched.
        uint64_t value = 0;
        for (int32_t k = 0; k < n; ++k) {
            if (m_bit >= m_data.size() * 8)
                return false;
            value = value << 1 | ((m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1);
            ++m_bit;
        }
        *out = static_cast<uint32_t>(value);
        return true;
    }
    void SeekByte(size_t byte) { m_bit = byte * 8; }

private:
    std::vector<uint8_t> m_data;
    size_t m_bit = 0;
};

// Clears ok on failure but never sets it, so one flag can gather several checks. The bounds keep
// the cast within int32_t; 12.7 becomes 12.
int32_t IntegerOrTruncated(const CHULObjectHandle& value, bool* ok)
{
    if (value.GetType() == PDFOBJ_INTEGER)
        return value.GetInteger();
    if (value.GetType() == PDFOBJ_REAL && value.GetReal() > -2e9 && value.GetReal() < 2e9)
        return static_cast<int32_t>(value.GetReal());
    *ok = false;
    return 0;
}

}  // namespace

void CILXRefTable::DetectLinearized()
{
    m_linearized = false;
    m_linearizationDict.Clear();
    std::unique_ptr<CPDFParser> parser(MakeParserAt(0, kFirstObjectWindow));
    int32_t number = 0;
    int32_t generation = 0;
    if (!ReadObjectHeaderAt(parser.get(), &number, &generation))
        return;
    CHULObjectHandle first;
    parser->GetObject(&first, nullptr, true, number, generation);
    if (first.GetType() != PDFOBJ_DICTIONARY)
        return;
    CHULObjectHandle flag = first.DictGet(PdfNames::Linearized);
    CHULObjectHandle length = first.DictGet(PdfNames::L);
    // L must equal the length counted from the header, so a file that has grown by an appended
    // update no longer passes as linearized.
    const int64_t fileLength = m_stream->GetFileLimit() - m_headerOffset;
    if (flag.GetType() == PDFOBJ_INTEGER && flag.GetInteger() > 0 && length.GetType() == PDFOBJ_INTEGER &&
        length.GetInteger() == fileLength) {
        m_linearized = true;
        m_linearizationDict = first;
    }
}

// Builds the table in a local vector and stores it last, so a false return leaves m_pageObjects
// empty and GetLinearizedPageObject answers -1 for every index.
bool CILXRefTable::ReadHintTables()
{
    m_pageObjects.clear();
    if (!m_linearized)
        return false;
    const CHULObjectHandle& dict = m_linearizationDict;
    CHULObjectHandle h = dict.DictGet(PdfNames::H);
    CHULObjectHandle n = dict.DictGet(PdfNames::N);
    CHULObjectHandle o = dict.DictGet(PdfNames::O);
    bool ok = h.GetType() == PDFOBJ_ARRAY && h.ArrayGetCount() >= 1 && n.GetType() == PDFOBJ_INTEGER &&
              dict.DictGet(PdfNames::E).GetType() == PDFOBJ_INTEGER;
    if (!ok)
        return false;
    m_hintOffset = IntegerOrTruncated(h.ArrayGetAt(0), &ok);
    m_firstPageObject = o.GetType() == PDFOBJ_INTEGER ? o.GetInteger() : 0;
    const int32_t pages = n.GetInteger();
    // A page table that cannot fit the file is not built: every page has an object.
    if (!ok || pages < 1 || pages > m_size)
        return false;

    int32_t hintNumber = -1;
    int32_t hintGeneration = 0;
    // H gives only a file offset while Fetch needs an object number, so the table is searched for
    // the row at that offset. Type 2 rows live inside object streams and have no file offset of
    // their own.
    for (int32_t k = 0; k < static_cast<int32_t>(m_entries.size()) && hintNumber < 0; ++k) {
        const XRefEntry& entry = m_entries[k];
        if (entry.type >= 0 && entry.type != 2 && entry.offset == m_hintOffset) {
            hintNumber = entry.number ? entry.number : k;
            hintGeneration = entry.generation;
        }
    }
    if (hintNumber < 0)
        return false;
    CHULObjectHandle hint = Fetch(hintNumber, hintGeneration);
    if (hint.GetType() != PDFOBJ_STREAM)
        return false;
    CPdfStreamRef data(hint.GetStream(), false);
    if (!data)
        return false;
    // The table holds at most a few bytes a page; read no more than that needs.
    const int64_t limit = int64_t{64} * pages + 4096 + std::max<int64_t>(0, hint.DictGet(PdfNames::S).GetNumber());
    std::vector<uint8_t> bytes;
    data->Rewind();
    uint8_t block[4096];
    int64_t got = 0;
    while (static_cast<int64_t>(bytes.size()) < limit && data->Read(block, sizeof(block), &got) && got > 0)
        bytes.insert(bytes.end(), block, block + got);
    HintBits bits(std::move(bytes));
    // The widths add up to 288 bits, so the page entries start at byte 36. All 13 fields are read
    // to get there, though only the first and third are used.
    static constexpr int32_t kHeaderWidths[13] = {32, 32, 16, 32, 16, 32, 16, 32, 16, 16, 16, 16, 16};
    uint32_t header[13];
    for (int32_t k = 0; k < 13; ++k)
        if (!bits.Read(kHeaderWidths[k], &header[k]))
            return false;
    const uint32_t least = header[0];
    const auto width = static_cast<int32_t>(header[2]);
    // Read returns 32 bits at most; a wider field would lose its top bits.
    if (width > 32)
        return false;
    std::vector<int32_t> objects(static_cast<size_t>(pages));
    uint32_t difference = 0;
    // The first page's difference is read only to step past it: its object comes from O, and
    // numbering starts at 1 for the second page.
    if (!bits.Read(width, &difference))
        return false;
    objects[0] = m_firstPageObject;
    if (pages > 1)
        objects[1] = 1;
    // Each page starts where the one before ends, so the difference read here belongs to page i -
    // 1. With least 3 and differences 2 and 0, the pages from index 1 on start at objects 1, 6 and
    // 9.
    for (int32_t i = 2; i < pages; ++i) {
        if (!bits.Read(width, &difference))
            return false;
        const int64_t next = int64_t{objects[i - 1]} + least + difference;
        if (next > kMaxObjects)
            return false;
        objects[i] = static_cast<int32_t>(next);
    }
    CHULObjectHandle shared = hint.DictGet(PdfNames::S);
    bits.SeekByte(shared.GetType() == PDFOBJ_INTEGER && shared.GetInteger() > 0 ? shared.GetInteger() : 0);
    for (int32_t k = 0; k < 4; ++k) {
        uint32_t item = 0;
        // item stays 0 when the data end early, so a short shared table gives zeros rather than a
        // failure.
        bits.Read(32, &item);
        m_sharedHints[k] = static_cast<int32_t>(item);
    }
    m_pageObjects = std::move(objects);
    return true;
}

int32_t CILXRefTable::GetLinearizedPageObject(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_pageObjects.size()) ? m_pageObjects[index] : -1;
}

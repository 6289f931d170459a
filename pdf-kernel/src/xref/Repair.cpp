// Rebuilding the cross-reference table from the file's own lines.
#include <cstring>
#include <functional>
#include <memory>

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
               const std::function<void(int64_t)>& onTrailer)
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
    ScanLines(
        m_stream, m_headerOffset,
        [this](int64_t offset, int64_t number, int64_t generation) {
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
        },
        [this, &found](int64_t offset) {
            std::unique_ptr<CPDFParser> parser(MakeParserAt(offset + 8));
            CHULObjectHandle trailer;
            parser->GetObject(&trailer, nullptr, false, 0, 0);
            if (trailer.GetType() != PDFOBJ_DICTIONARY)
                return;
            m_trailer = trailer;
            CHULObjectHandle root = trailer.DictGetRaw(PdfNames::Root);
            if (root.GetType() == PDFOBJ_REFERENCE) {
                m_rootNum = root.GetRefObjNum();
                m_rootGen = root.GetRefGenNum();
                found = true;
            }
        });
    return found;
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

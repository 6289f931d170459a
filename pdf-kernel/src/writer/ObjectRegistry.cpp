// Object numbers, output positions, the header, the cross-reference table
// and the trailer of the kernel's PDF writers.
#include "writer/ObjectRegistry.h"

#include <algorithm>
#include <cstdio>

namespace {

// Past this the table's text goes out.
constexpr size_t kXRefChunk = 16384;

// Pads with zeros to ten digits, so 1234 becomes 0000001234. With the ten characters WriteXRef
// adds, each table entry is 20 bytes long, the fixed width by which readers index a classic table.
void AppendPadded(std::string* text, int64_t value)
{
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof(buffer), "%010lld", static_cast<long long>(value));
    text->append(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

std::string PdfNumberText(int64_t value)
{
    return std::to_string(value);
}

// Asks the target for its position only once, on first need; from then on Write and Seek keep
// m_position themselves. An output that already holds bytes thus still gives right offsets.
void CPdfCheckedOutput::Locate()
{
    if (!m_located && m_target) {
        m_position = m_target->Tell();
        m_located = true;
    }
}

bool CPdfCheckedOutput::Pass(const void* bytes, int64_t count)
{
    if (Failed())
        return false;
    // Any count but the full one marks the output failed. Nothing resets the flag, so every later
    // Pass is refused.
    if (m_target->Write(bytes, count) != count)
        m_failed = true;
    return !m_failed;
}

bool CPdfCheckedOutput::Flush()
{
    if (m_buffer.empty())
        return !Failed();
    const bool ok = Pass(m_buffer.data(), static_cast<int64_t>(m_buffer.size()));
    // Cleared after a failure too: the output takes nothing more, so the bytes could never go out.
    m_buffer.clear();
    return ok;
}

int64_t CPdfCheckedOutput::Write(const void* bytes, int64_t count)
{
    if (count <= 0 || Failed())
        return 0;
    Locate();
    // Counted before the bytes reach the target, so Tell includes those still collected: at
    // position 100, a 20 byte write gives 120 although the target has not moved.
    m_position += count;
    // The collected bytes must go out before a large block, or the output would be out of order.
    // If that flush fails, Pass refuses the block.
    if (static_cast<size_t>(count) >= kBufferSize) {
        Flush();
        return Pass(bytes, count) ? count : 0;
    }
    // With 16000 bytes collected and 500 more coming, the 16000 go out first and the 500 start a
    // new buffer. A full count returned here means accepted, not yet written; a later short write
    // shows in Failed.
    if (m_buffer.size() + static_cast<size_t>(count) > kBufferSize && !Flush())
        return 0;
    m_buffer.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
}

int64_t CPdfCheckedOutput::Seek(int64_t offset, int32_t origin)
{
    if (!m_target)
        return -1;
    // Writes at the end keep the position at the end, so m_position already is the answer. Without
    // this shortcut a writer with seekEnd would flush at every RecordOffset and the collecting
    // would gain nothing.
    if (origin == 2 && offset == 0 && m_atEnd && m_located)
        return m_position;
    // The collected bytes belong to the old position and must leave before the target moves.
    Flush();
    m_position = m_target->Seek(offset, origin);
    m_located = true;
    m_atEnd = origin == 2 && offset == 0;
    return m_position;
}

int64_t CPdfCheckedOutput::Tell()
{
    if (!m_target)
        return -1;
    Locate();
    return m_position;
}

int64_t CPdfCheckedOutput::GetSize()
{
    if (!m_target)
        return 0;
    // The target knows nothing of collected bytes, so they are handed on before it is asked.
    Flush();
    return m_target->GetSize();
}

void CPdfCheckedOutput::GetFilePath(char16_t* out)
{
    if (m_target)
        m_target->GetFilePath(out);
    else if (out)
        out[0] = 0;
}

CPdfObjectWriter::CPdfObjectWriter(IHULCBFileOP* output, bool seekEnd) : m_output(output), m_seekEnd(seekEnd) {}

bool CPdfObjectWriter::AllocateNumber(int32_t* number, int32_t* generation)
{
    *number = m_nextNumber++;
    *generation = 0;
    return true;
}

int32_t CPdfObjectWriter::Allocate()
{
    return m_nextNumber++;
}

// Must be called before the first byte of the object's text, since the position taken here becomes
// the object's offset in the table.
bool CPdfObjectWriter::RecordOffset(int32_t number, int32_t generation)
{
    PdfObjectEntry entry;
    entry.offset = m_seekEnd ? m_output.Seek(0, 2) : m_output.Tell();
    entry.objNum = number;
    entry.genNum = generation;
    entry.state = 1;
    return InsertEntry(entry);
}

bool CPdfObjectWriter::InsertEntry(const PdfObjectEntry& entry)
{
    // Objects are mostly written in rising numbers: look at the end first.
    if (m_entries.empty() || m_entries.back().objNum < entry.objNum) {
        m_entries.push_back(entry);
        return true;
    }
    // Keeps m_entries sorted with one entry per number, which the search in IsWritten and the
    // single pass in WriteXRef rely on. A number recorded again replaces its entry, so the latest
    // offset counts.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), entry.objNum,
                               [](const PdfObjectEntry& e, int32_t n) { return e.objNum < n; });
    if (it != m_entries.end() && it->objNum == entry.objNum)
        *it = entry;
    else
        m_entries.insert(it, entry);
    return true;
}

bool CPdfObjectWriter::IsWritten(int32_t number) const
{
    if (!m_entries.empty() && m_entries.back().objNum < number)
        return false;
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), number,
                               [](const PdfObjectEntry& e, int32_t n) { return e.objNum < n; });
    return it != m_entries.end() && it->objNum == number;
}

bool CPdfObjectWriter::Put(std::string_view text)
{
    if (text.empty())
        return !Failed();
    m_output.Write(text.data(), static_cast<int64_t>(text.size()));
    return !Failed();
}

bool CPdfObjectWriter::WriteHeader()
{
    if (m_output.Target() == nullptr)
        return false;
    m_output.Seek(0, 2);
    return Put("%PDF-1.5\r\n");
}

int64_t CPdfObjectWriter::WriteXRef()
{
    const int64_t start = m_output.Seek(0, 2);
    // The table runs from 0 to the next number inclusive, hence the count of last + 1. With next
    // number 4 and objects 1 and 3 written, the free entries are 0, 2 and 4: entry 0 names 4,
    // entry 4 names 2 and entry 2 names 0, which closes the chain.
    const int32_t last = m_nextNumber;
    std::string text = "xref\r0 " + PdfNumberText(static_cast<int64_t>(last) + 1) + "\r";
    text.reserve(kXRefChunk + 64);
    int32_t link = last;
    size_t i = 0;
    // The 64-bit counter can step past the largest 32-bit number, so the loop ends even when last
    // is that number.
    for (int64_t j = 0; j <= last; ++j) {
        if (i < m_entries.size() && m_entries[i].objNum == j) {
            AppendPadded(&text, m_entries[i].offset);
            text += " 00000 n \r";
            ++i;
        } else {
            // Free numbers: each names the free one before it; entry 0 the last.
            AppendPadded(&text, link);
            text += j == 0 ? " 65535 f \r" : " 00000 f \r";
            link = static_cast<int32_t>(j);
        }
        while (i < m_entries.size() && m_entries[i].objNum <= j)
            ++i;  // numbers below 0 or repeated ones are not in the table
        if (text.size() > kXRefChunk) {
            if (!Put(text))
                return -1;
            text.clear();
        }
    }
    if (!text.empty() && !Put(text))
        return -1;
    return m_output.Flush() ? start : -1;
}

bool CPdfObjectWriter::WriteTrailer(int32_t root, int32_t info, const char* id)
{
    // The table has to be written first: its start is what startxref names below.
    const int64_t position = WriteXRef();
    if (position < 0)
        return false;
    // Size is the same next number plus one that the table's heading uses, so the two agree as
    // long as no number is allocated between them.
    std::string text = "trailer\r<<\r/Size " + PdfNumberText(static_cast<int64_t>(m_nextNumber) + 1) + "\r";
    if (root != 0)
        text += "/Root " + PdfNumberText(root) + " 0 R\r";
    if (info != 0)
        text += "/Info " + PdfNumberText(info) + " 0 R\r";
    if (id != nullptr && id[0] != 0)
        text += "/ID [<" + std::string(id) + "><" + std::string(id) + ">]\r";
    text += ">>\rstartxref\r" + PdfNumberText(position) + "\r%%EOF";
    return Put(text) && m_output.Flush();
}

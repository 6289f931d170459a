// The document information record of the Info dictionary and the file identifier.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "hul/PdfDocInfo.h"
#include "hul/PdfPlatform.h"
#include "hul/XRefTable.h"

// Reads two things from the trailer: the text fields of the Info dictionary and the file
// identifier as 32 upper-case hex digits. The key table is indexed by field number, so its order
// must follow the PDFINFO numbering that PdfDocInfo::Set takes. GetFileID formats the trailer's
// own identifier when it has one, falls back on PdfMakeFileID, and keeps either answer for later
// calls.
const char* const kPdfDocInfoKeys[PDFINFO_COUNT] = {"Title",   "Author",   "Subject",      "Keywords",
                                                    "Creator", "Producer", "CreationDate", "ModDate"};

namespace {

// Marks identifiers this system made.
constexpr char kFileIdMark[10] = {'V', 'e', 'm', 'r', 'a', 'D', 'r', 'a', 'v', 'o'};

void UpperCase(char* text)
{
    for (; *text; ++text)
        *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

}  // namespace

// Ten mark bytes at two hex digits each fill 20 characters, and 12 decimal digits complete the 32
// before the terminator; a change to either count must still fit the buffer.
void PdfMakeFileID(char out[33])
{
    static std::mutex lock;
    static std::minstd_rand generator(static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count()));
    int32_t at = 0;
    for (char c : kFileIdMark)
        at += std::snprintf(out + at, 33 - at, "%02x", static_cast<unsigned char>(c));
    // The generator is shared by all calls and advances with each draw, so threads must take
    // turns.
    std::lock_guard guard(lock);
    for (int32_t k = 0; k < 12; ++k) {
        const auto digit = static_cast<int32_t>(generator() % 10);
        out[at++] = static_cast<char>('0' + (digit == 0 ? 4 : digit));
    }
    out[at] = '\0';
    UpperCase(out);
}

// The caller owns the returned record. Null means the trailer has no Info reference that leads to
// a dictionary; a field whose value is missing, empty or not a string is left unset.
PdfDocInfo* CILXRefTable::GetDocInfo() const
{
    if (m_trailer.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    CHULObjectHandle info = m_trailer.DictGetRaw(PdfNames::Info);
    if (info.GetType() != PDFOBJ_REFERENCE)
        return nullptr;
    CHULObjectHandle dict = info.Resolved(const_cast<CILXRefTable*>(this));
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    auto* record = new PdfDocInfo();
    for (int32_t field = 0; field < PDFINFO_COUNT; ++field) {
        CHULObjectHandle value = dict.DictGetResolvedByName(kPdfDocInfoKeys[field]);
        if (value.GetType() != PDFOBJ_STRING)
            continue;
        int32_t length = 0;
        const uint8_t* bytes = value.GetString(&length);
        if (length > 0)
            record->Set(field, PdfDecodeText(bytes, length));
    }
    return record;
}

void CILXRefTable::GetFileID(char out[33])
{
    if (m_fileIdCache[0]) {
        std::copy(m_fileIdCache, m_fileIdCache + 33, out);
        return;
    }
    CHULObjectHandle id = m_trailer.GetType() == PDFOBJ_DICTIONARY ? m_trailer.DictGet(PdfNames::ID)
                                                                   : CHULObjectHandle::Null();
    CHULObjectHandle first = id.GetType() == PDFOBJ_ARRAY ? id.ArrayGetAt(0) : id;
    // Only the first 16 bytes count: the three bytes 01 AB FF give 01ABFF and 26 zeros.
    if (first.GetType() == PDFOBJ_STRING && first.GetStringBytes().size() > 0) {
        const std::string bytes = first.GetStringBytes();
        int32_t at = 0;
        // A shorter identifier is completed with zero digits.
        for (size_t k = 0; k < 16; ++k)
            at += std::snprintf(out + at, 33 - at, "%02x", k < bytes.size() ? static_cast<uint8_t>(bytes[k]) : 0);
        out[32] = '\0';
        UpperCase(out);
    } else {
        PdfMakeFileID(out);
    }
    std::copy(out, out + 33, m_fileIdCache);
}

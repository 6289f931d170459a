// Writing an entry: in one pass (Write, Finish) or while records are added
// (BeginBitStream ... EndBitStream). Offsets and lengths that do not fit their
// fields are refused.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "XdaCoding.h"
#include "XdaEntry.h"
#include "XdaFormat.h"
#include "XdaPackageImpl.h"
#include "base/EosFileStream.h"
#include "base/EosStream.h"
#include "base/EosSubStream.h"
#include "base/FileUtils.h"
#include "package/XdaResult.h"
#include "platform/CodePage.h"

namespace {

// Writes an entry at the end of a target and patches its basic information once the sizes are
// known. Write puts down the entry first and Finish then appends the records' data; BeginBitStream
// and EndBitStream work the other way round, with the data first and the entry after it. Both ways
// share WriteBody, where one buffer collects the stored name table and item list for the check
// value. The numbers in m_nameKeys tie items to names, so the name table must be written before
// the item list. Until PatchBasicInfo has run, the entry on the target is incomplete.
int32_t Fail(int32_t code, int32_t stepCode) { return code == XDA_OK ? XDA_OK : stepCode; }

}  // namespace

// Writes the fixed part with gaps that PatchBasicInfo fills later. With a width of 4 the next
// offset is at byte 12, the flags at 16, the check value at 17 and the name table length at 33, 37
// bytes in all.
int32_t CXdaEntry::WriteBasicInfo()
{
    if (!m_target || m_targetEntryOffset < 0 || !xda::IsValidWidth(m_width) || (m_flags & ~0x03))
        return XDA_E_FAIL;
    uint8_t bytes[8 + 2 * 8 + 1 + 16 + 4] = {'C', '.', 'E', 'n'};
    size_t at = 8 + m_width;  // length and bit stream offset stay zero until patched
    if (!xda::FitsWidth(m_nextOffset, m_width))
        return XDA_E_FAIL;
    xda::PutLE(bytes + at, static_cast<uint64_t>(m_nextOffset), m_width);
    at += m_width;
    bytes[at++] = m_flags;
    std::memcpy(bytes + at, m_checkValue, 16);
    at += 16 + 4;
    int32_t code = xda::WriteExact(m_target, bytes, static_cast<int64_t>(at));
    if (code != XDA_OK)
        return code;
    // All three marks start at the end of the fixed part; the name table and the item list each
    // move them on after a successful write.
    m_nameTableStart = m_nameTableEnd = m_entryEnd = m_target->Tell();
    m_nameCount = 0;
    return m_nameTableStart > 0 ? XDA_OK : XDA_E_FAIL;
}

// Name record n (1-based) belongs to the n-th row or record in use; the item
// list names every one by the last name record of its path.
void CXdaEntry::NumberNames()
{
    const size_t count = ListedCount();
    // Zero stands for a row or record not in use, which is why numbering starts at 1 and
    // WriteItemList refuses a zero for an item it lists.
    m_nameKeys.assign(count, 0);
    std::vector<uint32_t> inUse;
    inUse.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (ListedInUse(i)) {
            inUse.push_back(static_cast<uint32_t>(i));
            m_nameKeys[i] = static_cast<uint32_t>(inUse.size());
        }
    }
    std::stable_sort(inUse.begin(), inUse.end(),
                     [this](uint32_t a, uint32_t b) { return ListedPath(a).IsLess(ListedPath(b)); });
    // Each run of equal paths gets one number. For paths a, b, a the numbers 1, 2, 3 are sorted to
    // a1, a3, b2; both items named a then take 3, and b keeps 2.
    for (size_t first = 0; first < inUse.size();) {
        size_t end = first + 1;
        while (end < inUse.size() && ListedPath(inUse[end]) == ListedPath(inUse[first]))
            ++end;
        // Equal paths keep list order, so the last of the run has the highest number.
        uint32_t last = m_nameKeys[inUse[end - 1]];
        for (size_t k = first; k < end; ++k)
            m_nameKeys[inUse[k]] = last;
        first = end;
    }
}

// Writes one name per row or record in use, in list order and with repeated paths included, so
// that the n-th name carries the number n given by NumberNames. The bytes written are handed back
// in `stored` for the check value.
int32_t CXdaEntry::WriteNameTable(std::vector<uint8_t>& stored)
{
    // A deflated table is deflated piece by piece; a plain one is built whole,
    // sized once.
    const bool deflated = (m_flags & 0x01) != 0;
    constexpr size_t kPiece = 64 * 1024;
    xda::DeflateWriter deflater;
    std::vector<uint8_t> plain;
    int32_t count = 0;
    size_t inUse = 0;
    try {
        NumberNames();
        // Four bytes for the count, then a 16-byte key, the path and a zero byte per name. The sum
        // only sizes the reservation, so a name that is longer in UTF-8 merely makes the vector
        // grow.
        size_t size = 4;
        for (size_t i = 0; i < ListedCount(); ++i) {
            if (ListedInUse(i)) {
                size += 17 + static_cast<size_t>(ListedPath(i).GetLength());
                ++inUse;
            }
        }
        // ReadNameTable takes the count as a signed 32-bit number and refuses a negative one.
        if (inUse > static_cast<size_t>(INT32_MAX))
            return XDA_E_FAIL;
        if (deflated) {
            int32_t code = deflater.Begin();
            if (code != XDA_OK)
                return code;
        }
        // A piece is passed on only after a whole name has been added, so the buffer can run past
        // kPiece; the extra 4096 bytes leave room for that.
        plain.reserve(deflated ? kPiece + 4096 : size);
        plain.resize(4);
        xda::PutLE(plain.data(), static_cast<uint32_t>(inUse), 4);
        for (size_t i = 0; i < ListedCount(); ++i) {
            if (!ListedInUse(i))
                continue;
            const XdaPath& path = ListedPath(i);
            if (path.IsEmpty())
                return XDA_E_FAIL;
            std::optional<std::string> name = platform::Utf16ToUtf8(path.ToU16(), platform::OnInvalid::Fail);
            if (!name)
                return XDA_E_FAIL;
            // The number fills the first four key bytes and the other twelve stay zero.
            // WriteItemList builds the same 16 bytes for its items, which is what lets a reader
            // match them.
            NameKey key{};
            ++count;
            xda::PutLE(key.data(), static_cast<uint32_t>(count), 4);
            plain.insert(plain.end(), key.begin(), key.end());
            plain.insert(plain.end(), name->begin(), name->end());
            plain.push_back(0);
            if (deflated && plain.size() >= kPiece) {
                int32_t code = deflater.Add(plain.data(), plain.size());
                if (code != XDA_OK)
                    return code;
                plain.clear();
            }
        }
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    m_nameCount = count;
    if (deflated) {
        // Passes on what the loop left behind, which is less than one piece.
        int32_t code = deflater.Add(plain.data(), plain.size());
        if (code == XDA_OK)
            code = deflater.Finish(stored);
        if (code != XDA_OK)
            return code;
    } else {
        stored.swap(plain);
    }
    // The basic information has four bytes for this length.
    if (stored.size() > UINT32_MAX)
        return XDA_E_FAIL;
    // The item list is appended to the stored table for the check value; a
    // plain one is built in the room kept here.
    try {
        // One more record than there are names, for the end record: three names with a width of 4
        // take 4 * 21 = 84 bytes.
        if ((m_flags & 0x02) == 0)
            stored.reserve(stored.size() + (inUse + 1) * (static_cast<size_t>(m_width) + 17));
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    int32_t code = xda::WriteExact(m_target, stored.data(), static_cast<int64_t>(stored.size()));
    if (code != XDA_OK)
        return code;
    m_nameTableEnd = m_entryEnd = m_target->Tell();
    return XDA_OK;
}

// Appends the item list to `checked`, which comes in holding the stored name table, and writes
// only the appended part. Record offsets are worked out here unless they were planned beforehand
// or, while streaming, set as the records were written.
int32_t CXdaEntry::WriteItemList(bool offsetsPlanned, std::vector<uint8_t>& checked)
{
    if (!m_package || !m_target || m_nameTableEnd <= 0)
        return XDA_E_FAIL;
    // A plain list is built in place at the end of `checked`; a deflated one
    // is deflated piece by piece and its deflated bytes appended.
    const bool deflated = (m_flags & 0x02) != 0;
    constexpr size_t kPiece = 64 * 1024;
    xda::DeflateWriter deflater;
    const size_t start = checked.size();
    std::vector<uint8_t> own;
    std::vector<uint8_t>& plain = deflated ? own : checked;
    if (deflated) {
        int32_t code = deflater.Begin();
        if (code != XDA_OK)
            return code;
    }
    // Offsets count from the start of the bit stream, whose first four bytes are its \"C.BS\"
    // signature.
    int64_t running = 4;
    int64_t markedStart = 0;
    bool markedFound = false;
    const size_t recordSize = static_cast<size_t>(m_width) + 17;
    // Rows are written already: an entry holding them is only completed in place.
    if (m_nameKeys.size() != ListedCount() || (!m_rows.empty() && !m_streaming))
        return XDA_E_FAIL;
    try {
        plain.reserve(deflated ? kPiece + recordSize
                               : plain.size() + (static_cast<size_t>(m_nameCount) + 1) * recordSize);
        for (size_t index = 0; index < ListedCount(); ++index) {
            const bool row = IsRowAt(index);
            CXdaItemRecord* record = RecordAt(index);
            // Rows follow the first m_leadRecords records in the list, so that number is taken off
            // to index m_rows.
            const XdaCompactRow* written = row ? &m_rows[index - m_leadRecords] : nullptr;
            if (!row && !record->inUse)
                continue;
            if (!row && record->kind > XDA_RECORD_DELETED && record->kind != XDA_RECORD_END)
                return XDA_E_FAIL;
            if (row && written->kind > XDA_RECORD_DELETED)
                return XDA_E_FAIL;
            uint8_t type = row ? written->kind : record->kind;
            const uint8_t mark = row ? written->mark : record->mark;
            // The mark goes into bit 4, where ReadItemList looks for it; version 0x100 is written
            // without it.
            if (mark && m_version > 0x100)
                type |= 0x10;
            int64_t offset = 0;
            if (row && written->kind >= XDA_RECORD_ADDED && written->kind <= XDA_RECORD_REPLACED) {
                offset = written->offset;
                // The first marked item's offset is remembered for the end record; later marked
                // items do not change it.
                if (m_version == 0x101 && mark && !markedFound) {
                    markedFound = true;
                    markedStart = offset;
                }
            } else if (!row && record->HasContent()) {
                // The next record starts after this one's data, size field, ECS kinds, check byte
                // and closing 0xFF. With a width of 4, 100 bytes of data and one kind, the first
                // record is at 4 and the next at 4 + 100 + 4 + 1 + 2 = 111.
                if (!offsetsPlanned && !m_streaming) {
                    record->writeOffset = running;
                    if (record->StoredSize() < 0) {
                        int32_t code = OpenItemData(record);
                        if (code != XDA_OK)
                            return code;
                    }
                    int64_t size = record->StoredSize();
                    if (size < 0)
                        return XDA_E_FAIL;
                    running += size + m_width + record->ecsCount + 2;
                }
                offset = record->writeOffset;
                if (m_version == 0x101 && record->mark && !markedFound) {
                    markedFound = true;
                    markedStart = offset;
                }
            }
            if (!xda::FitsWidth(offset, m_width))
                return XDA_E_FAIL;
            if (m_nameKeys[index] == 0)
                return XDA_E_FAIL;
            size_t at = plain.size();
            // The record is filled with zeros, so only four of the 16 key bytes need to be set to
            // match the key in the name table.
            plain.resize(at + recordSize, 0);
            plain[at] = type;
            xda::PutLE(plain.data() + at + 1, static_cast<uint64_t>(offset), m_width);
            xda::PutLE(plain.data() + at + 1 + m_width, m_nameKeys[index], 4);
            if (deflated && plain.size() >= kPiece) {
                int32_t code = deflater.Add(plain.data(), plain.size());
                if (code != XDA_OK)
                    return code;
                plain.clear();
            }
        }
        // The end record closes the list. Its offset field holds the first marked item's offset in
        // version 0x101 and zero if there is none, and its key stays zero.
        size_t at = plain.size();
        plain.resize(at + recordSize, 0);
        plain[at] = XDA_RECORD_END;
        if (!xda::FitsWidth(markedStart, m_width))
            return XDA_E_FAIL;
        xda::PutLE(plain.data() + at + 1, static_cast<uint64_t>(markedStart), m_width);
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    if (deflated) {
        std::vector<uint8_t> stored;
        int32_t code = deflater.Add(own.data(), own.size());
        if (code == XDA_OK)
            code = deflater.Finish(stored);
        if (code != XDA_OK)
            return code;
        // Gives the plain piece's memory back before `checked` grows. In this branch `plain`
        // refers to the same vector and is not used again.
        std::vector<uint8_t>().swap(own);
        try {
            checked.insert(checked.end(), stored.begin(), stored.end());
        } catch (const std::bad_alloc&) {
            return XDA_E_NO_MEMORY;
        }
    }
    int32_t code = xda::WriteExact(m_target, checked.data() + start, static_cast<int64_t>(checked.size() - start));
    if (code != XDA_OK)
        return code;
    m_entryEnd = m_target->Tell();
    return XDA_OK;
}

// Basic information, name table, item list and the check value over the last two.
int32_t CXdaEntry::WriteBody(bool offsetsPlanned)
{
    // Fail replaces whatever code a step returns with the code of that step, so running out of
    // memory in the name table also comes back as XDA_E_NAME_TABLE_WRITE.
    int32_t code = Fail(WriteBasicInfo(), XDA_E_BASIC_WRITE);
    // The stored name table, then the stored item list appended to it.
    std::vector<uint8_t> names;
    if (code == XDA_OK)
        code = Fail(WriteNameTable(names), XDA_E_NAME_TABLE_WRITE);
    if (code == XDA_OK)
        code = Fail(WriteItemList(offsetsPlanned, names), XDA_E_ITEM_LIST_WRITE);
    if (code != XDA_OK)
        return code;
    // The fixed part is on the target already, with an earlier check value in it. The new one
    // reaches the target only through PatchBasicInfo.
    if (names.empty() || !xda::ComputeCheckValue(names.data(), names.size(), m_checkValue))
        return XDA_E_FAIL;
    return XDA_OK;
}

// Puts the entry at the end of the target but neither writes the records' data nor patches the
// gaps; Finish must follow for both. On failure the target is let go, so that a Finish called
// afterwards is refused.
int32_t CXdaEntry::Write(IEosStream* target, bool offsetsPlanned)
{
    if (!target)
        return XDA_E_INVALID_INPUT;
    if (m_streaming)
        return XDA_E_FAIL;
    // The records' data is read through handles of their own.
    if (m_package && m_package->SettleStagedData() != XDA_OK)
        return XDA_E_TEMP_FILE;
    m_target = target;
    int32_t code = target->Seek(0, EOS_SEEK_END);
    if (code == XDA_OK) {
        m_targetEntryOffset = target->Tell();
        code = WriteBody(offsetsPlanned);
    } else {
        code = XDA_E_BASIC_WRITE;
    }
    if (code != XDA_OK) {
        m_target = nullptr;
        return code;
    }
    m_nameKeys.clear();
    return XDA_OK;
}

// A borrowed record's data is located in its own entry for the copy and let
// go again afterwards, so that a long save holds no stream per record.
int32_t CXdaEntry::WriteRecordData(CXdaItemRecord* record, int64_t place)
{
    bool located = false;
    if (!record->data) {
        int32_t code = m_borrowed ? m_package->LocateRecordData(record) : OpenItemData(record);
        if (code != XDA_OK || !record->data)
            return XDA_E_FAIL;
        located = m_borrowed;
    }
    int32_t code = WriteDataRecord(record, record->data, place);
    // Only data located by this call is dropped, whether or not the copy succeeded. Data the
    // record already held, or that OpenItemData opened, stays.
    if (located)
        record->DropData();
    return code;
}

// Large data whose check byte this package computed goes from file to file
// untouched; the rest is read, and its check byte computed, on the way.
int32_t CXdaEntry::CopyOwnData(CXdaItemRecord* record, IEosStream* data, int64_t size, uint8_t& check)
{
    int32_t code = data->Open(EOS_MODE_READ);
    // The direct copy shows this code none of the bytes, so it is used only where the check byte
    // is known already.
    const bool kernelCopy = code == XDA_OK && record->checkComputed && size >= xda::kKernelCopyMinimum;
    // EOS_E_UNSUPPORTED leads to the reading copy; other errors of the direct copy are returned as
    // they are.
    int32_t direct = kernelCopy ? AppendEosFileData(m_target, data) : EOS_E_UNSUPPORTED;
    if (direct == EOS_OK)
        check = record->checkByte;
    else if (code == XDA_OK)
        code = direct == EOS_E_UNSUPPORTED ? CopyEosStream(m_target, data, &check, EOS_SEEK_END, 0) : direct;
    data->Close();
    return code;
}

// Keeps one open handle for a run of records whose data lies in the same file, so that each need
// not open its own. Returns null where that does not apply, and WriteDataRecord then uses
// CopyOwnData.
CEosFileStream* CXdaEntry::SharedSource(IEosStream* data, int64_t& from)
{
    auto* window = dynamic_cast<CEosReadOnlySubStream*>(data);
    auto* inner = window ? dynamic_cast<CEosFileStream*>(window->Inner()) : nullptr;
    auto* target = dynamic_cast<CEosFileStream*>(m_target);
    // Data inside the target file itself does not go through the shared handle.
    if (!inner || (target && target->Path() == inner->Path()))
        return nullptr;
    if (m_sharedSource && m_sharedSource->Path() != inner->Path())
        DropSharedSource();
    if (!m_sharedSource) {
        m_sharedSource = dynamic_cast<CEosFileStream*>(inner->Clone());
        if (!m_sharedSource)
            return nullptr;
        if (m_sharedSource->Open(EOS_MODE_READ) != EOS_OK) {
            DropSharedSource();
            return nullptr;
        }
    }
    // The handle covers the whole file, so the caller needs to know where this record's window
    // begins.
    from = window->Offset();
    return m_sharedSource;
}

// The shared handle is owned by the entry. Clearing the pointer lets this be called again, or with
// no handle open, without harm.
void CXdaEntry::DropSharedSource()
{
    delete m_sharedSource;
    m_sharedSource = nullptr;
}

int32_t CXdaEntry::CopySharedData(CXdaItemRecord* record, CEosFileStream* source, int64_t from, int64_t size,
                                  uint8_t& check)
{
    // The size is tested first so that the subtraction cannot go below zero, and from + size,
    // which could overflow, is never formed. In a file of 100 bytes, 30 bytes from 80 are refused
    // because 80 > 70.
    if (from < 0 || size > source->GetSize() || from > source->GetSize() - size)
        return XDA_E_FAIL;
    auto* target = dynamic_cast<CEosFileStream*>(m_target);
    if (target && record->checkComputed && size >= xda::kKernelCopyMinimum) {
        int32_t code = target->AppendFrom(*source, from, size);
        if (code == EOS_OK)
            check = record->checkByte;
        return code;
    }
    int32_t code = source->Seek(from, EOS_SEEK_BEGIN);
    if (code == XDA_OK)
        code = m_target->Seek(0, EOS_SEEK_END);
    check = 0;
    constexpr int64_t kPiece = 64 * 1024;
    // The added byte keeps the request above zero for empty data; the loop below then does not run
    // at all.
    std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[static_cast<size_t>(std::min(kPiece, size) + 1)]);
    if (!piece)
        return XDA_E_NO_MEMORY;
    for (int64_t left = size; code == XDA_OK && left > 0;) {
        int64_t got = 0;
        code = source->Read(piece.get(), std::min(kPiece, left), got);
        // A read that brings nothing while bytes are still due is a failure; without this the loop
        // would never end.
        if (code == XDA_OK && got <= 0)
            code = XDA_E_FAIL;
        if (code != XDA_OK)
            break;
        // Each piece is folded into the check byte by XOR from a start of 0, so the result covers
        // the whole data however the reads were divided.
        check ^= XorChecksum(static_cast<int32_t>(got), piece.get());
        code = xda::WriteExact(m_target, piece.get(), got);
        left -= got;
    }
    return code;
}

// Writes check byte, size, ECS kinds, a closing 0xFF and then the data. The target must already
// stand at `place`, since the head is written without a seek.
int32_t CXdaEntry::WriteDataRecord(CXdaItemRecord* record, IEosStream* data, int64_t place)
{
    int64_t size = data ? data->GetSize() : -1;
    if (size < 0 || !xda::FitsWidth(size, m_width) || record->ecsCount > kXdaMaxStoredEcs)
        return XDA_E_FAIL;
    uint8_t head[1 + 8 + kXdaMaxEcsKinds];
    size_t at = 0;
    head[at++] = record->checkByte;
    xda::PutLE(head + at, static_cast<uint64_t>(size), m_width);
    at += m_width;
    for (uint32_t i = 0; i < record->ecsCount; ++i) {
        // 0xFF closes the list of kinds on the target, so a stored 0xFF ends the list early and a
        // zero is refused.
        if (record->ecsKinds[i] == 0)
            return XDA_E_FAIL;
        if (record->ecsKinds[i] == 0xFF)
            break;
        head[at++] = record->ecsKinds[i];
    }
    head[at++] = 0xFF;
    int32_t code = xda::WriteExact(m_target, head, static_cast<int64_t>(at));
    if (code != XDA_OK)
        return code;
    // With a width of 4 and one kind the head is 1 + 4 + 1 + 1 = 7 bytes, the same room
    // WriteItemList allows when it works out offsets.
    int64_t dataStart = place + static_cast<int64_t>(at);
    uint8_t check = 0;
    int64_t from = 0;
    if (CEosFileStream* shared = SharedSource(data, from))
        code = CopySharedData(record, shared, from, size, check);
    else
        code = CopyOwnData(record, data, size, check);
    if (code != XDA_OK)
        return code;
    int64_t end = m_target->Tell();
    // The stored length written must be what the data stream really delivered.
    if (end - dataStart != size)
        return XDA_E_FAIL;
    // The check byte goes out ahead of the data, before the true value is known. If the copy gives
    // another one, that single byte is rewritten and the target is returned to the end for the
    // next record.
    if (check != record->checkByte) {
        if (m_target->Seek(place, EOS_SEEK_BEGIN) != XDA_OK || xda::WriteExact(m_target, &check, 1) != XDA_OK ||
            m_target->Seek(end, EOS_SEEK_BEGIN) != XDA_OK)
            return XDA_E_FAIL;
        record->checkByte = check;
    }
    return XDA_OK;
}

// Fills the gaps left by WriteBasicInfo: entry length, bit stream offset, check value and name
// table length. It must run after the item list and check value are done, and it leaves the target
// at the end of the entry.
int32_t CXdaEntry::PatchBasicInfo()
{
    if (!m_target || m_targetBitStreamOffset < 0 || m_targetEntryOffset < 0)
        return XDA_E_FAIL;
    int64_t length = m_entryEnd - m_targetEntryOffset;
    int64_t names = m_nameTableEnd - m_nameTableStart;
    if (length <= 0 || length > UINT32_MAX || names <= 0 || names > UINT32_MAX)
        return XDA_E_FAIL;
    uint8_t bytes[4];
    xda::PutLE(bytes, static_cast<uint64_t>(length), 4);
    // After the length and the bit stream offset, the seek of width + 1 steps over the next offset
    // and the flags, which were right from the start.
    if (m_target->Seek(m_targetEntryOffset + 4, EOS_SEEK_BEGIN) != XDA_OK ||
        xda::WriteExact(m_target, bytes, 4) != XDA_OK ||
        xda::WriteWidth(m_target, m_targetBitStreamOffset, m_width) != XDA_OK ||
        m_target->Seek(m_width + 1, EOS_SEEK_CURRENT) != XDA_OK ||
        xda::WriteExact(m_target, m_checkValue, 16) != XDA_OK)
        return XDA_E_FAIL;
    xda::PutLE(bytes, static_cast<uint64_t>(names), 4);
    if (xda::WriteExact(m_target, bytes, 4) != XDA_OK || m_target->Seek(m_entryEnd, EOS_SEEK_BEGIN) != XDA_OK)
        return XDA_E_FAIL;
    // The members change only once all the writes have succeeded.
    m_entryLength = static_cast<uint32_t>(length);
    m_nameTableLength = static_cast<uint32_t>(names);
    return XDA_OK;
}

// Second half of the one-pass way, to be called after Write. It appends the data of the records at
// the offsets listed in the entry, patches the entry, and links it to the previous one if there is
// one.
int32_t CXdaEntry::Finish(CXdaEntry* previous)
{
    if (!m_target || m_streaming || !m_rows.empty())
        return XDA_E_FAIL;
    if (previous) {
        // Sharing the previous entry's bit stream: the records must lie beyond this entry.
        if (previous->m_targetBitStreamOffset < 0)
            return XDA_E_BIT_STREAM_WRITE;
        m_targetBitStreamOffset = previous->m_targetBitStreamOffset;
    } else {
        if (m_target->Seek(0, EOS_SEEK_END) != XDA_OK)
            return XDA_E_BIT_STREAM_WRITE;
        // Without a previous entry a new bit stream starts here. Its offset is that of the
        // signature, so a record offset of 4 is the first byte after it.
        m_targetBitStreamOffset = m_target->Tell();
        if (xda::WriteExact(m_target, "C.BS", 4) != XDA_OK)
            return XDA_E_BIT_STREAM_WRITE;
    }
    for (CXdaItemRecord* record : m_records) {
        if (!record->inUse || record->kind == XDA_RECORD_DELETED)
            continue;
        // Offset zero cannot belong to a record, and the upper limit keeps the sum below from
        // overflowing.
        if (record->writeOffset <= 0 || !record->HasContent() ||
            record->writeOffset > INT64_MAX - m_targetBitStreamOffset)
            return XDA_E_BIT_STREAM_WRITE;
        int64_t place = m_targetBitStreamOffset + record->writeOffset;
        if (m_target->Seek(0, EOS_SEEK_END) != XDA_OK)
            return XDA_E_BIT_STREAM_WRITE;
        int64_t end = m_target->Tell();
        // Records are only ever appended, so their offsets must rise in list order. One that lies
        // before the current end would overwrite what is there.
        if (end > place)
            return XDA_E_BIT_STREAM_WRITE;
        static const uint8_t kFill[512] = {
#define XDA_FF16 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
#define XDA_FF128 XDA_FF16, XDA_FF16, XDA_FF16, XDA_FF16, XDA_FF16, XDA_FF16, XDA_FF16, XDA_FF16
            XDA_FF128, XDA_FF128, XDA_FF128, XDA_FF128
#undef XDA_FF128
#undef XDA_FF16
        };
        // A gap before the record is filled with 0xFF, at most 512 bytes at a time. With the bit
        // stream at 5000, a record offset of 111 and the target ending at 5107, four bytes are
        // added to reach 5111.
        while (end < place) {
            int64_t piece = place - end < 512 ? place - end : 512;
            if (xda::WriteExact(m_target, kFill, piece) != XDA_OK)
                return XDA_E_BIT_STREAM_WRITE;
            end += piece;
        }
        if (WriteRecordData(record, place) != XDA_OK) {
            DropSharedSource();
            return XDA_E_BIT_STREAM_WRITE;
        }
    }
    DropSharedSource();
    if (PatchBasicInfo() != XDA_OK)
        return XDA_E_BASIC_PATCH;
    // The previous entry may have been read or written through another stream, so it is given this
    // target before its next offset is patched. Nothing is written if it points here already.
    if (previous && previous->m_nextOffset != m_targetEntryOffset) {
        previous->m_target = m_target;
        if (previous->PatchNext(m_targetEntryOffset) != XDA_OK)
            return XDA_E_NEXT_PATCH;
    }
    m_written = true;
    // Patching left the target inside the entry or the one before it, so it is moved back to the
    // end.
    return m_target->Seek(0, EOS_SEEK_END) == XDA_OK ? XDA_OK : XDA_E_BIT_STREAM_WRITE;
}

// Starts the way of writing in which data comes before the entry. A second call while streaming
// succeeds and writes nothing.
int32_t CXdaEntry::BeginBitStream(IEosStream* target)
{
    if (!target)
        return XDA_E_INVALID_INPUT;
    if (m_streaming)
        return XDA_OK;
    int32_t code = target->Seek(0, EOS_SEEK_END);
    if (code != XDA_OK)
        return code;
    int64_t start = target->Tell();
    code = xda::WriteExact(target, "C.BS", 4);
    if (code != XDA_OK)
        return code;
    // The members are set only after the signature is written, so a failure up to here leaves the
    // entry as it was.
    m_target = target;
    // Records written meanwhile are located in the target.
    m_source = target;
    m_bitStreamOffset = m_targetBitStreamOffset = start;
    // The place right after the signature is provisional; EndBitStream sets the real one once the
    // records are in.
    m_targetEntryOffset = start + 4;
    m_recordCount = 0;
    m_streaming = 1;
    return XDA_OK;
}

// Writes the entry behind the records added since BeginBitStream and patches it. Without an open
// bit stream there is nothing to do and the call succeeds.
int32_t CXdaEntry::EndBitStream()
{
    if (!m_streaming)
        return XDA_OK;
    if (!m_target || m_targetBitStreamOffset < 0 || m_targetEntryOffset < m_targetBitStreamOffset)
        return XDA_E_FAIL;
    if (m_target->Seek(0, EOS_SEEK_END) != XDA_OK)
        return XDA_E_BASIC_WRITE;
    m_targetEntryOffset = m_target->Tell();
    // m_streaming must still be set here: it makes WriteItemList accept rows and use the offsets
    // the records were written at, although offsetsPlanned is false.
    int32_t code = WriteBody(false);
    if (code == XDA_OK && PatchBasicInfo() != XDA_OK)
        code = XDA_E_BASIC_PATCH;
    if (code == XDA_OK && m_target->Flush() != XDA_OK)
        code = XDA_E_BASIC_PATCH;
    // After a failure the entry stays in streaming mode, so the call can be repeated; it then
    // takes the target's end anew.
    if (code != XDA_OK)
        return code;
    m_nameKeys.clear();
    m_streaming = 0;
    m_written = true;
    return XDA_OK;
}

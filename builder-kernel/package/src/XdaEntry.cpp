// Entry life cycle, data location and patches.
#include "XdaEntry.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "XdaFormat.h"
#include "XdaPackageImpl.h"
#include "base/EosStream.h"
#include "package/XdaResult.h"

// Holds one entry's item records and its place in a source and a target stream. Records exist
// either as full objects in m_records or, while streaming, as compact rows that stand after the
// first m_leadRecords of them. CompactLast folds a record into a row; MakeRowRecords and then
// TakeRowRecords turn rows back into records in the old order. Item data is opened lazily as a
// window over the source, and the patch methods overwrite offset fields in the target.
CXdaEntry::CXdaEntry(CXdaPackage* package, int32_t version, int32_t index, int32_t width, uint8_t flags)
    : m_package(package), m_index(index), m_version(version), m_width(width), m_flags(flags)
{
}

CXdaEntry::~CXdaEntry()
{
    DropSharedSource();
    Reset();
}

void CXdaEntry::Reset()
{
    // Borrowed records belong to another owner and are only forgotten here.
    if (!m_borrowed) {
        for (CXdaItemRecord* record : m_records)
            delete record;
    }
    m_records.clear();
    m_rows.clear();
    m_leadRecords = 0;
    m_borrowed = false;
    m_streaming = 0;
    m_written = false;
    m_source = m_target = nullptr;
    m_entryOffset = m_bitStreamOffset = 0;
    m_targetBitStreamOffset = m_targetEntryOffset = 0;
    m_entryLength = m_nameTableLength = 0;
    m_nextOffset = 0;
    m_entryEnd = m_nameTableStart = m_nameTableEnd = 0;
    m_recordCount = m_nameCount = 0;
    m_keyToPath.clear();
    m_nameKeys.clear();
    std::fill(std::begin(m_checkValue), std::end(m_checkValue), 0);
}

void CXdaEntry::DiscardRecord(CXdaItemRecord* record)
{
    // The record dropped is usually among the newest.
    for (size_t i = m_records.size(); i-- > 0;) {
        if (m_records[i] == record) {
            m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
            // A record before the rows is gone, so the place where the rows belong moves down by
            // one.
            if (i < m_leadRecords)
                --m_leadRecords;
            break;
        }
    }
    delete record;
}

// Moves the newest record into a compact row and deletes the object, so after true the caller must
// use the row index instead of the pointer. After false the record is untouched.
bool CXdaEntry::CompactLast(CXdaItemRecord* record, uint32_t& row)
{
    // Once rows exist, only the record directly behind them may follow, or the order would change:
    // with 2 lead records, m_records must hold exactly 3.
    if (!m_streaming || m_borrowed || m_records.empty() || m_records.back() != record ||
        m_rows.size() >= (1u << 30) || (!m_rows.empty() && m_records.size() != m_leadRecords + 1))
        return false;
    // A row has no room for these fields, so they must have the values MakeRowRecord will put
    // back, such as sequence 0 and equal data and write offsets. kUnknownSize itself is reserved
    // as a marker and cannot be a real size.
    if (record->kind != XDA_RECORD_ADDED || !record->inUse || record->adopted || record->data ||
        !record->checkComputed || record->sequence != 0 || record->entryIndex != m_index ||
        record->dataOffset <= 0 || record->dataOffset != record->writeOffset || record->storedSize < 0 ||
        record->storedSize >= int64_t{XdaCompactRow::kUnknownSize} || record->ecsCount > sizeof(XdaCompactRow::kinds) ||
        record->path.IsEmpty())
        return false;
    try {
        // Allocated before anything else changes, so running out of memory leaves record and entry
        // as they were.
        m_rows.emplace_back();
    } catch (const std::bad_alloc&) {
        return false;
    }
    XdaCompactRow& made = m_rows.back();
    made.path = record->path;
    made.offset = record->dataOffset;
    made.identifier = record->identifier;
    made.size = static_cast<uint32_t>(record->storedSize);
    std::copy(record->ecsKinds, record->ecsKinds + record->ecsCount, made.kinds);
    made.kindCount = record->ecsCount;
    made.kind = XDA_RECORD_ADDED;
    made.mark = record->mark;
    made.checkByte = record->checkByte;
    made.checkComputed = 1;
    m_records.pop_back();
    if (m_rows.size() == 1)
        m_leadRecords = m_records.size();
    delete record;
    row = static_cast<uint32_t>(m_rows.size() - 1);
    return true;
}

// First of two steps: builds the records but leaves the rows in place, so a failure loses nothing.
// TakeRowRecords then puts them into the entry.
int32_t CXdaEntry::MakeRowRecords(std::vector<CXdaItemRecord*>& made)
{
    made.clear();
    try {
        made.reserve(m_rows.size());
        // Reserves room for the later insertion now, while an allocation failure can still be
        // undone.
        m_records.reserve(m_records.size() + m_rows.size());
        for (const XdaCompactRow& row : m_rows) {
            CXdaItemRecord* record = new CXdaItemRecord;
            made.push_back(record);
            MakeRowRecord(row, *record);
        }
    } catch (const std::bad_alloc&) {
        for (CXdaItemRecord* record : made)
            delete record;
        made.clear();
        return XDA_E_NO_MEMORY;
    }
    return XDA_OK;
}

// A row with unknown size fills in only identity and place and leaves the record's layout fields
// alone.
void CXdaEntry::MakeRowRecord(const XdaCompactRow& row, CXdaItemRecord& record) const
{
    record.entryIndex = m_index;
    record.identifier = row.identifier;
    record.sequence = 0;
    record.kind = row.kind;
    record.inUse = 1;
    record.mark = row.mark;
    record.path = row.path;
    record.dataOffset = record.writeOffset = row.offset;
    if (row.size != XdaCompactRow::kUnknownSize) {
        // The data record's layout is known: no head is read to locate it.
        record.storedSize = row.size;
        std::copy(row.kinds, row.kinds + row.kindCount, record.ecsKinds);
        record.ecsCount = row.kindCount;
        record.checkByte = row.checkByte;
        record.checkComputed = row.checkComputed;
    }
}

// Saves a layout found by reading the data head, so it need not be read again for this row. A row
// that already has one is kept, and a different offset means the record no longer describes this
// row.
void CXdaEntry::KeepRowLayout(size_t index, const CXdaItemRecord& record)
{
    if (index >= m_rows.size() || record.storedSize < 0 || record.storedSize >= int64_t{XdaCompactRow::kUnknownSize} ||
        record.ecsCount > sizeof(XdaCompactRow::kinds))
        return;
    XdaCompactRow& row = m_rows[index];
    if (row.size != XdaCompactRow::kUnknownSize || row.offset != record.dataOffset)
        return;
    row.size = static_cast<uint32_t>(record.storedSize);
    std::copy(record.ecsKinds, record.ecsKinds + record.ecsCount, row.kinds);
    row.kindCount = record.ecsCount;
    row.checkByte = record.checkByte;
    row.checkComputed = record.checkComputed;
}

void CXdaEntry::TakeRowRecords(std::vector<CXdaItemRecord*>& made)
{
    // MakeRowRecords reserved the room: the insertion does not allocate.
    m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(m_leadRecords), made.begin(), made.end());
    made.clear();
    m_rows.clear();
    m_leadRecords = 0;
}

// Shares the pointers without taking ownership, so the lender must keep the records alive while
// this entry uses them.
void CXdaEntry::BorrowRecords(const std::vector<CXdaItemRecord*>& records)
{
    m_records = records;
    m_borrowed = true;
}

// Takes adopted records off the list without deleting them and clears their flag; from then on
// this entry no longer frees them.
void CXdaEntry::DropAdopted()
{
    auto kept = std::remove_if(m_records.begin(), m_records.end(), [](CXdaItemRecord* record) {
        if (!record->adopted)
            return false;
        record->adopted = 0;
        return true;
    });
    m_records.erase(kept, m_records.end());
}

// The entry takes over the pointers, and the caller's list is emptied so that they have one owner.
void CXdaEntry::AddItems(std::vector<CXdaItemRecord*>& records)
{
    m_records.insert(m_records.end(), records.begin(), records.end());
    records.clear();
}

bool CXdaEntry::NeedsRewrite() const
{
    // Only an entry whose target is its source and that is not streaming can stay as it is.
    return !(m_target && m_target == m_source && !m_streaming);
}

bool CXdaEntry::HasRecordInUse() const
{
    // Rows count as in use without a look, since they turn back into records with inUse set.
    return !m_rows.empty() ||
           std::any_of(m_records.begin(), m_records.end(), [](const CXdaItemRecord* r) { return r->inUse; });
}

int64_t CXdaEntry::RegionStart() const
{
    return std::min(m_entryOffset, m_bitStreamOffset);
}

// A negative offset leaves that offset unchanged. Records in use now read from where they were
// written, and their open windows are dropped because they lie over the earlier stream.
void CXdaEntry::Rebase(IEosStream* stream, int64_t entryOffset, int64_t bitStreamOffset)
{
    m_source = m_target = stream;
    if (entryOffset >= 0)
        m_entryOffset = m_targetEntryOffset = entryOffset;
    if (bitStreamOffset >= 0)
        m_bitStreamOffset = m_targetBitStreamOffset = bitStreamOffset;
    for (CXdaItemRecord* record : m_records) {
        if (!record->inUse)
            continue;
        record->dataOffset = record->writeOffset;
        record->DropData();
    }
}

// Makes the written place the one to read from; unlike Rebase it leaves the records and their open
// data alone.
void CXdaEntry::AdoptWrittenPlace()
{
    m_source = m_target;
    m_entryOffset = m_targetEntryOffset;
    m_bitStreamOffset = m_targetBitStreamOffset;
}

int32_t CXdaEntry::PatchNext(int64_t offset)
{
    if (offset < 0)
        return XDA_E_NEXT_PATCH;
    if (!m_target || m_targetEntryOffset < 0)
        return XDA_E_FAIL;
    // The next-entry field follows the bit stream offset field, which starts 8 bytes into the
    // entry. With a width of 4 they lie at +8 and +12. The target is left positioned behind the
    // field.
    if (m_target->Seek(m_targetEntryOffset + 8 + m_width, EOS_SEEK_BEGIN) != XDA_OK ||
        xda::WriteWidth(m_target, offset, m_width) != XDA_OK)
        return XDA_E_NEXT_PATCH;
    m_nextOffset = offset;
    return XDA_OK;
}

int32_t CXdaEntry::PatchBitStreamOffset(int64_t offset)
{
    if (offset < 0)
        return XDA_E_BIT_STREAM_PATCH;
    if (!m_target || m_targetEntryOffset < 0)
        return XDA_E_FAIL;
    if (m_target->Seek(m_targetEntryOffset + 8, EOS_SEEK_BEGIN) != XDA_OK ||
        xda::WriteWidth(m_target, offset, m_width) != XDA_OK)
        return XDA_E_BIT_STREAM_PATCH;
    // Only the target side changes; reading goes on from m_bitStreamOffset until AdoptWrittenPlace
    // or Rebase.
    m_targetBitStreamOffset = offset;
    return XDA_OK;
}

int32_t CXdaEntry::MakeDataWindow(IEosStream* over, int64_t start, int64_t length, CXdaItemRecord* record)
{
    // A clone gives the window its own stream, apart from the one used for reading heads.
    IEosStream* clone = over ? over->Clone() : nullptr;
    if (!clone)
        return XDA_E_FAIL;
    EosSubStreamParams window{clone, start, length};
    IEosStream* stream = nullptr;
    int32_t code = CreateEosStream(EOS_KIND_SUB_STREAM, &window, EOS_MODE_CLOSE, &stream);
    if (code != XDA_OK)
        return code;
    if (!stream)
        return XDA_E_INVALID_OUTPUT;
    // The old data is dropped only once the new window exists, so a failure leaves it usable.
    record->DropData();
    record->data = stream;
    return XDA_OK;
}

int32_t CXdaEntry::OpenItemData(CXdaItemRecord* record)
{
    if (!record)
        return XDA_E_INVALID_INPUT;
    if (!record->HasContent() || record->data)
        return XDA_OK;
    if (record->dataOffset <= 0 || !m_source || m_bitStreamOffset < 0)
        return XDA_E_FAIL;
    // Checked before the addition, which could otherwise overflow.
    if (record->dataOffset > INT64_MAX - m_bitStreamOffset)
        return XDA_E_FAIL;
    int64_t place = m_bitStreamOffset + record->dataOffset;
    int64_t size = m_source->GetSize();
    // The smallest head is a check byte, the size field and the closing 0xFF, hence 2 + m_width. A
    // negative size means it is not known and skips the test.
    if (size >= 0 && (place > size || size - place < 2 + m_width))
        return XDA_E_FAIL;
    if (record->storedSize >= 0 && record->ecsCount <= kXdaMaxStoredEcs) {
        // Written or located before: the data record's layout is known.
        int64_t start = place + 2 + m_width + record->ecsCount;
        if (size >= 0 && (start > size || record->storedSize > size - start))
            return XDA_E_FAIL;
        return MakeDataWindow(m_source, start, record->storedSize, record);
    }
    int32_t code = m_source->Seek(place, EOS_SEEK_BEGIN);
    if (code != XDA_OK)
        return code;
    uint8_t check = 0;
    int64_t stored = 0;
    code = xda::ReadExact(m_source, &check, 1);
    if (code == XDA_OK)
        code = xda::ReadWidth(m_source, m_width, stored);
    if (code != XDA_OK)
        return code;
    uint8_t kinds[kXdaMaxEcsKinds] = {};
    uint32_t count = 0;
    bool closed = false;
    // The closing 0xFF must come within kXdaMaxEcsKinds bytes, so a damaged head cannot run on; a
    // kind of 0 is refused as well.
    for (uint32_t i = 0; i < kXdaMaxEcsKinds; ++i) {
        uint8_t kind = 0;
        code = xda::ReadExact(m_source, &kind, 1);
        if (code != XDA_OK)
            return code;
        if (kind == 0xFF) {
            closed = true;
            break;
        }
        if (kind == 0)
            return XDA_E_FAIL;
        kinds[count++] = kind;
    }
    if (!closed)
        return XDA_E_FAIL;
    int64_t start = m_source->Tell();
    if (start < 0 || (size >= 0 && stored > size - start))
        return XDA_E_FAIL;
    code = MakeDataWindow(m_source, start, stored, record);
    if (code != XDA_OK)
        return code;
    // The record is filled in only after the window was made, so a failure before this leaves its
    // layout fields unchanged. With storedSize known, a later call can skip reading the head.
    record->checkByte = check;
    // The check byte was read from the stream, not computed from the data.
    record->checkComputed = 0;
    record->storedSize = stored;
    std::copy(std::begin(kinds), std::end(kinds), std::begin(record->ecsKinds));
    record->ecsCount = count;
    record->inUse = 1;
    return XDA_OK;
}

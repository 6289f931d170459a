#pragma once
// CXdaEntry: one entry of a package - basic information, a name table and an
// item list - and the records whose data lie in a bit stream.
//
// Entry layout at offset E: "C.En", length L (uint32, E to the end of the item
// list), W-byte bit stream offset, W-byte next entry offset, flags (bit 0 name
// table deflated, bit 1 item list deflated), 16-byte MD5 of the stored name
// table and item list, name table length N (uint32), name table, item list.
// Data record in the bit stream: check byte (XOR), W-byte stored length D,
// ECS kinds, 0xFF, D stored bytes.
//
// An entry is read from a package, written in one pass (Write, then Finish),
// or written while its records are added (BeginBitStream, AddItem...,
// EndBitStream). It owns its records (a save's new entry borrows them until
// the save is committed); the source and target streams are the package's.
// Not locked: the package calls it under its own lock.
#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "XdaItemRecord.h"
#include "XdaPath.h"
#include "base/WideString.h"

class CXdaPackage;
class CEosFileStream;
class IEosStream;
struct XdaEcsPair;

inline constexpr int32_t kXdaEntryFixedBytes = 29;  // plus 2W

// A record held in a third of a record's room: a record read from an entry's
// item list, or an added record whose data a streaming entry has written (a
// long save into a new package keeps one per item). Its record (in use,
// sequence 0) is made again by MakeRowRecord.
struct XdaCompactRow {
    static constexpr uint32_t kUnknownSize = UINT32_MAX;
    XdaPath path;          // shared with the path map
    int64_t offset = 0;    // of the data record in the bit stream
    int32_t identifier = 0;
    uint32_t size = kUnknownSize;   // stored bytes when known
    uint8_t kinds[3] = {};          // the stored kinds when the size is known
    uint8_t kindCount = 0;
    uint8_t kind = XDA_RECORD_ADDED;
    uint8_t mark = 0;
    uint8_t checkByte = 0;
    uint8_t checkComputed = 0;
};
static_assert(sizeof(XdaCompactRow) <= 32, "a row stays within 32 bytes");

class CXdaEntry
{
public:
    CXdaEntry(CXdaPackage* package, int32_t version, int32_t index, int32_t width, uint8_t flags);
    virtual ~CXdaEntry();
    CXdaEntry(const CXdaEntry&) = delete;
    CXdaEntry& operator=(const CXdaEntry&) = delete;

    // Reads the entry at offset; bounded by the source's size. 0, 5, 8, 5010, 5021-5024.
    int32_t Read(IEosStream* source, int64_t offset);
    // Batch mode: writes the entry at the target's end. 0, 1, 5, 5031, 5033, 5034.
    int32_t Write(IEosStream* target, bool offsetsPlanned);
    // Batch mode: writes the bit stream after the entry, patches the entry and
    // links the previous entry to it. 0, 1, 5035, 5032, 5036.
    int32_t Finish(CXdaEntry* previous);
    // Streaming mode: "C.BS" at the target's end; records are written as added.
    int32_t BeginBitStream(IEosStream* target);
    // Leaves streaming mode by writing the entry after the data.
    int32_t EndBitStream();
    // Stores the encoded source as a new record of this entry. With
    // `storedKinds` the record lists those kinds in place of the given ones.
    // `bytes`: the source's whole content in memory, stored from there as it
    // is when no kind adds a layer (coded or deflated by the caller).
    int32_t AddItem(uint8_t kind, const CWideString& path, IEosStream* source, const XdaEcsPair* ecs,
                    int32_t ecsCount, CXdaItemRecord** record,
                    const std::vector<uint8_t>* storedKinds = nullptr, const uint8_t* bytes = nullptr);
    // Stores the already encoded bytes of `stored` with the given kinds. The
    // record shares `shared` as its path when given (it spells `path`).
    int32_t AddStoredItem(uint8_t kind, const CWideString& path, IEosStream* stored, const uint8_t* kinds,
                          uint32_t kindCount, CXdaItemRecord** record, const XdaPath* shared = nullptr);
    int32_t AddRemoval(const CWideString& path, CXdaItemRecord** record);
    // Takes a record out of the entry and frees it.
    void DiscardRecord(CXdaItemRecord* record);
    // Streaming: the entry's newest record, just written, becomes a compact
    // row (its index in `row`) and is freed; false when it has to stay a
    // record. The rows follow the records the entry held at its first row and
    // come before all later ones. An entry read from a file holds rows only.
    bool CompactLast(CXdaItemRecord* record, uint32_t& row);
    size_t RowCount() const { return m_rows.size(); }
    // Row `index`, null past the rows.
    const XdaCompactRow* RowAt(size_t index) const { return index < m_rows.size() ? &m_rows[index] : nullptr; }
    // The record a row stands for, made in `record` (a fresh one).
    void MakeRowRecord(const XdaCompactRow& row, CXdaItemRecord& record) const;
    // Row `index` keeps the stored size, kinds and check byte that its record
    // found when its data was located, so that the next record made of it
    // reads no head; nothing when they do not fit the row.
    void KeepRowLayout(size_t index, const CXdaItemRecord& record);
    // The records of the rows, in row order, made but not yet the entry's
    // (`made` empty on failure). 0 or XDA_E_NO_MEMORY.
    int32_t MakeRowRecords(std::vector<CXdaItemRecord*>& made);
    // The entry takes the records MakeRowRecords made in place of its rows.
    void TakeRowRecords(std::vector<CXdaItemRecord*>& made);
    // A save: the entry lists records that other entries own until KeepRecords.
    void BorrowRecords(const std::vector<CXdaItemRecord*>& records);
    void KeepRecords() { m_borrowed = false; }
    // Lets go of the records another entry adopted, without freeing them.
    void DropAdopted();
    // Locates a record's data in the source and gives it its data stream.
    int32_t OpenItemData(CXdaItemRecord* record);
    int32_t PatchNext(int64_t offset);
    int32_t PatchBitStreamOffset(int64_t offset);
    // After a save: the stream becomes source and target; records re-locate their data.
    void Rebase(IEosStream* stream, int64_t entryOffset, int64_t bitStreamOffset);
    // After its streaming write completed in the container: the container becomes its source.
    void AdoptWrittenPlace();
    void Reset();
    void AddItems(std::vector<CXdaItemRecord*>& records);
    bool NeedsRewrite() const;

    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t flags) { m_flags = flags; }
    bool IsStreaming() const { return m_streaming != 0; }
    // Written: the entry has its place in a file (read, or written and finished).
    bool IsWritten() const { return m_written; }
    bool HasRecordInUse() const;
    // The records; rows must have been made records first.
    std::vector<CXdaItemRecord*>& Records() { return m_records; }
    IEosStream* GetSource() const { return m_source; }
    int64_t GetEntryOffset() const { return m_entryOffset; }
    int64_t GetBitStreamOffset() const { return m_bitStreamOffset; }
    int64_t GetNextOffset() const { return m_nextOffset; }
    int64_t GetTargetEntryOffset() const { return m_targetEntryOffset; }
    int64_t GetTargetBitStreamOffset() const { return m_targetBitStreamOffset; }
    // Start of the entry's region: the smaller of its offset and its bit stream offset.
    int64_t RegionStart() const;
    void SetNextOffset(int64_t offset) { m_nextOffset = offset; }
    void ForgetTarget() { m_target = nullptr; }
    // A write that was not committed: the entry is pending again.
    void Unwrite()
    {
        m_target = nullptr;
        m_written = false;
    }
    // The stream later patches go to (a copy of the file holding the entry at the same offset).
    void SetTarget(IEosStream* target) { m_target = target; }

private:
    int32_t ReadBasicInfo(int64_t sourceSize);
    int32_t ReadCheckValue(std::vector<uint8_t>& stored);
    int32_t ReadNameTable(const std::vector<uint8_t>& stored);
    void SortNames();
    int32_t ReadItemList(const std::vector<uint8_t>& stored);
    void NumberNames();
    int32_t WriteBasicInfo();
    int32_t WriteNameTable(std::vector<uint8_t>& stored);
    int32_t WriteItemList(bool offsetsPlanned, std::vector<uint8_t>& checked);
    int32_t PatchBasicInfo();
    // AddStoredItem's work: the data is `stored`, or `bytes` (its size bytes
    // in memory) when given.
    int32_t AddStoredData(uint8_t kind, const CWideString& path, IEosStream* stored, const uint8_t* bytes,
                          int64_t size, const uint8_t* kinds, uint32_t kindCount, CXdaItemRecord** record,
                          const XdaPath* shared);
    // Streaming: a data record of `size` bytes, from `bytes` or `stored`, at the target's end.
    int32_t StreamDataRecord(IEosStream* stored, const uint8_t* bytes, int64_t size, const uint8_t* kinds,
                             uint32_t kindCount, uint8_t& check);
    int32_t WriteDataRecord(CXdaItemRecord* record, IEosStream* data, int64_t place);
    int32_t WriteRecordData(CXdaItemRecord* record, int64_t place);
    // The data of a record read through its own stream, opened and closed here.
    int32_t CopyOwnData(CXdaItemRecord* record, IEosStream* data, int64_t size, uint8_t& check);
    // A file stream open for reading on the file a record's data window lies
    // in (`from`: the window's offset in it), kept open while Finish writes
    // the records, so that records of one file share one open; null when the
    // data is no window over a file.
    CEosFileStream* SharedSource(IEosStream* data, int64_t& from);
    void DropSharedSource();
    // The data of a record read through the shared source.
    int32_t CopySharedData(CXdaItemRecord* record, CEosFileStream* staged, int64_t from, int64_t size,
                           uint8_t& check);
    int32_t MakeDataWindow(IEosStream* over, int64_t start, int64_t length, CXdaItemRecord* record);
    int32_t WriteBody(bool offsetsPlanned);
    // Records and rows in entry order: count, the record at a place (null
    // for a row), use and path.
    size_t ListedCount() const { return m_rows.size() + m_records.size(); }
    bool IsRowAt(size_t i) const { return i >= m_leadRecords && i - m_leadRecords < m_rows.size(); }
    CXdaItemRecord* RecordAt(size_t i) const
    {
        return i < m_leadRecords ? m_records[i] : IsRowAt(i) ? nullptr : m_records[i - m_rows.size()];
    }
    bool ListedInUse(size_t i) const { return IsRowAt(i) || RecordAt(i)->inUse; }
    const XdaPath& ListedPath(size_t i) const
    {
        return IsRowAt(i) ? m_rows[i - m_leadRecords].path : RecordAt(i)->path;
    }

    CXdaPackage* m_package;
    int32_t m_index;
    int32_t m_version;
    int32_t m_width;
    uint8_t m_flags;
    uint8_t m_streaming = 0;
    bool m_written = false;
    bool m_borrowed = false;   // m_records are owned by other entries
    CEosFileStream* m_sharedSource = nullptr;  // see SharedSource
    std::vector<CXdaItemRecord*> m_records;
    std::deque<XdaCompactRow> m_rows;
    size_t m_leadRecords = 0;   // records before the rows in entry order
    IEosStream* m_source = nullptr;
    int64_t m_entryOffset = 0;
    int64_t m_bitStreamOffset = 0;
    IEosStream* m_target = nullptr;
    int64_t m_targetBitStreamOffset = 0;
    int64_t m_targetEntryOffset = 0;   // streaming: where the next data record goes
    uint32_t m_entryLength = 0;
    uint32_t m_nameTableLength = 0;
    int64_t m_nextOffset = 0;
    int64_t m_entryEnd = 0;
    int64_t m_nameTableStart = 0;
    int64_t m_nameTableEnd = 0;
    int32_t m_recordCount = 0;
    int32_t m_nameCount = 0;
    using NameKey = std::array<uint8_t, 16>;
    // While reading: the name table by key (sorted, one path a key); records
    // of the entry share these paths.
    std::vector<std::pair<NameKey, XdaPath>> m_keyToPath;
    // Writing: per row and record, the number of the name record the item
    // list names it by (0 for records not in use).
    std::vector<uint32_t> m_nameKeys;
    uint8_t m_checkValue[16] = {};
};

#pragma once
// CXdaItemRecord: one record of one item in one entry (added, appended,
// replaced or deleted), with its stored data once located.
// CXdaItem: the holder of a stream through which an item's content is read.
#include <cstdint>

#include "XdaPath.h"
#include "base/WideString.h"

class IEosStream;

enum XdaRecordKind : uint8_t {
    XDA_RECORD_ADDED = 1,
    XDA_RECORD_APPENDED = 2,
    XDA_RECORD_REPLACED = 3,
    XDA_RECORD_DELETED = 4,
    XDA_RECORD_END = 15,
};

inline constexpr uint32_t kXdaMaxEcsKinds = 8;     // list room, the closing 0xFF included
inline constexpr uint32_t kXdaMaxStoredEcs = 7;

class CXdaItemRecord
{
public:
    // Not polymorphic: no table pointer in a record a long save holds per item.
    CXdaItemRecord() = default;
    ~CXdaItemRecord();
    CXdaItemRecord(const CXdaItemRecord&) = delete;
    CXdaItemRecord& operator=(const CXdaItemRecord&) = delete;

    // has-data 0, kind 1, no data, offsets and check byte 0, no ECS.
    void Release();
    // Drops the data stream, keeping everything else.
    void DropData();
    // Copies every field except the data stream.
    void CopyFieldsFrom(const CXdaItemRecord& other);
    // Throws std::out_of_range ("Exceed max allowed ECS count.") past the list.
    uint8_t GetEcsKind(uint32_t position) const;
    bool HasContent() const { return kind >= XDA_RECORD_ADDED && kind <= XDA_RECORD_REPLACED; }
    bool IsFull() const { return kind == XDA_RECORD_ADDED || kind == XDA_RECORD_REPLACED; }
    // Stored bytes of the data record: check byte, length, kinds, 0xFF and data.
    int64_t StoredRecordSize(int32_t width) const;
    // Length of the stored data: the data stream's, or the one recorded when
    // the data was written or located; -1 when unknown.
    int64_t StoredSize() const;

    // Laid out to keep the record small: a long streaming save holds one per item.
    int32_t entryIndex = 0;
    int32_t identifier = 0;
    int32_t sequence = 0;
    uint32_t reserved = 0;
    uint8_t ecsKinds[kXdaMaxEcsKinds] = {};
    uint8_t ecsCount = 0;         // at most kXdaMaxEcsKinds
    uint8_t inUse = 0;
    uint8_t kind = XDA_RECORD_ADDED;
    uint8_t checkByte = 0;
    uint8_t mark = 0;
    // Set while a record taken over by a new entry leaves its old one.
    uint8_t adopted = 0;
    // Set when checkByte was computed over the data as this package stored it
    // (not read from a file): a save may then copy the data without reading it.
    uint8_t checkComputed = 0;
    XdaPath path;                 // shared with the path map and the item's other records
    IEosStream* data = nullptr;   // owned; the stored (encoded) bytes
    int64_t dataOffset = 0;       // from the entry's bit stream, as read
    int64_t writeOffset = 0;      // in the entry being written
    int64_t storedSize = -1;
};

struct CXdaItem {
    IEosStream* stream = nullptr;    // outermost; owns the chain below it
    IEosStream* working = nullptr;   // the stream below the decoders (borrowed from the chain)
    CWideString name;                // temporary file holding the content, when there is one
    uint8_t rawKind = 255;
    uint32_t entryLimit = 0;
    uint8_t readsContainer = 0;
    uint8_t unusable = 0;

    // Closes and frees the streams and deletes the temporary file, if any.
    void Release();
};

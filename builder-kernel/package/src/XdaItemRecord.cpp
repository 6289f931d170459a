// Item records and item stream holders.
#include "XdaItemRecord.h"

#include <cstring>
#include <stdexcept>

#include "TempFiles.h"
#include "base/EosStream.h"

// Manages what item records and item holders own. A record owns its data stream and frees it on
// release or destruction, and its stored size comes from that stream while it exists, otherwise
// from the remembered number. A holder owns a chain of streams and perhaps a temporary file.
CXdaItemRecord::~CXdaItemRecord()
{
    DropData();
}

void CXdaItemRecord::DropData()
{
    delete data;
    data = nullptr;
}

void CXdaItemRecord::Release()
{
    inUse = 0;
    kind = XDA_RECORD_ADDED;
    DropData();
    dataOffset = writeOffset = 0;
    checkByte = 0;
    checkComputed = 0;
    ecsCount = 0;
    storedSize = -1;
}

void CXdaItemRecord::CopyFieldsFrom(const CXdaItemRecord& other)
{
    entryIndex = other.entryIndex;
    identifier = other.identifier;
    sequence = other.sequence;
    reserved = other.reserved;
    inUse = other.inUse;
    kind = other.kind;
    std::memcpy(ecsKinds, other.ecsKinds, sizeof(ecsKinds));
    ecsCount = other.ecsCount;
    path = other.path;
    dataOffset = other.dataOffset;
    writeOffset = other.writeOffset;
    checkByte = other.checkByte;
    checkComputed = other.checkComputed;
    mark = other.mark;
    storedSize = other.storedSize;
}

uint8_t CXdaItemRecord::GetEcsKind(uint32_t position) const
{
    // The count is capped at the array's 8 places, so a larger ecsCount cannot lead past the list.
    uint32_t count = ecsCount < kXdaMaxEcsKinds ? ecsCount : kXdaMaxEcsKinds;
    if (position >= count)
        throw std::out_of_range("Exceed max allowed ECS count.");
    return ecsKinds[position];
}

int64_t CXdaItemRecord::StoredRecordSize(int32_t width) const
{
    int64_t size = StoredSize();
    // The 2 covers the check byte and the closing 0xFF: 100 data bytes, width 4 and 2 kinds give
    // 108. An unknown size of -1 counts as 0.
    return (size > 0 ? size : 0) + width + ecsCount + 2;
}

int64_t CXdaItemRecord::StoredSize() const
{
    return data ? data->GetSize() : storedSize;
}

void CXdaItem::Release()
{
    // Freeing the outermost stream frees the chain, so working is only cleared; the file is
    // removed after its streams are gone.
    delete stream;
    stream = nullptr;
    working = nullptr;
    if (!name.IsEmpty())
        RemoveTempFile(name);
    name.Empty();
    rawKind = 255;
    entryLimit = 0;
    readsContainer = 0;
    unusable = 0;
}

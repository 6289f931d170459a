#pragma once
// Package-wide record operations of the file format: gathering the records a
// new entry will hold, and verifying the records' check bytes.
#include <cstdint>
#include <vector>

#include "XdaPackageImpl.h"

enum XdaCollectMode : int32_t {
    XDA_COLLECT_ALL = 0,        // every record as it is
    XDA_COLLECT_CURRENT = 1,    // each item's current content (full save)
    XDA_COLLECT_LAST_TWO = 2,   // the records of the last two entries (merging save)
};

// A record a new entry takes over, with the values it gets there. The new
// entry borrows the record from its entry while it is written; kind and offset
// for writing are set for the write and put back when the save fails; the
// identifier and the entry index are set when the save is committed.
struct XdaSaveRecord {
    CXdaItemRecord* record = nullptr;
    int32_t identifier = 0;
    int32_t entryIndex = 0;
    int64_t writeOffset = 0;
    uint8_t kind = 0;
    uint8_t oldKind = 0;
    uint8_t oldCheckByte = 0;
    int64_t oldWriteOffset = 0;
};

// Gathers the records in creation order, renumbered, with their offsets in
// the new entry laid out from 4. Nothing is copied and no record changes.
int32_t CollectSaveRecords(CXdaPackage* package, int32_t mode, XdaPathMap& paths,
                           std::vector<XdaSaveRecord>& records, int32_t& nextIdentifier);
// Gives the records their kinds and offsets for writing, keeping the old ones.
void ApplyWriteValues(std::vector<XdaSaveRecord>& records);
// Puts back what ApplyWriteValues changed (and a check byte the write corrected).
void RestoreWriteValues(std::vector<XdaSaveRecord>& records);
// The records take their identifiers and entry indexes and are marked adopted.
void CommitSaveRecords(std::vector<XdaSaveRecord>& records);
// 0, 5022 for a check byte that does not match, 5025, 5064 and open codes.
int32_t VerifyItemCheckBytes(CXdaPackage* package, XdaPathMap& paths, bool all);

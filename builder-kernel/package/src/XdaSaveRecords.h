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

// Clones the records into `records` (owned by the caller), in creation order,
// renumbered, with their offsets in the new entry laid out from 4.
int32_t CollectSaveRecords(CXdaPackage* package, int32_t mode, XdaPathMap& paths,
                           std::vector<CXdaItemRecord*>& records, int32_t& nextIdentifier);
// 0, 5022 for a check byte that does not match, 5025, 5064 and open codes.
int32_t VerifyItemCheckBytes(CXdaPackage* package, XdaPathMap& paths, bool all);

#pragma once
// The item codecs the exports and the conversion share: catalogues, links
// and media records, read from and built for a CVRBFileEngine.
#include <algorithm>
#include <cstring>
#include <vector>

#include "VRBFileEngine.h"
#include "razuz/ZidRecords.h"

namespace zid {

// Hands records out in the two-call way: without an array only the count;
// with one at most *count (the caller's capacity) records, and *count the
// number copied.
template <class T>
void CopyRecords(const std::vector<T>& records, T* out, int* count)
{
    if (out == nullptr) {
        *count = static_cast<int>(records.size());
        return;
    }
    size_t n = std::min(records.size(), static_cast<size_t>(std::max(*count, 0)));
    if (n > 0)
        std::memcpy(static_cast<void*>(out), records.data(), n * sizeof(T));
    *count = static_cast<int>(n);
}

// Reads a record from the archive; false when the archive ended.
template <class T>
bool ReadRecord(ArchiveReader& archive, T& record, size_t size = sizeof(T))
{
    std::memset(static_cast<void*>(&record), 0, sizeof(T));
    return archive.Block(&record, size);
}

struct LinkLists {
    std::vector<__tagGOTOPAGELINK> gotoLinks;
    std::vector<__tagADDRESSLINK> addressLinks;
    std::vector<__tagSOUNDLINK> soundLinks;
    std::vector<__tagMOVIELINK> movieLinks;
    std::vector<__tagSOUNDLINK> fifthList;
    std::vector<__tagFFNLINK> ffnLinks;
};

// A link item (any version); false when its data end before its counts.
bool ParseLinks(const std::vector<uint8_t>& item, LinkLists& lists);
// A link item of version 4 (SetHyperLink's order: go-to-page, address,
// movie, sound) or 1 (the conversion's: go-to-page, address, sound, movie;
// no fifth or sixth list).
std::vector<uint8_t> BuildLinks(const LinkLists& lists, int version);

// A catalogue item of the 2.x layout (versions 1 and 2) as 273-byte nodes;
// false when the data end before the counts or the version is unknown.
bool ParseCatalogue2X(const std::vector<uint8_t>& item, std::vector<__tagCATALOGNODE_ZID2X>& nodes);

// Adds one media record (head, data, tail) to the media item, creating it
// when missing. False when the index has no room or the item is unsound.
bool AddMediaRecord(CVRBFileEngine& engine, const __tagMEDIAINFO& info, std::vector<uint8_t> data);

}  // namespace zid

#pragma once
// The page references that a part holds as it is stored, read again through
// the file context: page edits check with them which parts a removal touches.
#include <cstdint>
#include <vector>

class CQuirFileContext;

// The page references of the `Goto` destinations (`Dest`: `PageNum` numbers
// and `PageID` IDs) that a stored part holds, appended to the lists; the
// reader's code.
int32_t ScanStoredPageRefs(CQuirFileContext& context, const char16_t* partPath, std::vector<int32_t>& pageNumbers,
                           std::vector<int32_t>& pageIds);

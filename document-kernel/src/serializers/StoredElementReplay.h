#pragma once
// Copies elements of a part as it is stored into a writer: the element found
// by its path from the root (names joined by '/', "Page/Actions") is read
// again through the file context and written with its attributes, text and
// descendants. Typed values of binary XML are written in their XML form; the
// page number of a destination (`Dest` `PageNum`) goes through the context's
// page shifts.
#include <cstdint>
#include <vector>

class CQuirFileContext;
class IXmlWriter;

// 0; 1 when the part holds no such element; the reader's or writer's code.
int32_t ReplayStoredElement(IXmlWriter* writer, CQuirFileContext& context, const char16_t* partPath,
                            const char16_t* elementPath);
// The `occurrence`-th (from 0) element `childName` whose parent is an element
// `parentName`, in document order, at any depth.
int32_t ReplayStoredChild(IXmlWriter* writer, CQuirFileContext& context, const char16_t* partPath,
                          const char16_t* parentName, const char16_t* childName, int32_t occurrence);

// The page references of the destinations (`Dest`: `PageNum` numbers and
// `PageID` IDs) that a stored part holds, appended to the lists.
int32_t ScanStoredPageRefs(CQuirFileContext& context, const char16_t* partPath, std::vector<int32_t>& pageNumbers,
                           std::vector<int32_t>& pageIds);

#pragma once
// The XML body of a table unit (Table), written inside the start tag the
// caller opened: the common unit attributes, Width and Height, the grid
// counts and groups as read, the common unit children, Title, Description,
// TableInfo (when it holds an entry), the table's Content and its rows with
// their cells (Spans as read, then each cell's Content). Results: 0, 1200 for
// a size not above 0, 1201 for a grid count below 1, 1202 for a row outside
// the grid, 3070 for a table without rows or a row without cells, 1 for a
// missing Content or a writer failure, 5 for a null writer.
#include <cstdint>

class CQuirFileContext;
class CQuirTable;
class IXmlWriter;

int32_t WriteTableElement(IXmlWriter* writer, const CQuirTable& table, const CQuirFileContext* context,
                          int32_t subset, int32_t version);

#pragma once
// The piece styles of a style table as the reflow and the EPUB export reach
// them: a new style appended to the table, and a style by object ID (binary
// search in the table's ID index). The style table and its styles are model
// classes; their CSS is built by the table.
#include <cstdint>

class CQuirPieceStyle;
struct CQuirStyleTable;

// InsertNewStyle at the end: 0, or 8 without memory.
int32_t AddNewListItem72(CQuirStyleTable* table, CQuirPieceStyle** style);
// Null for an empty index, key 0 or an ID the table does not hold.
CQuirPieceStyle* FindListItemByID(int32_t id, CQuirStyleTable* table);

#pragma once
// The style table part ("StyleTable.xml") for a target version.
#include <cstdint>

struct CQuirStyleTable;
class IXmlWriter;

// The `StyleTable` element with its `PieceStyle` children: 5 for a null
// writer, 1 for a writer failure, else 0.
int32_t WriteStyleTableElement(IXmlWriter* writer, const CQuirStyleTable& table, int32_t version);

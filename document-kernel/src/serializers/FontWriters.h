#pragma once
// The XML bodies of Font and EmbeddedFontCluster resources and of a font's
// WidthTable, written inside the start tag the caller opened; and the saving
// of an embedded font cluster as its package item. Results: 0, 1 for a
// writer failure or missing embedding data, 5 for a null writer, 1054 for a
// font without a name.
#include <cstdint>

#include "base/WideString.h"

class CQuirEmbeddedFontCluster;
class CQuirFont;
class CQuirWidthTable;
class IXmlWriter;

int32_t WriteWidthTable(CQuirWidthTable& table, IXmlWriter* writer);
// subset 1 is QUIR_A; versions 0x100, 0x101, 0x102. Item names that binding
// made absolute are written relative to `folder`, the folder the part's names
// resolve against (empty: as they are).
int32_t WriteFontElement(CQuirFont& font, IXmlWriter* writer, int32_t subset, int32_t version,
                         const CWideString& folder = CWideString());
int32_t WriteFontClusterElement(CQuirEmbeddedFontCluster& cluster, IXmlWriter* writer,
                                const CWideString& folder = CWideString());
// Writes the cluster's entries back to its item BaseLoc in the "!EFC"
// format: 1 when it never read, 0 with nothing to write, else the write's code.
int32_t SaveFontCluster(CQuirEmbeddedFontCluster& cluster);

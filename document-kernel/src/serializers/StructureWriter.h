#pragma once
// The structure part ("StructureRoot.xml") for a target version.
#include <cstdint>

struct CQuirStructureRoot;
class IXmlWriter;

// The `StructureRoot` element: its `Styles` location and the stories with
// their sections, paragraphs, fragments, pieces, markers and ruby groups.
// Items the version does not describe are left out. 5 for a null writer;
// 1 for a writer failure, a fragment without PageID, a piece that references
// nothing (a reference list alone below 1.2), a marker of unknown type, a
// ruby group without rubies or an empty reference list; 1192 for a marker
// Value out of range; else 0.
int32_t WriteStructureRootElement(IXmlWriter* writer, const CQuirStructureRoot& root, int32_t version);

#pragma once
// The document root part ("Document"): common data, the page directory and
// the paths of the document's other parts, for a target version and subset.
#include <cstdint>

class CQuirDocument;
class CQuirExtPart;
class CQuirExtension;
class CQuirPageDirectory;
class IEosStream;
class IXmlWriter;

// 5 null stream; 1 without context, common data or page directory, for a
// writer failure, or QUIR_M without a structure part; 8 on memory. The
// extension list is written for every subset but QUIR_A.
// Temporary IDs are folded into MaxUnitID for every target version.
int32_t WriteDocumentRoot(IEosStream* stream, CQuirDocument& document, int32_t subset, int32_t version);
// The content of "Pages": the sections (not for QUIR_A or 1.0) and the root
// page set with its pages and nested sets.
int32_t WritePageDirectory(IXmlWriter* writer, const CQuirPageDirectory& directory, int32_t subset, int32_t version);
// The boxes of a page area (inside `PageArea` or a page part's `Area`):
// ContentBox is left out at 1.2 when it equals ApplicationBox, BleedBox when
// it equals ApplicationBox or is collapsed. 0 or 1.
struct CQuirPageArea;
int32_t WritePageBoxes(IXmlWriter* writer, const CQuirPageArea& area, int32_t version);
// A page part's "Area" element with those boxes; nothing for an empty
// physical box. 0 or 1.
int32_t WritePageAreaElement(IXmlWriter* writer, const CQuirPageArea& area, int32_t version);
// One "ExtPart" entry's attributes (empty texts as empty values) and its
// "Data" element: 5 for a null writer, 1 on writer failure.
int32_t WriteExtPartAttributes(IXmlWriter* writer, const CQuirExtPart& part);
int32_t WriteExtensionElement(IXmlWriter* writer, const CQuirExtension& extension);

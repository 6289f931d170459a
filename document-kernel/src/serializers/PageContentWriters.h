#pragma once
// The content of pages, template pages and cells: layers, page blocks, page
// objects and clip sets written for a target subset and version. Each writer
// writes inside the element its caller started, attributes first; object IDs
// and every reference go through FinalObjectId.
#include <cstdint>

class CQuirClips;
class CQuirContent;
class CQuirFileContext;
class CQuirLayer;
class CQuirPageBlock;
class CQuirPageObject;
class IXmlWriter;

// `Area` children of a `Clips` element: 5 null writer, 1 empty clip set.
int32_t WriteClipAreas(IXmlWriter* writer, const CQuirClips* clips, const CQuirFileContext* context,
                       int32_t version);
// A `PageObject` element's content: 1 when its unit is not resolved or has ID 0.
int32_t WritePageObjectContent(IXmlWriter* writer, const CQuirPageObject& object, const CQuirFileContext* context,
                               int32_t subset, int32_t version);
// A `PageBlock` element's content; page objects the target does not admit
// (IsUnitPlaceable) are left out.
int32_t WritePageBlockContent(IXmlWriter* writer, const CQuirPageBlock& block, const CQuirFileContext* context,
                              int32_t subset, int32_t version);
// A `Layer` element's content.
int32_t WriteLayerContent(IXmlWriter* writer, const CQuirLayer& layer, const CQuirFileContext* context,
                          int32_t subset, int32_t version);
// The `Layer` elements of a content (its custom tags first).
int32_t WriteLayers(IXmlWriter* writer, const CQuirContent& content, const CQuirFileContext* context,
                    int32_t subset, int32_t version);

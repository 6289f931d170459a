#pragma once
// The content of a graphic unit's Annot element (the caller opens and closes
// it). Results: 0, 5 null
// writer, 1 writer failure or a Type without a name, 1261 no Creator, 1260
// no LastModDate; nothing after the failing item is written.
#include <cstdint>

class CQuirAnnot;
class IXmlWriter;

int32_t WriteAnnotContent(const CQuirAnnot& annot, IXmlWriter* writer, int32_t subset);
// The whole Annot element; nothing (0) without an annotation.
int32_t WriteAnnotElement(CQuirAnnot* annot, IXmlWriter* writer, int32_t subset);

#pragma once
// The XML bodies of CompositeGraphicUnit and Pattern resources, written
// inside the start tag the caller opened: the common unit attributes and
// children, the kind's own members and the content's layers. Results: 0, 1
// for a writer failure or a missing content, 5 for a null writer, 1110 and
// 1111 for a composite unit's size and mask, 1080 and 1081 for a pattern's
// size and cell; the codes of the layer and unit child writers.
#include <cstdint>

class CQuirCompositeGraphicUnit;
class CQuirFileContext;
class CQuirPattern;
class IXmlWriter;

int32_t WriteCompositeUnitElement(IXmlWriter* writer, const CQuirCompositeGraphicUnit& unit,
                                  const CQuirFileContext* context, int32_t subset, int32_t version);
int32_t WritePatternElement(IXmlWriter* writer, const CQuirPattern& pattern, const CQuirFileContext* context,
                            int32_t subset, int32_t version);

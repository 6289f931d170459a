#pragma once
// The XML bodies of AxialShd, RadialShd and TriShd resources, written inside
// the start tag the caller opened: the common unit attributes, the kind's own
// attributes, the common unit children, `ColorSpace` (always) and `Function`
// (outside QUIR_A, when set), both through the context's ID mapping, then the
// colours, ellipses or points. Results: 0, 1 for a writer failure, a radial
// shading without exactly two ellipses or a triangle without exactly three
// points, 5 for a null writer; the codes of the unit child writers.
#include <cstdint>

class CQuirFileContext;
class CQuirShading;
class IXmlWriter;

int32_t WriteShadingElement(IXmlWriter* writer, const CQuirShading& shading, const CQuirFileContext* context,
                            int32_t subset, int32_t version);
// "AxialShd", "RadialShd" or "TriShd"; null for another class.
const char16_t* ShadingElementName(const CQuirShading& shading);

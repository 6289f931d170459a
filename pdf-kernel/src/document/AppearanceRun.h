#pragma once
// The one run of an annotation's appearance stream on its page: placed by
// PdfAppearanceMatrix over the rectangle, interpreted in the page's state.
#include <cstdint>

#include "hul/PdfValue.h"

class CDLDoc;
class CPdfColorSpace;
class CPdfContentContext;
class CPdfContentResourceRef;
class CPdfContentResources;
class CSLContentStream;
class CSLState;
class ISLGroupSink;

// Data runs (RUN_DATA_OBJECTS) go into the collector and recorder; drawing
// runs hand their items to the groups as "AnnotContent". False, nothing run,
// when the stream has no placement on the rectangle (left, top, right, bottom).
bool PdfRunAppearance(CDLDoc* document, const CHULObjectHandle& stream, const double rect[4], const CSLState& page,
                      CPdfContentContext* context, CPdfColorSpace* gray, int32_t mode, ISLGroupSink* groups,
                      CPdfContentResources* collector, CPdfContentResourceRef* graphicList, CSLContentStream* run);

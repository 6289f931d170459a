// Handlers whose work belongs to the shading and external-state objects,
// not built yet: they accept their operator and change nothing.
#include "content/ContentStream.h"

void CSLContentStream::OP_PaintShading(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetExtGState(CHULObjectHandle*, int32_t) {}

// Handlers whose work belongs to the text, image, XObject, shading and
// external-state objects, not built yet: they accept their operator and
// change nothing.
#include "content/ContentStream.h"
#include "content/TextCollector.h"

void CSLContentStream::OP_MoveSetShowText(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_MoveShowText(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_BeginText(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_EndText(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_TextNextLine(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_TextMoveSet(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_ShowSpaceText(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetTextLeading(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetCharSpacing(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_TextMove(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetFont(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_ShowText(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetTextMatrix(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetTextRender(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetTextRise(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetWordSpacing(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetHorizScaling(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_BeginImage(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_DoXObject(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_PaintShading(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_SetExtGState(CHULObjectHandle*, int32_t) {}

// Until text objects carry their matrix, a capture run's size is the state's
// font size through the CTM.
double TextObjectCaptureSize(const CSLTextObject*, const CSLState* state) { return StateFontHeight(state); }

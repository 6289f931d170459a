// Path construction, painting, clipping and marked content.
#include "content/ContentStream.h"

void CSLContentStream::OP_FillStroke(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_EOFillStroke(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_Fill(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_Stroke(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_Clip(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_EOClip(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_CloseFillStroke(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_CloseEOFillStroke(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_CurveTo(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_EOFill(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_ClosePath(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_LineTo(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_MoveTo(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_EndPath(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_Rectangle(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_CloseStroke(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_CurveTo1(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_CurveTo2(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_MarkedContent(CHULObjectHandle*, int32_t) {}

void CSLContentStream::OP_EndMarkedContent(CHULObjectHandle*, int32_t) {}

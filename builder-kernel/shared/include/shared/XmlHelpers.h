#pragma once
// Small writing steps and comparisons shared by the builder kernel and the
// document kernel. Each writing step returns the writer's code (0 on
// success); attribute helpers write inside the open start tag, element
// helpers write a whole element.
#include <cstdint>

#include "base/WideString.h"

class CFloatMatrix;
class CGeoPoint;
class CGeoRect;
class IXmlWriter;
struct TimeValue;

int32_t WriteAttributeString(IXmlWriter* writer, const char16_t* name, const CWideString& value);
// The text written with WriteText(text, -1, 0).
int32_t WriteAttributeText(IXmlWriter* writer, const char16_t* name, const char16_t* text);
int32_t WriteAttrLong(IXmlWriter* writer, const char16_t* name, int32_t value);
int32_t WriteAttributeInt(IXmlWriter* writer, const char16_t* name, int32_t value);
// An element whose content is the text.
int32_t WriteTextElement(IXmlWriter* writer, const char16_t* name, const CWideString& text);
int32_t WriteTextElement(IXmlWriter* writer, const char16_t* name, const char16_t* text);
int32_t WriteLongElement(IXmlWriter* writer, const char16_t* name, int32_t value);
// An element whose content is the rectangle (left, top, width, height).
int32_t WriteRectElement(IXmlWriter* writer, const char16_t* name, const CGeoRect& rect);

// Word of a subset code ("QUIR_A", "QUIR_M", "QUIR_Full") or version code
// ("1.0", "1.1", "1.2"); null for other codes.
const char16_t* SubsetWord(int32_t subset);
const char16_t* VersionWord(int32_t version);

// a and d within 0.0001 of 1, b, c, e and f strictly within 0.0001 of 0.
bool IsIdentityMatrix(const CFloatMatrix& matrix);
// Strictly within 0.0001 of 0 and not indefinite.
bool IsTimeZero(const TimeValue& time);
// True when a coordinate differs by more than 0.0001.
bool PointsDiffer(const CGeoPoint& a, const CGeoPoint& b);

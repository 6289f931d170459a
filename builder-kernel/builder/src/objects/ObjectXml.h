#pragma once
// Writing steps shared by the object families' element writers, beside the
// kernel's (kernel/XmlHelpers.h). Attribute helpers write inside the open
// start tag; each returns the writer's code (0 on success).
#include <cstdint>

#include "shared/XmlHelpers.h"

class CGeoRect;
class IXmlWriter;

// An attribute whose value is a fixed word, written unescaped ("true", "Even-Odd").
int32_t WriteAttrWord(IXmlWriter* writer, const char16_t* name, const char16_t* word);
int32_t WriteAttrDouble(IXmlWriter* writer, const char16_t* name, double value);
int32_t WriteAttrBool(IXmlWriter* writer, const char16_t* name, bool value);
int32_t WriteAttrMatrix(IXmlWriter* writer, const char16_t* name, const float matrix[6]);
int32_t WriteAttrRect(IXmlWriter* writer, const char16_t* name, const CGeoRect& rect);
int32_t WriteAttrPoint(IXmlWriter* writer, const char16_t* name, double x, double y);
// An element whose content is an integer ("%d").
int32_t WriteIntElement(IXmlWriter* writer, const char16_t* name, int32_t value);
int32_t WriteDoubleElement(IXmlWriter* writer, const char16_t* name, double value);

// A size attribute left out when 0; a negative size answers badSize.
int32_t WriteSizeAttr(IXmlWriter* writer, const char16_t* name, int32_t value, int32_t badSize);

// a and d within 0.0001 of 1, b, c, e and f within 0.0001 of 0.
bool IsIdentityTransform(const float matrix[6]);
// How far a value may lie from zero or a default and still be taken as it.
constexpr double kTolerance = 0.0001;

// |a - b| <= tolerance.
bool NearlyEqual(double a, double b, double tolerance);

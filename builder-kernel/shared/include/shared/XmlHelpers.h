#pragma once
// Small writing steps shared by the kernel's element writers. Each returns
// the writer's code (0 on success); attribute helpers write inside the open
// start tag, element helpers write a whole element.
#include <cstdint>

#include "base/WideString.h"

class CGeoRect;
class IXmlWriter;

int32_t WriteAttrText(IXmlWriter* writer, const char16_t* name, const CWideString& value);
int32_t WriteAttrLong(IXmlWriter* writer, const char16_t* name, int32_t value);
int32_t WriteAttrInt(IXmlWriter* writer, const char16_t* name, int32_t value);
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

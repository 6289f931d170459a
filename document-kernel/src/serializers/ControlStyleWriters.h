#pragma once
// The look of form controls: text styles, backgrounds, borders with their
// sides, and the control styles of the forms part that group them. Unlike
// the element-body writers, the record writers write their own start and end
// tags (the element name is the caller's, but for the text style).
#include <cstdint>

class CQuirControlStyle;
class CQuirFileContext;
class IXmlWriter;
struct CQuirBackground;
struct CQuirBorderSide;
struct CQuirTextStyle;
class CQuirBorder;

// 5 for a null argument; 1 for an alignment, type or appearance outside its
// list, or a failing writer.
int32_t WriteTextStyle(IXmlWriter* writer, const CQuirTextStyle* style);
int32_t WriteBackground(IXmlWriter* writer, const char16_t* name, const CQuirBackground* background,
                        const CQuirFileContext* context = nullptr);
int32_t WriteBorderSide(IXmlWriter* writer, const char16_t* name, const CQuirBorderSide* side);
int32_t WriteBorder(IXmlWriter* writer, const char16_t* name, const CQuirBorder* border);
// The attributes and children of a "ControlStyle" the caller started: 1150
// without a name, 1 when one of its five records is missing.
int32_t WriteControlStyle(IXmlWriter* writer, const CQuirControlStyle& style);

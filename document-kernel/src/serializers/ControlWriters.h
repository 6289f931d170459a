#pragma once
// The form controls of a resource part's "Controls" group: the element name
// of each kind and the element body (attributes, then children) written for
// a target subset and version.
#include <cstdint>

class CQuirControl;
class CQuirFileContext;
class IXmlWriter;

// "Button", "ImageField", ... by control type 1-9; null for another type.
const char16_t* ControlElementName(int32_t controlType);
// 5 null writer; 1165 a size not above 0; 1164 an empty Binding; 1161 a
// radio group without radios; 1 for a writer failure, a list without items
// or with a negative item height, or a radio without Value; 8 when a part
// cannot be made. What was written before a failure stays in the writer.
int32_t WriteControlElement(IXmlWriter* writer, const CQuirControl& control, const CQuirFileContext* context,
                            int32_t subset, int32_t version);

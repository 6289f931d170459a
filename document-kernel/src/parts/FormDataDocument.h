#pragma once
// One form's free XML data (its current or default form data), held as a
// DOM while the document is open, and its field values by name: a field
// name "a/b" is the element b below a below the root.
#include <cstdint>
#include <memory>

#include "base/WideString.h"
#include "storage/XmlDom.h"

class CQuirFileContext;

struct CQuirFormDataDocument {
    std::unique_ptr<CXmlDomDocument> dom;
    int32_t loaded = 0;
};

// Results: 0 success, 1 failure, 4 bad arguments, 8 out of memory.
// Replaces the DOM by one parsed from the bytes; a buffer that does not
// parse leaves the holder empty and its loaded flag as it was.
int32_t LoadXmlData(CQuirFormDataDocument* holder, int64_t length, const uint8_t* bytes);
// Reads the package item whole (with the context's key) and parses it.
int32_t LoadXmlDataFromItem(CQuirFormDataDocument& holder, const char16_t* itemPath, CQuirFileContext* context);
// Replaces the DOM by the caller's XML text.
int32_t SetXmlData(CQuirFormDataDocument& holder, const char16_t* source);
// The DOM printed as one line.
int32_t GetXmlText(CWideString* out, CXmlDomDocument* dom);
// Writes the holder as the package item (write mode 2); an empty holder
// writes the XML declaration alone.
int32_t SaveXmlData(CQuirFileContext* context, const CQuirFormDataDocument& holder, const char16_t* itemPath);

// 1 for an empty or malformed field name, an empty holder or a missing field.
int32_t GetFormFieldValue(const CQuirFormDataDocument& holder, const CWideString& field, CWideString& value);
// Makes the element (and the document, rooted "FormData") when missing.
int32_t SetFormFieldValue(CQuirFormDataDocument& holder, const CWideString& field, const CWideString& value);

#pragma once
// Free functions over PDF values and documents for code that builds and edits
// objects (image re-encoding, font embedding, the writer). Every function
// takes null arguments and answers them with the empty handle, the null
// value, false or 0, so lookups chain without a test at each step. New
// indirect objects take the document's next (negative) object number and are
// registered with it.
#include <cstddef>
#include <cstdint>

#include "hul/Document.h"

int32_t PdfDocGetPageCount(CDLDoc* document);
CDLPage* PdfDocGetPage(CDLDoc* document, int32_t index);
CHULObjectHandle PdfPageDict(CDLPage* page);
// The kind (PdfObjKind); 0 for the null value.
int32_t PdfValueKind(const CHULObjectHandle& value);
CHULObjectHandle PdfMakeInteger(int32_t value);
CHULObjectHandle PdfMakeBool(bool value);
CHULObjectHandle PdfMakeString(const void* bytes, int32_t length);
CHULObjectHandle PdfMakeNameFromAtom(PdfNameAtom atom);
CHULObjectHandle PdfMakeName(CDLDoc* document, const char* text);
// A reference resolved through its owner; the empty handle for the null value.
CHULObjectHandle PdfDeref(const CHULObjectHandle& value);
CHULObjectHandle PdfResolve(const CHULObjectHandle& value);
CHULObjectHandle PdfDictGet(const CHULObjectHandle& dict, const char* key);
bool PdfDictHasKey(const CHULObjectHandle& dict, const char* key);
bool PdfDictSetValue(const CHULObjectHandle& dict, const char* key, const CHULObjectHandle& value);
// Drops the entry's object from the document's new objects and the entry.
bool PdfDictRemoveObject(CDLDoc* document, const CHULObjectHandle& dict, const char* key);
using PdfDictCallback = bool (*)(PdfNameAtom key, const CHULObjectHandle& value, void* context);
using PdfDictCallbackEx = int32_t (*)(PdfNameAtom key, const CHULObjectHandle& value, void* context);
bool PdfDictEnumerate(const CHULObjectHandle& dict, PdfDictCallback callback, void* context);
// Goes on while the callback answers non-zero.
bool PdfDictEnumerateEx(const CHULObjectHandle& dict, PdfDictCallbackEx callback, void* context);
CHULObjectHandle PdfStreamDict(const CHULObjectHandle& value);
CHULObjectHandle PdfArrayGetAt(const CHULObjectHandle& value, int32_t index);
int32_t PdfArrayCount(const CHULObjectHandle& value);
bool PdfArraySetAt(const CHULObjectHandle& array, int32_t index, const CHULObjectHandle& value);
// At most 255 bytes of the name and a terminating zero.
constexpr size_t kPdfNameBufferSize = 256;
bool PdfGetNameText(const CHULObjectHandle& value, char buffer[kPdfNameBufferSize]);
CHULObjectHandle PdfNewDictionary(CDLDoc* document, bool indirect, int32_t unused);
CHULObjectHandle PdfNewArray(CDLDoc* document, int32_t unused);
// A new indirect stream over a copy of the bytes with the dictionary.
CHULObjectHandle PdfCreateStreamObject(CDLDoc* document, const void* bytes, int32_t length, int32_t unused,
                                       const CHULObjectHandle& dict);

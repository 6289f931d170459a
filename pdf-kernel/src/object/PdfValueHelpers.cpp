/*
 * Adapts CHULObjectHandle and CDLDoc calls for callers that may hold missing values: arguments are
 * tested first, then the work is passed to the handle or the document. Stream, array-reading and
 * name-text functions run their value through PdfDeref, so a reference works there, while the
 * dictionary functions and PdfArraySetAt use the handle as given. New indirect objects follow one
 * order: take a number from the document, initialise the handle with it, then register the handle.
 * Nothing is kept here between calls; lasting changes land in the handles and the document.
 */
#include "PdfValueHelpers.h"

#include <algorithm>
#include <cstring>

#include "hul/PdfStream.h"

namespace {

// A handle can be missing in two ways, as the empty handle (none) or as the PDF null value, and
// both count as nothing here.
bool IsNothing(const CHULObjectHandle& value)
{
    return value.IsNone() || value.IsNull();
}

}  // namespace

int32_t PdfDocGetPageCount(CDLDoc* document)
{
    return document ? document->GetPageCount() : 0;
}

CDLPage* PdfDocGetPage(CDLDoc* document, int32_t index)
{
    return document && index >= 0 ? document->GetPageAt(index) : nullptr;
}

CHULObjectHandle PdfPageDict(CDLPage* page)
{
    // The result is whatever GetResources gives for the page, so callers look up resource entries
    // in it.
    return page ? page->GetResources() : CHULObjectHandle::Null();
}

int32_t PdfValueKind(const CHULObjectHandle& value)
{
    return value.IsNull() ? 0 : value.GetType();
}

CHULObjectHandle PdfMakeInteger(int32_t value)
{
    CHULObjectHandle out;
    out.InitInteger(value);
    return out;
}

CHULObjectHandle PdfMakeBool(bool value)
{
    CHULObjectHandle out;
    out.InitBool(value);
    return out;
}

CHULObjectHandle PdfMakeString(const void* bytes, int32_t length)
{
    CHULObjectHandle out;
    // Null bytes or a negative length make an empty string value. The string has no document and
    // the numbers 0 0, so it is a direct value.
    out.InitString(nullptr, false, 0, 0, bytes, bytes ? std::max(length, 0) : 0);
    return out;
}

CHULObjectHandle PdfMakeNameFromAtom(PdfNameAtom atom)
{
    CHULObjectHandle out;
    out.InitName(atom);
    return out;
}

CHULObjectHandle PdfMakeName(CDLDoc* document, const char* text)
{
    CPdfNameTable* names = document ? document->GetNameTable() : nullptr;
    // Null text is caught before Intern, which would answer it with the empty name; the caller
    // gets the null value instead of a name.
    if (!names || !text)
        return CHULObjectHandle::Null();
    // Text that is not a built-in name becomes an atom stored in the document's name table, and
    // that storage is freed together with the table.
    return PdfMakeNameFromAtom(names->Intern(text));
}

CHULObjectHandle PdfDeref(const CHULObjectHandle& value)
{
    // Callers such as PdfStreamDict ask the result for its type with no further test, so they rely
    // on the empty handle having a type other than the one they want.
    if (value.IsNull())
        return CHULObjectHandle();
    if (value.GetType() == PDFOBJ_REFERENCE)
        return value.Resolved(value.GetOwner());
    return value;
}

CHULObjectHandle PdfResolve(const CHULObjectHandle& value)
{
    return value.Resolved(value.GetOwner());
}

CHULObjectHandle PdfDictGet(const CHULObjectHandle& dict, const char* key)
{
    if (IsNothing(dict) || !key || dict.DictGetCount() == 0)
        return CHULObjectHandle::Null();
    CHULObjectHandle value = dict.DictGetResolvedByName(key);
    // An absent key and an entry without a value both come back as the null value, so callers need
    // only IsNull.
    return value.IsNone() ? CHULObjectHandle::Null() : value;
}

bool PdfDictHasKey(const CHULObjectHandle& dict, const char* key)
{
    return !IsNothing(dict) && key && dict.DictHasName(key);
}

bool PdfDictSetValue(const CHULObjectHandle& dict, const char* key, const CHULObjectHandle& value)
{
    // A missing value is refused rather than stored, so this cannot be used to delete an entry;
    // PdfDictRemoveObject does that.
    if (IsNothing(dict) || !key || IsNothing(value))
        return false;
    return dict.DictSetByName(key, value);
}

bool PdfDictRemoveObject(CDLDoc* document, const CHULObjectHandle& dict, const char* key)
{
    if (IsNothing(dict) || !key)
        return false;
    CHULObjectHandle value = dict.DictGetResolvedByName(key);
    if (IsNothing(value))
        return false;
    // Both numbers are copied out before Clear gives up the handle they are read from, and the
    // handle is let go before the document drops the object. Without a document only the
    // dictionary entry is removed.
    int32_t number = value.GetObjNum(), generation = value.GetGenNum();
    value.Clear();
    if (document)
        document->RemoveObject(number, generation);
    return dict.DictRemoveByName(key);
}

bool PdfDictEnumerate(const CHULObjectHandle& dict, PdfDictCallback callback, void* context)
{
    if (IsNothing(dict) || !callback)
        return false;
    // The count is read again on each pass, so the bound follows a callback that changes the
    // dictionary. Stopping early still returns true; false means only that the arguments were
    // unusable.
    for (int32_t i = 0; i < dict.DictGetCount(); ++i)
        if (!callback(dict.DictGetKeyAt(i), dict.DictGetValueAt(i), context))
            break;
    return true;
}

bool PdfDictEnumerateEx(const CHULObjectHandle& dict, PdfDictCallbackEx callback, void* context)
{
    if (IsNothing(dict) || !callback)
        return false;
    for (int32_t i = 0; i < dict.DictGetCount(); ++i)
        if (callback(dict.DictGetKeyAt(i), dict.DictGetValueAt(i), context) == 0)
            break;
    return true;
}

CHULObjectHandle PdfStreamDict(const CHULObjectHandle& value)
{
    CHULObjectHandle stream = PdfDeref(value);
    if (stream.GetType() != PDFOBJ_STREAM)
        return CHULObjectHandle::Null();
    return stream.GetStreamDict();
}

CHULObjectHandle PdfArrayGetAt(const CHULObjectHandle& value, int32_t index)
{
    CHULObjectHandle array = PdfDeref(value);
    // The type is tested before the count, so ArrayGetCount is asked only of a real array. The
    // element is returned as stored, without a PdfDeref of its own.
    if (array.GetType() != PDFOBJ_ARRAY || index < 0 || index >= array.ArrayGetCount())
        return CHULObjectHandle::Null();
    return array.ArrayGetAt(index);
}

int32_t PdfArrayCount(const CHULObjectHandle& value)
{
    CHULObjectHandle array = PdfDeref(value);
    return array.GetType() == PDFOBJ_ARRAY ? array.ArrayGetCount() : 0;
}

bool PdfArraySetAt(const CHULObjectHandle& array, int32_t index, const CHULObjectHandle& value)
{
    // Unlike the reading functions, this does not follow a reference: a reference to an array
    // fails the type test and nothing is set. The index is left for SetAt to judge.
    if (IsNothing(array) || IsNothing(value) || array.GetType() != PDFOBJ_ARRAY)
        return false;
    CPdfArrayObject wrapper(array);
    return wrapper.SetAt(index, value);
}

bool PdfGetNameText(const CHULObjectHandle& value, char buffer[kPdfNameBufferSize])
{
    if (!buffer)
        return false;
    CHULObjectHandle name = PdfDeref(value);
    if (name.GetType() != PDFOBJ_NAME)
        return false;
    PdfNameAtom atom = name.GetName();
    // Long names are cut: for a name of 300 bytes strnlen stops at 255, and the closing zero goes
    // into buffer[255], the last place.
    size_t length = atom ? strnlen(atom, kPdfNameBufferSize - 1) : 0;
    // A null atom is replaced by "" because memcpy must not be given a null pointer, even for zero
    // bytes.
    std::memcpy(buffer, atom ? atom : "", length);
    buffer[length] = '\0';
    return true;
}

CHULObjectHandle PdfNewDictionary(CDLDoc* document, bool indirect, int32_t)
{
    // A null document gives the empty handle here, but the null value in PdfNewArray and
    // PdfCreateStreamObject.
    if (!document)
        return CHULObjectHandle();
    CHULObjectHandle dict;
    if (indirect) {
        dict.InitDictionary(document->GetXRef(), true, document->NextObjectNumber(), 0);
        document->RegisterObject(dict);
    } else {
        dict.InitDictionary(document->GetXRef(), false, 0, 0);
    }
    return dict;
}

CHULObjectHandle PdfNewArray(CDLDoc* document, int32_t)
{
    if (!document)
        return CHULObjectHandle::Null();
    CHULObjectHandle array;
    array.InitArray(document->GetXRef(), false, 0, 0);
    return array;
}

CHULObjectHandle PdfCreateStreamObject(CDLDoc* document, const void* bytes, int32_t length, int32_t,
                                       const CHULObjectHandle& dict)
{
    if (!document)
        return CHULObjectHandle::Null();
    auto* memory = new CPDFMemoryStream;
    // The memory stream is filled before InitStream attaches it. Null bytes or a length of zero or
    // less make a stream with no data.
    memory->Init(document->GetXRef(), bytes, bytes && length > 0 ? length : 0, dict);
    CHULObjectHandle stream;
    // PDF allows streams only as indirect objects, so there is no direct variant as there is for
    // dictionaries.
    stream.InitStream(document->GetXRef(), true, document->NextObjectNumber(), 0, memory);
    document->RegisterObject(stream);
    return stream;
}

/*
 * Parses, prints and stores the XML document of a form holder, and reads or sets single elements
 * in it by field name. A field name is turned into a path below whatever root element the document
 * has, and that path goes to the DOM functions. Bytes come from a package item or from the caller
 * and end up in the holder's DOM; saving prints that DOM back into an item. Operations that fill
 * or change the holder raise its `loaded` flag, which CQuirForms reads as the sign of changed
 * data.
 */
#include "parts/FormDataDocument.h"

#include <new>
#include <string>

#include "parts/FileContext.h"

namespace {

constexpr char kEmptyFormData[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";

// "/Root/field" for a field below the holder's root; empty when the name
// begins or ends with "/" or has an empty step.
CWideString FormFieldPath(const CWideString& root, const CWideString& field)
{
    // A "[" is refused as well, because in a path it starts a position, as in "/Forms/Form[2]".
    // With the root "Data", the field "a/b" becomes "/Data/a/b".
    std::u16string_view name(field.GetText(), size_t(field.GetLength()));
    if (name.empty() || name.front() == u'/' || name.back() == u'/' || name.find(u"//") != name.npos ||
        name.find(u'[') != name.npos)
        return CWideString();
    std::u16string path = u"/";
    path.append(root.GetText(), size_t(root.GetLength()));
    path += u'/';
    path += name;
    return CWideString(path.c_str());
}

CWideString FormDataRootName(const CQuirFormDataDocument& holder)
{
    CXmlDomHandle root;
    if (!holder.dom || CXmlDomDocument::GetRootElement(*holder.dom, &root) != XMLDOM_OK)
        return CWideString();
    return CXmlDomHandle::GetName(root);
}

}  // namespace

int32_t LoadXmlData(CQuirFormDataDocument* holder, int64_t length, const uint8_t* bytes)
{
    if (!holder || !bytes || length <= 0)
        return 1;
    holder->dom.reset(CXmlDomDocument::CreateFromBuffer(bytes, length));
    if (!holder->dom)
        return 1;
    holder->loaded = 1;
    return 0;
}

int32_t LoadXmlDataFromItem(CQuirFormDataDocument& holder, const char16_t* itemPath, CQuirFileContext* context)
{
    if (!itemPath || !*itemPath || !context || !context->GetPackage())
        return 1;
    // The old DOM goes before the read, so a failed read leaves the holder empty instead of
    // showing earlier data.
    holder.dom.reset();
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    int32_t result = context->ReadItem(context->GetItemKeyInfo(itemPath, 0), itemPath, &bytes, &length);
    // Ownership is taken before the result is looked at, so a buffer returned along with an error
    // is freed too.
    std::unique_ptr<uint8_t[]> owned(bytes);
    if (result != 0)
        return result;
    return LoadXmlData(&holder, length, bytes);
}

int32_t SetXmlData(CQuirFormDataDocument& holder, const char16_t* source)
{
    if (!source || !*source)
        return 1;
    CWideString text(source);
    const char* utf8 = text.GetUtf8();
    if (!utf8)
        return 8;
    std::unique_ptr<CXmlDomDocument> dom(
        CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(utf8), int64_t(std::char_traits<char>::length(utf8))));
    if (!dom)
        return 1;
    // The holder changes only here, after the parse has succeeded; unlike LoadXmlData, text that
    // does not parse leaves the old DOM in place.
    holder.dom = std::move(dom);
    holder.loaded = 1;
    return 0;
}

int32_t GetXmlText(CWideString* out, CXmlDomDocument* dom)
{
    if (!out || !dom)
        return 4;
    out->Empty();
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (!CXmlDomDocument::SaveToBuffer(*dom, &bytes, &length) || !bytes)
        return 1;
    out->AssignUtf8(reinterpret_cast<const char*>(bytes));
    delete[] bytes;
    return 0;
}

int32_t SaveXmlData(CQuirFileContext* context, const CQuirFormDataDocument& holder, const char16_t* itemPath)
{
    if (!context || !itemPath || !*itemPath)
        return 1;
    QuirKeyInfo key = context->GetDefaultItemKeyInfo(itemPath, 0);
    if (holder.dom && holder.dom->HasDocument())
        return context->WriteItemXml(holder.dom.get(), itemPath, key, 2);
    // The size leaves out the terminating null of the literal, which must not end up in the item.
    return context->WriteItemData(2, key, itemPath, kEmptyFormData, sizeof kEmptyFormData - 1);
}

int32_t GetFormFieldValue(const CQuirFormDataDocument& holder, const CWideString& field, CWideString& value)
{
    value.Empty();
    CWideString path = FormFieldPath(FormDataRootName(holder), field);
    // Without a DOM the root name is empty and the field "a" gives "//a", which is not an empty
    // path, so the DOM needs a test of its own.
    if (path.IsEmpty() || !holder.dom)
        return 1;
    return CXmlDomDocument::GetElementText(*holder.dom, path, value) == XMLDOM_OK ? 0 : 1;
}

int32_t SetFormFieldValue(CQuirFormDataDocument& holder, const CWideString& field, const CWideString& value)
{
    if (!holder.dom) {
        holder.dom.reset(new (std::nothrow) CXmlDomDocument);
        if (!holder.dom)
            return 8;
    }
    CWideString root = FormDataRootName(holder);
    // An existing root keeps its name; only a document without one gets "FormData", so that the
    // field "a/b" is set at "/FormData/a/b".
    CWideString path = FormFieldPath(root.IsEmpty() ? CWideString(u"FormData") : root, field);
    if (path.IsEmpty())
        return 1;
    if (CXmlDomDocument::SetElementText(*holder.dom, path, value) != XMLDOM_OK)
        return 1;
    holder.loaded = 1;
    return 0;
}

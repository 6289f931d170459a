#pragma once
// Read, write, read: parts read through the real grammars, written back with
// the element writers into XML text, and the model read from each compared as
// the text of every value the grammar binds (element path, item, value).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "base/EosMemoryStream.h"
#include "base/XmlWriter.h"
#include "platform/CodePage.h"
#include "schema/ModelBindings.h"
#include "schema/PartFixture.h"
#include "schema/QuirGrammars.h"

namespace roundtrip {

inline std::string Utf8(const char16_t* text)
{
    return platform::Utf16ToUtf8(text ? text : u"").value_or("?");
}

inline const IQuirItemView* ViewOf(const CQuirSchemaItem& item)
{
    if (auto* view = dynamic_cast<const IQuirItemView*>(item.GetSetter()))
        return view;
    return dynamic_cast<const IQuirItemView*>(item.GetAccessor());
}

inline void AppendValue(std::string& out, const std::string& path, const std::string& item,
                        const IQuirSchemaConverter* converter, void* storage)
{
    CWideString text;
    const char* form = "";
    if (converter && converter->Format(storage, text, form))
        out += path + "\t" + item + "\t" + form + "\t" + Utf8(text.GetText()) + "\n";
}

inline void DumpElement(std::string& out, const CQuirSchemaElement& element, void* object, const std::string& path)
{
    for (size_t i = 0; i < element.GetAttributeCount(); ++i) {
        const CQuirSchemaAttribute& attribute = *element.GetAttribute(i);
        if (const IQuirItemView* view = ViewOf(attribute))
            view->Visit(object, [&](void* storage) {
                AppendValue(out, path, "@" + Utf8(attribute.GetName()), attribute.GetConverter(), storage);
            });
    }
    if (const CQuirSchemaText* content = element.GetContent())
        if (const IQuirItemView* view = ViewOf(*content))
            view->Visit(object, [&](void* storage) { AppendValue(out, path, "#text", content->GetConverter(), storage); });
    for (size_t i = 0; i < element.GetChildCount(); ++i) {
        const CQuirSchemaElement& child = *element.GetChild(i);
        const IQuirItemView* view = ViewOf(child);
        const std::string childPath = path + "/" + Utf8(child.GetName());
        if (view)
            view->Visit(object, [&](void* storage) {
                AppendValue(out, childPath, "#text", child.GetConverter(), storage);
                DumpElement(out, child, storage, childPath);
            });
    }
}

// Every value of a part read with `version` and `subset`.
inline std::string ModelText(int32_t version, int32_t subset, const CQuirPartObject& part)
{
    std::string out;
    CQuirSchemaElement* root = GetQuirRoot(version, subset, static_cast<QuirRootSlot>(part.Slot()));
    if (root && part.Object())
        DumpElement(out, *root, part.Object(), "/" + Utf8(root->GetName()));
    return out;
}

// The XML text `body` writes (no declaration); `code` gets body's result.
inline std::string WriteXml(const std::function<int32_t(IXmlWriter*)>& body, int32_t* code)
{
    CEosDynamicMemoryStream stream;
    {
        std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(&stream));
        XmlWriterOptions options;
        options.omitDeclaration = true;
        options.omitByteOrderMark = true;
        writer->StartDocument(&options);
        *code = body(writer.get());
        writer->EndDocument();
    }
    stream.Open(EOS_MODE_READ);
    std::string bytes(size_t(stream.GetSize()), '\0');
    int64_t got = 0;
    if (!bytes.empty())
        stream.Read(bytes.data(), int64_t(bytes.size()), got);
    return bytes;
}

// True when xmllint finds the text well-formed.
inline bool XmllintAccepts(const std::string& xml)
{
    FILE* lint = popen("xmllint --noout - 2>/dev/null", "w");
    if (!lint)
        return false;
    std::fwrite(xml.data(), 1, xml.size(), lint);
    return pclose(lint) == 0;
}

}  // namespace roundtrip

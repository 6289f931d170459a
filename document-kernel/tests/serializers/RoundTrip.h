#pragma once
// Read, write, read: parts read through the real grammars, written back with
// the element writers into XML text, and the model read from each compared as
// the text of every value the grammar binds (element path, item, value).
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "base/BinarySchema.h"
#include "base/EosMemoryStream.h"
#include "base/XmlReader.h"
#include "base/XmlWriter.h"
#include "model/QuirDocModel.h"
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

// True when the binary XML coder takes the part with the schema file of the
// version and subset (Resource/BinarySchema beside the test program).
inline bool SchemaCodes(int32_t version, int32_t subset, const std::string& xml)
{
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    std::string folder(self, size_t(length));
    folder.erase(folder.rfind('/') + 1);
    const char* subsetName = subset == 1 ? "A" : subset == 8 ? "M" : "Full";
    const std::string file = folder + "Resource/BinarySchema/QUIR_" + subsetName + "_v1." +
                             std::to_string(version - 0x100) + ".bsg";
    std::u16string path(file.begin(), file.end());
    SchemaRef schema;
    if (!LoadBinarySchema(path.c_str(), schema))
        return false;
    std::vector<SxcPiece> chunks(1);
    chunks[0].data = reinterpret_cast<const uint8_t*>(xml.data());
    chunks[0].size = xml.size();
    std::vector<uint8_t> coded;
    return SxcEncodeMemory(chunks, schema, coded, size_t(1) << 24) == SxcMemoryResult::Done;
}

// Writes one resource member inside the start tag of its element.
using MemberWriter = std::function<int32_t(IXmlWriter*, const CQuirResourceObject&, int32_t subset, int32_t version)>;

// A resource part ("Res" with BaseLoc "Res") holding `members` as the group
// `group`, each member written by `name` and `body` for the target; `code`
// gets the first failure (-2 for a member without a name).
inline std::string WriteGroupPart(const std::u16string& group, const CQuirResourceGroup& members,
                                  const std::function<const char16_t*(const CQuirResourceObject&)>& name,
                                  const MemberWriter& body, int32_t subset, int32_t version, int32_t* code)
{
    return WriteXml(
        [&](IXmlWriter* w) {
            int32_t result = w->StartElement(u"Res") != 0 || w->BeginAttribute(u"BaseLoc") != 0 ||
                                     w->WriteString(CWideString(u"Res")) != 0 || w->EndAttribute() != 0 ||
                                     w->StartElement(group.c_str()) != 0
                                 ? 1
                                 : 0;
            for (const auto& member : members.Items) {
                if (result != 0 || !member)
                    break;
                const char16_t* element = name(*member);
                if (!element)
                    return -2;
                result = w->StartElement(element);
                if (result == 0)
                    result = body(w, *member, subset, version);
                if (result == 0)
                    result = w->EndElement(element);
            }
            if (result == 0)
                result = w->EndElement(group.c_str()) != 0 || w->EndElement(u"Res") != 0 ? 1 : 0;
            return result;
        },
        code);
}

// For every version and subset whose grammar reads `members` as the group
// `group` of a resource part: the members written back by `name` and `body`
// as the same part, judged by xmllint and the binary XML coder, and read
// again to the same model. Answers how many targets read the part.
inline int CheckResourceGroup(const std::string& group, const std::string& members,
                              const std::function<const char16_t*(const CQuirResourceObject&)>& name,
                              const MemberWriter& body)
{
    static const struct {
        int32_t version, subset;
    } targets[] = {{0x100, 16}, {0x101, 1}, {0x101, 8}, {0x101, 16}, {0x102, 1}, {0x102, 8}, {0x102, 16}};
    const std::u16string group16(group.begin(), group.end());
    int checked = 0;
    for (const auto& target : targets) {
        SCOPED_TRACE(std::to_string(target.version) + "/" + std::to_string(target.subset) + " " + members);
        const std::string text = R"(<Res BaseLoc="Res"><)" + group + ">" + members + "</" + group + "></Res>";
        PartRead first = ReadPartText(target.version, target.subset, text);
        if (first.result != 0 || !first.log.empty())
            continue;  // not a part of this version and subset
        ++checked;
        auto* part = first.part.As<CQuirResPart>();
        if (!part || part->Groups.empty() || !part->Groups[0]) {
            ADD_FAILURE() << "no group read";
            continue;
        }
        int32_t code = -1;
        const std::string written =
            WriteGroupPart(group16, *part->Groups[0], name, body, target.subset, target.version, &code);
        EXPECT_EQ(code, 0) << written;
        if (code != 0)
            continue;
        EXPECT_TRUE(XmllintAccepts(written)) << written;
        EXPECT_TRUE(SchemaCodes(target.version, target.subset, written)) << written;
        PartRead second = ReadPartText(target.version, target.subset, written);
        EXPECT_EQ(second.result, 0) << written;
        EXPECT_TRUE(second.log.empty()) << written;
        const std::string before = ModelText(target.version, target.subset, first.part);
        EXPECT_NE(before.find("/" + group + "/"), std::string::npos) << before;
        EXPECT_EQ(ModelText(target.version, target.subset, second.part), before) << written;
    }
    return checked;
}

}  // namespace roundtrip

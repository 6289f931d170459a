#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "WordInfoCore.h"
#include "settings_env/FileIO.h"
#include "xmldom/XmlText.h"

namespace docinfo {

CWideString AttrText(const xmldom::CXMLDOMNode& node, const char16_t* name)
{
    CWideString value;
    if (node.GetAttribute(name, value) != xmldom::kXmlOk)
        value.Empty();
    return value;
}

int32_t AttrInt(const xmldom::CXMLDOMNode& node, const char16_t* name)
{
    const CWideString text = AttrText(node, name);
    return text.IsEmpty() ? 0 : xmldom::ParseIntW(text.GetText());
}

double AttrDouble(const xmldom::CXMLDOMNode& node, const char16_t* name)
{
    const CWideString text = AttrText(node, name);
    return text.IsEmpty() ? 0.0 : xmldom::ParseRealText(xmldom::ToUtf8(text).c_str());
}

int32_t TruncateToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(truncated);
}

xmldom::CXMLDOMNode LoadedInfo::Child(const char16_t* name) const
{
    xmldom::CXMLDOMNode child;
    if (root.FindChild(1, name, &child) != xmldom::kXmlOk)
        return xmldom::CXMLDOMNode();
    return child;
}

namespace {

// The last file parsed: its bytes and its tree.
struct KeptParse {
    std::mutex lock;
    std::string bytes;
    LoadedInfo info;
};

KeptParse& Kept()
{
    static KeptParse kept;
    return kept;
}

}  // namespace

LoadedInfo LoadInfo(const char16_t* xmlPath)
{
    if (xmlPath == nullptr || *xmlPath == 0)
        return LoadedInfo();
    const std::string name = ToSystemPath(std::u16string_view(xmlPath)).value_or(std::string());
    std::string bytes;
    if (name.empty() || ReadWholeFileBytes(name, bytes, xmldom::kMaxXmlFileBytes) != FileReadResult::Ok ||
        bytes.empty())
        return LoadedInfo();
    KeptParse& kept = Kept();
    {
        std::lock_guard<std::mutex> guard(kept.lock);
        if (kept.info.Ok() && kept.bytes == bytes)
            return kept.info;
    }
    LoadedInfo info;
    std::shared_ptr<xmldom::CXmlDomDocument> document =
        xmldom::CXmlDomDocument::CreateFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!document || xmldom::GetRootNode(&info.root, *document) != xmldom::kXmlOk)
        return LoadedInfo();
    info.document = std::move(document);
    info.structure = std::make_shared<StructureIndex>();
    std::lock_guard<std::mutex> guard(kept.lock);
    kept.bytes = std::move(bytes);
    kept.info = info;
    return info;
}

void ForgetLoadedInfo()
{
    std::lock_guard<std::mutex> guard(Kept().lock);
    Kept().info = LoadedInfo();
}

const StructureIndex& LoadedInfo::Structure() const
{
    static const StructureIndex none;
    if (!structure)
        return none;
    if (structure->pageInfos.empty() && structure->pages.empty()) {
        const xmldom::CXMLDOMNode info = Child(u"StructureInfo");
        xmldom::CXMLDOMNode element;
        if (!info.IsEmpty() && info.GetFirstChild(&element) == xmldom::kXmlOk) {
            do {
                if (element.HasName(u"PageInfo"))
                    structure->pageInfos.push_back(element);
                else if (element.HasName(u"Page"))
                    structure->pages.push_back(element);
            } while (element.NextSiblingElement(&element) == xmldom::kXmlOk);
        }
    }
    return *structure;
}

}  // namespace docinfo

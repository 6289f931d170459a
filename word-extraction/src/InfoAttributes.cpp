#include <cmath>
#include <limits>

#include "WordInfoCore.h"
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

LoadedInfo LoadInfo(const char16_t* xmlPath)
{
    LoadedInfo info;
    if (xmlPath == nullptr || *xmlPath == 0)
        return info;
    info.document = xmldom::LoadXmlFile(CWideString(xmlPath));
    if (info.document && xmldom::GetRootNode(&info.root, *info.document) != xmldom::kXmlOk)
        info.root = xmldom::CXMLDOMNode();
    return info;
}

}  // namespace docinfo

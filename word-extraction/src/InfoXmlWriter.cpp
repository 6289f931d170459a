#include <cstring>
#include <string>
#include <vector>

#include "WordInfoCore.h"
#include "platform/CodePage.h"

namespace docinfo {

namespace {

CWideString TitleFromAnsi(const char (&field)[256])
{
    const size_t length = strnlen(field, sizeof field);
    const std::u16string wide =
        platform::AnsiToUtf16(std::string_view(field, length)).value_or(std::u16string());
    return CWideString(wide.c_str());
}

CWideString AddressFromUtf16(const char (&field)[1024])
{
    std::u16string text;
    for (size_t i = 0; i + 1 < sizeof field; i += 2) {
        const char16_t unit = char16_t(uint8_t(field[i]) | (uint8_t(field[i + 1]) << 8));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return CWideString(text.c_str());
}

// Writes the nodes whose parent is `parent` below `element`, and their
// descendants, without recursion; each node at most once, so parent numbers
// that form a cycle end the descent.
void WriteOutlineNodes(const xmldom::CXMLDOMNode& outlines, int32_t count, const __tagCATALOGNODE* nodes)
{
    std::vector<bool> written(size_t(count), false);
    struct Level {
        xmldom::CXMLDOMNode element;
        uint16_t parent;
        int32_t depth;
        int32_t next;  // index of the next node to look at
    };
    std::vector<Level> stack{{outlines, 0, 0, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        int32_t i = level.next;
        while (i < count && (written[size_t(i)] || nodes[i].parent != level.parent))
            ++i;
        if (i >= count) {
            stack.pop_back();
            continue;
        }
        level.next = i + 1;
        written[size_t(i)] = true;
        const __tagCATALOGNODE& node = nodes[i];
        const xmldom::CXMLDOMNode outline = level.element.CreateChild(u"Outline");
        if (outline.IsEmpty())
            continue;
        const int32_t depth = level.depth + 1;
        outline.SetAttributeInt(u"Level", depth);
        outline.SetAttribute(u"Title", TitleFromAnsi(node.title).GetText());
        outline.SetAttributeInt(u"PageNum", node.page);
        outline.SetAttributeInt(u"PageMode", node.destKind);
        outline.SetAttributeDouble(u"Param1", node.dest[0]);
        outline.SetAttributeDouble(u"Param2", node.dest[1]);
        outline.SetAttributeDouble(u"Param3", node.dest[2]);
        stack.push_back({outline, node.number, depth, 0});
    }
}

void WriteLinkBox(const xmldom::CXMLDOMNode& element, const __tagLINKHEAD& head)
{
    element.SetAttributeInt(u"OwnerPage", head.ownerPage);
    element.SetAttributeInt(u"SrcTop", head.top);
    element.SetAttributeInt(u"SrcBottom", head.bottom);
    element.SetAttributeInt(u"SrcLeft", head.left);
    element.SetAttributeInt(u"SrcRight", head.right);
}

}  // namespace

bool WriteInfoXmlFromRecords(const char16_t* xmlPath, int32_t outlineCount, const __tagCATALOGNODE* nodes,
                             int32_t gotoCount, const __tagGOTOPAGELINK* gotoLinks, int32_t addressCount,
                             const __tagADDRESSLINK* addressLinks)
{
    if (xmlPath == nullptr || *xmlPath == 0)
        return false;
    if (outlineCount <= 0 && gotoCount <= 0 && addressCount <= 0 && nodes == nullptr && gotoLinks == nullptr &&
        addressLinks == nullptr)
        return false;
    xmldom::CXmlDomDocument document;
    const xmldom::CXMLDOMNode root = xmldom::CreateXmlDocument(document, u"WordInfo");
    if (root.IsEmpty())
        return false;

    const xmldom::CXMLDOMNode outlines = root.CreateChild(u"Outlines");
    outlines.SetAttributeInt(u"Num", outlineCount);
    outlines.SetAttribute(u"Level", u"0");
    if (nodes != nullptr && outlineCount > 0)
        WriteOutlineNodes(outlines, outlineCount, nodes);

    const xmldom::CXMLDOMNode gotoList = root.CreateChild(u"GotoPageLinks");
    gotoList.SetAttributeInt(u"Num", gotoCount);
    for (int32_t i = 0; gotoLinks != nullptr && i < gotoCount; ++i) {
        const __tagGOTOPAGELINK& link = gotoLinks[i];
        const xmldom::CXMLDOMNode element = gotoList.CreateChild(u"GotoPageLink");
        WriteLinkBox(element, link.head);
        element.SetAttributeInt(u"DispType", link.flag);
        element.SetAttributeInt(u"DestPage", link.destPage);
        element.SetAttributeDouble(u"Param1", link.dest[0]);
        element.SetAttributeDouble(u"Param2", link.dest[1]);
        element.SetAttributeDouble(u"Param3", link.dest[2]);
    }

    const xmldom::CXMLDOMNode addressList = root.CreateChild(u"AddressLinks");
    addressList.SetAttributeInt(u"Num", addressCount);
    for (int32_t i = 0; addressLinks != nullptr && i < addressCount; ++i) {
        const xmldom::CXMLDOMNode element = addressList.CreateChild(u"AddressLink");
        WriteLinkBox(element, addressLinks[i].head);
        element.SetAttribute(u"Address", AddressFromUtf16(addressLinks[i].address).GetText());
    }
    xmldom::SaveXmlFile(document, CWideString(xmlPath));
    return true;
}

}  // namespace docinfo

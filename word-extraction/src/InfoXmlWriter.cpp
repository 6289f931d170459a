/*
 * Builds a WordInfo XML file from the ZID container's records, the reverse of reading such records
 * out of the file. The flat catalogue becomes a tree of nested Outline elements by following the
 * parent numbers, while the two link arrays become plain lists in array order. The tree is built
 * completely in memory and saved as the last step, so a refusal on the way does not touch the
 * file.
 */
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "WordInfoCore.h"
#include "platform/CodePage.h"

namespace docinfo {

namespace {

// WordInfo and Outlines stand above the outline.
constexpr int32_t kMaxWrittenOutlineDepth = xmldom::kMaxXmlDepth - 2;

CWideString TitleFromAnsi(const char (&field)[256])
{
    // The length is bounded because a title may fill the field without a terminating zero.
    const size_t length = strnlen(field, sizeof field);
    const std::u16string wide =
        platform::AnsiToUtf16(std::string_view(field, length)).value_or(std::u16string());
    return CWideString(wide.c_str());
}

CWideString AddressFromUtf16(const char (&field)[1024])
{
    std::u16string text;
    for (size_t i = 0; i + 1 < sizeof field; i += 2) {
        // The units are put together from bytes, low byte first: 41 00 gives 0x0041, the letter A.
        // The casts keep bytes above 7F from being sign-extended. A field without a zero gives at
        // most 512 units.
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
    // The nodes of each parent number, in array order.
    std::unordered_map<uint16_t, std::vector<int32_t>> children;
    // Grouping once spares a search of the whole array for each node. The map must not change
    // after this, as the stack holds pointers to its lists.
    for (int32_t i = 0; i < count; ++i)
        children[nodes[i].parent].push_back(i);
    std::vector<bool> written(size_t(count), false);
    struct Level {
        xmldom::CXMLDOMNode element;
        const std::vector<int32_t>* nodes;
        size_t next;
        int32_t depth;
    };
    std::vector<Level> stack;
    // Parent number 0 marks the top level. Nodes that cannot be reached from there, such as two
    // that name each other as parent, are not written.
    const auto top = children.find(0);
    if (top != children.end())
        stack.push_back({outlines, &top->second, 0, 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.nodes->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before a child level is pushed, since the push may relocate the
        // stack and leave `level` dangling. With numbers 1, 2, 3 and parents 0, 1, 0 the order is
        // 1, then 2 inside it, then 3, at levels 1, 2, 1.
        const int32_t i = (*level.nodes)[level.next++];
        if (written[size_t(i)])
            continue;
        // Marked before the element is made, so a node whose element could not be created is not
        // tried again, and its descendants are not visited through it.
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
        const auto own = children.find(node.number);
        // Deeper nodes are left out: the file stays one the readers load (and
        // the XML library, which prints and frees trees recursively, handles).
        if (own != children.end() && depth < kMaxWrittenOutlineDepth)
            stack.push_back({outline, &own->second, 0, depth});  // `level` is not used after this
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
    // Refused only when the three counts are zero or less and the three arrays are null as well. A
    // single non-null array with a count of 0 still produces a file with empty lists.
    if (outlineCount <= 0 && gotoCount <= 0 && addressCount <= 0 && nodes == nullptr && gotoLinks == nullptr &&
        addressLinks == nullptr)
        return false;
    xmldom::CXmlDomDocument document;
    const xmldom::CXMLDOMNode root = xmldom::CreateXmlDocument(document, u"WordInfo");
    if (root.IsEmpty())
        return false;

    const xmldom::CXMLDOMNode outlines = root.CreateChild(u"Outlines");
    // Num repeats the caller's count as passed; it is not a tally of the elements written below,
    // which can be fewer.
    outlines.SetAttributeInt(u"Num", outlineCount);
    outlines.SetAttribute(u"Level", u"0");
    if (nodes != nullptr && outlineCount > 0)
        WriteOutlineNodes(outlines, outlineCount, nodes);

    const xmldom::CXMLDOMNode gotoList = root.CreateChild(u"GotoPageLinks");
    gotoList.SetAttributeInt(u"Num", gotoCount);
    // A null array skips the loop whatever the count says, leaving a list element without entries.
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

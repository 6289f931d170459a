/*
 * Reads the file path, file name and outline back out of a structure XML file. The two outline
 * readers share a two-call protocol: a call without a record array reports the `Num` attribute,
 * and a call with one takes the count as the capacity of that array. Both then hand a filling
 * lambda to WalkOutline, which flattens the nested elements into records in document order and
 * supplies each index and parent. Record numbers start at 1, which leaves 0 as the parent of a
 * top-level entry.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "WordInfoCore.h"
#include "platform/CodePage.h"
#include "xmldom/XmlText.h"

namespace docinfo {

namespace {

// Visits the outline below `outlines` in pre-order without recursion (a file
// nested very deep must not exhaust the stack), at most `capacity` entries.
// visit(element, index, parentId) stores record `index`.
template <typename Visit>
void WalkOutline(const xmldom::CXMLDOMNode& outlines, int32_t capacity, Visit visit)
{
    // Where to resume once the children of an element are done: its next sibling, and the parent
    // id that sibling shares with it.
    struct Pending {
        xmldom::CXMLDOMNode next;
        uint16_t parent;
    };
    std::vector<Pending> pending;
    xmldom::CXMLDOMNode current;
    if (capacity <= 0 || outlines.GetFirstChild(&current) != xmldom::kXmlOk)
        return;
    uint16_t parent = 0;
    int32_t index = 0;
    // For A holding B and C, C holding D, then E after A, the calls give A=1 (parent 0), B=2
    // (parent 1), C=3 (parent 1), D=4 (parent 3), E=5 (parent 0).
    while (!current.IsEmpty() && index < capacity) {
        visit(current, index, parent);
        const uint16_t id = static_cast<uint16_t>(index + 1);
        ++index;
        xmldom::CXMLDOMNode sibling;
        if (current.NextSiblingElement(&sibling) != xmldom::kXmlOk)
            sibling = xmldom::CXMLDOMNode();
        xmldom::CXMLDOMNode child;
        if (current.GetFirstChild(&child) == xmldom::kXmlOk) {
            pending.push_back({sibling, parent});
            parent = id;
            current = child;
        } else {
            current = sibling;
        }
        // Several levels can end at the same element, so this pops until a sibling turns up. A
        // single pop would end the walk after D while E is still pending.
        while (current.IsEmpty() && !pending.empty()) {
            current = pending.back().next;
            parent = pending.back().parent;
            pending.pop_back();
        }
    }
}

void AnsiTitle(const CWideString& title, char (&field)[256])
{
    const std::string ansi =
        platform::Utf16ToAnsi(std::u16string_view(title.GetText(), size_t(title.GetLength()))).value_or(std::string());
    std::memset(field, 0, sizeof field);
    std::memcpy(field, ansi.data(), std::min(ansi.size(), sizeof field));
}

}  // namespace

bool ReadFilePathAndName(const char16_t* xmlPath, CWideString& path, CWideString& name)
{
    const LoadedInfo info = LoadInfo(xmlPath);
    if (!info.Ok())
        return false;
    // Cleared only after a successful load: a failed call leaves the caller's strings as they
    // were, while a missing element gives an empty string and still true.
    path.Empty();
    name.Empty();
    const xmldom::CXMLDOMNode pathNode = info.Child(u"FilePath");
    const xmldom::CXMLDOMNode nameNode = info.Child(u"FileName");
    if (!pathNode.IsEmpty())
        pathNode.GetText(path);
    if (!nameNode.IsEmpty())
        nameNode.GetText(name);
    return true;
}

bool ReadCatalogNodes(const char16_t* xmlPath, int32_t* count, __tagCATALOGNODE* nodes)
{
    if (count == nullptr)
        return false;
    const LoadedInfo info = LoadInfo(xmlPath);
    if (!info.Ok())
        return false;
    const xmldom::CXMLDOMNode outlines = info.Child(u"Outlines");
    if (nodes == nullptr) {
        *count = outlines.IsEmpty() ? 0 : AttrInt(outlines, u"Num");
        return true;
    }
    if (outlines.IsEmpty())
        return true;
    WalkOutline(outlines, *count, [nodes](const xmldom::CXMLDOMNode& element, int32_t index, uint16_t parent) {
        __tagCATALOGNODE& node = nodes[index];
        node.number = static_cast<uint16_t>(index + 1);
        AnsiTitle(AttrText(element, u"Title"), node.title);
        node.parent = parent;
        // Taken from the XML, not from the stored records, so a node whose children fall beyond
        // the capacity still says 1.
        node.hasChildren = element.HasChildElement() ? 1 : 0;
        node.page = Renumber(AttrInt(element, u"PageNum"));
        node.destKind = 1;
        node.dest[0] = AttrDouble(element, u"Param1");
        node.dest[1] = AttrDouble(element, u"Param2");
        node.dest[2] = 0;
        node.dest[3] = 0;
    });
    return true;
}

bool ReadOutlineTree(const char16_t* xmlPath, int32_t* count, QuirOutlineRecord* records)
{
    if (count == nullptr || xmlPath == nullptr || *xmlPath == 0)
        return false;
    const LoadedInfo info = LoadInfo(xmlPath);
    if (!info.Ok())
        return false;
    const xmldom::CXMLDOMNode outlines = info.Child(u"Outlines");
    if (records == nullptr) {
        *count = outlines.IsEmpty() ? 0 : AttrInt(outlines, u"Num");
        return true;
    }
    if (outlines.IsEmpty())
        return true;
    WalkOutline(outlines, *count, [records](const xmldom::CXMLDOMNode& element, int32_t index, uint16_t parent) {
        QuirOutlineRecord& record = records[index];
        record.id = static_cast<uint16_t>(index + 1);
        const CWideString title = AttrText(element, u"Title");
        std::memset(record.title, 0, sizeof record.title);
        // Longer titles are cut to 255 UTF-16 units; the memset before has already zeroed whatever
        // the copy does not reach.
        const int32_t units = std::min<int32_t>(title.GetLength(), 255);
        std::memcpy(record.title, title.GetText(), size_t(units) * sizeof(char16_t));
        record.parentId = parent;
        record.hasChildren = element.HasChildElement() ? 1 : 0;
        record.page = Renumber(AttrInt(element, u"PageNum"));
        record.destKind = 1;
        record.param1 = AttrDouble(element, u"Param1");
        record.param2 = AttrDouble(element, u"Param2");
        record.zoom = 0;
        record.value4 = 0;
    });
    return true;
}

}  // namespace docinfo

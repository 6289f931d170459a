/*
 * Reads paragraph and page boxes back from the structure XML into the caller's arrays, for the
 * whole document or for one page. Both readers work in two calls: with a null paragraph array they
 * only report counts, and with an array they fill it, taking the same count variables as the
 * capacity. Nothing is kept between the two calls, since each loads the XML again, so the file
 * must not change in between. Elements are walked as named siblings, and the walk ends at an empty
 * node or at the capacity.
 */
#include "WordInfoCore.h"

namespace docinfo {

namespace {

// The next sibling element of that name, or an empty node.
xmldom::CXMLDOMNode NextNamedSibling(xmldom::CXMLDOMNode element, const char16_t* name)
{
    // The step comes before the test, so the element passed in is never returned, even though it
    // has the name itself.
    do {
        if (element.NextSiblingElement(&element) != xmldom::kXmlOk)
            return xmldom::CXMLDOMNode();
    } while (!element.HasName(name));
    return element;
}

// An empty parent gives an empty node, so the loops below simply do not run when StructureInfo is
// absent.
xmldom::CXMLDOMNode FirstNamedChild(const xmldom::CXMLDOMNode& parent, const char16_t* name)
{
    xmldom::CXMLDOMNode child;
    if (parent.IsEmpty() || parent.FindChild(1, name, &child) != xmldom::kXmlOk)
        return xmldom::CXMLDOMNode();
    return child;
}

// A value outside the range becomes 0 and is not moved to the nearest end: 5 in the range 1 to 4
// gives 0.
int32_t KeptInRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high ? value : 0;
}

}  // namespace

// In the filling call both counts are read as capacities and left unchanged. With a capacity of 10
// and 7 elements, records 7 to 9 keep what the caller had in them.
bool ReadStructInfo(const char16_t* xmlPath, int32_t* paragraphCount, int32_t* pageCount,
                    ParagraphInfoRecord* paragraphs, PageInfoRecord* pages)
{
    if (paragraphCount == nullptr || pageCount == nullptr)
        return false;
    const LoadedInfo info = LoadInfo(xmlPath);
    if (!info.Ok())
        return false;
    const xmldom::CXMLDOMNode structure = info.Child(u"StructureInfo");
    // A document without StructureInfo is a success with both counts 0, not an error.
    if (paragraphs == nullptr) {
        *paragraphCount = structure.IsEmpty() ? 0 : AttrInt(structure, u"ParagraphCount");
        *pageCount = structure.IsEmpty() ? 0 : AttrInt(structure, u"PageCount");
        return true;
    }
    int32_t written = 0;
    for (xmldom::CXMLDOMNode element = FirstNamedChild(structure, u"Paragraph");
         !element.IsEmpty() && written < *paragraphCount; element = NextNamedSibling(element, u"Paragraph")) {
        ParagraphInfoRecord& record = paragraphs[written++];
        record.page = Renumber(AttrInt(element, u"OwnerPage"));
        record.left = AttrDouble(element, u"SrcLeft");
        record.top = AttrDouble(element, u"SrcTop");
        record.right = AttrDouble(element, u"SrcRight");
        record.bottom = AttrDouble(element, u"SrcBottom");
    }
    // The page array is optional; the paragraphs are already filled here.
    if (pages == nullptr)
        return true;
    written = 0;
    for (xmldom::CXMLDOMNode element = FirstNamedChild(structure, u"Page"); !element.IsEmpty() && written < *pageCount;
         element = NextNamedSibling(element, u"Page")) {
        PageInfoRecord& record = pages[written++];
        record.page = Renumber(AttrInt(element, u"OwnerPage"));
        record.left = AttrDouble(element, u"SrcLeft");
        record.top = AttrDouble(element, u"SrcTop");
        record.right = AttrDouble(element, u"SrcRight");
        record.bottom = AttrDouble(element, u"SrcBottom");
    }
    return true;
}

// Pages are numbered from 1. A page out of range is a success in both calls: the query sets the
// count to 0, the filling call writes nothing.
bool ReadStructInfoByPage(const char16_t* xmlPath, int32_t page, int32_t* count, ParagraphInfoRecord* paragraphs,
                          PageInfoRecord* pageRecord)
{
    if (count == nullptr)
        return false;
    const LoadedInfo info = LoadInfo(xmlPath);
    if (!info.Ok())
        return false;
    if (paragraphs == nullptr) {
        const std::vector<xmldom::CXMLDOMNode>& pageInfos = info.Structure().pageInfos;
        // The test for page below 1 must come before indexing: for page 0 the index would wrap
        // round to a huge number.
        if (page < 1 || size_t(page) > pageInfos.size()) {
            *count = 0;
            return true;
        }
        const xmldom::CXMLDOMNode& pageInfo = pageInfos[size_t(page) - 1];
        *count = AttrInt(pageInfo, u"ParagraphCount");
        // Only the counting call fills the page record, and only its four edges; its page number
        // is left as it was.
        if (pageRecord != nullptr) {
            pageRecord->left = AttrDouble(pageInfo, u"SrcLeft");
            pageRecord->top = AttrDouble(pageInfo, u"SrcTop");
            pageRecord->right = AttrDouble(pageInfo, u"SrcRight");
            pageRecord->bottom = AttrDouble(pageInfo, u"SrcBottom");
        }
        return true;
    }
    // The filling call takes the Page list, the query above the summary list, so each checks the
    // page against its own size.
    const std::vector<xmldom::CXMLDOMNode>& pageNodes = info.Structure().pages;
    if (page < 1 || size_t(page) > pageNodes.size())
        return true;
    const xmldom::CXMLDOMNode& pageNode = pageNodes[size_t(page) - 1];
    // The number is taken once from the Page element, so the records of one call share it.
    const int32_t owner = AttrInt(pageNode, u"OwnerPage");
    int32_t written = 0;
    for (xmldom::CXMLDOMNode element = FirstNamedChild(pageNode, u"Paragraph"); !element.IsEmpty() && written < *count;
         element = NextNamedSibling(element, u"Paragraph")) {
        ParagraphInfoRecord& record = paragraphs[written++];
        record.page = owner;
        record.isTitle = AttrInt(element, u"IsTitle");
        // The attribute name must match the XML letter for letter, and ParagraphBox spells its
        // field this way too.
        record.isPrevious = AttrInt(element, u"IsPreviors");
        record.isNext = AttrInt(element, u"IsNext");
        record.isListNum = AttrInt(element, u"IsListNum");
        record.left = AttrDouble(element, u"SrcLeft");
        record.top = AttrDouble(element, u"SrcTop");
        record.right = AttrDouble(element, u"SrcRight");
        record.bottom = AttrDouble(element, u"SrcBottom");
        // Type 0, a plain paragraph, and unknown types both come out as 0; tables (1), equations
        // (3) and floating shapes (4) keep their value.
        record.type = KeptInRange(AttrInt(element, u"Type"), 1, 4);
        record.align = KeptInRange(AttrInt(element, u"Align"), 1, 3);
        record.indent = AttrDouble(element, u"Indent");
    }
    return true;
}

}  // namespace docinfo

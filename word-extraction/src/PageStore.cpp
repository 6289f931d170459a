// The page store of the structure pass: items measured one at a time, kept
// under their pages with each page's text area, written page by page.
#include "WordExtractor.h"

namespace docinfo {
namespace {

// Word gives margins as distances from the page edges; the right and bottom ones are turned into
// page coordinates here. A page 595 wide with a right margin of 90 gets right = 505. If any
// property cannot be read, the whole area falls back to a default PageArea rather than staying
// half filled.
PageArea TextArea(const DispatchDriver& range)
{
    PageArea area;
    try {
        const DispatchDriver setup = range.GetObject(word::kPageSetup, "PageSetup");
        const auto length = [&setup](int32_t dispId, const char* member) {
            return float(setup.Get(dispId, member).AsDouble(member));
        };
        const float top = length(word::kTopMargin, "TopMargin");
        const float bottom = length(word::kBottomMargin, "BottomMargin");
        const float left = length(word::kLeftMargin, "LeftMargin");
        const float right = length(word::kRightMargin, "RightMargin");
        const float width = length(word::kPageWidth, "PageWidth");
        const float height = length(word::kPageHeight, "PageHeight");
        area.left = left;
        area.top = top;
        area.right = width - right;
        area.bottom = height - bottom;
    } catch (const platform::automation::AutomationError&) {
        area = PageArea{};
    }
    return area;
}

// The page's area, made from the range's page setup for its first item.
PageArea& AreaOfPage(CWordInfoExtractor& extractor, int32_t page, const DispatchDriver& range)
{
    // The first item on a page fixes its area; later items reuse it even when their own range has
    // another page setup.
    auto found = extractor.pageAreas.find(page);
    if (found == extractor.pageAreas.end()) {
        auto area = std::make_unique<PageArea>(TextArea(range));
        found = extractor.pageAreas.emplace(page, std::move(area)).first;
    }
    return *found->second;
}

}  // namespace

// The area must exist before the count is raised, and count and item list grow together, so
// `count` matches the number of items stored for the page.
void AddItemToPage(CWordInfoExtractor& extractor, int32_t page, const ParagraphBox& item, const DispatchDriver& range)
{
    PageArea& area = AreaOfPage(extractor, page, range);
    ++area.count;
    extractor.pageItems[page].push_back(item);
}

// Stores the part of a page-crossing paragraph that lies on its first page. The page's area is
// also handed back through the four references, because the caller shapes the parts on the
// following pages from it.
void AddFirstPartToPage(CWordInfoExtractor& extractor, int32_t page, float& top, float& bottom, float& left,
                        float& right, const ParagraphBox& item, const DispatchDriver& range)
{
    PageArea& area = AreaOfPage(extractor, page, range);
    ++area.count;
    top = area.top;
    bottom = area.bottom;
    left = area.left;
    right = area.right;
    ParagraphBox stored = item;
    // The paragraph runs on, so this part reaches down to the end of the text area. A right edge
    // below 1 counts as not measured and is replaced by the area's.
    stored.srcBottom = area.bottom;
    if (stored.srcRight < 1)
        stored.srcRight = area.right;
    extractor.pageItems[page].push_back(stored);
}

// The order of `flags` is fixed: title, continued from before, continues after, list number.
// Callers must fill the array in that order.
void WriteParagraphAttributes(const xmldom::CXMLDOMNode& paragraph, const uint8_t flags[4], int32_t type,
                              int32_t align, float indent, float top, float bottom, float left, float right)
{
    paragraph.SetAttributeFloat(u"SrcTop", top);
    paragraph.SetAttributeFloat(u"SrcBottom", bottom);
    paragraph.SetAttributeFloat(u"SrcLeft", left);
    paragraph.SetAttributeFloat(u"SrcRight", right);
    paragraph.SetAttributeInt(u"IsTitle", flags[0]);
    paragraph.SetAttributeInt(u"Type", type);
    paragraph.SetAttributeInt(u"Align", align);
    paragraph.SetAttributeFloat(u"Indent", indent);
    paragraph.SetAttributeInt(u"IsPreviors", flags[1]);
    paragraph.SetAttributeInt(u"IsNext", flags[2]);
    paragraph.SetAttributeInt(u"IsListNum", flags[3]);
}

void WritePages(CWordInfoExtractor& extractor, const xmldom::CXMLDOMNode& structureInfo)
{
    // Next page number due in the output. With items on pages 1 and 4 only, empty `Page` elements
    // for 2 and 3 are written in between; this relies on the pages coming in ascending order.
    int32_t expected = 1;
    for (const auto& [page, items] : extractor.pageItems) {
        for (; expected < page; ++expected)
            structureInfo.CreateChild(u"Page").SetAttributeInt(u"OwnerPage", expected);
        const xmldom::CXMLDOMNode element = structureInfo.CreateChild(u"Page");
        element.SetAttributeInt(u"OwnerPage", page);
        for (const ParagraphBox& item : items) {
            const uint8_t flags[4] = {item.isTitle, item.isPreviors, item.isNext, item.isListNum};
            WriteParagraphAttributes(element.CreateChild(u"Paragraph"), flags, item.type, item.align, item.indent,
                                     item.srcTop, item.srcBottom, item.srcLeft, item.srcRight);
        }
        expected = page + 1;
    }
    // Emptied after writing, so a second call does not write the same items again.
    extractor.pageItems.clear();
}

void WritePageInfo(CWordInfoExtractor& extractor, const xmldom::CXMLDOMNode& structureInfo)
{
    if (extractor.pageAreas.empty())
        return;
    const auto write = [&structureInfo](int32_t page, const PageArea& area, int32_t count) {
        const xmldom::CXMLDOMNode info = structureInfo.CreateChild(u"PageInfo");
        info.SetAttributeInt(u"OwnerPage", page);
        info.SetAttributeFloat(u"SrcTop", area.top);
        info.SetAttributeFloat(u"SrcLeft", area.left);
        info.SetAttributeFloat(u"SrcRight", area.right);
        info.SetAttributeFloat(u"SrcBottom", area.bottom);
        info.SetAttributeInt(u"ParagraphCount", count);
    };
    int32_t next = 1;
    // Starts as a default area, which is what pages before the first stored one are written with.
    PageArea previous;
    for (const auto& [page, area] : extractor.pageAreas) {
        // Pages without items between two with items carry the area before.
        for (; next < page; ++next)
            write(next, previous, 1);
        write(page, *area, area->count);
        previous = *area;
        next = page + 1;
    }
    // Counts the stored areas, not the elements written: areas for pages 1 and 4 give four
    // `PageInfo` elements and a PageCount of 2.
    structureInfo.SetAttributeInt(u"PageCount", int32_t(extractor.pageAreas.size()));
    extractor.pageAreas.clear();
}

}  // namespace docinfo

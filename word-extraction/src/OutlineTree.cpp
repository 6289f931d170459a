/*
 * Turns a flat list of outline entries, given in document order, into nested `Outline` elements by
 * keeping the chain of open ancestors and attaching each entry to the nearest earlier one of lower
 * level.
 */
#include <algorithm>

#include "WordInfoCore.h"

namespace docinfo {

bool WriteOutlineTree(const xmldom::CXMLDOMNode& parent, const std::vector<OutlineEntry>& entries, bool keepOutline)
{
    const xmldom::CXMLDOMNode outlines = parent.CreateChild(u"Outlines");
    if (outlines.IsEmpty())
        return false;
    outlines.SetAttribute(u"Level", u"0");
    outlines.SetAttributeInt(u"Num", keepOutline ? static_cast<int32_t>(entries.size()) : 0);

    // The path from `Outlines` (level 0) to the element written last: climbing
    // from that element to the nearest one of lower level is popping it.
    struct Open {
        xmldom::CXMLDOMNode element;
        int32_t level;
    };
    std::vector<Open> path{{outlines, 0}};
    for (const OutlineEntry& entry : entries) {
        const int32_t level = std::clamp(entry.level, 1, kMaxOutlineLevel);
        // Levels 1, 3, 2 run like this: 3 goes under 1 although level 2 is skipped, then 2 pops
        // the 3, stops at the 1 and becomes its second child. The size check keeps `Outlines`
        // itself at the bottom.
        while (path.size() > 1 && path.back().level >= level)
            path.pop_back();
        const xmldom::CXMLDOMNode outline = path.back().element.CreateChild(u"Outline");
        if (outline.IsEmpty())
            return false;
        outline.SetAttributeInt(u"Level", level);
        outline.SetAttribute(u"Title", entry.title.IsEmpty() ? u" " : entry.title.GetText());
        outline.SetAttributeInt(u"PageNum", entry.page);
        outline.SetAttributeInt(u"PageMode", 1);
        outline.SetAttributeDouble(u"Param1", entry.param1);
        outline.SetAttributeDouble(u"Param2", entry.param2);
        outline.SetAttribute(u"Param3", u"0");
        path.push_back({outline, level});
    }
    return true;
}

}  // namespace docinfo

// The go-to-page and address link passes and the link box measurement.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "WordExtractor.h"

namespace docinfo {
namespace {

// Mixed font sizes: Word answers with a large value.
constexpr float kMixedFontSize = 1000.0f;
// The width of a link measured in characters is cut here.
constexpr int32_t kMaxCharacterWidth = 300;

// What a link pass sets up once: the window, its zoom, Word's version and
// the screen scale.
struct LinkContext {
    // These three drivers are fetched once by SetUp and reused for each link; the selection is not
    // kept here but asked for again through Selection().
    DispatchDriver application, window, zoom;
    // Stays 0 when the version text does not begin with a digit, which sends MeasureLinkBox to its
    // character measurement.
    int32_t version = 0;
    ScreenScale scale{0.75, 0.75};
    int32_t keepWindow = 0;

    // Puts the zoom back to 100 percent before a link is measured, because GetPoint answers in
    // screen pixels and the scale holds for that zoom. The window state is changed only when
    // keepWindow is 0, so a run over a window that must stay as it is passes a nonzero value.
    void Prepare() const
    {
        zoom.Put(word::kPercentage, "Percentage", int32_t(100));
        if (keepWindow == 0)
            window.Put(word::kWindowState, "WindowState", int32_t(2));
    }
    DispatchDriver Selection() const { return application.GetObject(word::kSelection, "Selection"); }
};

// Builds the context both passes start from. Errors of the automation calls are not caught here
// and end the pass.
LinkContext SetUp(const DispatchDriver& application, const DispatchDriver& document, int32_t keepWindow)
{
    LinkContext c;
    c.application = application;
    c.keepWindow = keepWindow;
    c.window = document.GetObject(word::kActiveWindow, "ActiveWindow");
    c.zoom = c.window.GetObject(word::kView, "View").GetObject(word::kZoom, "Zoom");
    c.zoom.Put(word::kPercentage, "Percentage", int32_t(100));
    // "11.0" is 11: the number before the point.
    const CWideString version = StringProperty(application, word::kVersion, "Version");
    // Reading stops at the first character that is not a digit. The bound lets at most 99999 be
    // multiplied again, giving at most 999999, so a long row of digits cannot overflow the number.
    for (int32_t k = 0; k < version.GetLength() && version.GetAt(k) >= u'0' && version.GetAt(k) <= u'9' &&
                        c.version < 100000;
         ++k)
        c.version = c.version * 10 + (version.GetAt(k) - u'0');
    c.scale = CurrentScreenScale();
    return c;
}

struct Place {
    int32_t page = 0;
    float x = 0, y = 0;
};

// Reads page and position of whatever is selected at this moment, so the caller must select the
// wanted item first.
Place SelectionPlace(const DispatchDriver& selection)
{
    Place p;
    p.page = Information(selection, word::kSelectionInformation, word::kInfoPage).AsInt32("Information");
    p.x = float(Information(selection, word::kSelectionInformation, word::kInfoX).AsDouble("Information"));
    p.y = float(Information(selection, word::kSelectionInformation, word::kInfoY).AsDouble("Information"));
    return p;
}

float FontSize(const DispatchDriver& selection)
{
    // A selection with more than one size gives a value above kMixedFontSize; 10 then stands in,
    // so the box height stays usable.
    const float size = float(selection.GetObject(word::kFont, "Font").Get(word::kFontSize, "Size").AsDouble("Size"));
    return size > kMixedFontSize ? 10.0f : size;
}

struct LinkBox {
    float top = 0, bottom = 0, left = 0, right = 0;
};

// Bottom and right of the clickable text, from its top and left.
void MeasureLinkBox(const LinkContext& c, const DispatchDriver& selection, const DispatchDriver& range, LinkBox& box,
                    bool allowScreen)
{
    // The pixel measurement needs version 11 or later, a selection within one paragraph and the
    // caller's consent. Cross-references inside tables withhold that consent. Everything else
    // takes the estimate from characters and borders.
    if (c.version >= 11 && allowScreen &&
        selection.GetObject(word::kSelectionParagraphs, "Paragraphs").Get(word::kCount, "Count").AsInt32("Count") == 1) {
        // The first four arguments are filled in by the call and read back from the vector; the
        // fifth is the range to measure. Entries 2 and 3 hold width and height in pixels.
        std::vector<AutoArg> rect = {{int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true},
                                     {AutoVariant(range.Handle()), false}};
        c.window.Call(word::kGetPoint, "GetPoint", rect);
        // Pixels become document units through the scale: a height of 40 with a scale of 0.75 adds
        // 30 to the top.
        box.bottom = box.top + float(rect[3].value.AsInt32("GetPoint") * c.scale.y);
        box.right = box.left + float(rect[2].value.AsInt32("GetPoint") * c.scale.x);
        return;
    }
    const int32_t start = selection.Get(word::kStart, "Start").AsInt32("Start");
    const int32_t end = selection.Get(word::kEnd, "End").AsInt32("End");
    // The first guess takes one unit per character, at most 300. It remains the width when the
    // range has fewer than two characters or runs over several lines. Start, end, borders and font
    // size are read first because the steps below move the selection.
    int32_t width = std::min(end - start, kMaxCharacterWidth);
    const DispatchDriver borders = selection.GetObject(word::kBorders, "Borders");
    const int32_t fromTop = borders.Get(word::kDistanceFromTop, "DistanceFromTop").AsInt32("DistanceFromTop");
    const int32_t fromLeft = borders.Get(word::kDistanceFromLeft, "DistanceFromLeft").AsInt32("DistanceFromLeft");
    const int32_t fromBottom = borders.Get(word::kDistanceFromBottom, "DistanceFromBottom").AsInt32("DistanceFromBottom");
    const int32_t fromRight = borders.Get(word::kDistanceFromRight, "DistanceFromRight").AsInt32("DistanceFromRight");
    float size = FontSize(selection);
    const DispatchDriver characters = range.GetObject(word::kCharacters, "Characters");
    const int32_t k = characters.Get(word::kCount, "Count").AsInt32("Count");
    if (k >= 2) {
        // Selects the last character but one, for example item 11 of 12. The same selection driver
        // is read again after each SelectItem, since Word's Selection object follows what is
        // currently selected.
        SelectItem(characters.CallObject(word::kItem, "Item", {int32_t(k - 1)}));
        size = FontSize(selection);
        const Place last = SelectionPlace(selection);
        SelectItem(characters.GetObject(word::kFirst, "First"));
        const Place first = SelectionPlace(selection);
        // Only equal heights mean one line, where the distance between the two places is
        // meaningful. With first.x 72, last.x 150 and size 12 the width is 150 - 72 + 9 = 87;
        // three quarters of the font size allow for the text after the start of the measured
        // character.
        if (first.y == last.y)
            width = int32_t(last.x - first.x + 0.75f * size);
    }
    // One line of text is assumed for the height: top 100, size 12 and border distances of 1 above
    // and below give a bottom of 114.
    box.bottom = size + box.top + float(fromTop) + float(fromBottom);
    box.right = float(width) + box.left + float(fromLeft) + float(fromRight);
}

// Folds only the letters A to Z; other characters must match exactly. Unequal lengths are refused
// first, so the loop can index both strings with one counter.
bool SameTextNoCase(const CWideString& text, const char16_t* other)
{
    std::u16string a(text.GetText(), size_t(text.GetLength())), b(other);
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k) {
        const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
        if (lower(a[k]) != lower(b[k]))
            return false;
    }
    return true;
}

// Writes one link under the GotoPageLinks element. ReadGotoPageLinks looks up the same element and
// attribute names, so a renamed attribute has to change in both places.
void WriteGotoLink(const xmldom::CXMLDOMNode& links, int32_t owner, const LinkBox& box, const Place& target)
{
    const xmldom::CXMLDOMNode link = links.CreateChild(u"GotoPageLink");
    link.SetAttributeInt(u"OwnerPage", owner);
    link.SetAttributeFloat(u"SrcTop", box.top);
    link.SetAttributeFloat(u"SrcBottom", box.bottom);
    link.SetAttributeFloat(u"SrcLeft", box.left);
    link.SetAttributeFloat(u"SrcRight", box.right);
    link.SetAttribute(u"DispType", u"1");
    link.SetAttributeInt(u"DestPage", target.page);
    link.SetAttributeFloat(u"Param1", target.x);
    link.SetAttributeFloat(u"Param2", target.y);
    link.SetAttribute(u"Param3", u"0");
}

// The place of a bookmark, by selecting it; false when it is missing or
// cannot be selected.
bool BookmarkPlace(const LinkContext& c, const DispatchDriver& bookmarks, const CWideString& name, Place& out)
{
    // Both a missing bookmark and a failed selection end here, and out is then left untouched. The
    // name is passed with its length, not up to a terminator.
    try {
        c.Prepare();
        SelectItem(bookmarks.CallObject(word::kItem, "Item", {std::u16string(name.GetText(), size_t(name.GetLength()))}));
    } catch (const platform::automation::AutomationError&) {
        return false;
    }
    // This stands outside the try block: an error while reading the place goes on to the caller
    // instead of counting as a missing bookmark.
    out = SelectionPlace(c.Selection());
    return true;
}

}  // namespace

// Works in two rounds for hyperlinks: all boxes are measured first, then the targets are looked
// up, which moves the selection to the bookmarks. Cross-reference fields follow, each measured and
// resolved in one go. Both kinds are written as GotoPageLink elements and counted together in Num.
bool GotoPageLinkPass(CWordInfoExtractor& extractor, const DispatchDriver& application, const DispatchDriver& document,
                      const xmldom::CXMLDOMNode& links, int32_t keepWindow, int32_t addOnePage)
{
    const LinkContext c = SetUp(application, document, keepWindow);
    const DispatchDriver hyperlinks = document.GetObject(word::kHyperlinks, "Hyperlinks");
    int32_t count = hyperlinks.Get(word::kLinkCount, "Count").AsInt32("Count");
    const DispatchDriver bookmarks = document.GetObject(word::kBookmarks, "Bookmarks");
    // Word hides bookmarks whose names begin with an underscore, such as the _Ref names of
    // cross-references, so they are made visible to the lookups below.
    bookmarks.Put(word::kShowHidden, "ShowHidden", true);
    if (!extractor.keepHyperlink)
        count = 0;
    struct Pending {
        int32_t page;
        LinkBox box;
        CWideString target;
    };
    // Keyed by the hyperlink's index, so the second round writes the links in the order of Word's
    // collection.
    std::map<int32_t, Pending> pending;
    for (int32_t i = 1; i <= count; ++i) {
        const DispatchDriver hyperlink = hyperlinks.CallObject(word::kItem, "Item", {i});
        CWideString address;
        try {
            address = StringProperty(hyperlink, word::kAddress, "Address");
        } catch (const platform::automation::AutomationError&) {
            continue;
        }
        // A hyperlink with an address is left to AddressLinkPass, which skips those without one;
        // no hyperlink is written by both passes.
        if (!address.IsEmpty())
            continue;
        c.Prepare();
        const DispatchDriver range = hyperlink.GetObject(word::kHyperlinkRange, "Range");
        SelectItem(range);
        const DispatchDriver selection = c.Selection();
        // The place belongs to the selected range and must be read before MeasureLinkBox, which
        // may select single characters.
        const Place at = SelectionPlace(selection);
        LinkBox box;
        box.top = at.y;
        box.left = at.x;
        MeasureLinkBox(c, selection, range, box, true);
        pending[i] = Pending{at.page, box, StringProperty(hyperlink, word::kSubAddress, "SubAddress")};
    }
    int32_t written = 0;
    for (auto& [index, link] : pending) {
        // Without a usable bookmark the link still gets a target, page 1 at 10, 10. The name _top
        // goes there directly and is not looked up.
        Place target{1, 10, 10};
        if (!SameTextNoCase(link.target, u"_top") && !BookmarkPlace(c, bookmarks, link.target, target))
            target = Place{1, 10, 10};
        int32_t owner = link.page;
        // Source and target pages move together: a link from page 3 to page 7 becomes one from 4
        // to 8, and the default target becomes page 2.
        if (addOnePage) {
            ++owner;
            ++target.page;
        }
        WriteGotoLink(links, owner, link.box, target);
        ++written;
    }
    pending.clear();
    if (extractor.keepCrossRef) {
        const DispatchDriver fields = document.GetObject(word::kFields, "Fields");
        const int32_t fieldCount = fields.Get(word::kLinkCount, "Count").AsInt32("Count");
        DispatchDriver field;
        for (int32_t j = 1; j <= fieldCount; ++j) {
            // Fields are walked through Next from the first one. The step comes before each
            // continue, so skipped fields do not stall the walk.
            field = j == 1 ? fields.CallObject(word::kItem, "Item", {int32_t(1)})
                           : field.GetObject(word::kFieldNext, "Next");
            // Only fields of type 3 go on, as the name is cut out below on the assumption of a
            // five-character start.
            if (field.Get(word::kFieldType, "Type").AsInt32("Type") != 3)
                continue;
            const DispatchDriver result = field.GetObject(word::kFieldResult, "Result");
            SelectItem(field);
            const DispatchDriver selection = c.Selection();
            // Asked of the result range, not the selection; inside a table the box is estimated
            // from the characters instead of GetPoint.
            const bool inTable = Information(result, word::kRangeInformation, word::kInfoInTable).AsBool("Information");
            c.Prepare();
            const Place at = SelectionPlace(selection);
            LinkBox box;
            box.top = at.y;
            box.left = at.x;
            MeasureLinkBox(c, selection, result, box, !inTable);
            // " REF _Ref123 \h": the name after the keyword, up to its first space.
            const CWideString code = StringProperty(field.GetObject(word::kFieldCode, "Code"), word::kText, "Text");
            std::u16string name(code.GetText(), size_t(code.GetLength()));
            // The five characters are the blank, REF and the next blank: " REF _Ref123 \h" becomes
            // "_Ref123 \h", then "_Ref123". Shorter code text leaves an empty name, and without a
            // further blank the whole rest is the name.
            name.erase(0, std::min<size_t>(5, name.size()));
            name = name.substr(0, name.find(u' '));
            Place target;
            // Unlike a hyperlink, a cross-reference whose bookmark cannot be selected is dropped
            // and not counted.
            if (!BookmarkPlace(c, bookmarks, CWideString(name.c_str()), target))
                continue;
            int32_t owner = at.page;
            if (addOnePage) {
                ++owner;
                ++target.page;
            }
            WriteGotoLink(links, owner, box, target);
            ++written;
        }
    }
    // Must equal the number of GotoPageLink elements, since ReadGotoPageLinks reports it as the
    // count.
    links.SetAttributeInt(u"Num", written);
    return true;
}

// Handles the hyperlinks with an address, in a single round because no target has to be selected.
// The box is measured as in GotoPageLinkPass.
bool AddressLinkPass(const DispatchDriver& document, CWordInfoExtractor& extractor, const DispatchDriver& application,
                     const xmldom::CXMLDOMNode& links, int32_t keepWindow, int32_t addOnePage)
{
    const LinkContext c = SetUp(application, document, keepWindow);
    // Num is written even when links are not wanted, so the list states its count of 0.
    if (!extractor.keepHyperlink) {
        links.SetAttribute(u"Num", u"0");
        return true;
    }
    const DispatchDriver hyperlinks = document.GetObject(word::kHyperlinks, "Hyperlinks");
    const int32_t count = hyperlinks.Get(word::kLinkCount, "Count").AsInt32("Count");
    int32_t written = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const DispatchDriver hyperlink = hyperlinks.CallObject(word::kItem, "Item", {i});
        CWideString address;
        // A hyperlink whose address cannot be read is passed over, here and in GotoPageLinkPass
        // alike, and does not end the pass.
        try {
            address = StringProperty(hyperlink, word::kAddress, "Address");
        } catch (const platform::automation::AutomationError&) {
            continue;
        }
        if (address.IsEmpty())
            continue;
        c.Prepare();
        ++written;
        const DispatchDriver range = hyperlink.GetObject(word::kHyperlinkRange, "Range");
        SelectItem(range);
        const DispatchDriver selection = c.Selection();
        selection.GetObject(word::kSelectionParagraphs, "Paragraphs");
        const Place at = SelectionPlace(selection);
        LinkBox box;
        box.top = at.y;
        box.left = at.x;
        MeasureLinkBox(c, selection, range, box, true);
        const xmldom::CXMLDOMNode link = links.CreateChild(u"AddressLink");
        // Only the owner page is shifted, as an address has no page of its own: page 3 is written
        // as 4 when addOnePage is set.
        link.SetAttributeInt(u"OwnerPage", addOnePage ? at.page + 1 : at.page);
        link.SetAttributeFloat(u"SrcTop", box.top);
        link.SetAttributeFloat(u"SrcBottom", box.bottom);
        link.SetAttributeFloat(u"SrcLeft", box.left);
        link.SetAttributeFloat(u"SrcRight", box.right);
        link.SetAttribute(u"Address", address.GetText());
    }
    links.SetAttributeInt(u"Num", written);
    return true;
}

}  // namespace docinfo

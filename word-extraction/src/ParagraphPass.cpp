// The paragraph walker of the structure pass: one item per page part (or
// column part) of every body paragraph outside tables, and the outline
// entries of heading paragraphs.
#include <string>

#include "WordExtractor.h"
#include "quircore/EstimateSink.h"

namespace docinfo {
namespace {

// Word's outline level of body text.
constexpr int32_t kBodyTextLevel = 10;

// Characters erased from outline titles: control codes that Word's range text can carry, and also
// every question mark, so "Why?" becomes "Why".
bool DroppedFromOutlineTitle(char16_t c)
{
    return c == 0x0C || c == 0x01 || c == 0x0B || c == u'?' || c == 0x02;
}

// The dispatch id is a parameter because Range and Selection each have their own id for
// `Information`.
float InfoFloat(const DispatchDriver& object, int32_t dispId, int32_t what)
{
    return float(Information(object, dispId, what).AsDouble("Information"));
}

int32_t InfoInt(const DispatchDriver& object, int32_t dispId, int32_t what)
{
    return Information(object, dispId, what).AsInt32("Information");
}

float FloatProperty(const DispatchDriver& object, int32_t dispId, const char* member)
{
    return float(object.Get(dispId, member).AsDouble(member));
}

// What one paragraph walk holds for the paragraph at hand.
struct ParagraphWalk {
    CWordInfoExtractor& extractor;
    const DispatchDriver& application;
    const DispatchDriver& document;
    // Empty at construction; WalkParagraphs fills them before the first paragraph is handled.
    DispatchDriver window, zoom, shapes;
    ScreenScale scale{};
    // The caller's counter, raised by one for each stored item, so a paragraph split into three
    // parts adds three.
    int32_t& counter;
    int32_t outlineCount = 0;
};

// Built anew for each paragraph, so no title, flag or page of the one before can carry over. The
// default level is body text.
struct CurrentParagraph {
    DispatchDriver range, first, last;
    // Both already include the shift by one that `addOnePage` asks for.
    int32_t firstPage = 0, lastPage = 0;
    uint8_t isTitle = 0, isListNum = 0;
    int32_t align = 0, level = kBodyTextLevel;
    float indent = 0;
    CWideString title;
    // Tells a title that was read from one that was not. A heading whose text is empty after the
    // unwanted characters are erased still has a title and gets its entry.
    bool hasTitle = false;
};

// A paragraph in a section of several text columns: one item per column part.
void WalkParagraphColumns(ParagraphWalk& walk, const CurrentParagraph& p)
{
    CWordInfoExtractor& extractor = walk.extractor;
    const DispatchDriver window = walk.document.GetObject(word::kActiveWindow, "ActiveWindow");
    const DispatchDriver columns =
        p.range.GetObject(word::kPageSetup, "PageSetup").GetObject(word::kTextColumns, "TextColumns");
    const int32_t m = columns.Get(word::kCount, "Count").AsInt32("Count");
    const bool outline = p.isTitle && p.hasTitle && extractor.keepOutline;
    // A paragraph that crosses pages inside columns stores no item and leaves the counter alone; a
    // heading still gets its outline entry, placed on its first page.
    if (p.firstPage != p.lastPage) {
        const float x = InfoFloat(p.range, word::kRangeInformation, word::kInfoX);
        const float y = InfoFloat(p.range, word::kRangeInformation, word::kInfoY);
        if (outline)
            AddOutlineEntry(extractor, p.title, p.level, p.firstPage, x, y, walk.outlineCount);
        return;
    }
    SelectItem(p.range);
    // Taken after the selection, so that corner and rectangles belong to the same view of the
    // document. Page positions are the difference of the two times the scale: with a corner at
    // 100, a left edge at 220 and a scale of 0.75, x is 90.
    const ScreenPoint corner = PageCorner(window, walk.shapes);
    const double sx = walk.scale.x, sy = walk.scale.y;
    float x = 0, y = 0, paragraphRight = 0, paragraphBottom = 0, lastX = 0, lastBottom = 0;
    // The two measurements fail separately. If the first one fails, the column edges are counted
    // from 0; if the second fails, lastX stays 0 and the first column that qualifies is taken as
    // the end of the paragraph.
    try {
        const ScreenRect r = GetScreenRect(window, p.range);
        x = float((r.left - corner.x) * sx);
        y = float((r.top - corner.y) * sy);
        paragraphRight = x + float(r.width * sx);
        paragraphBottom = y + float(r.height * sy);
    } catch (const platform::automation::AutomationError&) {
    }
    try {
        const ScreenRect r = GetScreenRect(window, p.last);
        lastX = float((r.left - corner.x) * sx);
        lastBottom = float((r.top + r.height - corner.y) * sy);
    } catch (const platform::automation::AutomationError&) {
    }
    const float startX = InfoFloat(p.first, word::kRangeInformation, word::kInfoX);
    const float startY = InfoFloat(p.range, word::kRangeInformation, word::kInfoY);
    bool firstPart = true;
    float gap = 0;
    // Follows the columns from left to right, with `x` as the left edge of the current one. For x
    // = 90, width 200 and gap 20, column 1 covers 90 to 290 and column 2 starts at 310. A
    // paragraph starting at 100 with its last character at 350 gives a first part marked isNext
    // with right edge 290, then a final part marked isPreviors.
    for (int32_t c = 1; c <= m; ++c) {
        const DispatchDriver column = columns.CallObject(word::kItem, "Item", {c});
        const float width = FloatProperty(column, word::kColumnWidth, "Width");
        // Spacing lies between columns, so it is not read for the last one.
        if (c < m)
            gap = FloatProperty(column, word::kColumnSpaceAfter, "SpaceAfter");
        const float columnRight = x + width;
        // Columns that end left of the first character hold nothing of this paragraph and only
        // move `x` on.
        if (startX <= columnRight) {
            ParagraphBox item;
            item.isTitle = p.isTitle;
            item.isPreviors = firstPart ? 0 : 1;
            item.isListNum = p.isListNum;
            item.align = p.align;
            item.indent = p.indent;
            // Only the first part begins at the paragraph's first line; the others use the top of
            // the measured rectangle.
            item.srcTop = firstPart ? startY : y;
            item.srcLeft = x;
            if (lastX > columnRight) {
                item.isNext = 1;
                item.srcBottom = paragraphBottom;
                item.srcRight = columnRight;
            } else {
                item.srcBottom = lastBottom;
                item.srcRight = paragraphRight;
            }
            AddItemToPage(extractor, p.firstPage, item, p.range);
            ++walk.counter;
            // The last part ends the loop, and only here is the outline entry added, so a heading
            // spread over several columns gets one entry and not one per part.
            if (!item.isNext) {
                if (outline)
                    AddOutlineEntry(extractor, p.title, p.level, p.lastPage, x, item.srcTop, walk.outlineCount);
                break;
            }
            firstPart = false;
        }
        x = columnRight + gap;
    }
}

}  // namespace

void WalkParagraphs(CZulEstimateEngine* progress, int32_t& counter, CWordInfoExtractor& extractor,
                    const DispatchDriver& application, const DispatchDriver& document,
                    const xmldom::CXMLDOMNode& root, int32_t keepWindow, int32_t addOnePage, int32_t collectOutline)
{
    CLog& log = extractor.log;
    const DispatchDriver paragraphs = document.GetObject(word::kParagraphs, "Paragraphs");
    const int32_t n = paragraphs.Get(word::kCount, "Count").AsInt32("Count");
    const int32_t version = WordVersion(application);
    // Positional initialisation: the values must follow the field order of ParagraphWalk, with the
    // three window objects left empty for the lines below.
    ParagraphWalk walk{extractor, application, document, {}, {}, {}, CurrentScreenScale(), counter};
    walk.window = document.GetObject(word::kActiveWindow, "ActiveWindow");
    walk.zoom = walk.window.GetObject(word::kView, "View").GetObject(word::kZoom, "Zoom");
    // Screen rectangles grow with the zoom, while the scale is read just once. The zoom is
    // therefore set to 100 here and again for each paragraph.
    walk.zoom.Put(word::kPercentage, "Percentage", int32_t(100));
    AutoVariant documentMap;
    if (collectOutline) {
        // The old setting is kept so that it can be put back after the walk.
        documentMap = walk.window.Get(word::kDocumentMap, "DocumentMap");
        walk.window.Put(word::kDocumentMap, "DocumentMap", true);
    }
    walk.shapes = document.GetObject(word::kShapes, "Shapes");
    const double sx = walk.scale.x, sy = walk.scale.y;
    // Page of the last character of the paragraph before. Paragraphs come in document order, so
    // one that ends on this same page must also start on it, and the query for its first character
    // can be skipped.
    int32_t lastCharacterPage = 1;
    // Page of the last item stored by the single-column path; 0 means none, and is set again after
    // a paragraph in columns.
    int32_t lastStoredPage = 0;
    // Text area of the page on which the latest page-crossing paragraph starts, used for its parts
    // on the later pages.
    float areaTop = 0, areaBottom = 0, areaLeft = 0, areaRight = 0;

    // Lives outside the loop because each step asks the previous paragraph for its successor. It
    // must be moved on before anything can skip the rest of the body.
    DispatchDriver paragraph;
    for (int32_t i = 1; i <= n; ++i) {
        paragraph = i == 1 ? paragraphs.CallObject(word::kItem, "Item", {int32_t(1)})
                           : paragraph.CallObject(word::kNext, "Next", {int32_t(1)});
        // Counted before the checks below, so skipped paragraphs move the progress too.
        if (progress)
            progress->EndStep(1);
        walk.zoom.Put(word::kPercentage, "Percentage", int32_t(100));
        if (keepWindow == 0)
            walk.window.Put(word::kWindowState, "WindowState", int32_t(2));
        CurrentParagraph p;
        p.range = paragraph.GetObject(word::kRange, "Range");
        if (Information(p.range, word::kRangeInformation, word::kInfoInTable).AsBool("Information"))
            continue;
        const DispatchDriver characters = p.range.GetObject(word::kCharacters, "Characters");
        const int32_t characterCount = characters.Get(word::kCount, "Count").AsInt32("Count");
        // A text of length 1 is just the closing mark. The cheap count test comes first to spare
        // reading the text of longer paragraphs, and the first paragraph of the document is kept
        // even when empty.
        if (characterCount < 3 && i > 1 && StringProperty(p.range, word::kText, "Text").GetLength() == 1) {
            log.Write("空白段落，返回！");
            continue;
        }
        p.first = characters.GetObject(word::kFirst, "First");
        p.last = characters.GetObject(word::kLast, "Last");
        p.lastPage = InfoInt(p.last, word::kRangeInformation, word::kInfoPage) + (addOnePage ? 1 : 0);
        if (p.lastPage == lastCharacterPage) {
            p.firstPage = p.lastPage;
        } else {
            p.firstPage = InfoInt(p.first, word::kRangeInformation, word::kInfoPage) + (addOnePage ? 1 : 0);
            lastCharacterPage = p.lastPage;
        }
        int32_t type = 0;
        // Word has the OMaths collection from version 12 on. Type 3 stands for a paragraph with
        // exactly one equation whose own Type is 0; otherwise the type stays 0.
        if (version >= 12) {
            const DispatchDriver equations = p.range.GetObject(word::kOMaths, "OMaths");
            if (equations.Get(word::kOMathCount, "Count").AsInt32("Count") == 1 &&
                equations.CallObject(word::kItem, "Item", {int32_t(1)})
                        .Get(word::kOMathType, "Type")
                        .AsInt32("Type") == 0)
                type = 3;
        }
        const DispatchDriver format = paragraph.GetObject(word::kFormat, "Format");
        p.align = format.Get(word::kAlignment, "Alignment").AsInt32("Alignment");
        p.indent = FloatProperty(format, word::kCharacterUnitFirstLineIndent, "CharacterUnitFirstLineIndent");
        // A hanging indent is negative in Word and is stored as no indent.
        if (p.indent < 0)
            p.indent = 0;
        p.level = format.Get(word::kOutlineLevel, "OutlineLevel").AsInt32("OutlineLevel");
        p.isTitle = p.level < kBodyTextLevel ? 1 : 0;
        const DispatchDriver list = p.range.GetObject(word::kListFormat, "ListFormat");
        // The title is read only when both settings ask for it. Otherwise hasTitle stays false and
        // no outline entry follows, though the item is still marked as a title.
        if (p.isTitle && collectOutline && extractor.keepOutline) {
            log.Write("同时，提取大纲信息！");
            const CWideString text = StringProperty(p.range, word::kText, "Text");
            // A lone page break is no heading of its own: it gets no entry.
            if (!(text.GetLength() == 1 && text.GetAt(0) == 0x0C)) {
                // Cuts the closing paragraph mark; the length check keeps an empty text from
                // wrapping round to a huge size. With the list string "1.2", the text "Scope" plus
                // its mark becomes "1.2 Scope".
                std::u16string title(text.GetText(), size_t(text.GetLength() > 0 ? text.GetLength() - 1 : 0));
                const CWideString listString = StringProperty(list, word::kListString, "ListString");
                if (!listString.IsEmpty()) {
                    title = std::u16string(listString.GetText(), size_t(listString.GetLength())) + u" " + title;
                    p.isListNum = 1;
                }
                std::erase_if(title, DroppedFromOutlineTitle);
                p.title = CWideString(title.c_str());
                p.hasTitle = true;
            }
            log.Write("获取大纲编号和文本成功");
        }
        // A list string found above has already settled this, which saves another call into Word.
        if (!p.isListNum) {
            std::vector<AutoArg> args = {{int32_t(3), true}, {AutoVariant::MissingArgument(), true}};
            if (list.Call(word::kCountNumberedItems, "CountNumberedItems", args).AsInt32("CountNumberedItems") > 0)
                p.isListNum = 1;
        }
        int32_t columnCount = 0;
        try {
            columnCount = p.range.GetObject(word::kPageSetup, "PageSetup")
                              .GetObject(word::kTextColumns, "TextColumns")
                              .Get(word::kCount, "Count")
                              .AsInt32("Count");
        } catch (const platform::automation::AutomationError&) {
            // Unreadable columns count as none, which sends the paragraph down the single-column
            // path.
            columnCount = 0;
        }
        // The upper bound keeps out the very large number Word returns for an undefined value.
        // Equation paragraphs are measured as a single column even in a section with several.
        if (columnCount >= 2 && columnCount <= 99 && type != 3) {
            WalkParagraphColumns(walk, p);
            lastStoredPage = 0;
            continue;
        }

        // Must come before the positions are read, since they are asked of the selection and not
        // of the range.
        SelectItem(p.range);
        const DispatchDriver selection = application.GetObject(word::kSelection, "Selection");
        const float x0 = InfoFloat(selection, word::kSelectionInformation, word::kInfoX);
        const float y0 = InfoFloat(selection, word::kSelectionInformation, word::kInfoY);
        const float firstIndent = FloatProperty(format, word::kFirstLineIndent, "FirstLineIndent");
        const float spaceBefore = FloatProperty(format, word::kSpaceBefore, "SpaceBefore");
        // With a positive first-line indent the selection starts at the indented text, so the
        // indent is taken off to reach the body edge: x0 = 111 and indent 21 give left = 90. The
        // space before is likewise taken off the top, so y0 = 120 and a space of 12 give 108.
        const float left = firstIndent > 0 ? x0 - firstIndent : x0;
        const float top = y0 - spaceBefore;
        float outlineY = top;
        ParagraphBox item;
        item.isTitle = p.isTitle;
        item.isListNum = p.isListNum;
        item.type = type;
        item.align = p.align;
        item.indent = p.indent;
        item.srcTop = top;
        item.srcLeft = left;
        if (p.firstPage == p.lastPage) {
            // Checked only when the last item went to another page or none is stored yet. If the
            // selection then spans more than one paragraph, this one is dropped without item,
            // counter step or outline entry.
            if (p.firstPage != lastStoredPage &&
                selection.GetObject(word::kSelectionParagraphs, "Paragraphs").Get(word::kCount, "Count").AsInt32("Count") > 1)
                continue;
            // Stays 0 when there is no indent or the measurement fails; a paragraph of positive
            // height then never passes the one-line test below.
            float firstHeight = 0;
            if (firstIndent > 0) {
                try {
                    firstHeight = float(GetScreenRect(walk.window, p.first).height * sy);
                } catch (const platform::automation::AutomationError&) {
                }
            }
            // The item is stored even if this fails, with only its top and left known. For one
            // line with left = 90, indent 21 and measured width 100, the right edge becomes 211,
            // the same as x0 plus the width.
            try {
                const ScreenRect r = GetScreenRect(walk.window, p.range);
                float width = float(r.width * sx);
                const float height = float(r.height * sy);
                // One line: the first-line indent widens it.
                if (firstIndent > 0 && height <= firstHeight)
                    width += firstIndent;
                item.srcRight = left + width;
                item.srcBottom = top + height;
            } catch (const platform::automation::AutomationError&) {
                log.Write("取段落的坐标出错！");
            }
            AddItemToPage(extractor, p.firstPage, item, p.range);
            lastStoredPage = p.firstPage;
        } else {
            log.Write("该段落是跨页段落");
            const int32_t span = p.lastPage - p.firstPage;
            if (span < 0)
                continue;
            // Copied into the middle parts below; the last part clears it again.
            item.isNext = 1;
            AddFirstPartToPage(extractor, p.firstPage, areaTop, areaBottom, areaLeft, areaRight, item, p.range);
            ++counter;
            // A paragraph on pages 4 to 7 has span 3: the first part goes to page 4, this loop
            // fills 5 and 6, and the last part goes to 7. The counter rises by four, the last step
            // being the shared one after the branch.
            for (int32_t k = 1; k < span; ++k) {
                ParagraphBox middle = item;
                middle.isPreviors = 1;
                middle.isListNum = 0;
                middle.indent = 0;
                middle.srcTop = areaTop;
                middle.srcBottom = areaBottom;
                middle.srcRight = areaRight;
                AddItemToPage(extractor, p.firstPage + k, middle, p.range);
                ++counter;
            }
            // A heading that crosses pages takes its outline height from its second character.
            // `selection` follows what is selected at the moment, so the same object gives the new
            // position.
            outlineY = y0;
            if (p.isTitle && collectOutline && characterCount > 1) {
                SelectItem(characters.CallObject(word::kItem, "Item", {int32_t(2)}));
                outlineY = InfoFloat(selection, word::kSelectionInformation, word::kInfoY);
            }
            // Selected before measuring, so that the rectangle and the page corner below are read
            // from the same view.
            SelectItem(p.last);
            ParagraphBox lastPart = item;
            lastPart.isPreviors = 1;
            lastPart.isNext = 0;
            lastPart.isListNum = 0;
            lastPart.indent = 0;
            lastPart.srcTop = areaTop;
            lastPart.srcLeft = areaLeft;
            lastPart.srcRight = areaRight;
            try {
                const ScreenRect r = GetScreenRect(walk.window, p.last);
                const ScreenPoint corner = PageCorner(walk.window, walk.shapes);
                lastPart.srcBottom = float((r.top + r.height - corner.y) * sy);
            } catch (const platform::automation::AutomationError&) {
                // Without a measurement the last part shrinks to zero height at the top of the
                // text area.
                lastPart.srcBottom = areaTop;
            }
            AddItemToPage(extractor, p.lastPage, lastPart, p.range);
            lastStoredPage = p.lastPage;
        }
        ++counter;
        // The entry points to the last page of the paragraph. Its position is the corner of the
        // item when that lies on one page, and the selection's own x with outlineY when it crosses
        // pages.
        if (p.isTitle && collectOutline && p.hasTitle)
            AddOutlineEntry(extractor, p.title, p.level, p.lastPage, p.firstPage == p.lastPage ? left : x0,
                            p.firstPage == p.lastPage ? top : outlineY, walk.outlineCount);
    }
    if (collectOutline) {
        log.Write("开始保存大纲的结构...");
        // Runs after the loop because nesting needs the complete list in document order. With
        // keepOutline off, `Num` is written as 0.
        WriteOutlineTree(root, extractor.outlineEntries, extractor.keepOutline != 0);
        walk.window.Put(word::kDocumentMap, "DocumentMap", documentMap);
        log.Write("保存大纲的结构成功...");
    }
}

}  // namespace docinfo

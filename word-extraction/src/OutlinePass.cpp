// The outline pass: heading paragraphs of a Word document as Outline elements.
#include <vector>

#include "WordExtractor.h"
#include "docinfo/WordInfoProgress.h"
#include "quircore/EstimateSink.h"

namespace docinfo {
namespace {

// Word's outline levels of headings; 10 is body text.
constexpr int32_t kMaxHeadingLevel = 9;

// Characters a heading's title never keeps: page and column breaks, Word's
// field and picture marks, manual line breaks and '?'.
bool DroppedFromTitle(char16_t c)
{
    return c == 0x0C || c == 0x01 || c == 0x0B || c == u'?' || c == 0x02;
}

// Declares one light step per paragraph and a heavy last one: 100 paragraphs give 101 steps with a
// total weight of 0.8 + 5 = 5.8. The progress object takes precedence over the estimator; with
// neither, nothing is reported.
void DeclareSteps(CZulEstimateEngine* estimator, WordInfoProgress* progress, int32_t paragraphs)
{
    std::vector<float> weights(size_t(paragraphs), 0.008f);
    weights.push_back(5.0f);
    if (progress) {
        progress->Reset();
        progress->SetSteps(paragraphs + 1, weights.data());
        progress->Begin();
    } else if (estimator) {
        estimator->Reserved7();
        estimator->AddSubPhases(paragraphs + 1, weights.data());
        estimator->BeginStep(1);
    }
}

// Chooses in the same order as DeclareSteps, so that steps are reported to the object they were
// declared to.
void StepDone(CZulEstimateEngine* estimator, WordInfoProgress* progress)
{
    if (progress)
        progress->Step();
    else if (estimator)
        estimator->EndStep(1);
}

// An open heading element and its level.
struct OpenHeading {
    xmldom::CXMLDOMNode element;
    int32_t level;
};

}  // namespace

// Collects an entry in the extractor instead of writing XML. The counter rises only when the entry
// is really stored.
void AddOutlineEntry(CWordInfoExtractor& extractor, const CWideString& title, int32_t level, int32_t page,
                     float param1, float param2, int32_t& counter)
{
    if (!extractor.keepOutline)
        return;
    OutlineEntry entry;
    entry.level = level;
    entry.page = page;
    entry.title = title;
    entry.param1 = param1;
    entry.param2 = param2;
    extractor.outlineEntries.push_back(std::move(entry));
    ++counter;
}

// Walks all paragraphs once and nests each heading under the nearest open heading of a lower
// level. Skipped paragraphs leave the chain of open headings as it is.
bool OutlinePass(CZulEstimateEngine* estimator, const DispatchDriver& application, CWordInfoExtractor& extractor,
                 WordInfoProgress* progress, const DispatchDriver& document, const xmldom::CXMLDOMNode& outlines,
                 int32_t keepWindow, int32_t addOnePage)
{
    outlines.SetAttribute(u"Level", u"0");
    if (!extractor.keepOutline) {
        outlines.SetAttribute(u"Num", u"0");
        return true;
    }
    CLog& log = extractor.log;
    const DispatchDriver paragraphs = document.GetObject(word::kParagraphs, "Paragraphs");
    const int32_t count = paragraphs.Get(word::kCount, "Count").AsInt32("Count");
    // Without paragraphs no steps are declared, and the loop below reports none.
    if (count > 0)
        DeclareSteps(estimator, progress, count);
    const DispatchDriver window = document.GetObject(word::kActiveWindow, "ActiveWindow");
    const DispatchDriver zoom = window.GetObject(word::kView, "View").GetObject(word::kZoom, "Zoom");
    zoom.Put(word::kPercentage, "Percentage", int32_t(100));
    // The user's setting is remembered here and put back after the loop.
    const bool documentMap = window.Get(word::kDocumentMap, "DocumentMap").AsBool("DocumentMap");
    window.Put(word::kDocumentMap, "DocumentMap", true);

    // The chain of open headings: Outlines (level 0), then each deeper one.
    std::vector<OpenHeading> open = {{outlines, 0}};
    int32_t written = 0;
    DispatchDriver paragraph;
    for (int32_t index = 1; index <= count; ++index) {
        // Reported before any continue, so that paragraphs which are not headings count too.
        StepDone(estimator, progress);
        // Each paragraph is reached from the one before it, so this step must also come before any
        // continue.
        paragraph = index == 1 ? paragraphs.CallObject(word::kItem, "Item", {int32_t(1)})
                               : paragraph.CallObject(word::kNext, "Next", {int32_t(1)});
        const int32_t level = paragraph.Get(word::kOutlineLevel, "OutlineLevel").AsInt32("OutlineLevel");
        // Body text, and levels Word never gives, are no headings.
        if (level > kMaxHeadingLevel || level < 1) {
            log.Write("获取下一个大纲...");
            continue;
        }
        zoom.Put(word::kPercentage, "Percentage", int32_t(100));
        if (keepWindow == 0)
            window.Put(word::kWindowState, "WindowState", int32_t(2));
        const DispatchDriver range = paragraph.GetObject(word::kRange, "Range");
        const CWideString listString =
            StringProperty(range.GetObject(word::kListFormat, "ListFormat"), word::kListString, "ListString");
        log.Write("获取大纲编号成功");
        // Paragraphs in tables are left out of the outline even when they carry a heading level.
        if (Information(range, word::kRangeInformation, word::kInfoInTable).AsBool("Information"))
            continue;
        const CWideString text = StringProperty(range, word::kText, "Text");
        // Nothing but a page break or a paragraph mark means a heading without text, which gets no
        // entry.
        if (text.GetLength() == 1 && (text.GetAt(0) == 0x0C || text.GetAt(0) == 0x0D))
            continue;
        // The last character, the paragraph mark, is cut off. With the list number 1.2 the text
        // "Scope" then becomes "1.2 Scope".
        std::u16string title(text.GetText(), size_t(text.GetLength() > 0 ? text.GetLength() - 1 : 0));
        if (!listString.IsEmpty())
            title = std::u16string(listString.GetText(), size_t(listString.GetLength())) + u" " + title;
        // Runs after the number is joined on, so dropped characters disappear from the number as
        // well.
        std::erase_if(title, DroppedFromTitle);
        log.Write("获取大纲文本成功");

        // The parent: the last heading when it is higher, else the nearest
        // enclosing heading of a lower level.
        if (open.back().level >= level) {
            open.pop_back();
            while (open.size() > 1 && open.back().level >= level)
                open.pop_back();
        }
        const xmldom::CXMLDOMNode element = open.back().element.CreateChild(u"Outline");
        open.push_back({element, level});
        log.Write("创建XML节点成功");

        // The horizontal position is read with the whole paragraph selected. Page and height are
        // read after the second character is selected, if there is one, so the order of these
        // reads matters.
        SelectItem(range);
        const DispatchDriver selection = application.GetObject(word::kSelection, "Selection");
        const float x = float(Information(selection, word::kSelectionInformation, word::kInfoX).AsDouble("Information"));
        const DispatchDriver characters = range.GetObject(word::kCharacters, "Characters");
        if (characters.Get(word::kCount, "Count").AsInt32("Count") >= 2)
            SelectItem(characters.CallObject(word::kItem, "Item", {int32_t(2)}));
        int32_t page = Information(selection, word::kSelectionInformation, word::kInfoPage).AsInt32("Information");
        const float y = float(Information(selection, word::kSelectionInformation, word::kInfoY).AsDouble("Information"));
        log.Write("获取跳转坐标成功");
        if (addOnePage)
            ++page;
        element.SetAttributeInt(u"Level", level);
        // An empty title is written as a single blank.
        element.SetAttribute(u"Title", title.empty() ? u" " : title.c_str());
        element.SetAttributeInt(u"PageNum", page);
        element.SetAttribute(u"PageMode", u"1");
        element.SetAttributeFloat(u"Param1", x);
        element.SetAttributeFloat(u"Param2", y);
        element.SetAttribute(u"Param3", u"0");
        ++written;
        log.Write("获取下一个大纲...");
    }
    window.Put(word::kDocumentMap, "DocumentMap", documentMap);
    // Counts the headings of all depths, not just the direct children of Outlines.
    outlines.SetAttributeInt(u"Num", written);
    return true;
}

}  // namespace docinfo

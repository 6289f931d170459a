// The structure pass: the paragraph, shape and table walkers in this order,
// then StructureInfo with its page summaries and per-page items.
#include <vector>

#include "WordExtractor.h"
#include "quircore/EstimateSink.h"

namespace docinfo {

// The three walkers share one counter, so ParagraphCount is the number of items stored, not Word's
// own paragraph count: a table over three pages adds 3.
bool StructurePass(CWordInfoExtractor& extractor, CZulEstimateEngine* estimator, const DispatchDriver& application,
                   const DispatchDriver& document, const xmldom::CXMLDOMNode& root, int32_t keepWindow,
                   int32_t addOnePage, int32_t collectOutline)
{
    const xmldom::CXMLDOMNode info = root.CreateChild(u"StructureInfo");
    // With the flag off the element is still written with zero counts, and Word is not asked for
    // anything.
    if (!extractor.structure) {
        info.SetAttribute(u"ParagraphCount", u"0");
        info.SetAttribute(u"PageCount", u"0");
        return true;
    }
    const auto count = [&document](int32_t dispId, const char* member) {
        return document.GetObject(dispId, member).Get(word::kCount, "Count").AsInt32("Count");
    };
    // The counts are read outside the try below, so an automation error here goes to the caller
    // and does not become a false result.
    const int32_t paragraphs = count(word::kParagraphs, "Paragraphs");
    const int32_t tables = count(word::kTables, "Tables");
    const int32_t shapes = count(word::kShapes, "Shapes");
    extractor.pageAreas.clear();
    extractor.pageItems.clear();
    if (estimator) {
        // 1000 paragraphs give 1001 weights, 1000 of 0.008 and one of 5. A negative count is taken
        // as 0, since the cast to size_t would make it huge.
        std::vector<float> weights(size_t(paragraphs > 0 ? paragraphs : 0), 0.008f);
        weights.push_back(5.0f);
        estimator->Reserved7();
        estimator->AddSubPhases(int32_t(weights.size()), weights.data());
        estimator->BeginStep(1);
    }
    CLog& log = extractor.log;
    int32_t counter = 0;
    try {
        if (paragraphs > 0) {
            log.Write("开始提取文本段落的逻辑结构信息...");
            // A failing paragraph walker is only logged. The items it stored stay counted, and the
            // shapes and tables are still walked.
            try {
                WalkParagraphs(estimator, counter, extractor, application, document, root, keepWindow, addOnePage,
                               collectOutline);
                log.Write("提取文本段落的逻辑结构信息成功。");
            } catch (const std::exception&) {
                log.Write("提取文本段落的逻辑结构信息失败！");
            }
        }
        if (shapes > 0) {
            log.Write("开始提取图形的逻辑结构信息...");
            WalkShapes(document, extractor, application, keepWindow, addOnePage, counter);
            log.Write("提取文本图形的逻辑结构信息成功。");
        }
        if (tables > 0) {
            log.Write("开始提取表格的逻辑结构信息...");
            WalkTables(document, extractor, keepWindow, addOnePage, counter);
            log.Write("提取文本表格的逻辑结构信息成功。");
        }
    } catch (const std::exception&) {
        // A failure among the shapes or tables ends the pass before any count or page is written,
        // and StructureInfo stays in the root without them.
        log.Write("Word崩溃");
        return false;
    }
    info.SetAttributeInt(u"ParagraphCount", counter);
    WritePageInfo(extractor, info);
    WritePages(extractor, info);
    return true;
}

}  // namespace docinfo

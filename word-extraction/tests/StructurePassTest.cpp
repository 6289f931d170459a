// The structure pass over a scripted fake Word document: a numbered heading
// on page 1, a heading over pages 3 to 5, a paragraph inside a table, a
// floating shape on page 2 and a table over pages 2 to 4 whose left padding
// reads 0; the page store's gap pages; the user's document keeps its
// alignments and no marker shape, also when a call fails halfway.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "DocInfoTestSupport.h"
#include "FakeHost.h"
#include "WordExtractor.h"
#include "quircore/EstimateSink.h"
#include "xmldom/XmlDomDocument.h"

namespace {

using docinfotest::StructureModel;
using platform::automation::CFakeHost;

// Holds one scripted document together with everything a pass needs. A test constructs it, calls
// Run once, and then looks at the result, the XML and the host's call log.
struct PassRun {
    std::shared_ptr<CFakeHost> host;
    docinfo::DispatchDriver app, doc;
    docinfo::CWordInfoExtractor extractor;
    bool result = false;
    std::string xml;

    explicit PassRun(const std::string& model, const std::string& failures = "")
    {
        std::string text = model;
        // The model text carries the word FAILURES where scripted failures go; an empty string
        // just removes it. The word has to be present, as replace throws std::out_of_range when
        // find returns npos.
        text.replace(text.find("FAILURES"), 8, failures);
        host = CFakeHost::FromText(text);
        auto provider = CFakeHost::Provider(host);
        app = docinfo::DispatchDriver(provider, provider->Create(u"Word.Application"));
        // Fetching the document here is itself logged as a call on the application, so the golden
        // comparison has to filter it out.
        doc = app.GetObject(3, "ActiveDocument");
    }
    void Run(int32_t structure = 1)
    {
        extractor.structure = structure;
        xmldom::CXmlDomDocument holder;
        const xmldom::CXMLDOMNode root = holder.CreateWithRoot(u"WordInfo");
        result = docinfo::StructurePass(extractor, nullptr, app, doc, root, 1, 0, 1);
        xml = holder.Print();
        // The search starts at position 1 to skip the opening of the XML declaration, so the kept
        // text begins at the root element.
        xml = xml.substr(xml.find('<', 1));
    }
    size_t Calls(const std::string& prefix) const
    {
        const auto& log = host->CallLog();
        // Log lines start with the operation, the object, the dispatch id and the name, as in
        // "call shapes 17 AddShape", so a prefix can select one call or, as with "get doc", a
        // whole group.
        return size_t(std::count_if(log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }
    // The first-cell alignment the fake document holds now.
    int32_t FirstCellAlignment() const
    {
        // This reads the value through the host, so the calls are added to the log as well.
        // Comparing the whole log after using this function would pick them up.
        return doc.GetObject(6, "Tables")
            .CallObject(0, "Item", {int32_t(1)})
            .GetObject(0, "Range")
            .GetObject(57, "Cells")
            .CallObject(0, "Item", {int32_t(1)})
            .GetObject(0, "Range")
            .GetObject(59, "Paragraphs")
            .Get(101, "Alignment")
            .AsInt32("Alignment");
    }
};

// Builds one expected Paragraph element. The XML is compared as text, so the order and spelling of
// the attributes must match the writer's. The indent is not passed in: it is 2 only for a numbered
// title of type 0 that does not continue an earlier part. The page 1 heading qualifies; the
// heading on page 3 has no list number and gets 0.
std::string Item(const std::string& top, const std::string& bottom, const std::string& left, const std::string& right,
                 int title, int type, int align, int previors, int next, int listNum)
{
    return "<Paragraph SrcTop=\"" + top + "\" SrcBottom=\"" + bottom + "\" SrcLeft=\"" + left + "\" SrcRight=\"" + right +
           "\" IsTitle=\"" + std::to_string(title) + "\" Type=\"" + std::to_string(type) + "\" Align=\"" +
           std::to_string(align) + "\" Indent=\"" + (type == 0 && previors == 0 && title && listNum ? "2" : "0") +
           "\" IsPreviors=\"" + std::to_string(previors) + "\" IsNext=\"" + std::to_string(next) + "\" IsListNum=\"" +
           std::to_string(listNum) + "\" />";
}

}  // namespace

TEST(StructurePass, ParagraphsShapesAndTablesPageByPage)
{
    PassRun run(StructureModel(true));
    run.Run();
    ASSERT_TRUE(run.result);
    // All five pages share this area, so a part that runs on to the next page ends at 720 and one
    // that continues starts at 72.
    const std::string area = "SrcTop=\"72\" SrcLeft=\"90\" SrcRight=\"522\" SrcBottom=\"720\"";
    std::string expected = "<WordInfo><StructureInfo ParagraphCount=\"8\" PageCount=\"5\">";
    // These are the items expected on each page; 1 + 2 + 2 + 2 + 1 gives the ParagraphCount of 8
    // above.
    const int counts[5] = {1, 2, 2, 2, 1};
    for (int page = 1; page <= 5; ++page)
        expected += "<PageInfo OwnerPage=\"" + std::to_string(page) + "\" " + area + " ParagraphCount=\"" +
                    std::to_string(counts[page - 1]) + "\" />";
    // Page 1: the heading, 300 by 15 points from its screen rectangle.
    expected += "<Page OwnerPage=\"1\">" + Item("94", "109", "90", "390", 1, 0, 1, 0, 0, 1) + "</Page>";
    // Page 2: the shape, then the table's first part (left padding 0 is 5.4).
    expected += "<Page OwnerPage=\"2\">" + Item("225", "255", "150", "210", 0, 4, 0, 0, 0, 0) +
                Item("400", "720", "94.6", "127", 0, 1, 0, 0, 1, 0) + "</Page>";
    // Pages 3 to 5: the heading's three parts and the table's other two.
    expected += "<Page OwnerPage=\"3\">" + Item("150", "720", "80", "522", 1, 0, 0, 0, 1, 0) +
                Item("72", "720", "94.6", "127", 0, 1, 0, 1, 1, 0) + "</Page>";
    // The heading's middle part is marked as continued on both sides and takes the full height of
    // the area, 72 to 720. The table ends on this page at 166, so its IsNext is 0.
    expected += "<Page OwnerPage=\"4\">" + Item("72", "720", "80", "522", 1, 0, 0, 1, 1, 0) +
                Item("72", "166", "94.6", "127", 0, 1, 0, 1, 0, 0) + "</Page>";
    // The last part keeps IsPreviors but clears IsNext. Its left edge is the area's 90, not the 80
    // of the two parts before it.
    expected += "<Page OwnerPage=\"5\">" + Item("72", "315", "90", "522", 1, 0, 0, 1, 0, 0) + "</Page>";
    // The outline the paragraph walker collected follows the structure.
    expected += "</StructureInfo><Outlines Level=\"0\" Num=\"2\">"
                "<Outline Level=\"1\" Title=\"1 Intro\" PageNum=\"1\" PageMode=\"1\" Param1=\"90\" Param2=\"94\" Param3=\"0\">"
                "<Outline Level=\"2\" Title=\"Scope\" PageNum=\"5\" PageMode=\"1\" Param1=\"80\" Param2=\"160\" Param3=\"0\" />"
                "</Outline></Outlines></WordInfo>";
    // The whole text is compared, so element order and number formatting count too. The outline
    // places Scope on page 5, where the heading ends, although its first part is on page 3.
    EXPECT_EQ(run.xml, expected);
    // The pass changes this alignment while it measures the table, so the value the document
    // started with has to be back.
    EXPECT_EQ(run.FirstCellAlignment(), 1);
    EXPECT_EQ(run.Calls("call shapes 17 AddShape"), run.Calls("call marker 11 Delete"));
    // The exact number matters: without it the equality above would also hold if no marker had
    // been added at all.
    EXPECT_EQ(run.Calls("call shapes 17 AddShape"), 3u);
}

TEST(StructurePass, StructureFlagOffWritesZeroCounts)
{
    PassRun run(StructureModel(true));
    run.Run(0);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.xml, "<WordInfo><StructureInfo ParagraphCount=\"0\" PageCount=\"0\" /></WordInfo>");
    // With the flag off the pass succeeds without reading from the document. The constructor only
    // reads from the application, so it adds nothing under this prefix.
    EXPECT_EQ(run.Calls("get doc"), 0u);
}

TEST(StructurePass, FailuresLeaveTheDocumentAsItWas)
{
    {
        // The marker cannot be measured: each marker is still deleted; the
        // shape walker's failure ends the pass without structure.
        PassRun run(StructureModel(false));
        run.Run();
        EXPECT_FALSE(run.result);
        // A failed pass leaves the element without attributes, which is how it differs from a pass
        // with the flag off, where both counts are written as 0.
        EXPECT_NE(run.xml.find("<StructureInfo />"), std::string::npos) << run.xml;
        EXPECT_GE(run.Calls("call shapes 17 AddShape"), 1u);
        EXPECT_EQ(run.Calls("call shapes 17 AddShape"), run.Calls("call marker 11 Delete"));
    }
    {
        // The last cell's width fails while the table is measured: its
        // first-cell alignment is back, no marker is left.
        PassRun run(StructureModel(true), R"({"object": "cell4", "dispid": 6, "op": "get", "nth": 0})");
        run.Run();
        EXPECT_FALSE(run.result);
        // This shows that the alignment had really been changed before the failure. Without it,
        // finding the original 1 below would prove nothing.
        EXPECT_EQ(run.Calls("put cp1 101 Alignment (i4:0)"), 1u);
        EXPECT_EQ(run.FirstCellAlignment(), 1);
        EXPECT_EQ(run.Calls("call shapes 17 AddShape"), run.Calls("call marker 11 Delete"));
    }
    {
        // The paragraph walker failing halfway: its items stay, the other
        // walkers still run and the structure is written.
        PassRun run(StructureModel(true), R"({"object": "p2", "dispid": 1102, "op": "get", "nth": 0})");
        run.Run();
        EXPECT_TRUE(run.result);
        // The five items are the page 1 heading, the shape and the table's three parts. The
        // heading over pages 3 to 5 is lost, so the last page with an item is 4.
        EXPECT_NE(run.xml.find("<StructureInfo ParagraphCount=\"5\" PageCount=\"4\">"), std::string::npos) << run.xml;
        // The outline is dropped as a whole, including the page 1 heading that was walked before
        // the failure.
        EXPECT_EQ(run.xml.find("<Outlines"), std::string::npos) << run.xml;
    }
}

TEST(PageStore, GapPagesAndFirstParts)
{
    PassRun run(StructureModel(true), R"({"object": "r2", "dispid": 1101, "op": "get", "nth": 0})");
    // Run is not called here. The page store functions are used directly on an empty extractor, so
    // just the items added below are in it.
    docinfo::CWordInfoExtractor& extractor = run.extractor;
    // The two ranges serve as the source of the page setup: r1 can be read, while the failure
    // scripted above hits r2.
    const docinfo::DispatchDriver r1 = run.doc.GetObject(16, "Paragraphs").CallObject(0, "Item", {int32_t(1)}).GetObject(0, "Range");
    const docinfo::DispatchDriver r2 =
        run.doc.GetObject(16, "Paragraphs").CallObject(0, "Item", {int32_t(1)}).CallObject(324, "Next", {int32_t(1)}).GetObject(0, "Range");
    docinfo::ParagraphBox item;
    item.srcRight = 300;
    float top = 0, bottom = 0, left = 0, right = 0;
    // The page's area comes back through the four floats, and the item is stored for page 2. The
    // item keeps its own right edge of 300, narrower than the area's 522, while its bottom is
    // moved to the area's 720 because the part runs to the end of the page.
    docinfo::AddFirstPartToPage(extractor, 2, top, bottom, left, right, item, r1);
    EXPECT_EQ(top, 72.0f);
    EXPECT_EQ(bottom, 720.0f);
    EXPECT_EQ(right, 522.0f);
    // The edge is reset so that the page 5 items cannot be mistaken for the one stored on page 2.
    item.srcRight = 0;
    // Page 5's setup cannot be read: its area is all 0, the item is kept.
    docinfo::AddFirstPartToPage(extractor, 5, top, bottom, left, right, item, r2);
    // The variable still held 522 from the first call, so 0 shows that a failed page setup
    // overwrites the outputs.
    EXPECT_EQ(right, 0.0f);
    // This is the second item on page 5, after the one the call above stored in spite of the
    // failure.
    docinfo::AddItemToPage(extractor, 5, item, r2);
    ASSERT_EQ(extractor.pageItems[2].size(), 1u);
    EXPECT_EQ(extractor.pageItems[2][0].srcRight, 300.0f);
    EXPECT_EQ(extractor.pageItems[2][0].srcBottom, 720.0f);
    xmldom::CXmlDomDocument holder;
    const xmldom::CXMLDOMNode info = holder.CreateWithRoot(u"StructureInfo");
    docinfo::WritePageInfo(extractor, info);
    docinfo::WritePages(extractor, info);
    std::string xml = holder.Print();
    xml = xml.substr(xml.find('<', 1));
    // The space in the search text matters: without it the search would stop at the first PageInfo
    // element. PageCount is 2 for the pages that were given items, but the PageInfo elements run
    // from 1 to 5. Pages 3 and 4 take over the area of page 2, and page 1, with nothing before it,
    // gets zeros.
    EXPECT_EQ(xml.substr(0, xml.find("<Page ")),
              "<StructureInfo PageCount=\"2\">"
              "<PageInfo OwnerPage=\"1\" SrcTop=\"0\" SrcLeft=\"0\" SrcRight=\"0\" SrcBottom=\"0\" ParagraphCount=\"1\" />"
              "<PageInfo OwnerPage=\"2\" SrcTop=\"72\" SrcLeft=\"90\" SrcRight=\"522\" SrcBottom=\"720\" ParagraphCount=\"1\" />"
              "<PageInfo OwnerPage=\"3\" SrcTop=\"72\" SrcLeft=\"90\" SrcRight=\"522\" SrcBottom=\"720\" ParagraphCount=\"1\" />"
              "<PageInfo OwnerPage=\"4\" SrcTop=\"72\" SrcLeft=\"90\" SrcRight=\"522\" SrcBottom=\"720\" ParagraphCount=\"1\" />"
              "<PageInfo OwnerPage=\"5\" SrcTop=\"0\" SrcLeft=\"0\" SrcRight=\"0\" SrcBottom=\"0\" ParagraphCount=\"2\" />");
    // Pages without items still get an empty Page element, so the numbering in the XML has no
    // holes.
    EXPECT_NE(xml.find("<Page OwnerPage=\"1\" /><Page OwnerPage=\"2\"><Paragraph "), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Page OwnerPage=\"3\" /><Page OwnerPage=\"4\" /><Page OwnerPage=\"5\"><Paragraph "), std::string::npos)
        << xml;
    // Writing uses the store up: no areas or items remain after both writers have run, so a later
    // call would have nothing from this document to write.
    EXPECT_TRUE(extractor.pageAreas.empty());
    EXPECT_TRUE(extractor.pageItems.empty());
}

// The calls of the whole structure pass, in order, with their dispatch ids
// and argument types, equal the golden call log.
TEST(StructurePass, CallsEqualTheGoldenLog)
{
    PassRun run(StructureModel(true));
    run.Run();
    ASSERT_TRUE(run.result);
    std::string calls;
    // The test's own ActiveDocument is not the pass's.
    for (const std::string& line : run.host->CallLog())
        if (!line.starts_with("create ") && !line.starts_with("get app 3 "))
            calls += line + "\n";
    const std::string golden = docinfotest::ReadText(DRAVO_TEST_DATA "/golden/structure-pass.calls");
    // An empty value counts as not set. The golden text was read before it is overwritten, so an
    // updating run still compares with the old log and fails if the calls changed; the next run
    // compares with the new one.
    if (const char* update = std::getenv("DOCINFO_UPDATE_GOLDEN"); update && *update)
        docinfotest::WriteText(DRAVO_TEST_DATA "/golden/structure-pass.calls", calls);
    EXPECT_EQ(calls, golden);
}

namespace {

// The calls a structure pass makes on the caller's estimator.
class RecordingEstimator final : public CZulEstimateEngine {
public:
    // The recorded calls in order, each ended by a semicolon: 0 for EndStep, 3 for AddSubPhases, 4
    // for BeginStep and so on. The overrides with empty bodies leave no trace, so a test cannot
    // notice those calls.
    std::string calls;
    void EndStep(int32_t) override { calls += "0;"; }
    void SetPhases(int32_t, const float*) override { calls += "1;"; }
    void Start() override { calls += "2;"; }
    void AddSubPhases(int32_t count, const float* weights) override
    {
        calls += "3(" + std::to_string(count);
        // Weights are logged as whole thousandths, so 0.008 becomes 8 and 5.0 becomes 5000. Adding
        // 0.5 before the cast rounds, since a float just under 8 would otherwise be cut to 7.
        for (int32_t k = 0; k < count; ++k)
            calls += " " + std::to_string(int(weights[k] * 1000 + 0.5f));
        calls += ");";
    }
    void BeginStep(int32_t) override { calls += "4;"; }
    void SetFraction(float) override {}
    void Report(int32_t, int32_t) override {}
    void Reserved7() override { calls += "7;"; }
    void Reserved8() override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    void SetDisplayCallback(void*) override {}
    void Notify(bool) override {}
    void Reserved13() override {}
    void Reserved14(intptr_t, intptr_t) override {}
    void SetJobId(int32_t) override {}
};

// The structure of a described document: the Page elements' part.
std::string DescribedStructure(const std::string& word, int32_t addOnePage = 0, CZulEstimateEngine* estimator = nullptr)
{
    auto host = CFakeHost::FromText("{\"word\": " + word + "}");
    auto provider = CFakeHost::Provider(host);
    const docinfo::DispatchDriver app(provider, provider->Create(u"Word.Application"));
    docinfo::CWordInfoExtractor extractor;
    extractor.structure = 1;
    xmldom::CXmlDomDocument holder;
    const xmldom::CXMLDOMNode root = holder.CreateWithRoot(u"WordInfo");
    // The helper returns a value, and gtest's ASSERT macros work only in functions returning void,
    // so a failed pass is reported here and the function carries on.
    EXPECT_TRUE(docinfo::StructurePass(extractor, estimator, app, app.GetObject(3, "ActiveDocument"), root, 0,
                                       addOnePage, 1));
    const std::string xml = holder.Print();
    const size_t from = xml.find("<StructureInfo");
    // If there is no StructureInfo element, the whole XML is returned so that a failure message
    // shows what was written. For an element without a closing tag the length computed from npos
    // is huge, and substr simply stops at the end of the text.
    return from == std::string::npos ? xml : xml.substr(from, xml.find("</StructureInfo>") - from);
}

}  // namespace

TEST(ParagraphWalker, EdgeCasesOfDescribedDocuments)
{
    struct Case {
        const char* what;
        // The description the fake document is built from. In the first case x is 111, the width
        // 300 and the first-line indent 21: the left edge moves to 111 - 21 = 90, the right edge
        // stays at 111 + 300 = 411, and the bottom is 100 + 15 = 115.
        const char* word;
        int32_t addOnePage;
        // A fragment to be found somewhere in the structure, so each case pins only the attributes
        // it is about.
        const char* expected;
    } cases[] = {
        {"a single line with a first-line indent of 21 points is 21 points wider and starts 21 further left",
         R"({"paragraphs": [{"text": "Indented", "x": 111, "y": 100, "width": 300, "height": 15, "firstIndent": 21}]})", 0,
         R"(<Paragraph SrcTop="100" SrcBottom="115" SrcLeft="90" SrcRight="411" )"},
        {"with the added page, page 1 is recorded as page 2",
         R"({"paragraphs": [{"text": "First", "page": 1}]})", 1, R"(<Page OwnerPage="1" /><Page OwnerPage="2"><Paragraph )"},
        {"a displayed equation of Word 12 and later is type 3",
         R"({"paragraphs": [{"text": "x=1", "equation": true}]})", 0, R"(Type="3")"},
        {"Word 11 knows no equations",
         R"({"version": "11.0", "paragraphs": [{"text": "x=1", "equation": true}]})", 0, R"(Type="0")"},
        {"an empty first paragraph is measured, an empty second one is not",
         R"({"paragraphs": [{"text": ""}, {"text": ""}]})", 0, R"(<StructureInfo ParagraphCount="1" PageCount="1">)"},
        {"list numbering without a list string",
         R"({"paragraphs": [{"text": "Item", "numbered": true}]})", 0, R"(IsListNum="1")"},
        {"right alignment and a first-line indent in characters",
         R"({"paragraphs": [{"text": "Right", "align": 2, "indent": 2.5}]})", 0, R"(Align="2" Indent="2.5")"},
    };
    for (const Case& c : cases) {
        const std::string structure = DescribedStructure(c.word, c.addOnePage);
        EXPECT_NE(structure.find(c.expected), std::string::npos) << c.what << "\n" << structure;
    }
}

TEST(StructurePass, ProgressIsDeclaredAndStepped)
{
    RecordingEstimator estimator;
    DescribedStructure(R"({"paragraphs": [{"text": "One"}, {"text": "Two"}]})", 0, &estimator);
    // Steps of 0.008 per paragraph and 5.0, then one step per paragraph.
    EXPECT_EQ(estimator.calls, "7;3(3 8 8 5000);4;0;0;");
    RecordingEstimator none;
    DescribedStructure(R"({"paragraphs": []})", 0, &none);
    // Without paragraphs only the fixed weight is declared, and no EndStep follows the BeginStep.
    EXPECT_EQ(none.calls, "7;3(1 5000);4;");
}

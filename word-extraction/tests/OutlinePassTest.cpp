// The outline pass over scripted fake Word documents: the Outline elements,
// their nesting and attributes, the skipped paragraphs, the progress steps
// and the recorded call sequence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeHost.h"
#include "WordExtractor.h"
#include "docinfo/WordInfoProgress.h"
#include "xmldom/XmlDomDocument.h"

namespace {

using platform::automation::CFakeHost;

// The defaults describe body text: level 10, no list string, page 1, outside a table. The two
// characters differ in both x and y (72 and 78, 100 and 101), so an expected value tells which of
// them it was read from.
struct FakeParagraph {
    FakeParagraph(std::string t, int l = 10, std::string list = "", int p = 1, double first = 72, bool table = false)
        : text(std::move(t)), level(l), listString(std::move(list)), page(p), x(first), inTable(table)
    {
    }
    std::string text;  // with its paragraph mark
    int level;
    std::string listString;
    int page;
    double x, y = 100;         // of the first character
    double x2 = 78, y2 = 101;  // of the second
    bool inTable;
};

// Makes a JSON string literal. Paragraph texts carry control characters such as \r, \x0b and \x0c,
// which JSON does not allow raw inside a string.
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// A value that refers to another object by name; the name has to be a key under "objects".
std::string Obj(const std::string& name)
{
    return "{\"t\": \"obj\", \"v\": " + Quote(name) + "}";
}

// With %.17g a whole number has no decimal point, so 72 is written as 72 and can serve as an i4,
// while 80.5 stays 80.5.
std::string Num(const char* type, double v)
{
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", v);
    return std::string("{\"t\": \"") + type + "\", \"v\": " + number + "}";
}

// The Word objects the outline pass walks, for these paragraphs.
std::string WordModel(const std::vector<FakeParagraph>& paragraphs, const std::string& failures = "[]")
{
    // The collection reports the full number of paragraphs, but its items hold p1 at most. The
    // others can be reached just by going from one paragraph to the next. Information asked of the
    // selection is answered by the range selected last.
    std::string objects =
        "\"app\": {\"5\": {\"get\": " + Obj("selection") + "}, \"3\": {\"get\": " + Obj("doc") + "}},"
        "\"selection\": {\"401\": {\"fromSelection\": 313}},"
        "\"doc\": {\"16\": {\"get\": " + Obj("paragraphs") + "}, \"42\": {\"get\": " + Obj("window") + "}},"
        "\"window\": {\"14\": {\"get\": " + Obj("view") + "}, \"25\": {\"get\": {\"t\": \"bool\", \"v\": 0}, \"put\": true},"
        "\"11\": {\"put\": true}},"
        "\"view\": {\"10\": {\"get\": " + Obj("zoom") + "}}, \"zoom\": {\"0\": {\"put\": true}},"
        "\"paragraphs\": {\"2\": {\"get\": " + Num("i4", double(paragraphs.size())) + "}, \"0\": {\"items\": [" +
        (paragraphs.empty() ? "" : Obj("p1")) + "]}}";
    // Each paragraph becomes six objects numbered from 1: paragraph p, range r, list format lf,
    // characters ch and the two characters c1_ and c2_.
    for (size_t k = 0; k < paragraphs.size(); ++k) {
        const FakeParagraph& p = paragraphs[k];
        const std::string n = std::to_string(k + 1);
        // The last paragraph answers Next with an empty value instead of an object.
        const std::string next = k + 1 < paragraphs.size() ? Obj("p" + std::to_string(k + 2)) : "{\"t\": \"empty\"}";
        // Automation writes true as -1, hence the value for a paragraph inside a table.
        const std::string info = "\"313\": {\"byArg\": {\"3\": " + Num("i4", p.page) + ", \"5\": " + Num("r4", p.x) +
                                 ", \"6\": " + Num("r4", p.y) + ", \"12\": {\"t\": \"bool\", \"v\": " +
                                 (p.inTable ? "-1" : "0") + "}}}";
        objects += ",\"p" + n + "\": {\"324\": {\"call\": " + next + "}, \"202\": {\"get\": " + Num("i4", p.level) +
                   "}, \"0\": {\"get\": " + Obj("r" + n) + "}}";
        objects += ",\"r" + n + "\": {\"68\": {\"get\": " + Obj("lf" + n) + "}, \"0\": {\"get\": {\"t\": \"bstr\", \"v\": " +
                   Quote(p.text) + "}}, \"65535\": {\"call\": {\"t\": \"empty\"}, \"select\": true}, \"53\": {\"get\": " +
                   Obj("ch" + n) + "}, " + info + "}";
        objects += ",\"lf" + n + "\": {\"75\": {\"get\": {\"t\": \"bstr\", \"v\": " + Quote(p.listString) + "}}}";
        // The count is cut to 2 because there are just two character objects. It includes the
        // paragraph mark: "One\r" gives 2, a lone "\r" gives 1.
        objects += ",\"ch" + n + "\": {\"2\": {\"get\": " + Num("i4", p.text.size() > 2 ? 2 : double(p.text.size())) +
                   "}, \"0\": {\"items\": [" + Obj("c1_" + n) + ", " + Obj("c2_" + n) + "]}}";
        // The first character has no members: its position is taken from the whole range, and the
        // pass has no need to select it.
        objects += ",\"c1_" + n + "\": {}";
        // The second character shares the paragraph's page but has its own x and y.
        objects += ",\"c2_" + n + "\": {\"65535\": {\"call\": {\"t\": \"empty\"}, \"select\": true}, \"313\": {\"byArg\": {\"3\": " +
                   Num("i4", p.page) + ", \"5\": " + Num("r4", p.x2) + ", \"6\": " + Num("r4", p.y2) + "}}}";
    }
    return "{\"progIds\": {\"Word.Application\": \"app\"}, \"objects\": {" + objects + "}, \"failures\": " + failures +
           "}";
}

// Writes down each call as one string, in order, so that a test can compare the whole sequence at
// once.
class RecordingProgress final : public WordInfoProgress {
public:
    void Step() override { calls.push_back("step"); }
    void Reserved1() override { calls.push_back("1"); }
    void SetSteps(int32_t count, const float* weights) override
    {
        // Keeps the count and the first and last weight, so count must be at least 1.
        // std::to_string rounds to six decimals, which is why a weight reads 0.008000.
        calls.push_back("steps " + std::to_string(count) + " " + std::to_string(weights[0]) + " " +
                        std::to_string(weights[count - 1]));
    }
    void Begin() override { calls.push_back("begin"); }
    void Reset() override { calls.push_back("reset"); }
    std::vector<std::string> calls;
};

// Runs the pass over the model; the printed Outlines element.
struct PassResult {
    std::string xml;
    std::vector<std::string> calls;
};

// The log returned also holds the two calls made here before the pass starts: creating the
// application and getting its document.
PassResult RunPass(const std::string& model, int32_t keepOutline = 1, int32_t addOnePage = 0,
                   WordInfoProgress* progress = nullptr)
{
    auto host = CFakeHost::FromText(model);
    auto provider = CFakeHost::Provider(host);
    docinfo::DispatchDriver app(provider, provider->Create(u"Word.Application"));
    const docinfo::DispatchDriver doc = app.GetObject(3, "ActiveDocument");
    xmldom::CXmlDomDocument holder;
    const xmldom::CXMLDOMNode root = holder.CreateWithRoot(u"WordInfo");
    const xmldom::CXMLDOMNode outlines = root.CreateChild(u"Outlines");
    docinfo::CWordInfoExtractor extractor;
    extractor.keepOutline = keepOutline;
    EXPECT_TRUE(docinfo::OutlinePass(nullptr, app, extractor, progress, doc, outlines, 0, addOnePage));
    std::string printed = holder.Print();
    // The cut starts at the Outlines element and runs to the end of the print, so expected texts
    // end with </WordInfo>. If the element is not there, the whole print is returned and shows up
    // in the failed comparison.
    const size_t at = printed.find("<Outlines");
    return {at == std::string::npos ? printed : printed.substr(at), host->CallLog()};
}

}  // namespace

TEST(OutlinePass, HeadingsNestByLevel)
{
    // Levels 1, 3, 2, 1: the level-3 and level-2 headings are both children
    // of the first; x comes from the whole heading, page and y from its
    // second character.
    std::vector<FakeParagraph> paragraphs = {
        {"One\r", 1, "", 1}, {"body\r"}, {"Three\r", 3, "", 2}, {"Two\r", 2, "", 3}, {"Again\r", 1, "", 4, 80.5}};
    const PassResult result = RunPass(WordModel(paragraphs));
    // Num counts nested headings too: four, though two stand at the top. "Two" has a lower level
    // number than "Three", so it cannot go below it and becomes its sibling under "One". The level
    // 10 paragraph is left out. Param1 is the x of the range, 80.5 for "Again", and Param2 the 101
    // of the second character.
    EXPECT_EQ(result.xml,
              "<Outlines Level=\"0\" Num=\"4\">"
              "<Outline Level=\"1\" Title=\"One\" PageNum=\"1\" PageMode=\"1\" Param1=\"72\" Param2=\"101\" Param3=\"0\">"
              "<Outline Level=\"3\" Title=\"Three\" PageNum=\"2\" PageMode=\"1\" Param1=\"72\" Param2=\"101\" Param3=\"0\" />"
              "<Outline Level=\"2\" Title=\"Two\" PageNum=\"3\" PageMode=\"1\" Param1=\"72\" Param2=\"101\" Param3=\"0\" />"
              "</Outline>"
              "<Outline Level=\"1\" Title=\"Again\" PageNum=\"4\" PageMode=\"1\" Param1=\"80.5\" Param2=\"101\" Param3=\"0\" />"
              "</Outlines></WordInfo>");
}

TEST(OutlinePass, TitlesAndSkippedParagraphs)
{
    // The "\x0b" literal is split from "ever" because a hex escape takes every hex digit that
    // follows and would swallow the "e".
    std::vector<FakeParagraph> paragraphs = {
        {"Results\r", 2, "2.1", 3},       // numbered: list string, space, text
        {"In a cell\r", 1, "", 1, 72, true},
        {"\r", 1},                        // only the paragraph mark
        {"\x0c", 1},                      // a page break
        {"Wh?at\x0b" "ever\r", 1, "", 5}, // '?' and line breaks go
        {"X\r", 1, "", 6},                // one character: the first's position
    };
    const PassResult result = RunPass(WordModel(paragraphs), 1, 1);
    // Three of six paragraphs remain, each page raised by one: 3 becomes 4, 5 becomes 6, 6 becomes
    // 7. A level 2 heading with no level 1 before it stands at the top. "X" with its paragraph
    // mark makes two characters, so its Param2 is the 101 of the second.
    EXPECT_EQ(result.xml,
              "<Outlines Level=\"0\" Num=\"3\">"
              "<Outline Level=\"2\" Title=\"2.1 Results\" PageNum=\"4\" PageMode=\"1\" Param1=\"72\" Param2=\"101\" Param3=\"0\" />"
              "<Outline Level=\"1\" Title=\"Whatever\" PageNum=\"6\" PageMode=\"1\" Param1=\"72\" Param2=\"101\" Param3=\"0\" />"
              "<Outline Level=\"1\" Title=\"X\" PageNum=\"7\" PageMode=\"1\" Param1=\"72\" Param2=\"101\" Param3=\"0\" />"
              "</Outlines></WordInfo>");
}

TEST(OutlinePass, CallsAndProgressOfOneHeading)
{
    RecordingProgress progress;
    const PassResult result = RunPass(WordModel({{"Title\r", 1, "", 2}, {"text\r"}}), 1, 0, &progress);
    // The order matters as well as the values: reset first, then the weights, then begin, and
    // steps after that.
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"reset", "steps 3 0.008000 5.000000", "begin", "step", "step"}));
    // The first two entries come from RunPass. The table question (12) is asked before the text is
    // read. x (5) is read while the whole heading is selected, page (3) and y (6) after its second
    // character is. The selection object is fetched once and used again. The body paragraph costs
    // a single read of its level, and no Next follows it, since the count of 2 is reached. The
    // document map is switched on before the walk and off as the last call.
    const std::vector<std::string> expected = {
        "create Word.Application 0 CreateObject ()",
        "get app 3 ActiveDocument ()",
        "get doc 16 Paragraphs ()",
        "get paragraphs 2 Count ()",
        "get doc 42 ActiveWindow ()",
        "get window 14 View ()",
        "get view 10 Zoom ()",
        "put zoom 0 Percentage (i4:100)",
        "get window 25 DocumentMap ()",
        "put window 25 DocumentMap (bool:-1)",
        "call paragraphs 0 Item (i4:1)",
        "get p1 202 OutlineLevel ()",
        "put zoom 0 Percentage (i4:100)",
        "put window 11 WindowState (i4:2)",
        "get p1 0 Range ()",
        "get r1 68 ListFormat ()",
        "get lf1 75 ListString ()",
        "get r1 313 Information (i4:12)",
        "get r1 0 Text ()",
        "call r1 65535 Select ()",
        "get app 5 Selection ()",
        "get selection 401 Information (i4:5)",
        "get r1 53 Characters ()",
        "get ch1 2 Count ()",
        "call ch1 0 Item (i4:2)",
        "call c2_1 65535 Select ()",
        "get selection 401 Information (i4:3)",
        "get selection 401 Information (i4:6)",
        "call p1 324 Next (i4:1)",
        "get p2 202 OutlineLevel ()",
        "put window 25 DocumentMap (bool:0)",
    };
    // An exact comparison: an added, missing or moved call fails the test, so a change in how the
    // pass talks to Word needs this list changed too.
    EXPECT_EQ(result.calls, expected);
}

TEST(OutlinePass, KeepOutlineOffVisitsNothing)
{
    RecordingProgress progress;
    const PassResult result = RunPass(WordModel({{"Title\r", 1}}), 0, 0, &progress);
    EXPECT_EQ(result.xml, "<Outlines Level=\"0\" Num=\"0\" /></WordInfo>");
    // Not even a reset reaches the progress object when outlines are off, yet the empty element
    // above still gets its Level and Num.
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_EQ(result.calls.size(), 2u) << "only the set-up of the test";
}

TEST(OutlinePass, EmptyDocumentStillSwitchesTheDocumentMap)
{
    // With a count of 0 there is no first paragraph to ask for, but the pass still runs through to
    // its closing call on the window.
    const PassResult result = RunPass(WordModel({}));
    EXPECT_EQ(result.xml, "<Outlines Level=\"0\" Num=\"0\" /></WordInfo>");
    EXPECT_EQ(result.calls.back(), "put window 25 DocumentMap (bool:0)");
}

TEST(OutlinePass, AutomationErrorsEndThePass)
{
    // The failure is set on reading the text of r1. The paragraph has level 1 and is outside a
    // table, so the pass does get as far as that read.
    const std::string model = WordModel({{"Title\r", 1}},
                                        R"([{"object": "r1", "dispid": 0, "op": "get", "nth": 0, "code": -2147352567}])");
    // The set-up is written out here instead of calling RunPass, so that EXPECT_THROW covers the
    // pass alone; an error thrown while setting up cannot be taken for the expected one.
    auto host = CFakeHost::FromText(model);
    auto provider = CFakeHost::Provider(host);
    docinfo::DispatchDriver app(provider, provider->Create(u"Word.Application"));
    const docinfo::DispatchDriver doc = app.GetObject(3, "ActiveDocument");
    xmldom::CXmlDomDocument holder;
    const xmldom::CXMLDOMNode outlines = holder.CreateWithRoot(u"WordInfo").CreateChild(u"Outlines");
    docinfo::CWordInfoExtractor extractor;
    // The error leaves the pass as an exception and is not turned into a false result, so a caller
    // has to catch it. The progress object may be null, as here.
    EXPECT_THROW(docinfo::OutlinePass(nullptr, app, extractor, nullptr, doc, outlines, 1, 0),
                 platform::automation::AutomationError);
}

// The text unit's XML body written from its runs: read a page's units, write
// them, read what was written and compare the runs; xmllint and the schema
// description check the output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "WrittenXml.h"
#include "model/QuirGraphics.h"
#include "parts/BookMaker.h"
#include "parts/DocumentObject.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "serializers/SerializationFrame.h"
#include "serializers/TextUnitWriter.h"
#include "text/TextQuery.h"
#include "text/TextRuns.h"

namespace {

// The three page objects refer to units 21, 22 and 23, the IDs that kTexts defines in the page's
// resource part.
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="21"/><PageObject ID="52" BaseRef="22"/><PageObject ID="53" BaseRef="23"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// Units with every attribute, runs that inherit x and y, spacing, lines,
// escaped text, kerning and glyph transforms of one and of several glyphs.
const char kTexts[] =
    R"(<Text ID="21" Font="1" Size="10.5" Stroke="true" Fill="false" HScale="0.8" ReadDirection="90" CharDirection="270">)"
    R"(<TextCode x="10" y="20" CharDistance="6" CharSpace="-0.25" WordSpace="1.5" UnderLine="true">a\\b\000Ac&lt;</TextCode>)"
    R"(<TextCode x="30" DeleteLine="true">second</TextCode><TextCode y="44.125">third</TextCode></Text>)"
    R"(<Text ID="22" Font="1" Size="12"><CGTransform CodePosition="0" GlyphCount="2"><Glyphs>[12 7]</Glyphs>)"
    R"(<AdvancedPosition>[1 0.5 1.25 -2]</AdvancedPosition></CGTransform>)"
    R"(<CGTransform CodePosition="3" CodeCount="2"><Glyphs>[40]</Glyphs></CGTransform>)"
    R"(<TextCode x="1" y="2">fiabcd</TextCode>)"
    R"(<CGTransform CodePosition="1"><AdvancedPosition>[0 -3]</AdvancedPosition></CGTransform>)"
    R"(<TextCode x="1" y="30">xy</TextCode></Text>)"
    R"(<Text ID="23" Font="1" Size="9"><TextCode x="0" y="0">A<Kerning>-50</Kerning>BC<Kerning>20</Kerning>)"
    R"(<Kerning>5</Kerning>D</TextCode></Text>)";

// Wraps unit XML in a complete resource part. It declares font 1, which the units refer to, and
// serves for the hand-written texts as well as for what the writer produced, so both are read the
// same way.
std::string Resources(const std::string& texts)
{
    return R"(<Res BaseLoc="Res"><Fonts><Font ID="1" FontName="Arial"/></Fonts><Texts>)" + texts + "</Texts></Res>";
}

// Opens a one-page book around the given resources and keeps its page loaded for as long as the
// object lives. Units returned by Unit() belong to that book, so they must not be used after it is
// gone.
struct OpenUnits {
    explicit OpenUnits(const std::string& resources)
        : book(BookItems{{u"/__main.xml", BookMainHeader()},
                         {u"/Doc_0/Document.xml", OnePageDocument("0.35277777777777775", "0 0 200 200")},
                         {u"/Doc_0/Page_1/Content.xml", kPage},
                         {u"/Doc_0/Page_1/Res.xml", resources}})
    {
        // A book that did not open leaves page null. The destructor and Unit() both allow for
        // that, and the tests see it as a null page or unit.
        if (!book.Document())
            return;
        page = static_cast<CQuirPage*>(book.Document()->GetPage(1));
        if (page)
            page->EnsureLoaded(2);
    }
    // The body runs before the members are destroyed, so the page is given back while the book's
    // document still exists.
    ~OpenUnits()
    {
        if (page)
            book.Document()->ReleasePageObject(page);
    }
    // Finds a unit by ID and makes sure its runs are built, so callers can read FirstRun straight
    // away. The result is null when the page did not load, the ID is unknown or the resource is
    // not a text unit; dynamic_cast passes a null through.
    CQuirTextUnit* Unit(int32_t id) const
    {
        CQuirResourceObject* found =
            page && page->GetResourceContainer() ? LookupResource(page->GetResourceContainer(), 12, id) : nullptr;
        auto* unit = dynamic_cast<CQuirTextUnit*>(found);
        if (unit)
            EnsureTextRuns(*unit, nullptr);
        return unit;
    }
    OpenBook book;
    CQuirPage* page = nullptr;
};

// The body of one Text element with its ID, as the writer writes it.
std::string TextXml(CQuirTextUnit& unit, int32_t subset, int32_t version, int32_t* code)
{
    return Element(
        u"Text",
        [&](IXmlWriter* writer) {
            // The ID goes first because attributes have to be written before the element's
            // content, and a failure here is returned without writing the body.
            const int32_t id = WriteObjectIdAttribute(writer, unit.ID, nullptr);
            return id != 0 ? id : WriteTextUnitElement(unit, writer, subset, version);
        },
        code);
}

std::string Written(CQuirTextUnit& unit, int32_t subset = 3, int32_t version = 0x102)
{
    int32_t code = -1;
    std::string xml = TextXml(unit, subset, version, &code);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(code, 0) << xml;
    return xml;
}

// Compares two units by walking both run lists in step. A fatal assertion in here ends only this
// function, so the calling test carries on with its next unit.
void ExpectSameRuns(CQuirTextUnit& a, CQuirTextUnit& b)
{
    EXPECT_EQ(a.Font, b.Font);
    EXPECT_EQ(a.Size, b.Size);
    EXPECT_EQ(a.Stroke, b.Stroke);
    EXPECT_EQ(a.Fill, b.Fill);
    EXPECT_EQ(a.HScale, b.HScale);
    EXPECT_EQ(a.ReadDirection, b.ReadDirection);
    EXPECT_EQ(a.CharDirection, b.CharDirection);
    ASSERT_EQ(a.RunCount, b.RunCount);
    const TextRun* x = a.FirstRun.get();
    const TextRun* y = b.FirstRun.get();
    for (int32_t index = 0; x && y; ++index, x = x->next.get(), y = y->next.get()) {
        SCOPED_TRACE(index);
        EXPECT_EQ(x->x, y->x);
        EXPECT_EQ(x->y, y->y);
        EXPECT_EQ(x->hasCharDistance, y->hasCharDistance);
        EXPECT_EQ(x->charDistance, y->charDistance);
        EXPECT_EQ(x->charSpace, y->charSpace);
        EXPECT_EQ(x->wordSpace, y->wordSpace);
        EXPECT_EQ(x->underLine, y->underLine);
        EXPECT_EQ(x->deleteLine, y->deleteLine);
        EXPECT_EQ(x->text, y->text);
        // Fatal, because the loop below uses one size to index both vectors.
        ASSERT_EQ(x->kernings.size(), y->kernings.size());
        for (size_t k = 0; k < x->kernings.size(); ++k) {
            EXPECT_EQ(x->kernings[k].position, y->kernings[k].position);
            EXPECT_EQ(x->kernings[k].value, y->kernings[k].value);
        }
        // The cluster lists have to agree on being empty, and the loop then compares them up to
        // the shorter length. The count per cluster is fatal because it bounds the ClusterEntry
        // calls on both sides.
        ASSERT_EQ(x->clusters.empty(), y->clusters.empty());
        for (size_t c = 0; c < x->clusters.size() && c < y->clusters.size(); ++c) {
            ASSERT_EQ(x->ClusterCount(c), y->ClusterCount(c)) << c;
            for (int32_t g = 0; g < x->ClusterCount(c); ++g) {
                const GlyphEntry* p = x->ClusterEntry(c, g);
                const GlyphEntry* q = y->ClusterEntry(c, g);
                EXPECT_EQ(p->glyph, q->glyph);
                EXPECT_EQ(p->advanceDelta, q->advanceDelta);
                EXPECT_EQ(p->offsetAlong, q->offsetAlong);
                EXPECT_EQ(p->offsetAcross, q->offsetAcross);
            }
        }
    }
    // The loop stops as soon as one list ends. Both pointers being null shows that they ended
    // together, whatever the RunCount fields said.
    EXPECT_EQ(x, nullptr);
    EXPECT_EQ(y, nullptr);
}

// Element name -> its attribute names and child element names, from the
// schema description.
std::map<std::string, std::set<std::string>> SchemaNames()
{
    // Reads the description line by line: "element X" opens a block, "end" closes it, and the
    // first word of each line between them is stored under X. Lines starting with # are skipped.
    // Attribute names keep their leading @, which is how the test below looks them up.
    std::ifstream in(std::string(DRAVO_SOURCE_DIR) + "/base/schema/quir-schema.txt");
    std::map<std::string, std::set<std::string>> names;
    std::string line, element;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == "element")
            element = second;
        else if (first == "end")
            element.clear();
        else if (!element.empty() && !first.empty() && first[0] != '#')
            names[element].insert(first);
    }
    return names;
}

class TextUnitWriterTest : public ::testing::Test {};

TEST_F(TextUnitWriterTest, WrittenUnitsReadBackToTheSameRuns)
{
    // Must outlive the comparison with the copy further down, as the units taken from it are read
    // again there.
    OpenUnits source(Resources(kTexts));
    ASSERT_NE(source.page, nullptr);
    std::string texts;
    for (int32_t id : {21, 22, 23}) {
        CQuirTextUnit* unit = source.Unit(id);
        ASSERT_NE(unit, nullptr) << id;
        ASSERT_FALSE(unit->FirstRun == nullptr);
        texts += Written(*unit);
    }
    OpenUnits copy(Resources(texts));
    ASSERT_NE(copy.page, nullptr);
    for (int32_t id : {21, 22, 23}) {
        SCOPED_TRACE(id);
        CQuirTextUnit* a = source.Unit(id);
        CQuirTextUnit* b = copy.Unit(id);
        ASSERT_NE(b, nullptr) << texts;
        ExpectSameRuns(*a, *b);
    }
    // The second writing is the first.
    std::string again;
    // Equal runs could still be spelled in two ways; equal text shows that writing what was read
    // back changes nothing more.
    for (int32_t id : {21, 22, 23})
        again += Written(*copy.Unit(id));
    EXPECT_EQ(again, texts);

    // Well-formed, and every element and attribute is one the schema
    // description gives its parent.
    const std::string path = source.book.Folder() + "/texts.xml";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << Resources(texts);
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "'").c_str()), 0) << texts;
    const auto schema = SchemaNames();
    const std::regex attribute(" ([A-Za-z]+)=");
    std::vector<std::string> open;
    // Matches one tag: group 1 is the slash of an end tag, 2 the name, 3 the attributes and 4 the
    // slash of an empty element. Text cannot be taken for a tag, because a < in it is written as
    // &lt;.
    const std::regex any("<(/?)([A-Za-z]+)((?: [A-Za-z]+=\"[^\"]*\")*)(/?)>");
    for (auto it = std::sregex_iterator(texts.begin(), texts.end(), any); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[2];
        // The open vector works as a stack of enclosing elements. In A<Kerning>-50</Kerning>B,
        // Kerning is checked against TextCode and pushed, and its end tag pops it again.
        if ((*it)[1] == "/") {
            open.pop_back();
            continue;
        }
        if (!open.empty()) {
            // at() throws for an element that the description does not list, so an unknown parent
            // also fails the test.
            EXPECT_EQ(schema.at(open.back()).count(name), 1u) << open.back() << " > " << name;
        }
        const std::string attributes = (*it)[3];
        for (auto a = std::sregex_iterator(attributes.begin(), attributes.end(), attribute);
             a != std::sregex_iterator(); ++a)
            EXPECT_EQ(schema.at(name).count("@" + std::string((*a)[1])), 1u) << name << " @" << (*a)[1];
        // An empty element has no end tag to pop it, so it is never pushed.
        if ((*it)[4] != "/")
            open.push_back(name);
    }
    EXPECT_TRUE(open.empty());
}

TEST_F(TextUnitWriterTest, ValuesAreWrittenOnlyWhereTheyMatter)
{
    OpenUnits source(Resources(
        R"(<Text ID="21" Font="1" Size="10"><TextCode x="10" y="20" CharSpace="0.00005">ab</TextCode>)"
        R"(<TextCode x="30" y="20.00005" CharSpace="-0.0002" CharDistance="0.00001">cd</TextCode></Text>)"
        R"(<Text ID="22" Font="1" Size="10" HScale="1.5"><TextCode x="0" y="0" UnderLine="true">A<Kerning>7</Kerning>B</TextCode></Text>)"));
    CQuirTextUnit* unit = source.Unit(21);
    ASSERT_NE(unit, nullptr);
    // Small differences count as none: CharSpace 0.00005 and CharDistance 0.00001 are left out,
    // and y 20.00005 is taken as the 20 of the run before. CharSpace -0.0002 is large enough to be
    // written, although its printed form is rounded to -0.
    EXPECT_EQ(Written(*unit), R"(<Text ID="21" Font="1" Size="10"><TextCode x="10" y="20">ab</TextCode>)"
                              R"(<TextCode x="30" CharSpace="-0">cd</TextCode></Text>)");
    CQuirTextUnit* other = source.Unit(22);
    ASSERT_NE(other, nullptr);
    // The gates depend on subset and version together. Subset 3 loses the kerning at 1.1, where
    // the text closes up to AB. Subset 1 loses the underline at 1.1 but keeps it at 1.0, where
    // HScale is what goes.
    const struct {
        int32_t subset, version;
        const char* expected;
    } cases[] = {
        {3, 0x102, R"(HScale="1.5"><TextCode x="0" y="0" UnderLine="true">A<Kerning>7</Kerning>B</TextCode>)"},
        {3, 0x101, R"(HScale="1.5"><TextCode x="0" y="0" UnderLine="true">AB</TextCode>)"},
        {1, 0x101, R"(HScale="1.5"><TextCode x="0" y="0">AB</TextCode>)"},
        {1, 0x100, R"(Size="10"><TextCode x="0" y="0" UnderLine="true">AB</TextCode>)"},
    };
    for (const auto& c : cases) {
        const std::string xml = Written(*other, c.subset, c.version);
        EXPECT_NE(xml.find(c.expected), std::string::npos) << xml;
    }
}

TEST_F(TextUnitWriterTest, WhatTheGatesWouldLeaveOutOfTheDrawingIsNamed)
{
    OpenUnits source(Resources(
        R"(<Text ID="21" Font="1" Size="10" HScale="1.5"><TextCode x="0" y="0">A<Kerning>7</Kerning>B</TextCode></Text>)"
        R"(<Text ID="22" Font="1" Size="10"><TextCode x="0" y="0" DeleteLine="true">AB</TextCode></Text>)"
        R"(<Text ID="23" Font="1" Size="10" HScale="1.00001"><TextCode x="0" y="0">A<Kerning>0</Kerning></TextCode></Text>)"));
    // Unit 22 loses its strike line in subset 1 at 1.1 and 1.2, yet not at 1.0 or in subset 16.
    // Unit 23 has a scale of 1.00001 and a kerning of 0, which do not alter the drawing, so
    // nothing is named even where a real scale or kerning would be.
    const struct {
        int32_t id, subset, version;
        const char* lost;  // a word of the name, or null
    } cases[] = {
        {21, 3, 0x102, nullptr}, {21, 1, 0x102, nullptr},  {21, 16, 0x101, "kerning"}, {21, 8, 0x100, "scale"},
        {22, 1, 0x100, nullptr}, {22, 16, 0x101, nullptr}, {22, 1, 0x101, "strike"},   {22, 1, 0x102, "strike"},
        {23, 1, 0x100, nullptr}, {23, 16, 0x101, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.subset << " " << c.version);
        CQuirTextUnit* unit = source.Unit(c.id);
        ASSERT_NE(unit, nullptr);
        const char16_t* lost = TextUnitDrawingLeftOut(*unit, c.subset, c.version);
        if (!c.lost) {
            EXPECT_EQ(lost, nullptr);
            continue;
        }
        ASSERT_NE(lost, nullptr);
        const std::u16string name(lost);
        // Copying UTF-16 units one by one into chars keeps the text only for ASCII, which is
        // enough for the words searched here.
        EXPECT_NE(std::string(name.begin(), name.end()).find(c.lost), std::string::npos);
    }
}

TEST_F(TextUnitWriterTest, UnitsWithoutFontOrSizeAreRefused)
{
    OpenUnits source(Resources(R"(<Text ID="21" Font="1" Size="10"><TextCode x="0" y="0">a</TextCode></Text>)"));
    CQuirTextUnit* unit = source.Unit(21);
    ASSERT_NE(unit, nullptr);
    int32_t code = 0;
    // The null writer is passed directly, since TextXml supplies one of its own.
    EXPECT_EQ(WriteTextUnitElement(*unit, nullptr, 3, 0x102), 5);
    unit->Size = 0;
    TextXml(*unit, 3, 0x102, &code);
    EXPECT_EQ(code, 1032);
    // The size is restored first, so that the missing font is the only thing left to refuse and
    // 1030 cannot be mistaken for a size error.
    unit->Size = 10;
    unit->Font = 0;
    TextXml(*unit, 3, 0x102, &code);
    EXPECT_EQ(code, 1030);
}

TEST_F(TextUnitWriterTest, EditedRunsAreWhatIsWritten)
{
    OpenUnits source(Resources(R"(<Text ID="21" Font="1" Size="10"><TextCode x="0" y="0">old</TextCode></Text>)"));
    CQuirTextUnit* unit = source.Unit(21);
    ASSERT_NE(unit, nullptr);
    IQuirTextEdit* edit = TextEditOf(*unit);
    ASSERT_NE(edit, nullptr);
    TextRunInfo info{5, 6, u"new", 1, 4, 0, 0, 0, 0, {}, nullptr};
    // Appending comes before removing, so the unit is never without a run. The new run goes to the
    // end, which leaves index 0 pointing at the old one.
    ASSERT_EQ(edit->AppendRun(&info), 0);
    ASSERT_EQ(edit->RemoveRun(0), 0);
    // The unit was read with the text "old", so finding "new" shows that the writer works from the
    // current runs and not from the XML that was loaded. The 4 given to AppendRun comes out as
    // CharDistance.
    EXPECT_NE(Written(*unit).find(R"(<TextCode x="5" y="6" CharDistance="4">new</TextCode>)"), std::string::npos);
}

}  // namespace

// Pages of a book drawn in a unit twice the document's inserted: the copies
// (and the template page they draw) are written twice as large, with their
// links and action regions, so each draws and is hit as its source page;
// the saved book reads soundly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BookItemXPath.h"
#include "EditSession.h"
#include "ImageCompare.h"
#include "ScaledRegion.h"
#include "TestBooks.h"
#include "parts/DocumentEdit.h"
#include "parts/FileObject.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

const char kMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID></DocInfo>)"
    R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

// A unit of one pixel at 96 dpi, pages of 120 x 90 units.
const char kTargetRoot[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>40</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 120 90</PhysicalBox><ApplicationBox>0 0 120 90</ApplicationBox>)"
    R"(<ContentBox>0 0 120 90</ContentBox></PageArea></CommonData><Pages><PageSet Count="1">)"
    R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages></Document>)";

// Two pixels a unit, pages of 60 x 45 units: page 1 gives its own area,
// page 2 takes the document's; both draw the template page.
const char kSourceRoot[] =
    R"(<Document><CommonData><DefaultUnit>0.5291666667</DefaultUnit><MaxUnitID>40</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 60 45</PhysicalBox><ApplicationBox>0 0 60 45</ApplicationBox>)"
    R"(<ContentBox>0 0 60 45</ContentBox></PageArea>)"
    R"(<TemplatePage ID="30" BaseLoc="Tpl_1/Content.xml" Name="band" ZOrderType="Background"/></CommonData>)"
    R"(<Pages><PageSet Count="2" Template="30"><Page ID="3" BaseLoc="Page_1/Content.xml"/>)"
    R"(<Page ID="4" BaseLoc="Page_2/Content.xml"/></PageSet></Pages></Document>)";

const char kResources[] =
    R"(<Res BaseLoc="Res"><ColorSpaces><ColorSpace ID="19" Type="RGB"/></ColorSpaces><DrawParams>)"
    R"(<DrawParam ID="21"><FillColor Value="[R 255 0 0]"/><StrokeColor Value="[R 0 0 255]"/><Width>2</Width>)"
    R"(</DrawParam></DrawParams><Paths>)"
    R"(<Path ID="22" Fill="true" Stroke="false"><AbbreviatedData>R 5 5 15 10</AbbreviatedData></Path>)"
    R"(<Path ID="23" Stroke="true"><AbbreviatedData>S 5 30 L 50 30</AbbreviatedData></Path>)"
    R"(</Paths><Shadings><AxialShd ID="24" StartPoint="25 5" EndPoint="55 5"><ColorSpace>19</ColorSpace>)"
    R"(<StartColor Value="[R 255 255 0]"/><EndColor Value="[R 0 128 0]"/></AxialShd></Shadings></Res>)";

// `actions` at the end of the page part.
std::string SourcePage(bool ownArea, const char* actions = "")
{
    return std::string("<Page>") +
           (ownArea ? "<Area><PhysicalBox>0 0 60 45</PhysicalBox><ApplicationBox>0 0 60 45</ApplicationBox></Area>"
                    : "") +
           R"(<PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="5">)"
           R"(<PageObject ID="6" BaseRef="22" DrawParam="21"/><PageObject ID="7" BaseRef="23" DrawParam="21"/>)"
           R"(<PageObject ID="8" BaseRef="24" CTM="[1 0 0 1 0 10]"/></PageBlock></Layer></Content>)" + actions +
           "</Page>";
}

// A link to the second page's point (10, 20).
const char kLink[] =
    R"(<Actions><Action Event="LMD"><Goto><Dest PageNum="2" Type="XYZ" Left="10" Top="20"/></Goto></Action></Actions>)";

// `actions` at the end of the template page part.
std::string TemplatePage(const char* actions = "")
{
    return std::string(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="31">)"
                       R"(<PageObject ID="32" BaseRef="20" DrawParam="19"/></PageBlock></Layer></Content>)") +
           actions + "</Page>";
}

const char kTemplateResources[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="19"><FillColor Value="[R 160 160 160]"/></DrawParam>)"
    R"(</DrawParams><Paths><Path ID="20" Fill="true" Stroke="false"><AbbreviatedData>R 0 38 60 4</AbbreviatedData>)"
    R"(</Path></Paths></Res>)";

class InsertScaledPagesTest : public TestBookFolder {
protected:
    // A book of one page in the document's unit.
    std::u16string Target()
    {
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", kTargetRoot},
                         {u"/Doc_0/Page_1/Content.xml", "<Page/>"}});
    }
    // Two pages in twice the unit, the first with `actions`, the template
    // page with `templateActions`.
    std::u16string Source(const char* actions, const char* templateActions = "")
    {
        return MakeBook({{u"/__main.xml", kMain},
                         {u"/Doc_0/Document.xml", kSourceRoot},
                         {u"/Doc_0/Page_1/Content.xml", SourcePage(true, actions)},
                         {u"/Doc_0/Page_1/Res.xml", kResources},
                         {u"/Doc_0/Page_2/Content.xml", SourcePage(false)},
                         {u"/Doc_0/Page_2/Res.xml", kResources},
                         {u"/Doc_0/Tpl_1/Content.xml", TemplatePage(templateActions)},
                         {u"/Doc_0/Tpl_1/Res.xml", kTemplateResources}});
    }
};

std::string Utf8(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST_F(InsertScaledPagesTest, PagesOfAnotherUnitDrawAsTheirSourcePages)
{
    const std::u16string book = Target();
    const std::u16string source = Source(kLink);
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        const QuirInsertPagesRequest request{2, source.c_str(), 1, 2};
        ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0)
            << Utf8(static_cast<CQuirDocumentEdit*>(session.edit)->GetMissingWriter());
        EXPECT_EQ(session.document->PageCount(), 3);
        EXPECT_EQ(session.edit->Save(0), 0);
    }
    const std::string path = Utf8(book);
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + path + "' >/dev/null").c_str()),
              0)
        << "the independent reader finds the book sound";
    for (const char* page : {"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml", "/Doc_0/Ins_1/Doc_0/Page_2/Content.xml"}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(BookItemXPath(path, page, "string(/Page/Area/PhysicalBox)"), "0 0 120 90")
            << "the page's area, its own or the source document's, scaled";
        EXPECT_EQ(BookItemXPath(path, page, "string(//PageObject[@ID=\"48\"]/@CTM)"), "[2 0 0 2 0 20]");
    }
    const std::string dest = BookItemXPath(path, "/Doc_0/Ins_1/Doc_0/Page_1/Content.xml",
                                           "concat(//Dest/@PageNum, \" \", //Dest/@Left, \" \", //Dest/@Top)");
    EXPECT_EQ(dest, "3 20 40") << "the link lands on the copy of page 2 at the scaled point";
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Ins_1/Doc_0/Tpl_1/Content.xml", "string(//PageObject/@CTM)"),
              "[2 0 0 2 0 0]")
        << "the template page is scaled too";

    EditSession original(source);
    EditSession saved(book);
    ASSERT_TRUE(original.document && saved.document);
    for (int32_t page : {1, 2}) {
        SCOPED_TRACE(page);
        const std::string expected = Path("source" + std::to_string(page) + ".ppm");
        const std::string inserted = Path("inserted" + std::to_string(page) + ".ppm");
        ASSERT_TRUE(RenderToPpm(original.document, page, 96, expected));
        ASSERT_TRUE(RenderToPpm(saved.document, page + 1, 96, inserted));
        const PpmPicture picture = ReadPpm(inserted);
        ASSERT_EQ(picture.width, 120);
        int red = 0;
        for (int y = 10; y < 30; ++y)
            for (int x = 10; x < 40; ++x)
                red += picture.At(x, y) == 0xFF0000u;
        EXPECT_GT(red, 500) << "the filled rectangle at twice its units";
        EXPECT_GE(Similarity(expected, inserted), 0.995);
    }
}

// The regions of a page's and its template page's actions are paths in
// page coordinates: written twice as large with the page, so that after the
// save the copy's action is hit where the source's is, at twice the units,
// and not at the source's own numbers.
TEST_F(InsertScaledPagesTest, ActionRegionsScaleWithTheirPages)
{
    const std::u16string book = Target();
    const std::u16string source = Source(kRegionActions, kRegionActions);
    {
        EditSession session(book);
        ASSERT_TRUE(session.edit);
        const QuirInsertPagesRequest request{2, source.c_str(), 1, 1};
        ASSERT_EQ(session.edit->InsertPagesFromFile(&request), 0)
            << Utf8(static_cast<CQuirDocumentEdit*>(session.edit)->GetMissingWriter());
        EXPECT_EQ(session.edit->Save(0), 0);
    }
    const std::string path = Utf8(book);
    EXPECT_EQ(std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + path + "' >/dev/null").c_str()),
              0);
    for (const char* part : {"/Doc_0/Ins_1/Doc_0/Page_1/Content.xml", "/Doc_0/Ins_1/Doc_0/Tpl_1/Content.xml"})
        for (const RegionValue& expected : kDoubledRegion)
            EXPECT_EQ(BookItemXPath(path, part, expected.xpath), expected.value) << part << " " << expected.xpath;

    EditSession saved(book);
    ASSERT_TRUE(saved.document);
    struct Probe {
        double x, y;
        bool holds;
    };
    // The source's region holds (20, 25): the copy's holds (40, 50).
    for (const Probe& probe : {Probe{40, 50, true}, Probe{50, 45, true}, Probe{20, 25, false}, Probe{80, 50, false},
                               Probe{40, 75, false}}) {
        SCOPED_TRACE(std::to_string(probe.x) + " " + std::to_string(probe.y));
        EXPECT_EQ(PageRegionHolds(saved.document, 2, probe.x, probe.y), probe.holds);
    }
    EditSession original(source);
    ASSERT_TRUE(original.document);
    EXPECT_TRUE(PageRegionHolds(original.document, 1, 20, 25)) << "the source keeps its region";
    EXPECT_FALSE(PageRegionHolds(original.document, 1, 40, 50));
}

}  // namespace

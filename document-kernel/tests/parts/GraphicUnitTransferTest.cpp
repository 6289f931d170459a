// Page objects copied and moved between pages through the document's editing
// interface: the book saved, read back, drawn, its page parts checked with
// xmllint and the package with the independent reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "serializers/TimeLineSteps.h"
#include "zem/QuirDocument.h"
#include "zem/QuirPage.h"

namespace {

// MaxUnitID is 90, above the IDs used in the pages and resources below, so an ID given to a copy
// can be recognised by being greater than 90.
const char kTwoPages[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(</CommonData><Pages><PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
    R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet></Pages></Document>)";

// A red rectangle (10, 10)-(40, 30) and a composite unit of a blue one at (60, 40).
const char kFirstPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/><PageObject ID="52" BaseRef="70" CTM="[1 0 0 1 60 40]"/>)"
    R"(</PageBlock></Layer></Content></Page>)";
// Path 3 is x, y, width and height: 10 10 30 20 covers (10, 10) to (40, 30), so the point (20, 15)
// probed by the tests is red. Path 73 is drawn by unit 70 at the origin, and the CTM of object 52
// moves it to (60, 40), clear of that point.
const char kFirstResources[] =
    R"(<Res><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam>)"
    R"(<DrawParam ID="5"><FillColor Value="[R 0 0 255]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path>)"
    R"(<Path ID="73" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 20 20</AbbreviatedData></Path></Paths>)"
    R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="20" Height="20"><Content><Layer>)"
    R"(<PageBlock ID="71"><PageObject ID="72" BaseRef="73" DrawParam="5"/></PageBlock></Layer></Content>)"
    R"(</CompositeGraphicUnit></CompositeGraphicUnits></Res>)";
// An empty page without resources of its own.
const char kSecondPage[] = R"(<Page><Content><Layer><PageBlock ID="60"/></Layer></Content></Page>)";

constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kWhite = 0xFFFFFFu;

// The first page can be replaced so that a test may add a timeline or a layer to it; the rest of
// the book stays the same.
BookItems TwoPageBook(const std::string& firstPage = kFirstPage)
{
    return {{u"/__main.xml", BookMainHeader()},
            {u"/Doc_0/Document.xml", kTwoPages},
            {u"/Doc_0/Page_1/Content.xml", firstPage},
            {u"/Doc_0/Page_1/Res.xml", kFirstResources},
            {u"/Doc_0/Page_2/Content.xml", kSecondPage}};
}

std::string BookPath(const OpenBook& book) { return book.Folder() + "/book.quir"; }

bool PackageSound(const std::string& book)
{
    // The reader's output is thrown away; an exit status of 0 is what counts as sound.
    return std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + book + "' >/dev/null").c_str()) ==
           0;
}

// The colour at (x, y) of each page of the saved book, read afresh.
std::vector<uint32_t> SavedColours(const OpenBook& book, int x, int y)
{
    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* document = ReopenBook(book, file);
    std::vector<uint32_t> colours;
    // The empty list cannot equal the two colours a test expects, so a book that fails to open
    // fails the comparison.
    if (!document)
        return colours;
    for (int32_t page = 1; page <= 2; ++page) {
        std::vector<uint32_t> pixels;
        EXPECT_EQ(DrawPage(document, page, pixels), 0);
        colours.push_back(Rgb(pixels, x, y));
    }
    // The document belongs to the local file object and has to be released before that object goes
    // out of scope.
    file.ReleaseDocument(document);
    return colours;
}

class GraphicUnitTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_book = std::make_unique<OpenBook>(TwoPageBook());
        ASSERT_NE(m_book->Document(), nullptr);
        // CastTo hands out the editing interface by number, and the cast has to match it; 108 is
        // the one for IQuirDocumentEdit.
        m_edit = static_cast<IQuirDocumentEdit*>(m_book->Document()->CastTo(108));
        ASSERT_NE(m_edit, nullptr);
        m_first = m_book->Document()->GetPage(1);
        m_second = m_book->Document()->GetPage(2);
        ASSERT_NE(m_first, nullptr);
        ASSERT_NE(m_second, nullptr);
    }
    void TearDown() override
    {
        // The pointers may be null when SetUp stopped early or when a test has released the pages
        // itself, so they are checked before release.
        if (m_first)
            m_book->Document()->ReleasePageObject(m_first);
        if (m_second)
            m_book->Document()->ReleasePageObject(m_second);
    }
    // Queries the book on disk, not the open document, so a test has to call Save first to see its
    // changes.
    std::string SecondPage(const char* xpath) const
    {
        return BookItemXPath(BookPath(*m_book), "/Doc_0/Page_2/Content.xml", xpath);
    }

    // Owns the document the three raw pointers below come from; the pages are given back in
    // TearDown while the book is still open.
    std::unique_ptr<OpenBook> m_book;
    IQuirDocumentEdit* m_edit = nullptr;
    IQuirPage* m_first = nullptr;
    IQuirPage* m_second = nullptr;
};

TEST_F(GraphicUnitTransferTest, CloneAddsACopyWithANewIdAndRegistersItsResources)
{
    IQuirObject* red = m_first->GetObjectByID(51);
    ASSERT_NE(red, nullptr);
    IQuirObject* copy = m_edit->CloneGraphicUnit(1, red, 2);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, red);
    auto* placed = dynamic_cast<CQuirPageObject*>(copy);
    ASSERT_NE(placed, nullptr);
    // The copy still refers to path 3: the object is duplicated, the resource is shared.
    EXPECT_EQ(placed->BaseRef, 3);
    // New IDs start above the MaxUnitID of 90, so the copy cannot clash with an object on either
    // page.
    EXPECT_GT(placed->ID, 90);
    EXPECT_EQ(m_second->GetObjectByID(placed->ID), copy);
    EXPECT_EQ(m_first->GetObjectByID(51), red);
    ASSERT_EQ(m_edit->Save(0), 0);

    EXPECT_EQ(SavedColours(*m_book, 20, 15), (std::vector<uint32_t>{kRed, kRed}));
    EXPECT_EQ(SecondPage("count(//PageObject)"), "1");
    EXPECT_EQ(SecondPage("string(//PageObject/@BaseRef)"), "3");
    EXPECT_EQ(SecondPage("string(//PageObject/@DrawParam)"), "2");
    const std::string newId = SecondPage("string(//PageObject/@ID)");
    EXPECT_GT(std::atoi(newId.c_str()), 90) << newId;
    // The second page had no PageRes at first; without one the references to path 3 and draw
    // parameter 2 could not be resolved there.
    EXPECT_EQ(SecondPage("count(/Page/PageRes)"), "1");
    EXPECT_TRUE(PackageSound(BookPath(*m_book)));
}

TEST_F(GraphicUnitTransferTest, MoveTakesTheObjectOffItsPageKeepingItsId)
{
    IQuirObject* red = m_first->GetObjectByID(51);
    ASSERT_NE(red, nullptr);
    // A move hands back the same object, not a copy, so both its pointer and its ID 51 are kept.
    EXPECT_EQ(m_edit->MoveGraphicUnit(1, red, 2), red);
    EXPECT_EQ(m_first->GetObjectByID(51), nullptr);
    EXPECT_EQ(m_second->GetObjectByID(51), red);
    ASSERT_EQ(m_edit->Save(0), 0);

    // Nothing else covers (20, 15) on the first page, so it turns white once the rectangle has
    // left.
    EXPECT_EQ(SavedColours(*m_book, 20, 15), (std::vector<uint32_t>{kWhite, kRed}));
    EXPECT_EQ(SecondPage("string(//PageObject/@ID)"), "51");
    EXPECT_EQ(BookItemXPath(BookPath(*m_book), "/Doc_0/Page_1/Content.xml", "count(//PageObject[@ID=51])"), "0");
    EXPECT_TRUE(PackageSound(BookPath(*m_book)));
}

TEST_F(GraphicUnitTransferTest, RemovingTheSourcePageKeepsTheResourcesTheOtherPageUses)
{
    ASSERT_NE(m_edit->MoveGraphicUnit(1, m_first->GetObjectByID(51), 2), nullptr);
    ASSERT_EQ(m_edit->Save(0), 0);
    m_book->Document()->ReleasePageObject(m_first);
    m_book->Document()->ReleasePageObject(m_second);
    // The pages are released before RemovePages; clearing the pointers keeps TearDown from
    // releasing them a second time.
    m_first = m_second = nullptr;
    ASSERT_EQ(m_edit->RemovePages(1, 1), 0);
    ASSERT_EQ(m_edit->Save(0), 0);

    CQuirFile file(u"/nonexistent", nullptr);
    IQuirDocument* document = ReopenBook(*m_book, file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->PageCount(), 1);
    std::vector<uint32_t> pixels;
    // Page 1 is now the former second page, and it can show red only if path 3 and its colour were
    // kept.
    EXPECT_EQ(DrawPage(document, 1, pixels), 0);
    EXPECT_EQ(Rgb(pixels, 20, 15), kRed);
    file.ReleaseDocument(document);
    // The resource part lies in the folder of the removed page but stays in the package, because
    // the moved object still refers to it.
    EXPECT_EQ(BookItemXPath(BookPath(*m_book), "/Doc_0/Page_1/Res.xml", "count(//Path[@ID=3])"), "1");
    EXPECT_TRUE(PackageSound(BookPath(*m_book)));
}

TEST(GraphicUnitAnimationTest, AnObjectThePagesTimelineAnimatesIsCopiedButNotMoved)
{
    std::string page(kFirstPage);
    // The 7 is the length of "</Page>", so the timeline goes in just before the closing tag. It
    // animates object 51 on a click.
    page.insert(page.size() - 7, R"(<TimeLine ID="80"><Animation RefIDList="[51]" Trigger="Click">)"
                                 R"(<SimpleAnimation AttributeName="_Offset" From="0 0" To="40 0" Duration="1")"
                                 R"( RepeatCount="1"/></Animation></TimeLine>)");
    OpenBook book(TwoPageBook(page));
    ASSERT_NE(book.Document(), nullptr);
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    IQuirPage* face = book.Document()->GetPage(1);
    auto* first = dynamic_cast<CQuirPage*>(face);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->EnsureLoaded(2), 0);
    ASSERT_NE(first->GetPart()->TimeLine, nullptr);
    CQuirTimeLinePlayer player(*first->GetPart()->TimeLine, first->GetPart()->Content.get());
    // One step means that the player accepts the timeline, so the refusal below is tested against
    // a working animation.
    ASSERT_EQ(player.GetStepCount(), 1);

    IQuirObject* red = first->GetObjectByID(51);
    // The timeline of the first page refers to 51 by ID, so taking the object away would leave the
    // animation without its target. A copy leaves the source where it is and is allowed.
    EXPECT_EQ(edit->MoveGraphicUnit(1, red, 2), nullptr);
    EXPECT_EQ(first->GetObjectByID(51), red);
    EXPECT_NE(edit->CloneGraphicUnit(1, red, 2), nullptr);
    book.Document()->ReleasePageObject(face);
}

TEST(GraphicUnitLayerTest, TheCopyGoesIntoALayerOfTheSourcesType)
{
    std::string page(kFirstPage);
    // The 17 is the length of "</Content></Page>", so the new layer becomes the last one inside
    // Content. Its object draws path 3 shifted down by 40, at (10, 50) to (40, 70).
    page.insert(page.size() - 17, R"(<Layer Type="Background"><PageBlock ID="54">)"
                                  R"(<PageObject ID="53" BaseRef="3" DrawParam="2" CTM="[1 0 0 1 0 40]"/>)"
                                  R"(</PageBlock></Layer>)");
    OpenBook book(TwoPageBook(page));
    ASSERT_NE(book.Document(), nullptr);
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    IQuirPage* first = book.Document()->GetPage(1);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(edit->CloneGraphicUnit(1, first->GetObjectByID(53), 2), nullptr);
    book.Document()->ReleasePageObject(first);
    ASSERT_EQ(edit->Save(0), 0);
    // The layer that the second page started with has no Type, so a count of 1 shows that the copy
    // was put into a Background layer instead of that one.
    EXPECT_EQ(BookItemXPath(BookPath(book), "/Doc_0/Page_2/Content.xml",
                            "count(//Layer[@Type=\"Background\"]//PageObject[@BaseRef=3])"),
              "1");
}

TEST_F(GraphicUnitTransferTest, MoveWithinOnePageLeavesTheObjectInPlace)
{
    IQuirObject* red = m_first->GetObjectByID(51);
    // Source and target are the same page: the call succeeds and returns the object, which must
    // neither vanish nor appear twice.
    EXPECT_EQ(m_edit->MoveGraphicUnit(1, red, 1), red);
    EXPECT_EQ(m_first->GetObjectByID(51), red);
}

TEST_F(GraphicUnitTransferTest, RefusedRequestsChangeNothing)
{
    IQuirObject* red = m_first->GetObjectByID(51);
    IQuirObject* composite = m_first->GetObjectByID(52);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(composite, nullptr);
    struct Case {
        const char* name;
        int32_t from;
        IQuirObject* object;
        int32_t to;
    };
    // The page numbers run from 1 to 2, so 0, -1 and 3 lie outside on either side. In "object of
    // another page" the object is real but sits on page 1, not on the page given as its source.
    const Case cases[] = {
        {"composite unit", 1, composite, 2},
        {"no object", 1, nullptr, 2},
        {"object of another page", 2, red, 1},
        {"page 0", 0, red, 2},
        {"target past the end", 1, red, 3},
        {"negative target", 1, red, -1},
        {"source past the end", 3, red, 2},
    };
    // Copy and move are both tried with each case, since they share the same refusals.
    for (const Case& c : cases) {
        EXPECT_EQ(m_edit->CloneGraphicUnit(c.from, c.object, c.to), nullptr) << c.name;
        EXPECT_EQ(m_edit->MoveGraphicUnit(c.from, c.object, c.to), nullptr) << c.name;
    }
    EXPECT_EQ(m_first->GetObjectByID(51), red);
    EXPECT_EQ(m_first->GetObjectByID(52), composite);
    ASSERT_EQ(m_edit->Save(0), 0);
    EXPECT_EQ(SavedColours(*m_book, 20, 15), (std::vector<uint32_t>{kRed, kWhite}));
    EXPECT_EQ(SecondPage("count(//PageObject)"), "0");
    // No PageRes was added either, so a refused request stops before it registers resources with
    // the target page.
    EXPECT_EQ(SecondPage("count(/Page/PageRes)"), "0");
}

}  // namespace

// Enumerators over a page's objects by kind and the extraction record lists,
// over text units placed by fixed character distances (one unit is a point).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BookMaker.h"
#include "fonts/FontCache.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "zem/QuirPage.h"
#include "zem/QuirPageEnumerators.h"

namespace {

// A text unit of two runs, a path, a second text unit moved down by its CTM.
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="61" BaseRef="21"/><PageObject ID="62" BaseRef="3"/>)"
    R"(<PageObject ID="63" BaseRef="22" CTM="[1 0 0 1 0 40]"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// Each character advances 6, the last one included, so a run ends at x + 6 * count: "exam-" spans
// 10 to 40 and "ple" 10 to 28. The path's R takes x, y, width and height.
const char kResources[] =
    R"(<Res BaseLoc="Res"><Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path></Paths>)"
    R"(<Texts><Text ID="21" Font="1" Size="10"><TextCode x="10" y="20" CharDistance="6">exam-</TextCode>)"
    R"(<TextCode x="10" y="40" CharDistance="6">ple</TextCode></Text>)"
    R"(<Text ID="22" Font="2" Size="12"><TextCode x="10" y="60" CharDistance="6">bold</TextCode></Text>)"
    R"(</Texts></Res>)";

const char kEmptyPage[] = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer/></Content></Page>)";

// Each test calls Open first and uses m_page only after that. The helpers turn enumerators and
// record lists into vectors, so a whole walk is compared in one expectation.
class PageEnumeratorsTest : public OnePageBookTest {
protected:
    void Open(const char* page)
    {
        OpenTextPage(page, kResources);
    }
    // Drains the enumerator and leaves it at its end, so a second walk needs Reset first. The
    // result holds the page's own object pointers, which is why it can be compared by identity
    // with GetObjectByID.
    std::vector<IQuirObject*> Walk(IZemObjectEnumerator* walk)
    {
        std::vector<IQuirObject*> found;
        while (IQuirObject* object = walk->Next())
            found.push_back(object);
        return found;
    }
    std::vector<IQuirObject*> Objects(std::initializer_list<int32_t> ids)
    {
        std::vector<IQuirObject*> out;
        for (int32_t id : ids)
            out.push_back(m_page->GetObjectByID(id));
        return out;
    }
    // The cast is unchecked, so pass only lists of text records. A null list gives an empty
    // vector.
    static std::vector<QuirTextRecord> TextRecords(QuirExtractRecord* list)
    {
        std::vector<QuirTextRecord> out;
        for (; list; list = list->next)
            out.push_back(*static_cast<QuirTextRecord*>(list->record));
        return out;
    }
};

TEST_F(PageEnumeratorsTest, ObjectEnumeratorsWalkByKindInDrawingOrder)
{
    Open(kPage);
    // Kind 0 selects every object, 12 the two texts and 13 the path; 15 matches nothing on this
    // page and must give an empty walk, not a null enumerator.
    const struct {
        int32_t kind;
        std::vector<int32_t> ids;
    } cases[] = {{0, {61, 62, 63}}, {12, {61, 63}}, {13, {62}}, {15, {}}};
    for (const auto& c : cases) {
        std::vector<IQuirObject*> expected;
        for (int32_t id : c.ids)
            expected.push_back(m_page->GetObjectByID(id));
        // All three enumerators exist before the first iteration runs, so they also have to work
        // side by side on one page.
        for (IZemObjectEnumerator* walk : {m_page->NewObjectEnumerator(c.kind), m_page->NewFlatObjectEnumerator(c.kind),
                                           m_page->NewDeepObjectEnumerator(c.kind)}) {
            ASSERT_NE(walk, nullptr);
            EXPECT_EQ(Walk(walk), expected) << c.kind;
            // The walk above ended at null; Reset must bring back the same objects in the same
            // order.
            walk->Reset();
            EXPECT_EQ(Walk(walk), expected) << c.kind;
            m_page->ReleaseObjectEnumerator(walk);
        }
    }
    IZemTextUnitEnumerator* texts = m_page->NewTextEnumerator();
    ASSERT_NE(texts, nullptr);
    QuirTextRecord record{};
    EXPECT_EQ(texts->FillRecord(&record), 1);  // before the first
    EXPECT_EQ(Walk(texts), Objects({61, 63}));
    m_page->ReleaseTextEnumerator(texts);
    IZemPathEnumerator* paths = m_page->NewPathEnumerator();
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(Walk(paths), Objects({62}));
    m_page->ReleasePathEnumerator(paths);
    IZemImageEnumerator* images = m_page->NewImageEnumerator();
    ASSERT_NE(images, nullptr);
    // A page without images still gives an enumerator, which ends at once.
    EXPECT_EQ(images->Next(), nullptr);
    m_page->ReleaseImageEnumerator(images);
}

TEST_F(PageEnumeratorsTest, TextEnumeratorsGiveUnitsAndRunsWithTheirBoxes)
{
    Open(kPage);
    IZemTextUnitEnumerator* texts = m_page->NewTextEnumerator();
    ASSERT_NE(texts, nullptr);
    ASSERT_NE(texts->Next(), nullptr);
    float matrix[6];
    // Element 5 is the vertical shift. Unit 61 has no CTM, so it stays 0.
    texts->GetMatrix(matrix);
    EXPECT_EQ(matrix[5], 0.0f);
    ASSERT_EQ(texts->GetRunCount(), 2);
    QuirTextRecord record{};
    // Valid run indexes here are 0 and 1; one past the last gives 5, unlike the 1 returned when
    // there is no current unit.
    EXPECT_EQ(texts->FillRunRecord(2, &record), 5);
    ASSERT_EQ(texts->FillRunRecord(1, &record), 0);
    EXPECT_EQ(std::u16string(record.text, size_t(record.length)), u"ple");
    EXPECT_EQ(record.run, 1);
    EXPECT_EQ(record.box.left, 10.0);
    EXPECT_EQ(record.box.right, 28.0);
    EXPECT_GT(record.box.bottom, 40.0);  // the descent below the baseline
    // Copied out because the next fill overwrites the same record.
    const QuirRect second = record.box;
    ASSERT_EQ(texts->FillRunRecord(0, &record), 0);
    const QuirRect first = record.box;
    EXPECT_EQ(first.right, 40.0);
    // The unit's box holds both runs.
    ASSERT_EQ(texts->FillRecord(&record), 0);
    // Run texts are joined with no separator, and the hyphen at the break is kept.
    EXPECT_EQ(std::u16string(record.text, size_t(record.length)), u"exam-ple");
    // Left and right come from the wider first run, top from the first run and bottom from the
    // second.
    EXPECT_EQ((std::vector<double>{record.box.left, record.box.top, record.box.right, record.box.bottom}),
              (std::vector<double>{10, first.top, 40, second.bottom}));
    EXPECT_EQ(record.objectId, 61);
    EXPECT_EQ(record.fontId, 1);
    EXPECT_EQ(record.size, 10.0);
    ASSERT_NE(texts->Next(), nullptr);
    texts->GetMatrix(matrix);
    EXPECT_EQ(matrix[5], 40.0f);
    ASSERT_EQ(texts->FillRecord(&record), 0);
    EXPECT_EQ(record.objectId, 63);
    // The baseline is 60 + 40 = 100. The descent measured on the second run at size 10 is scaled
    // by 12 / 10, which holds only while both fonts resolve to the same relative descent.
    EXPECT_NEAR(record.box.bottom, 100 + (second.bottom - 40) * 1.2, 1e-9);  // moved by the CTM, size 12
    EXPECT_EQ(texts->Next(), nullptr);
    // Past the end there is no current unit, so filling fails as it does before the first Next and
    // the run count drops to 0.
    EXPECT_EQ(texts->FillRecord(&record), 1);
    EXPECT_EQ(texts->GetRunCount(), 0);
    m_page->ReleaseTextEnumerator(texts);
}

TEST_F(PageEnumeratorsTest, RecordListsFollowTheEnumeratorsAndAreReplaced)
{
    Open(kPage);
    EXPECT_EQ(m_page->GetTextRunRecords(nullptr), 5);
    QuirExtractRecord* units = nullptr;
    // This call gives one record per text unit; GetTextLineRecords below gives one per run, hence
    // two records here and three there.
    ASSERT_EQ(m_page->GetTextRunRecords(&units), 0);
    std::vector<QuirTextRecord> records = TextRecords(units);
    ASSERT_EQ(records.size(), 2u);
    // Built without the length, so this also requires the record's text to end in a zero.
    EXPECT_EQ(std::u16string(records[0].text), u"exam-ple");
    EXPECT_EQ(std::u16string(records[1].text), u"bold");
    EXPECT_EQ(records[1].size, 12.0);

    QuirExtractRecord* runs = nullptr;
    ASSERT_EQ(m_page->GetTextLineRecords(&runs), 0);
    std::vector<std::u16string> texts;
    for (const QuirTextRecord& record : TextRecords(runs))
        texts.emplace_back(record.text, size_t(record.length));
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"exam-", u"ple", u"bold"}));

    QuirExtractRecord* paths = nullptr;
    ASSERT_EQ(m_page->GetPathRecords(&paths), 0);
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(paths->next, nullptr);
    const auto* path = static_cast<QuirPathRecord*>(paths->record);
    EXPECT_EQ(path->objectId, 62);
    // R 10 10 30 20 gives right 10 + 30 = 40 and bottom 10 + 20 = 30.
    EXPECT_EQ((std::vector<double>{path->box.left, path->box.top, path->box.right, path->box.bottom}),
              (std::vector<double>{10, 10, 40, 30}));
    EXPECT_EQ(path->fill, 1);
    EXPECT_EQ(path->stroke, 0);

    // Starts as a non-null pointer so that the check below proves the call clears it when there is
    // nothing to list.
    QuirExtractRecord* images = units;
    EXPECT_EQ(m_page->GetImageRecords(&images), 1);
    EXPECT_EQ(images, nullptr);

    // A second build replaces the list of its kind only.
    QuirExtractRecord* again = nullptr;
    ASSERT_EQ(m_page->GetTextRunRecords(&again), 0);
    EXPECT_EQ(TextRecords(again).size(), 2u);
    // The run list was built before the second unit list and must still be readable. The old units
    // pointer is not read again after the rebuild.
    EXPECT_EQ(std::u16string(static_cast<QuirTextRecord*>(runs->record)->text), u"exam-");
    m_page->Unload();
}

TEST_F(PageEnumeratorsTest, AnEmptyPageHasNoRecords)
{
    Open(kEmptyPage);
    QuirExtractRecord* list = nullptr;
    // An empty result is reported as 1 with a null list, distinct from the 5 for a null argument.
    EXPECT_EQ(m_page->GetTextRunRecords(&list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(m_page->GetTextLineRecords(&list), 1);
    IZemObjectEnumerator* walk = m_page->NewObjectEnumerator(0);
    // Having no objects is not a failure for enumerators: one is still created, and its first Next
    // returns null.
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->Next(), nullptr);
    m_page->ReleaseObjectEnumerator(walk);
}

}  // namespace

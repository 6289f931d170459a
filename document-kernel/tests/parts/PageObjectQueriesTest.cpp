// Page objects found by ID, by point and by rectangle.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BookMaker.h"
#include "model/QuirGraphics.h"
#include "zem/QuirPage.h"

namespace {

// A rectangle (10, 10)-(40, 30) and, over it, a rectangle (20, 20)-(60, 50)
// that is an annotation.
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="3"/><PageObject ID="52" BaseRef="4"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// In "R x y w h" the last two numbers are a size, not a corner: path 4 starts at (20, 20) and ends
// at 20 + 40 = 60 and 20 + 30 = 50. Only path 4 has an Annot element, which is what makes object
// 52 an annotation.
const char kResources[] =
    R"(<Res><Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path>)"
    R"(<Path ID="4" Fill="true" Stroke="false"><Annot Type="Link" Creator="c" Flag="0" LastModDate="d"/><AbbreviatedData>R 20 20 40 30</AbbreviatedData>)"
    R"(</Path></Paths></Res>)";

class PageObjectQueriesTest : public OnePageBookTest {
protected:
    void SetUp() override
    {
        OpenPage(OnePageDocument("0.2645833333", "0 0 100 80"), kPage, kResources);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests use m_page
        // without checking it again.
        ASSERT_NE(m_page, nullptr);
    }
    // Starts count at -1 so that an output the call never wrote fails the check that the array is
    // null exactly when the count is 0. The array is given back through FreeArray on the page,
    // also when it is null.
    int32_t CountIn(QuirRect rect, int32_t mode)
    {
        IQuirObject** objects = nullptr;
        int32_t count = -1;
        EXPECT_EQ(m_page->GetObjectsInRect(&rect, mode, &objects, &count), 0);
        EXPECT_EQ(objects == nullptr, count == 0);
        m_page->FreeArray(objects);
        return count;
    }

};

// Zero, negative and unknown IDs give null, and so does the ID of a block, since only page objects
// are found. Asking twice for 51 must give the same pointer, because other tests compare objects
// by address.
TEST_F(PageObjectQueriesTest, ById)
{
    EXPECT_EQ(m_page->GetObjectByID(0), nullptr);
    EXPECT_EQ(m_page->GetObjectByID(-51), nullptr);
    IQuirObject* first = m_page->GetObjectByID(51);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(m_page->GetObjectByID(52), first);
    EXPECT_EQ(m_page->GetObjectByID(51), first);
    EXPECT_EQ(m_page->GetObjectByID(50), nullptr);  // a page block
    EXPECT_EQ(m_page->GetObjectByID(99), nullptr);
}

TEST_F(PageObjectQueriesTest, InRectangles)
{
    // Mode 0 counts objects lying wholly inside, mode 1 those that meet the rectangle, and mode 2
    // counts both wherever the rectangle is. (0, 0)-(45, 35) holds all of object 51 but cuts 52,
    // hence 1 and then 2. Swapped corners count as the same rectangle, and touching at the corner
    // (60, 50) is enough for mode 1.
    const struct {
        QuirRect rect;
        int32_t mode, count;
    } cases[] = {
        {{0, 0, 100, 80}, 0, 2},  {{100, 80, 0, 0}, 0, 2},  {{0, 0, 45, 35}, 0, 1}, {{0, 0, 45, 35}, 1, 2},
        {{45, 40, 50, 45}, 1, 1}, {{60, 50, 70, 60}, 1, 1}, {{61, 51, 70, 60}, 1, 0}, {{0, 0, 1, 1}, 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountIn(c.rect, c.mode), c.count) << c.rect.left << " " << c.mode;
    EXPECT_EQ(m_page->GetObjectsInRect(nullptr, 0, nullptr, nullptr), 5);
}

// The second argument is the object to continue below: null starts at the top, 52 leads to 51, and
// 51 leads to null, which ends the walk. With true as the last argument only annotations are hit,
// so the point over 51 alone finds nothing.
TEST_F(PageObjectQueriesTest, HitsWalkDownThroughOverlappingObjects)
{
    const QuirRect both{25, 25, 26, 26}, lower{12, 12, 13, 13}, none{80, 70, 81, 71};
    IQuirObject* top = m_page->HitTestObject(&both, nullptr, false);
    ASSERT_EQ(top, m_page->GetObjectByID(52));
    EXPECT_EQ(m_page->HitTestObject(&both, top, false), m_page->GetObjectByID(51));
    EXPECT_EQ(m_page->HitTestObject(&both, m_page->GetObjectByID(51), false), nullptr);
    EXPECT_EQ(m_page->HitTestObject(&lower, nullptr, true), nullptr);
    EXPECT_EQ(m_page->HitTestObject(&both, nullptr, true), top);
    EXPECT_EQ(m_page->HitTestObject(&none, nullptr, false), nullptr);
    QuirObjectInfo info{};
    ASSERT_TRUE(m_page->GetObjectInfoAtPoint(&both, &info));
    EXPECT_EQ(info.graphicKind, 13);
    EXPECT_EQ(info.objectId, 52);
    EXPECT_EQ(info.isAnnotation, 1);
    EXPECT_EQ(info.boundary.left, 20.0);
    EXPECT_EQ(info.boundary.bottom, 50.0);
    // info still holds the values of object 52, so ID 51 and a cleared annotation flag show that
    // the call writes these fields anew.
    ASSERT_TRUE(m_page->GetObjectInfoAtPoint(&lower, &info));
    EXPECT_EQ(info.objectId, 51);
    EXPECT_EQ(info.isAnnotation, 0);
    EXPECT_FALSE(m_page->GetObjectInfoAtPoint(&none, &info));
}

}  // namespace

namespace {

// Object 51 in block 50 of the body layer; 52 two blocks deep (61 in 60) of
// a foreground layer.
const char kLayeredPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50"><PageObject ID="51" BaseRef="3"/>)"
    R"(</PageBlock></Layer><Layer Type="Foreground"><PageBlock ID="60"><PageBlock ID="61">)"
    R"(<PageObject ID="52" BaseRef="4"/></PageBlock></PageBlock></Layer></Content></Page>)";

class PageBlockLookupTest : public OnePageBookTest {};

// Gives 0 for null and for anything that is not a page block, so a lookup that fails cannot match
// the non-zero IDs expected below.
int32_t IdOf(IQuirObject* block)
{
    auto* found = dynamic_cast<CQuirPageBlock*>(block);
    return found ? found->ID : 0;
}

}  // namespace

TEST_F(PageBlockLookupTest, ParentBlocksAndLayersOfObjects)
{
    OpenPage(OnePageDocument("0.2645833333", "0 0 100 80"), kLayeredPage, kResources);
    IQuirObject* first = m_page->GetObjectByID(51);
    IQuirObject* deep = m_page->GetObjectByID(52);
    ASSERT_TRUE(first && deep);
    EXPECT_EQ(IdOf(m_page->GetParentBlock(first)), 50);
    // The parent is the innermost block, 61, not the outer block 60.
    EXPECT_EQ(IdOf(m_page->GetParentBlock(deep)), 61);
    // This object belongs to no page, so a lookup has to fail by not finding it rather than by its
    // type.
    CQuirPageObject stranger;
    EXPECT_EQ(m_page->GetParentBlock(static_cast<IQuirObject*>(&stranger)), nullptr);
    EXPECT_EQ(m_page->GetParentBlock(nullptr), nullptr);
    EXPECT_EQ(m_page->GetParentBlock(m_page), nullptr);  // not a page object

    IQuirObject* layer = nullptr;
    int32_t index = -1;
    ASSERT_EQ(m_page->FindObjectLayer(deep, &layer, &index), 0);
    // The index is the layer's zero-based place in the content: the foreground layer comes second
    // and gives 1.
    EXPECT_EQ(index, 1);
    auto* foreground = dynamic_cast<CQuirLayer*>(layer);
    ASSERT_NE(foreground, nullptr);
    EXPECT_EQ(foreground->Type.type, 2);
    ASSERT_EQ(m_page->FindObjectLayer(first, &layer, &index), 0);
    EXPECT_EQ(index, 0);
    EXPECT_NE(layer, static_cast<IQuirObject*>(foreground));
    // Nothing found: 0, the outputs as they were.
    IQuirObject* untouched = m_page;
    // The return value is 0 whether or not a layer is found, so callers must preset the outputs to
    // tell the two apart. The page pointer and 7 are such presets here.
    index = 7;
    for (IQuirObject* object : {static_cast<IQuirObject*>(&stranger), static_cast<IQuirObject*>(nullptr)}) {
        EXPECT_EQ(m_page->FindObjectLayer(object, &untouched, &index), 0);
        EXPECT_EQ(untouched, m_page);
        EXPECT_EQ(index, 7);
    }
    EXPECT_EQ(m_page->FindObjectLayer(first, nullptr, nullptr), 0);
}

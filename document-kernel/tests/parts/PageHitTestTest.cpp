// The page's hit testing: text and character positions at points, text
// selection in flow and by rectangle, links and images under rectangles,
// over text runs placed by fixed character distances (one unit is a point).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BookMaker.h"
#include "TestPictures.h"
#include "fonts/FontCache.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "zem/QuirPage.h"

namespace {

// "Hello" at (10, 20) and "world" at (10, 40), characters 6 wide (boxes
// 10..40 across, 10.5..23 and 30.5..43 down), "abc" read downwards from
// (150, 20), a link annotation over
// (60, 60)-(80, 70) and an image placed over (60, 100)-(80, 110).
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="21"/><PageObject ID="52" BaseRef="22"/><PageObject ID="55" BaseRef="23"/>)"
    R"(<PageObject ID="53" BaseRef="4"/><PageObject ID="54" BaseRef="20" CTM="[20 0 0 10 60 100]"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// The page's BaseRef values name these IDs. With x="10" and a distance of 6, the characters of
// "Hello" start at 10, 16, 22, 28 and 34, and the last one ends at 40; the expected indexes and
// edges below come from these numbers. The link path is x, y, width and height, so 60 60 20 10
// ends at (80, 70).
const char kResources[] =
    R"(<Res><Paths><Path ID="4" Fill="true" Stroke="false"><Annot Type="Link" Creator="c" Flag="0" LastModDate="d"/>)"
    R"(<AbbreviatedData>R 60 60 20 10</AbbreviatedData></Path></Paths>)"
    R"(<Texts><Text ID="21" Font="1" Size="10"><TextCode x="10" y="20" CharDistance="6">Hello</TextCode></Text>)"
    R"(<Text ID="22" Font="1" Size="10"><TextCode x="10" y="40" CharDistance="6">world</TextCode></Text>)"
    R"(<Text ID="23" Font="1" Size="10" ReadDirection="90"><TextCode x="150" y="20" CharDistance="6">abc</TextCode></Text></Texts>)"
    R"(<Images><Image ID="20" Width="2" Height="1"><Data><ImageFile>two.bmp</ImageFile></Data></Image></Images></Res>)";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The largest finite value: it passes a finiteness check, yet the distance from -kHuge to kHuge
// overflows to infinity.
constexpr double kHuge = std::numeric_limits<double>::max();

// Opens the page above anew for each test and keeps its hit testing interface at hand.
class PageHitTestTest : public OnePageBookTest {
protected:
    void SetUp() override
    {
        OpenTextPage(kPage, kResources, {{u"/Doc_0/Page_1/two.bmp", TwoPixelBmp()}});
        // A fatal failure inside a helper only leaves that helper, so SetUp has to ask before it
        // uses m_page.
        ASSERT_FALSE(HasFatalFailure());
        m_hit = static_cast<IQuirPageHitTest*>(m_page->CastTo(154));
        ASSERT_NE(m_hit, nullptr);
    }

    struct Selection {
        int32_t result = -1;
        std::vector<QuirRect> rects;
        std::u16string text;
    };

    // Copies the output into owned containers and checks a rule for every call, failing ones
    // included: a null pointer goes with a count of zero, a non-null one with a count other than
    // zero. The counts start at -1, so a call that returns without setting them breaks the rule.
    Selection Select(QuirPoint a, QuirPoint b, int32_t mode)
    {
        Selection out;
        QuirRect* rects = nullptr;
        int32_t rectCount = -1, length = -1;
        char16_t* text = nullptr;
        out.result = m_hit->SelectText(&a, &b, mode, &rects, &rectCount, &text, &length);
        EXPECT_EQ(rects == nullptr, rectCount == 0);
        EXPECT_EQ(text == nullptr, length == 0);
        if (rects)
            out.rects.assign(rects, rects + rectCount);
        if (text)
            out.text.assign(text, text + length);
        return out;
    }

    int32_t Positions(QuirPoint a, QuirPoint b, QuirTextPosition& first, QuirTextPosition& second)
    {
        return m_hit->GetTextPositions(&a, &b, &first, &second, true);
    }

    // Got by a cast from m_page in SetUp; the tests use it without releasing it.
    IQuirPageHitTest* m_hit = nullptr;
};

// 154 asks for hit testing and 52 for the page. Either object answers for the other with the same
// pointer each time, and an unknown number gives null.
TEST_F(PageHitTestTest, CastsReachThePageAndComeBack)
{
    EXPECT_EQ(m_hit->CastTo(154), m_hit);
    EXPECT_EQ(m_hit->CastTo(52), m_page);
    EXPECT_EQ(m_hit->CastTo(0), m_page->CastTo(0));
    EXPECT_EQ(m_page->CastTo(154), m_hit);
    EXPECT_EQ(m_hit->CastTo(9999), nullptr);
}

TEST_F(PageHitTestTest, PointsOnAndOffText)
{
    // Result 1 means the point is on text, 2 that it is not. The rotation follows the read
    // direction of the text that was hit, 90 for "abc", and is 0 where there is no text.
    const struct {
        QuirPoint point;
        int32_t result, rotation;
    } cases[] = {
        {{13, 18}, 1, 0},        // inside "Hello"
        {{39, 42}, 1, 0},        // inside "world"
        {{150, 15}, 1, 90},      // on "abc"
        {{20, 150}, 2, 0},       // far below "world"
        {{-500, 18}, 2, 0},      // off the page
        {{kNaN, 18}, 2, 0},
        {{kHuge, -kHuge}, 2, 0},
    };
    for (const auto& c : cases) {
        // The distance from the start of the table is the row's index, which names the failing
        // row.
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(m_hit->IsPointOnText(&c.point), c.result);
        EXPECT_EQ(m_hit->GetTextRotationAt(&c.point), c.rotation);
    }
    EXPECT_EQ(m_hit->IsPointOnText(nullptr), 2);
}

TEST_F(PageHitTestTest, TextInRectangles)
{
    // One NaN edge is enough to make a rectangle miss, and a null rectangle misses too.
    const QuirRect onText{12, 12, 20, 20}, empty{100, 150, 120, 160}, hostile{kNaN, 0, 1, 1};
    EXPECT_TRUE(m_hit->IsTextInRect(&onText));
    EXPECT_FALSE(m_hit->IsTextInRect(&empty));
    EXPECT_FALSE(m_hit->IsTextInRect(&hostile));
    EXPECT_FALSE(m_hit->IsTextInRect(nullptr));
}

TEST_F(PageHitTestTest, TextPositionsAtPoints)
{
    QuirTextPosition first{}, second{};
    // Inside both runs: 'e' of "Hello" starts the range, 'd' of "world" ends it.
    ASSERT_EQ(Positions({17, 15}, {37, 41}, first, second), 0);
    EXPECT_EQ(first.objectId, 51);
    EXPECT_EQ(first.runIndex, 0);
    EXPECT_EQ(first.charIndex, 1);
    EXPECT_EQ(second.objectId, 52);
    // x = 37 lies in the box 34..40, which is index 4. The second position is the end of a range
    // and stands one past its character, so 5.
    EXPECT_EQ(second.charIndex, 5);
    // Above "Hello" by less than half its height, searching downwards: a
    // hit on the line with the character under x.
    ASSERT_EQ(Positions({25, 7.5}, {37, 41}, first, second), 0);
    EXPECT_EQ(first.objectId, 51);
    // y = 7.5 is 3 above the box top at 10.5, and half the height of 12.5 is 6.25, so the line
    // still counts. x = 25 lies in 22..28, index 2.
    EXPECT_EQ(first.charIndex, 2);
    // Left of both lines: the nearest line without a character index.
    ASSERT_EQ(Positions({0, 38}, {0, 15}, first, second), 0);
    // The first point is the lower one here, and the results stay in the order of the arguments,
    // not in reading order. As the start of a range, a point left of "world" gives 0; as the end,
    // a point left of "Hello" gives 5, the length of the run.
    EXPECT_EQ(first.objectId, 52);
    EXPECT_EQ(first.charIndex, 0);
    EXPECT_EQ(second.objectId, 51);
    EXPECT_EQ(second.charIndex, 5);
}

TEST_F(PageHitTestTest, FlowSelectionIsTheSameBothWays)
{
    // x = 13 is in the 'H' (10..16) and x = 25 in the 'r' (22..28). The flow takes the first line
    // from 'H' to its end, then the second from its start through 'r', with a line break between
    // them.
    const Selection forward = Select({13, 18}, {25, 38}, 1);
    ASSERT_EQ(forward.result, 0);
    EXPECT_EQ(forward.text, u"Hello\nwor");
    // One rectangle for each line: the first runs on to the line's end at 40, the second stops at
    // 28, the right edge of 'r'.
    ASSERT_EQ(forward.rects.size(), 2u);
    EXPECT_DOUBLE_EQ(forward.rects[0].left, 10);
    EXPECT_DOUBLE_EQ(forward.rects[0].right, 40);
    EXPECT_DOUBLE_EQ(forward.rects[1].left, 10);
    EXPECT_DOUBLE_EQ(forward.rects[1].right, 28);
    EXPECT_LT(forward.rects[0].bottom, forward.rects[1].top);

    const Selection backward = Select({25, 38}, {13, 18}, 1);
    ASSERT_EQ(backward.result, 0);
    EXPECT_EQ(backward.text, forward.text);
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(backward.rects.size(), forward.rects.size());
    for (size_t i = 0; i < forward.rects.size(); ++i) {
        EXPECT_DOUBLE_EQ(backward.rects[i].left, forward.rects[i].left);
        EXPECT_DOUBLE_EQ(backward.rects[i].top, forward.rects[i].top);
        EXPECT_DOUBLE_EQ(backward.rects[i].right, forward.rects[i].right);
        EXPECT_DOUBLE_EQ(backward.rects[i].bottom, forward.rects[i].bottom);
    }
    // Inside one run, both ways.
    EXPECT_EQ(Select({17, 15}, {29, 15}, 1).text, u"ell");
    // x = 17 is in index 1 and x = 29 in index 3 (28..34). Both end characters belong to the
    // selection, whichever point comes first.
    EXPECT_EQ(Select({29, 15}, {17, 15}, 1).text, u"ell");
    // A direct text hit picks flow selection for other modes.
    EXPECT_EQ(Select({13, 18}, {25, 38}, 0).text, forward.text);
}

TEST_F(PageHitTestTest, RectangleSelectionTakesTheCharactersInside)
{
    // A character that the rectangle only touches is taken whole: 17..29 cuts into the boxes
    // 16..22 and 28..34, so the result spans 16..34. The lower edge at 35 reaches into the second
    // line, whose box starts at 30.5. Unlike flow selection, both lines are limited to the same
    // columns.
    const Selection inside = Select({17, 15}, {29, 35}, 2);
    ASSERT_EQ(inside.result, 0);
    EXPECT_EQ(inside.text, u"ell\norl");
    ASSERT_EQ(inside.rects.size(), 2u);
    EXPECT_DOUBLE_EQ(inside.rects[0].left, 16);
    EXPECT_DOUBLE_EQ(inside.rects[0].right, 34);
    // The same rectangle spanned from its other corners.
    EXPECT_EQ(Select({29, 35}, {17, 15}, 2).text, inside.text);
    // Off the text: nothing, and other modes fall back to rectangles.
    const Selection none = Select({100, 150}, {120, 160}, 7);
    // Finding nothing is a success with empty output, not an error code.
    EXPECT_EQ(none.result, 0);
    EXPECT_TRUE(none.text.empty());
    EXPECT_TRUE(none.rects.empty());
}

TEST_F(PageHitTestTest, HostileSelectionArgumentsGiveCodes)
{
    // Code 5 stands for a bad argument, and points that are not finite count as such in both
    // modes.
    EXPECT_EQ(Select({kNaN, 0}, {10, 10}, 1).result, 5);
    EXPECT_EQ(Select({0, 0}, {INFINITY, 10}, 2).result, 5);
    // Finite corners are valid however large they are. The rectangle covers everything, so each
    // run appears on a line of its own, the rotated one last.
    const Selection huge = Select({-kHuge, -kHuge}, {kHuge, kHuge}, 2);
    EXPECT_EQ(huge.result, 0);
    EXPECT_EQ(huge.text, u"Hello\nworld\nabc");
    EXPECT_EQ(Select({-kHuge, -kHuge}, {kHuge, kHuge}, 1).result, 0);
    // Both points are valid, so only the null argument can be the cause of code 5 in the two calls
    // below.
    QuirPoint a{1, 1}, b{2, 2};
    QuirRect* rects = nullptr;
    int32_t count = 0, length = 0;
    char16_t* text = nullptr;
    EXPECT_EQ(m_hit->SelectText(&a, &b, 1, nullptr, &count, &text, &length), 5);
    EXPECT_EQ(m_hit->SelectText(nullptr, &b, 1, &rects, &count, &text, &length), 5);
    QuirTextPosition first{}, second{};
    EXPECT_EQ(Positions({kNaN, 1}, {1, 1}, first, second), 5);
    EXPECT_EQ(m_hit->GetTextPositions(&a, &b, nullptr, &second, false), 5);
}

TEST_F(PageHitTestTest, LinksAndImagesUnderRectangles)
{
    QuirLinkInfo link{};
    // Lies wholly inside the link's area, 60..80 by 60..70.
    const QuirRect onLink{65, 62, 70, 66};
    ASSERT_TRUE(m_hit->GetLinkAtPoint(&onLink, &link));
    EXPECT_EQ(link.isAction, 0);
    EXPECT_EQ(link.actionKind, 3);
    // The boundary is compared within one unit, not exactly.
    EXPECT_NEAR(link.boundary.left, 60, 1);
    EXPECT_NEAR(link.boundary.right, 80, 1);
    const QuirRect onText{12, 12, 14, 14}, onImage{65, 102, 70, 106}, hostile{kNaN, kNaN, kNaN, kNaN};
    EXPECT_FALSE(m_hit->GetLinkAtPoint(&onText, &link));
    EXPECT_FALSE(m_hit->GetLinkAtPoint(&hostile, &link));
    // A null output gives false even though the rectangle does hit the link.
    EXPECT_FALSE(m_hit->GetLinkAtPoint(&onLink, nullptr));

    EXPECT_TRUE(m_hit->IsImageAtPoint(&onImage));
    EXPECT_FALSE(m_hit->IsImageAtPoint(&onText));
    // The link area is a filled path, which does not count as an image.
    EXPECT_FALSE(m_hit->IsImageAtPoint(&onLink));
    EXPECT_FALSE(m_hit->IsImageAtPoint(&hostile));
}

TEST_F(PageHitTestTest, ImagePixelsUnderARectangle)
{
    QuirImageAtPoint image{};
    const QuirRect onImage{65, 102, 70, 106}, onText{12, 12, 14, 14}, hostile{0, kNaN, 1, 1};
    ASSERT_EQ(m_hit->GetImageAtPoint(&onImage, &image), 0);
    EXPECT_DOUBLE_EQ(image.width, 2);
    EXPECT_DOUBLE_EQ(image.height, 1);
    EXPECT_NEAR(image.boundary.left, 60, 1);
    EXPECT_NEAR(image.boundary.bottom, 110, 1);
    // The transform is the image object's CTM, [20 0 0 10 60 100]: it scales the unit square to 20
    // by 10 and moves it to (60, 100). Index 0 is the x scale and index 5 the y offset.
    EXPECT_DOUBLE_EQ(image.transform[0], 20);
    EXPECT_DOUBLE_EQ(image.transform[5], 100);
    ASSERT_EQ(image.pixelWidth, 2);
    ASSERT_EQ(image.pixelHeight, 1);
    // Two pixels of four bytes each.
    EXPECT_EQ(image.stride, 8);
    ASSERT_NE(image.pixels, nullptr);
    // Copied before the misses below, so that the bytes behind image.pixels can be compared with
    // it afterwards. In BGRA order the first pixel is blue and the second green, both opaque.
    const std::vector<uint8_t> bgra(image.pixels, image.pixels + 8);
    EXPECT_EQ(bgra, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
    // Misses keep the last image's pixels.
    QuirImageAtPoint missed{};
    // Code 1 covers a miss, a NaN edge and a null output alike.
    EXPECT_EQ(m_hit->GetImageAtPoint(&onText, &missed), 1);
    EXPECT_EQ(m_hit->GetImageAtPoint(&hostile, &missed), 1);
    EXPECT_EQ(m_hit->GetImageAtPoint(&onImage, nullptr), 1);
    EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + 8), bgra);
}

// Selecting once before Unload makes sure that the text had been in use. The interface pointer
// stays the same afterwards, and the same selection gives the same text again.
TEST_F(PageHitTestTest, SelectionSurvivesUnload)
{
    EXPECT_EQ(Select({13, 18}, {25, 38}, 1).text, u"Hello\nwor");
    m_page->Unload();
    EXPECT_EQ(m_page->CastTo(154), m_hit);
    EXPECT_EQ(Select({13, 18}, {25, 38}, 1).text, u"Hello\nwor");
}

// A page without text: no positions, no text hits.
class PageHitTestWithoutText : public OnePageBookTest {};

TEST_F(PageHitTestWithoutText, AnswersNoText)
{
    OpenPage(OnePageDocument("0.2645833333", "0 0 100 80"),
             R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
             R"(<PageObject ID="51" BaseRef="3"/></PageBlock></Layer></Content></Page>)",
             R"(<Res><Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData>)"
             R"(</Path></Paths></Res>)");
    ASSERT_NE(m_page, nullptr);
    auto* hit = static_cast<IQuirPageHitTest*>(m_page->CastTo(154));
    ASSERT_NE(hit, nullptr);
    // The point is inside the filled rectangle, which covers 10..40 by 10..30, so there is content
    // under it but no text.
    const QuirPoint point{20, 15};
    EXPECT_EQ(hit->IsPointOnText(&point), 2);
    QuirTextPosition first{}, second{};
    // Code 1 says that the page has no text to search, as opposed to 0 for positions found and 5
    // for bad arguments.
    EXPECT_EQ(hit->GetTextPositions(&point, &point, &first, &second, true), 1);
    QuirLinkInfo link{};
    const QuirRect rect{15, 12, 16, 14};
    EXPECT_FALSE(hit->GetLinkAtPoint(&rect, &link));
    EXPECT_FALSE(hit->IsImageAtPoint(&rect));
}

}  // namespace

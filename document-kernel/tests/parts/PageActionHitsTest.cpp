// Links and object actions at points of a page whose path units carry
// actions of every link kind, one with a region, one overlapped by a later
// object, one with an annotation besides its actions.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "BookMaker.h"
#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/ContentTransform.h"
#include "zem/QuirPage.h"
#include "zem/ZemResult.h"

namespace {

std::string PathWithActions(int id, const char* rect, const std::string& actions, const char* annot = "")
{
    return "<Path ID=\"" + std::to_string(id) + "\" Fill=\"true\" Stroke=\"false\"><Actions>" + actions +
           "</Actions>" + annot + "<AbbreviatedData>R " + rect + "</AbbreviatedData></Path>";
}

std::string Action(const std::string& operations, const std::string& region = "")
{
    return "<Action Event=\"LMD\">" + region + operations + "</Action>";
}

// Row 1 (y 10..20): Goto page 1, GotoR page 3, Launch on Unix; row 2
// (y 40..50): URI, Sound of unit 30 at volume 50, Movie of unit 31 paused;
// row 3 (y 70..90): a Goto whose region is the left half of its object
// and a Reset over all of it, then an annotated object with a URI.
// Object 69 lies over the Goto of row 1 and is drawn after it.
std::string ActionResources()
{
    const std::string leftHalf =
        R"(<Region><Area Start="10 70"><Line>30 70</Line><Line>30 90</Line><Line>10 90</Line></Area></Region>)";
    const std::string paths =
        PathWithActions(61, "10 10 20 10", Action(R"(<Goto><Dest PageNum="1" Type="Fit"/></Goto>)")) +
        PathWithActions(62, "40 10 20 10", Action(R"(<GotoR><File>other.quir</File><Dest PageNum="3" Type="FitH" Top="5"/></GotoR>)")) +
        PathWithActions(63, "70 10 20 10", Action(R"(<Launch OSType="Unix"><File>file:///tmp/run</File></Launch>)")) +
        PathWithActions(64, "10 40 20 10", Action(R"(<URI URI="http://example.com/"/>)")) +
        PathWithActions(65, "40 40 20 10", Action(R"(<Sound Volume="50"><Sound>30</Sound></Sound>)")) +
        PathWithActions(66, "70 40 20 10", Action(R"(<Movie><Movie>31</Movie><Operator>Pause</Operator></Movie>)")) +
        PathWithActions(67, "10 70 40 20",
                        Action(R"(<Goto><Dest PageNum="1" Type="XYZ" Top="3"/></Goto>)", leftHalf) +
                            Action(R"(<Reset><Fields>F:a</Fields></Reset>)")) +
        PathWithActions(68, "70 70 20 20", Action(R"(<URI URI="http://example.com/a"/>)"),
                        R"(<Annot Type="Link" Creator="c" Flag="0" LastModDate="d"/>)") +
        PathWithActions(69, "10 10 20 10", Action(R"(<URI URI="http://example.com/over"/>)"));
    return "<Res><Paths>" + paths + "</Paths></Res>";
}

const char kActionPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="70">)"
    R"(<PageObject ID="71" BaseRef="61"/><PageObject ID="72" BaseRef="62"/><PageObject ID="73" BaseRef="63"/>)"
    R"(<PageObject ID="74" BaseRef="64"/><PageObject ID="75" BaseRef="65"/><PageObject ID="76" BaseRef="66"/>)"
    R"(<PageObject ID="77" BaseRef="67"/><PageObject ID="78" BaseRef="68"/><PageObject ID="79" BaseRef="69"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHuge = std::numeric_limits<double>::max();

class PageActionHitsTest : public OnePageBookTest {
protected:
    void SetUp() override
    {
        const std::string resources = ActionResources();
        OpenPage(OnePageDocument("0.35277777777777775", "0 0 100 100"), kActionPage, resources.c_str());
        ASSERT_FALSE(HasFatalFailure());
        m_hit = static_cast<IQuirPageHitTest*>(m_page->CastTo(154));
        ASSERT_NE(m_hit, nullptr);
    }
    IQuirPageHitTest* m_hit = nullptr;
};

QuirRect Around(double x, double y) { return QuirRect{x - 1, y - 1, x + 1, y + 1}; }

}  // namespace

TEST_F(PageActionHitsTest, LinksReportTheFirstActionOfEachKind)
{
    struct {
        double x, y;
        int32_t isAction, kind, value;
        double left, right;
    } cases[] = {
        {20, 15, 1, QUIR_ACTION_GOTO, 1, 10, 30},      // the first object in drawing order, not 69 over it
        {50, 15, 1, QUIR_ACTION_GOTO_R, 3, 40, 60},
        {80, 15, 1, QUIR_ACTION_LAUNCH, 2, 70, 90},    // OSType Unix
        {20, 45, 1, QUIR_ACTION_URI, 0, 10, 30},
        {50, 45, 1, QUIR_ACTION_SOUND, 30, 40, 60},    // the audio unit
        {80, 45, 1, QUIR_ACTION_MOVIE, 31, 70, 90},    // the video unit
        {20, 80, 1, QUIR_ACTION_GOTO, 1, 10, 50},      // inside the Goto's region
        {80, 80, 0, 3, 0, 70, 90},                     // the annotation wins over its actions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        QuirLinkInfo link{};
        const QuirRect at = Around(c.x, c.y);
        ASSERT_TRUE(m_hit->GetLinkAtPoint(&at, &link));
        EXPECT_EQ(link.isAction, c.isAction);
        EXPECT_EQ(link.actionKind, c.kind);
        EXPECT_EQ(link.actionValue, c.value);
        EXPECT_NEAR(link.boundary.left, c.left, 1);
        EXPECT_NEAR(link.boundary.right, c.right, 1);
    }
    // Outside the Goto's region only the Reset applies, which is no link;
    // nothing lies between the objects.
    QuirLinkInfo link{};
    for (const QuirRect& miss : {Around(40, 80), Around(35, 30), Around(95, 95)})
        EXPECT_FALSE(m_hit->GetLinkAtPoint(&miss, &link));
    // A rectangle given with its corners swapped is the same rectangle.
    const QuirRect swapped{51, 46, 49, 44};
    ASSERT_TRUE(m_hit->GetLinkAtPoint(&swapped, &link));
    EXPECT_EQ(link.actionKind, QUIR_ACTION_SOUND);
}

TEST_F(PageActionHitsTest, ActionValuesByKindAndArgument)
{
    struct {
        double x, y;
        int32_t kind, argument, value;
    } cases[] = {
        {20, 15, QUIR_ACTION_GOTO, 0, 1},     {20, 15, QUIR_ACTION_GOTO, 1, 2},  // Fit
        {20, 15, QUIR_ACTION_URI, 0, 0},      // the URI of object 69 beneath the probe
        {50, 15, QUIR_ACTION_GOTO_R, 1, 3},   // FitH
        {50, 45, QUIR_ACTION_SOUND, 1, 50},   {80, 45, QUIR_ACTION_MOVIE, 1, 2},  // Pause
        {20, 80, QUIR_ACTION_GOTO, 1, 1},     // XYZ inside the region
        {40, 80, QUIR_ACTION_RESET, 0, 0},    // the Reset outside it
    };
    for (const auto& c : cases) {
        const QuirRect at = Around(c.x, c.y);
        EXPECT_EQ(m_hit->GetActionValue(&at, c.kind, c.argument), c.value) << c.x << "," << c.y << " " << c.kind;
    }
    // No action of the kind there: 1.
    const QuirRect onGoto = Around(20, 15), outsideRegion = Around(40, 80), empty = Around(95, 95);
    EXPECT_EQ(m_hit->GetActionValue(&onGoto, QUIR_ACTION_MOVIE, 0), ZEM_E_FAIL);
    EXPECT_EQ(m_hit->GetActionValue(&outsideRegion, QUIR_ACTION_GOTO, 0), ZEM_E_FAIL);
    EXPECT_EQ(m_hit->GetActionValue(&empty, QUIR_ACTION_GOTO, 0), ZEM_E_FAIL);
}

TEST_F(PageActionHitsTest, HostileRectanglesKindsAndArgumentsGiveCodes)
{
    QuirLinkInfo link{};
    const QuirRect onGoto = Around(20, 15);
    const QuirRect hostile[] = {{kNaN, 0, 1, 1}, {0, 0, kNaN, 1}, {-kHuge, -kHuge, kHuge, kHuge},
                                {kHuge, kHuge, kHuge, kHuge}};
    for (const QuirRect& rect : hostile) {
        EXPECT_FALSE(m_hit->GetLinkAtPoint(&rect, &link));
        const int32_t value = m_hit->GetActionValue(&rect, QUIR_ACTION_GOTO, 0);
        EXPECT_TRUE(value == ZEM_E_INVALID_ARG || value == ZEM_E_FAIL) << value;
    }
    EXPECT_FALSE(m_hit->GetLinkAtPoint(nullptr, &link));
    EXPECT_FALSE(m_hit->GetLinkAtPoint(&onGoto, nullptr));
    EXPECT_EQ(m_hit->GetActionValue(nullptr, QUIR_ACTION_GOTO, 0), ZEM_E_INVALID_ARG);
    for (int32_t kind : {0, -1, 10, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(m_hit->GetActionValue(&onGoto, kind, 0), ZEM_E_INVALID_ARG) << kind;
    for (int32_t argument : {-1, 2, std::numeric_limits<int32_t>::max()})
        EXPECT_EQ(m_hit->GetActionValue(&onGoto, QUIR_ACTION_GOTO, argument), ZEM_E_INVALID_ARG) << argument;
}

TEST_F(PageActionHitsTest, ObjectInfoReportsTheActionWhoseRegionHoldsThePoint)
{
    struct {
        double x, y;
        int32_t objectId;
        uint8_t hasAction;
        int32_t kind, value;
    } cases[] = {
        {20, 15, 79, 1, QUIR_ACTION_URI, 0},      // the last object in drawing order
        {50, 45, 75, 1, QUIR_ACTION_SOUND, 30},
        {20, 80, 77, 1, QUIR_ACTION_GOTO, 1},     // inside the Goto's region
        {40, 80, 77, 0, 0, 0},                    // outside it only the Reset applies, no link kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        QuirObjectInfo info{};
        const QuirRect at = Around(c.x, c.y);
        ASSERT_TRUE(m_page->GetObjectInfoAtPoint(&at, &info));
        EXPECT_EQ(info.objectId, c.objectId);
        EXPECT_EQ(info.hasAction, c.hasAction);
        EXPECT_EQ(info.actionKind, c.kind);
        EXPECT_EQ(info.actionValue, c.value);
    }
    QuirObjectInfo info{};
    const QuirRect empty = Around(95, 95);
    EXPECT_FALSE(m_page->GetObjectInfoAtPoint(&empty, &info));
}

TEST_F(PageActionHitsTest, RegionsHitTestTheirAreas)
{
    CQuirActions none;
    EXPECT_TRUE(none.HitTestRegions(CGeoPoint(5, 5)));  // no action: every point
    auto* object = dynamic_cast<CQuirPageObject*>(m_page->GetObjectByID(77));
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->Unit && object->Unit->Actions);
    CQuirActions& actions = *object->Unit->Actions;
    ASSERT_EQ(actions.Action.size(), 2u);
    // The Reset has no region: it holds every point.
    EXPECT_TRUE(actions.HitTestRegions(CGeoPoint(40, 80)));
    actions.Action.pop_back();
    EXPECT_TRUE(actions.HitTestRegions(CGeoPoint(20, 80)));
    EXPECT_FALSE(actions.HitTestRegions(CGeoPoint(40, 80)));
    EXPECT_FALSE(actions.HitTestRegions(CGeoPoint(20, 95)));
}

// Regions scaled after a hit test compiled them: the commands scale, so the
// area is hit at the scaled points only. A length the scale would make
// infinite, and scales that are not positive and finite, change nothing.
TEST_F(PageActionHitsTest, ScaledRegionsAreHitAtTheScaledPoints)
{
    auto* object = dynamic_cast<CQuirPageObject*>(m_page->GetObjectByID(77));
    ASSERT_TRUE(object && object->Unit && object->Unit->Actions);
    CQuirActions& actions = *object->Unit->Actions;
    actions.Action.pop_back();  // the Reset holds every point
    ASSERT_TRUE(actions.HitTestRegions(CGeoPoint(20, 80)));
    ASSERT_EQ(ScaleActionRegions(actions, 0.5), 0);
    EXPECT_TRUE(actions.HitTestRegions(CGeoPoint(10, 40)));
    EXPECT_FALSE(actions.HitTestRegions(CGeoPoint(20, 80)));
    for (double scale : {0.0, -1.0, kNaN, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ScaleActionRegions(actions, scale), 5) << scale;

    CQuirActions far;
    auto* entry = new CQuirAction();
    entry->Region = std::make_unique<CQuirRegion>();
    auto* area = new CQuirPath();
    auto* start = new CQuirStartSegment();
    start->Point = CGeoPoint(1, 2);
    auto* line = new CQuirLineSegment();
    line->Point = CGeoPoint(kHuge, 2);
    area->Operations.emplace_back(start);
    area->Operations.emplace_back(line);
    entry->Region->Area.emplace_back(area);
    far.Action.emplace_back(entry);
    EXPECT_EQ(ScaleActionRegions(far, 2.0), 5);
    EXPECT_EQ(start->Point.x, 1.0) << "nothing changed";
    EXPECT_EQ(line->Point.x, kHuge);
    EXPECT_EQ(ScaleActionRegions(far, 0.5), 0);
    EXPECT_EQ(start->Point.y, 1.0);
    EXPECT_EQ(line->Point.x, kHuge / 2);
}

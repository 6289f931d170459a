// A page's time line played: the steps and spans cut from its animations,
// the animators chosen by attribute, motion along a path, and the page drawn
// whole and at a step and time, the values put back afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BookMaker.h"
#include "model/QuirAnimations.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/QuirWriters.h"
#include "parts/AnimationPlayback.h"
#include "parts/FileContext.h"
#include "parts/Page.h"
#include "render/RasterTarget.h"
#include "render/RenderDevice.h"
#include "schema/Diagnostics.h"
#include "serializers/TimeLineSteps.h"
#include "zem/QuirIds.h"

namespace {

// One unit is one pixel at 96 dpi.
const char kDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 100 80</PhysicalBox><ApplicationBox>0 0 100 80</ApplicationBox></PageArea>)"
    R"(</CommonData><Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
    R"(</PageSet></Pages></Document>)";

// A red square (51) and a black one (52).
const char kResources[] =
    R"(<Res BaseLoc="."><DrawParams><DrawParam ID="2"><FillColor Value="[R 255 0 0]"/></DrawParam>)"
    R"(<DrawParam ID="5"><FillColor Value="[R 0 0 0]"/></DrawParam></DrawParams>)"
    R"(<Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 20 20</AbbreviatedData></Path>)"
    R"(<Path ID="4" Fill="true" Stroke="false"><AbbreviatedData>R 60 50 20 20</AbbreviatedData></Path></Paths></Res>)";

std::string PageWith(const char* timeline)
{
    return std::string(R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                       R"(<PageObject ID="51" BaseRef="3" DrawParam="2"/><PageObject ID="52" BaseRef="4" DrawParam="5"/>)"
                       R"(</PageBlock></Layer></Content>)") +
           timeline + "</Page>";
}

// Step 0 moves 51 by 40 units to the right in one second; step 1 turns 52
// blue in one second.
const char kPlayedTimeLine[] =
    R"(<TimeLine ID="80"><Animation RefIDList="[51]" Trigger="Click">)"
    R"(<SimpleAnimation AttributeName="_Offset" From="0 0" To="40 0" Duration="1" RepeatCount="1"/></Animation>)"
    R"(<Animation RefIDList="[52]" Trigger="Click">)"
    R"(<ColorAnimation AttributeName="FillColor" To="[R 0 0 255]" Duration="1" End="1"/></Animation></TimeLine>)";

// Sequence first (step 0 without a click), a Click step with a long
// animation and a shorter Parallel one, references to nothing, an attribute
// no row knows, and a Sequence after them.
const char kStepsTimeLine[] =
    R"(<TimeLine ID="80">)"
    R"(<Animation RefIDList="[51]" Trigger="Sequence"><SetAnimation AttributeName="Invisible" To="true" End="2"/></Animation>)"
    R"(<Animation RefIDList="[52]" Trigger="Click"><SimpleAnimation AttributeName="Alpha" From="1" To="0" Duration="3" RepeatCount="1"/></Animation>)"
    R"(<Animation RefIDList="[51]" Trigger="Parallel"><SimpleAnimation AttributeName="alpha" To="0.5" Duration="1" RepeatCount="1"/></Animation>)"
    R"(<Animation RefIDList="[99]" Trigger="Sequence"><SetAnimation AttributeName="Invisible" To="true" End="1"/></Animation>)"
    R"(<Animation RefIDList="[52]" Trigger="Sequence"><SetAnimation AttributeName="Nope" To="1" End="1"/></Animation>)"
    R"(<Animation RefIDList="[51 99]" Trigger="Sequence"><SimpleAnimation AttributeName="Alpha" To="0" Duration="1" RepeatCount="1"/></Animation>)"
    R"(</TimeLine>)";

class AnimationPlaybackTest : public ::testing::Test {
protected:
    void Open(const char* timeline)
    {
        m_book = std::make_unique<OpenBook>(BookItems{{u"/__main.xml", BookMainHeader()},
                                                      {u"/Doc_0/Document.xml", kDocument},
                                                      {u"/Doc_0/Page_1/Content.xml", PageWith(timeline)},
                                                      {u"/Doc_0/Page_1/Res.xml", kResources}});
        IQuirDocument* document = m_book->Document();
        ASSERT_NE(document, nullptr);
        m_face = document->GetPage(1);
        m_page = dynamic_cast<CQuirPage*>(m_face);
        ASSERT_NE(m_page, nullptr);
        ASSERT_EQ(m_page->EnsureLoaded(2), 0);
        ASSERT_NE(m_page->GetPart()->TimeLine, nullptr);
        m_document = document;
    }
    void TearDown() override
    {
        if (m_face)
            m_document->ReleasePageObject(m_face);
    }
    CQuirTimeLine& TimeLine() { return *m_page->GetPart()->TimeLine; }
    CQuirTimeLinePlayer Player() { return CQuirTimeLinePlayer(TimeLine(), m_page->GetPart()->Content.get()); }
    CQuirPageObject* Object(int32_t id) { return dynamic_cast<CQuirPageObject*>(m_page->GetObjectByID(id)); }

    // The page drawn at scale 1 into a 100 x 80 white buffer.
    std::vector<uint32_t> Draw(const QuirTimeLineRequest* request)
    {
        std::vector<uint32_t> pixels;
        RenderTarget target = PageBufferTarget(pixels);
        std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(0, ZEM_TARGET_BUFFER, &target));
        EXPECT_TRUE(device && device->Attach(ZEM_TARGET_BUFFER, &target, false, 0));
        if (device) {
            EXPECT_EQ(m_page->Render(device.get(), CFloatMatrix(), const_cast<QuirTimeLineRequest*>(request), 0), 0);
            device->Detach();
        }
        return pixels;
    }

    std::unique_ptr<OpenBook> m_book;
    IQuirDocument* m_document = nullptr;
    IQuirPage* m_face = nullptr;
    CQuirPage* m_page = nullptr;
};

int32_t CountDiagnostics(CQuirFileContext* context, int32_t code)
{
    CQuirDiagnostics* diagnostics = context ? context->GetDiagnostics() : nullptr;
    int32_t count = 0;
    for (int32_t i = 0; diagnostics && i < diagnostics->GetCount(); ++i)
        count += diagnostics->GetEntry(i).code == code;
    return count;
}

TEST_F(AnimationPlaybackTest, StepsAndSpansOfTheAnimations)
{
    Open(kStepsTimeLine);
    m_page->GetFileContext()->GetDiagnostics()->SetEnabled(true);  // as the document check does
    CQuirTimeLinePlayer player = Player();
    ASSERT_EQ(player.GetStepCount(), 2);
    CQuirTimeLineStep step;
    ASSERT_EQ(player.GetStep(0, step), 0);
    EXPECT_FALSE(step.Click);
    EXPECT_DOUBLE_EQ(step.End.value, 2000);
    ASSERT_EQ(player.GetStep(1, step), 0);
    EXPECT_TRUE(step.Click);
    EXPECT_DOUBLE_EQ(step.End.value, 3000);  // the Parallel animation ends earlier
    EXPECT_EQ(player.GetStep(2, step), 5);
    // The last Sequence starts where the Parallel one ended: 1000 to 2000.
    TimeValue start, end;
    ASSERT_EQ(player.GetTotalSpan(start, end), 0);
    EXPECT_DOUBLE_EQ(start.value, 0);
    EXPECT_DOUBLE_EQ(end.value, 2000);
    ASSERT_EQ(player.GetAnimationSpan(TimeLine().Animation[1].get(), start, end), 0);
    EXPECT_DOUBLE_EQ(end.value, 3000);
    EXPECT_EQ(player.GetAnimationSpan(TimeLine().Animation[3].get(), start, end), 1);
    EXPECT_EQ(player.GetAnimationSpan(nullptr, start, end), 5);
    // One animator per target and child; 99 resolves to nothing (1222), "Nope" is no attribute (1223).
    EXPECT_EQ(TimeLine().Animators.size(), 4u);
    EXPECT_EQ(CountDiagnostics(m_page->GetFileContext(), 1222), 1);
    EXPECT_EQ(CountDiagnostics(m_page->GetFileContext(), 1223), 1);
    EXPECT_EQ(TimeLine().AnimatedObjects.size(), 2u);
    EXPECT_TRUE(Object(51)->Animated);

    // A running step refuses another until stopped; values come back.
    CQuirPageObject* square = Object(52);
    ASSERT_EQ(player.StartStep(1, 1500), 0);
    EXPECT_FLOAT_EQ(square->Unit->Alpha, 0.5f);
    EXPECT_EQ(player.StartStep(0, 0), 1);
    EXPECT_FLOAT_EQ(square->Unit->Alpha, 0.5f);
    player.StopStep();
    EXPECT_FLOAT_EQ(square->Unit->Alpha, 1.0f);
    EXPECT_EQ(player.StartStep(2, 0), 5);

    // A change below the time line builds the steps again.
    CQuirAnimationBase& child = *TimeLine().Animation[1]->Animations[0];
    auto* writer = static_cast<IQuirAnimationBaseWriter*>(child.CastTo(QUIR_ID_ANIMATION_BASE_WRITER));
    ASSERT_NE(writer, nullptr);
    writer->SetDuration(TimeValue{5000, false});
    EXPECT_TRUE(TimeLine().Dirty);
    ASSERT_EQ(player.GetStep(1, step), 0);
    EXPECT_DOUBLE_EQ(step.End.value, 5000);
    // An entry appended without targets adds no step.
    ASSERT_NE(AppendTimeLineAnimation(TimeLine()), nullptr);
    EXPECT_EQ(player.GetStepCount(), 2);
}

TEST_F(AnimationPlaybackTest, DrawingAStepShowsTheAnimatedState)
{
    Open(kPlayedTimeLine);
    const auto rgb = [](const std::vector<uint32_t>& pixels, int x, int y) { return Rgb(pixels, x, y); };

    // Without a request the page is drawn as stored.
    std::vector<uint32_t> plain = Draw(nullptr);
    EXPECT_EQ(rgb(plain, 15, 15), 0xFF0000u);
    EXPECT_EQ(rgb(plain, 65, 55), 0x000000u);

    // The whole page of a playing time line leaves the animated objects out.
    QuirTimeLineRequest whole{1, 0, 0};
    std::vector<uint32_t> still = Draw(&whole);
    EXPECT_EQ(rgb(still, 15, 15), 0xFFFFFFu);
    EXPECT_EQ(rgb(still, 65, 55), 0xFFFFFFu);

    // Step 0 half way: the red square 20 units to the right; 52 not yet turned.
    QuirTimeLineRequest moving{0, 0, 500};
    std::vector<uint32_t> step0 = Draw(&moving);
    EXPECT_EQ(rgb(step0, 15, 15), 0xFFFFFFu);
    EXPECT_EQ(rgb(step0, 45, 15), 0xFF0000u);
    EXPECT_EQ(rgb(step0, 65, 55), 0x000000u);
    CQuirPageObject* red = Object(51);
    EXPECT_EQ(red->Offset[0], 0.0);  // put back after drawing

    // Step 1 half way: 51 is not frozen, 52 half blue.
    QuirTimeLineRequest turning{0, 1, 500};
    std::vector<uint32_t> step1 = Draw(&turning);
    EXPECT_EQ(rgb(step1, 15, 15), 0xFF0000u);
    EXPECT_EQ(rgb(step1, 65, 55), 0x00007Fu);
    CQuirDrawParam* black = Object(52)->DrawParamObject;
    ASSERT_NE(black, nullptr);
    EXPECT_EQ(black->FillColor->Value->GetPacked() & 0xFFFFFFu, 0u);
    EXPECT_FALSE(TimeLine().StepRunning);

    // A step past the last draws nothing and changes nothing.
    QuirTimeLineRequest beyond{0, 7, 0};
    std::vector<uint32_t> none = Draw(&beyond);
    EXPECT_EQ(rgb(none, 15, 15), 0xFFFFFFu);
}

// A colour's duration far longer than its active span: the scale of its
// difference is beyond any integer, and the progress brings it back.
const char kLongColourTimeLine[] =
    R"(<TimeLine ID="80"><Animation RefIDList="[52]" Trigger="Click">)"
    R"(<ColorAnimation AttributeName="FillColor" To="[R 0 0 255]" Duration="888888888888881" End="2"/>)"
    R"(</Animation></TimeLine>)";

TEST_F(AnimationPlaybackTest, AColourWhoseDurationDwarfsItsSpanTurnsByItsSpan)
{
    Open(kLongColourTimeLine);
    // A quarter of the two seconds: a quarter of the way to blue.
    QuirTimeLineRequest quarter{0, 0, 500};
    EXPECT_EQ(Rgb(Draw(&quarter), 65, 55), 0x00003Fu);
    QuirTimeLineRequest start{0, 0, 0};
    EXPECT_EQ(Rgb(Draw(&start), 65, 55), 0x000000u);
}

TEST_F(AnimationPlaybackTest, AnimatorsChosenByTargetAndAttribute)
{
    Open(kPlayedTimeLine);
    CQuirPageObject* path = Object(51);
    ASSERT_NE(path, nullptr);
    struct Row {
        int kind;  // 0 simple, 1 set, 3 colour
        const char16_t* name;
        const char16_t* to;
        bool made;
    };
    const Row rows[] = {
        {0, u"Alpha", u"0.5", true},       {1, u"ALPHA", u"0.5", true},     {0, u"Invisible", u"true", false},
        {1, u"Invisible", u"true", true},  {0, u"Width", u"3", true},       {1, u"Stroke", u"false", true},
        {1, u"Rule", u"Even-Odd", true},   {1, u"Rule", u"EvenOdd", false}, {3, u"FillColor", u"[R 1 2 3]", true},
        {1, u"StrokeColor", u"[R 1 2 3]", true}, {0, u"Size", u"3", false}, {0, u"UnitWidth", u"3", false},
        {0, u"_Offset", u"1 2", true},      {0, u"_Offset", u"1", false},
    };
    for (const Row& row : rows) {
        std::unique_ptr<CQuirPropertyAnimation> child;
        if (row.kind == 0)
            child = std::make_unique<CQuirSimpleAnimation>();
        else if (row.kind == 1)
            child = std::make_unique<CQuirSetAnimation>();
        else
            child = std::make_unique<CQuirColorAnimation>();
        child->AttributeName.AssignText(row.name);
        child->To.AssignText(row.to);
        child->End = TimeValue{1000, false};
        auto animator = CreateAnimator(path, 3, child.get(), TimeValue{});
        EXPECT_EQ(animator != nullptr, row.made) << row.kind << " " << static_cast<const void*>(row.name);
        if (animator) {
            EXPECT_EQ(animator->Step, 3);
            EXPECT_EQ(animator->Target, path);
        }
    }
    EXPECT_EQ(CreateAnimator(nullptr, 0, nullptr, TimeValue{}), nullptr);
}

TEST_F(AnimationPlaybackTest, MotionAlongAPath)
{
    Open(kPlayedTimeLine);
    CQuirPageObject* object = Object(51);
    ASSERT_NE(object, nullptr);
    const CFloatMatrix original = object->CTM;
    auto motion = [&](const char16_t* path, int32_t rotateType) {
        auto child = std::make_unique<CQuirMotionAnimation>();
        child->Path.AssignText(path);
        child->RotateType = rotateType;
        child->Duration = TimeValue{1000, false};
        child->RepeatCount = TimeValue{1, false};
        return child;
    };
    // Two subpaths of 10 units each: three quarters lie on the second, the gap is not travelled.
    auto jump = motion(u"S 0 0 L 10 0 S 100 0 L 110 0", 3);
    auto animator = CreateAnimator(object, 0, jump.get(), TimeValue{});
    ASSERT_NE(animator, nullptr);
    auto* mover = static_cast<CQuirMotionAnimator*>(animator.get());
    EXPECT_NEAR(mover->TotalLength, 20.0, 1e-9);
    ASSERT_TRUE(animator->Apply(0, 750));
    EXPECT_NEAR(object->CTM.e, 105.0, 1e-4);
    EXPECT_NEAR(object->CTM.f, 0.0, 1e-4);
    animator->Restore();
    EXPECT_EQ(object->CTM.e, original.e);
    EXPECT_EQ(object->CTM.a, original.a);

    // Along a downward line: Auto turns by the direction, AutoReverse half a turn further.
    auto down = motion(u"S 0 0 L 0 40", 1);
    auto autoTurn = CreateAnimator(object, 0, down.get(), TimeValue{});
    ASSERT_NE(autoTurn, nullptr);
    autoTurn->Apply(0, 500);
    const CFloatMatrix turned = object->CTM;
    EXPECT_NEAR(turned.f, 20.0, 1e-4);
    autoTurn->Restore();
    auto reverse = motion(u"S 0 0 L 0 40", 2);
    auto reversed = CreateAnimator(object, 0, reverse.get(), TimeValue{});
    ASSERT_NE(reversed, nullptr);
    reversed->Apply(0, 500);
    EXPECT_NEAR(object->CTM.a, -turned.a, 1e-5);
    EXPECT_NEAR(object->CTM.b, -turned.b, 1e-5);
    EXPECT_NEAR(object->CTM.c, -turned.c, 1e-5);
    EXPECT_NEAR(object->CTM.d, -turned.d, 1e-5);
    reversed->Restore();

    // Data that does not flatten, and a single point, give nothing to move along.
    auto bad = motion(u"X 1 2", 3);
    EXPECT_EQ(CreateAnimator(object, 0, bad.get(), TimeValue{}), nullptr);
    auto empty = motion(u"", 3);
    EXPECT_EQ(CreateAnimator(object, 0, empty.get(), TimeValue{}), nullptr);
    auto point = motion(u"S 5 5", 3);
    auto still = CreateAnimator(object, 0, point.get(), TimeValue{});
    if (still) {
        EXPECT_FALSE(still->Apply(0, 500));
    }
}

}  // namespace

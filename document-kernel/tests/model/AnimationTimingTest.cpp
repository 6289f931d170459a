// The timing of child animations and the value animators, on animations
// built in memory and values of the test.
#include <gtest/gtest.h>

#include <cmath>

#include "model/AnimationTiming.h"
#include "model/QuirAnimations.h"

namespace {

constexpr TimeValue kUnset{};
// The number is 0.0 here, so the indefinite flag has to be tested before the value is used.
constexpr TimeValue kForever{0.0, true};

TimeValue Ms(double value) { return TimeValue{value, false}; }

// An animator that only keeps the timing.
class TimingOnly final : public CQuirAnimationTiming {
public:
    bool Apply(int32_t, double) override { return false; }
    void Restore() override {}
};

// One row: the child's timing attributes, then what is expected. When resolved is not 0, the
// fields after it are not looked at.
struct TimingCase {
    const char* name;
    TimeValue begin, duration, end, repeatCount, repeatDuration;
    int32_t fill, accumulate;
    int32_t resolved;     // ResolveTiming's result
    double activeEnd;     // -1: indefinite
    double time;          // at step 0
    bool active;
    // Compared only when active. It is the fraction of one iteration, or above 1 when
    // accumulating: 2500 ms over 1000 ms gives 0.5 plain and 2.5 accumulated.
    double progress;
};

TEST(AnimationTiming, ResolvesAndCutsIterations)
{
    // For the repeat duration row, the active end is 100 + 1000 = 1100; at 700, 600 ms have
    // passed, 200 into the second iteration of 400, so 0.5. A time exactly on the end of an
    // iteration reads 1.0 and not the 0 of the next one; only the very start reads 0. Without
    // Duration, End supplies the length: 250 of 1000 is 0.25. The count out of range multiplies
    // 1e300 by 1e300, which overflows a double, and is refused.
    const TimingCase cases[] = {
        {"duration alone cannot end", Ms(0), Ms(2000), kUnset, kUnset, kUnset, 0, 0, 1, 0, 0, false, 0},
        {"three iterations", Ms(0), Ms(1000), kUnset, Ms(3), kUnset, 0, 0, 0, 3000, 2500, true, 0.5},
        {"three iterations accumulated", Ms(0), Ms(1000), kUnset, Ms(3), kUnset, 0, 1, 0, 3000, 2500, true, 2.5},
        {"end of an iteration shows the final value", Ms(0), Ms(1000), kUnset, Ms(3), kUnset, 0, 0, 0, 3000, 2000,
         true, 1.0},
        {"the very start is 0", Ms(0), Ms(1000), kUnset, Ms(3), kUnset, 0, 0, 0, 3000, 0, true, 0.0},
        {"End cuts the iteration", Ms(0), Ms(1000), Ms(500), kUnset, kUnset, 0, 0, 0, 500, 800, false, 0},
        {"frozen at End", Ms(0), Ms(1000), Ms(500), kUnset, kUnset, 1, 0, 0, 500, 800, true, 0.5},
        {"End without Duration", Ms(0), kUnset, Ms(1000), kUnset, kUnset, 0, 0, 0, 1000, 250, true, 0.25},
        {"repeat duration", Ms(100), Ms(400), kUnset, kUnset, Ms(1000), 0, 0, 0, 1100, 700, true, 0.5},
        {"the earlier of repeat count and End", Ms(0), Ms(1000), Ms(1500), Ms(3), kUnset, 0, 0, 0, 1500, 1200,
         true, 0.2},
        {"before Begin", Ms(500), Ms(1000), kUnset, Ms(1), kUnset, 0, 0, 0, 1500, 100, false, 0},
        {"forever", Ms(0), Ms(1000), kForever, kUnset, kUnset, 0, 0, 0, -1, 123456, true, 0.456},
        {"indefinite Begin", kForever, Ms(1000), kUnset, Ms(1), kUnset, 0, 0, 1, 0, 0, false, 0},
        {"End before Begin", Ms(800), Ms(1000), Ms(500), kUnset, kUnset, 0, 0, 1, 0, 0, false, 0},
        {"negative duration", Ms(0), Ms(-5), Ms(500), kUnset, kUnset, 0, 0, 1, 0, 0, false, 0},
        {"a count out of range", Ms(0), Ms(1e300), kUnset, Ms(1e300), kUnset, 0, 0, 1, 0, 0, false, 0},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CQuirSimpleAnimation child;
        child.Begin = c.begin;
        child.Duration = c.duration;
        child.End = c.end;
        child.RepeatCount = c.repeatCount;
        child.RepeatDuration = c.repeatDuration;
        child.Fill = c.fill;
        child.Accumulate = c.accumulate;
        TimingOnly timing;
        // A failed ASSERT leaves the whole test, not just this row; the trace above names the row
        // that stopped it.
        ASSERT_EQ(timing.ResolveTiming(child, Ms(0)), c.resolved);
        if (c.resolved != 0)
            continue;
        if (c.activeEnd < 0) {
            EXPECT_TRUE(timing.ActiveEnd.indefinite);
        } else {
            EXPECT_DOUBLE_EQ(timing.ActiveEnd.value, c.activeEnd);
        }
        // No row expects a negative progress, so a call that answers true without writing the
        // result is noticed.
        double progress = -1;
        ASSERT_EQ(timing.IsActiveAt(0, c.time, &progress), c.active);
        if (c.active) {
            EXPECT_NEAR(progress, c.progress, 1e-9);
        }
    }
}

TEST(AnimationTiming, StepsAndStepStart)
{
    CQuirSimpleAnimation child;
    child.Begin = Ms(100);
    child.Duration = Ms(1000);
    child.RepeatCount = Ms(1);
    TimingOnly timing;
    timing.Step = 2;
    // Begin counts from the start of the step: 400 + 100 = 500, and one iteration of 1000 ends at
    // 1500. At time 1000 half of it has passed.
    ASSERT_EQ(timing.ResolveTiming(child, Ms(400)), 0);
    EXPECT_DOUBLE_EQ(timing.Begin.value, 500);
    EXPECT_DOUBLE_EQ(timing.ActiveEnd.value, 1500);
    EXPECT_DOUBLE_EQ(timing.SimpleDuration.value, 1000);
    double progress = 0;
    EXPECT_FALSE(timing.IsActiveAt(1, 1000, &progress));  // an earlier step
    EXPECT_TRUE(timing.IsActiveAt(2, 1000, &progress));
    EXPECT_DOUBLE_EQ(progress, 0.5);
    // In a later step the time no longer matters: 0 lies before Begin at 500, yet the animation
    // counts as ended rather than not begun.
    EXPECT_FALSE(timing.IsActiveAt(3, 0, &progress));  // ended, not frozen
    // Fill is read when IsActiveAt is called, so this change works without resolving again.
    timing.Fill = 1;
    EXPECT_TRUE(timing.IsActiveAt(3, 0, &progress));  // frozen at its end
    EXPECT_DOUBLE_EQ(progress, 1.0);
    // A caller that needs only the answer may pass null for the progress.
    EXPECT_TRUE(timing.IsActiveAt(2, 700, nullptr));
    // A step start that is not known never begins.
    TimingOnly later;
    // An unknown step start still resolves with 0, whereas an indefinite Begin of the child itself
    // is refused in the table above.
    ASSERT_EQ(later.ResolveTiming(child, kForever), 0);
    EXPECT_TRUE(later.Begin.indefinite);
    EXPECT_FALSE(later.IsActiveAt(0, 1e9, &progress));
}

// A simple, set or colour animation with its texts and a timing of one
// second (End as given).
template <typename A>
void SetTexts(A& child, const char16_t* from, const char16_t* to, const char16_t* by, TimeValue end = Ms(2000))
{
    if (from)
        child.From.AssignText(from);
    if (to)
        child.To.AssignText(to);
    if (by)
        child.By.AssignText(by);
    child.Duration = Ms(1000);
    child.End = end;
}

template <typename V>
QuirValueAccess<V> Access(V& value)
{
    return {[&value] { return value; }, [&value](const V& v) { value = v; }};
}

TEST(ValueAnimators, InterpolationScaledByTheActiveInterval)
{
    float alpha = 3.0f;
    CQuirSimpleAnimation child;
    SetTexts(child, u"10", u"20", nullptr);
    auto animator = CreateValueAnimator(Access(alpha), false, child, Ms(0));
    ASSERT_NE(animator, nullptr);
    // delta 10 x 1000 / 2000: the end of the first iteration writes 15.
    EXPECT_TRUE(animator->Apply(0, 1000));
    EXPECT_FLOAT_EQ(alpha, 15.0f);
    EXPECT_TRUE(animator->Apply(0, 500));
    // Half an iteration gives 10 x 0.5, halved again by 1000 / 2000, so 10 + 2.5.
    EXPECT_FLOAT_EQ(alpha, 12.5f);
    // One Restore goes back past both applications to the 3 found at first, not to 15. The
    // additive animator in the next test goes back by one application only.
    animator->Restore();
    EXPECT_FLOAT_EQ(alpha, 3.0f);

    // End indefinite: the delta is not scaled.
    double width = 0;
    CQuirSimpleAnimation open;
    SetTexts(open, u"10", u"20", nullptr, kForever);
    auto plain = CreateValueAnimator(Access(width), false, open, Ms(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->Apply(0, 1000));
    EXPECT_DOUBLE_EQ(width, 20.0);
    EXPECT_FALSE(plain->Apply(0, -1));  // before Begin: nothing written
    EXPECT_DOUBLE_EQ(width, 20.0);
}

TEST(ValueAnimators, ByAdditiveAndPoints)
{
    double value = 4;
    CQuirSimpleAnimation by;
    SetTexts(by, nullptr, nullptr, u"8", kForever);
    auto animator = CreateValueAnimator(Access(value), false, by, Ms(0));
    ASSERT_NE(animator, nullptr);
    animator->Apply(0, 500);
    EXPECT_DOUBLE_EQ(value, 4.0);  // From 0 + 8 x 0.5

    // Additive without From starts from the value found and adds the current one each time.
    value = 4;
    CQuirSimpleAnimation additive;
    SetTexts(additive, nullptr, nullptr, u"2", kForever);
    additive.Additive = 1;
    auto sum = CreateValueAnimator(Access(value), false, additive, Ms(0));
    ASSERT_NE(sum, nullptr);
    sum->Apply(0, 500);
    // The sum is the current value 4, the starting value 4 and 2 x 0.5. On the second call the
    // current value is 9 while the starting value stays 4, hence 14. Applying twice at the same
    // time therefore does not give the same result twice.
    EXPECT_DOUBLE_EQ(value, 4 + 4 + 1.0);
    sum->Apply(0, 500);
    EXPECT_DOUBLE_EQ(value, 9 + 4 + 1.0);
    sum->Restore();
    EXPECT_DOUBLE_EQ(value, 9.0);  // the value before the last application

    CGeoPoint point(1, 1);
    CQuirSimpleAnimation move;
    SetTexts(move, u"0 0", u"10 -20", nullptr, kForever);
    auto mover = CreateValueAnimator(Access(point), false, move, Ms(0));
    ASSERT_NE(mover, nullptr);
    mover->Apply(0, 250);
    // The coordinates move separately: a quarter of the way from 0 to 10 is 2.5, and from 0 to -20
    // is -5.
    EXPECT_DOUBLE_EQ(point.x, 2.5);
    EXPECT_DOUBLE_EQ(point.y, -5.0);
    mover->Restore();
    EXPECT_DOUBLE_EQ(point.x, 1.0);

    // Texts that do not parse, and neither To nor By.
    CQuirSimpleAnimation bad;
    // A single number is no point, so no animator is made.
    SetTexts(bad, nullptr, u"12", nullptr);
    EXPECT_EQ(CreateValueAnimator(Access(point), false, bad, Ms(0)), nullptr);
    CQuirSimpleAnimation none;
    // From alone says where to start but not where to go, so creation gives null.
    SetTexts(none, u"1", nullptr, nullptr);
    EXPECT_EQ(CreateValueAnimator(Access(value), false, none, Ms(0)), nullptr);
}

TEST(ValueAnimators, SetAnimatorsAndWords)
{
    uint8_t invisible = 0;
    CQuirSetAnimation show;
    SetTexts(show, nullptr, u"true", nullptr);
    auto setter = CreateValueAnimator(Access(invisible), show, Ms(0));
    ASSERT_NE(setter, nullptr);
    // A set animator does not interpolate: 10 ms into the second it writes the full value.
    EXPECT_TRUE(setter->Apply(0, 10));
    EXPECT_EQ(invisible, 1);
    setter->Restore();
    EXPECT_EQ(invisible, 0);

    CQuirSetAnimation empty;
    SetTexts(empty, nullptr, nullptr, nullptr);
    EXPECT_EQ(CreateValueAnimator(Access(invisible), empty, Ms(0)), nullptr);

    // The reader turns a word into a number or refuses it; value counts only when accepted is
    // true.
    struct WordCase {
        QuirEnumReader reader;
        const char16_t* text;
        bool accepted;
        int32_t value;
    };
    // Case is ignored but the hyphen is not: "even-odd" is read and "EvenOdd" refused. "Normal"
    // reads as 0, so 0 is a proper result and refusal must be reported separately.
    const WordCase words[] = {
        {ReadFillRuleWord, u"Even-Odd", true, 2}, {ReadFillRuleWord, u"even-odd", true, 2},
        {ReadFillRuleWord, u"EvenOdd", false, 0}, {ReadFillRuleWord, u"NONZERO", true, 1},
        {ReadMapTypeWord, u"Reflect", true, 2},   {ReadMapTypeWord, u"Repeat", true, 1},
        {ReadMapTypeWord, u"Mirror", false, 0},   {ReadReflectionWord, u"Normal", true, 0},
        {ReadReflectionWord, u"RowAndColumn", true, 3}, {ReadIntWord, u"270", true, 270},
        {ReadIntWord, u"", false, 0},
    };
    for (const WordCase& w : words) {
        // None of the accepted words reads as 7, so a missing write and a failed Restore both
        // show.
        int32_t rule = 7;
        CQuirSetAnimation set;
        SetTexts(set, nullptr, w.text, nullptr);
        auto animator = CreateValueAnimator(Access(rule), w.reader, set, Ms(0));
        // The cast makes the message print the address, since a char stream has no output for
        // char16_t text.
        ASSERT_EQ(animator != nullptr, w.accepted) << static_cast<const void*>(w.text);
        if (!animator)
            continue;
        animator->Apply(0, 1);
        EXPECT_EQ(rule, w.value);
        animator->Restore();
        EXPECT_EQ(rule, 7);
    }
}

TEST(ValueAnimators, ColoursByChannel)
{
    CQuirValueArray colour;
    colour.SetARGB(255, 0, 0, 0);
    CQuirColorAnimation red;
    // Without From the animation starts at the colour found, opaque black. Alpha runs from 255 to
    // 255 and stays FF, and only red moves.
    SetTexts(red, nullptr, u"[AR 255 255 0 0]", nullptr, kForever);
    auto animator = CreateValueAnimator(Access(colour), false, red, Ms(0));
    ASSERT_NE(animator, nullptr);
    animator->Apply(0, 500);
    EXPECT_EQ(colour.GetPacked(), 0xFF7F0000u);  // 255 x 0.5 truncated
    animator->Restore();
    EXPECT_EQ(colour.GetPacked(), 0xFF000000u);

    // From given; scaled by the active interval; Additive and a missing To refused.
    CQuirColorAnimation scaled;
    SetTexts(scaled, u"[R 0 0 200]", u"[R 0 0 0]", nullptr);
    auto fading = CreateValueAnimator(Access(colour), false, scaled, Ms(0));
    ASSERT_NE(fading, nullptr);
    fading->Apply(0, 1000);
    // Blue falls from 200 by 200 x 1000 / 2000, which leaves 100; the mask picks out blue, the
    // lowest byte.
    EXPECT_EQ(colour.GetPacked() & 0xFFu, 100u);
    CQuirColorAnimation additive;
    SetTexts(additive, nullptr, u"[R 1 2 3]", nullptr);
    additive.Additive = 1;
    EXPECT_EQ(CreateValueAnimator(Access(colour), false, additive, Ms(0)), nullptr);
    CQuirColorAnimation noTo;
    // By does not stand in for a missing To here, unlike with the numeric animators.
    SetTexts(noTo, u"[R 1 2 3]", nullptr, u"[R 1 1 1]");
    EXPECT_EQ(CreateValueAnimator(Access(colour), false, noTo, Ms(0)), nullptr);

    // The set animator writes To.
    CQuirSetAnimation set;
    SetTexts(set, nullptr, u"[R 1 2 3]", nullptr);
    auto setter = CreateValueAnimator(Access(colour), true, set, Ms(0));
    ASSERT_NE(setter, nullptr);
    setter->Apply(0, 1);
    // The mask leaves out alpha, which the text does not give.
    EXPECT_EQ(colour.GetPacked() & 0xFFFFFFu, 0x010203u);
}

}  // namespace

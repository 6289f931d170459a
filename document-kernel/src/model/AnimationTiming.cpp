// The timing of a child animation: resolution and the active test.
#include "model/AnimationTiming.h"

#include <cmath>

#include "model/QuirAnimations.h"

namespace {

constexpr TimeValue kIndefiniteTime{0.0, true};

TimeValue AddTimes(const TimeValue& a, const TimeValue& b)
{
    // Indefinite wins over any number, and its value field is then meaningless.
    if (a.indefinite || b.indefinite)
        return kIndefiniteTime;
    return TimeValue{a.value + b.value, false};
}

// The candidate replaces `end` when `end` is indefinite or the candidate is
// finite and not after it.
void TakeEarlierEnd(TimeValue& end, const TimeValue& candidate)
{
    // An end of 500 becomes 300 for a candidate of 300 and stays 500 for one of 700 or an
    // indefinite one.
    if (end.indefinite || (!candidate.indefinite && candidate.value <= end.value))
        end = candidate;
}

bool FiniteOrIndefinite(const TimeValue& value) { return value.indefinite || std::isfinite(value.value); }

}  // namespace

bool IsTimeValueUnset(const TimeValue& value)
{
    return !value.indefinite && value.value > -0.0001 && value.value < 0.0001;
}

// Computes relative to the step, then shifts. With Begin 100, Duration 200, RepeatDuration 500,
// RepeatCount 3 and End 650, the candidates are 600, 700 and 650, so ActiveEnd is 600; a step
// start of 1000 gives 1100 and 1600. On failure the fields may be partly written.
int32_t CQuirAnimationTiming::ResolveTiming(const CQuirAnimationBase& child, const TimeValue& stepStart)
{
    Begin = child.Begin;
    if (IsTimeValueUnset(child.Duration)) {
        if (IsTimeValueUnset(child.End))
            return 1;
        SimpleDuration = child.End;
        ActiveEnd = child.End;
    } else {
        SimpleDuration = child.Duration;
        ActiveEnd = kIndefiniteTime;
        bool repeatLimit = false;
        if (!IsTimeValueUnset(child.RepeatDuration)) {
            TakeEarlierEnd(ActiveEnd, AddTimes(Begin, child.RepeatDuration));
            repeatLimit = true;
        }
        if (!IsTimeValueUnset(child.RepeatCount)) {
            const TimeValue& count = child.RepeatCount;
            TimeValue candidate = kIndefiniteTime;
            if (!Begin.indefinite && !count.indefinite && !SimpleDuration.indefinite)
                candidate = TimeValue{Begin.value + count.value * SimpleDuration.value, false};
            TakeEarlierEnd(ActiveEnd, candidate);
            repeatLimit = true;
        }
        // A duration alone is not enough: an End or a repeat value must be given.
        if (IsTimeValueUnset(child.End) && !repeatLimit)
            return 1;
        if (!IsTimeValueUnset(child.End))
            TakeEarlierEnd(ActiveEnd, child.End);
    }
    // Numbers out of range (a hostile part) cannot be played.
    if (!FiniteOrIndefinite(Begin) || !FiniteOrIndefinite(SimpleDuration) || !FiniteOrIndefinite(ActiveEnd))
        return 1;
    if (Begin.indefinite || (!ActiveEnd.indefinite && !(Begin.value < ActiveEnd.value)) ||
        (!SimpleDuration.indefinite && !(SimpleDuration.value > 0)))
        return 1;
    Begin = AddTimes(stepStart, Begin);
    ActiveEnd = AddTimes(ActiveEnd, stepStart);
    // Checked again because the shift can overflow finite numbers.
    if (!FiniteOrIndefinite(Begin) || !FiniteOrIndefinite(ActiveEnd))
        return 1;
    Fill = child.Fill == 1 ? 1 : 0;
    Additive = child.Additive == 1 ? 1 : 0;
    Accumulate = child.Accumulate == 1 ? 1 : 0;
    return 0;
}

bool CQuirAnimationTiming::IsActiveAt(int32_t step, double time, double* progress) const
{
    if (step < Step)
        return false;
    bool ended = true;
    double moment = time;
    // In a later step the animation counts as ended. In its own step, a time that is not finite
    // skips the begin test and lies past any finite end.
    if (step == Step) {
        const bool finite = std::isfinite(time);
        if (finite && (Begin.indefinite || Begin.value > time))
            return false;
        if (ActiveEnd.indefinite || (finite && time <= ActiveEnd.value))
            ended = false;
    }
    if (ended) {
        if (Fill == 0)
            return false;
        if (ActiveEnd.indefinite)
            return false;
        // A frozen animation is evaluated at its end, whatever the time asked for.
        moment = ActiveEnd.value;
    }
    if (!progress)
        return true;
    if (Begin.indefinite || SimpleDuration.indefinite)
        return false;
    double value = (moment - Begin.value) / SimpleDuration.value;
    if (!std::isfinite(value) || value < 0)
        return false;
    // With 200 per iteration, 500 after Begin gives 2.5 and is reduced to 0.5. At 400 the value
    // 2.0 becomes 1, not 0, so a completed iteration shows its final state.
    if (!Accumulate && value != 0) {
        const double fraction = value - std::floor(value);
        value = fraction == 0 ? 1.0 : fraction;
    }
    *progress = value;
    return true;
}

// Begin 100 and End 500 without a Duration give SimpleDuration 500 and progress 0.8 at the end;
// the factor 500 / 400 = 1.25 brings that to 1.
double CQuirValueAnimator::DeltaScale() const
{
    if (SimpleDuration.indefinite || ActiveEnd.indefinite || Begin.indefinite)
        return 1.0;
    const double span = ActiveEnd.value - Begin.value;
    if (std::fabs(span) < 0.0001)
        return 1.0;
    return SimpleDuration.value / span;
}

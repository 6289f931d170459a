#pragma once
// Playing one child animation of a page's time line: the timing resolved
// from the child (begin, one iteration, end of the active interval), the
// activity and progress rule, and the value animators that write an
// interpolated or set value into a model object through a getter and a
// setter. Times are milliseconds; the setters store model fields directly
// and report no change to the document.
#include <cstdint>
#include <functional>
#include <memory>

#include "base/GeoVector.h"
#include "base/TextFormat.h"
#include "base/ValueArray.h"

class CQuirAnimationBase;
class CQuirPageObject;

// True when the value lies strictly within 0.0001 of 0 and is not indefinite.
bool IsTimeValueUnset(const TimeValue& value);

class CQuirAnimationTiming {
public:
    virtual ~CQuirAnimationTiming() = default;
    // Writes the value of that moment when the animation is active or frozen;
    // whether it wrote.
    virtual bool Apply(int32_t step, double time) = 0;
    // Puts back the value found when the animator was made.
    virtual void Restore() = 0;

    // 0, or 1 when the child's timing cannot be played. Begin and ActiveEnd
    // become absolute by the step start.
    int32_t ResolveTiming(const CQuirAnimationBase& child, const TimeValue& stepStart);
    // Whether the animation shows at (step, time); progress (may be null) is
    // the iterations run by then, whole iterations dropped unless Accumulate.
    bool IsActiveAt(int32_t step, double time, double* progress) const;

    CQuirAnimationBase* Animation = nullptr;
    int32_t Step = 0;
    CQuirPageObject* Target = nullptr;
    TimeValue Begin;
    TimeValue SimpleDuration;
    TimeValue ActiveEnd;
    uint8_t Fill = 0;
    uint8_t Additive = 0;
    uint8_t Accumulate = 0;
};

// The timing base of the value animators.
class CQuirValueAnimator : public CQuirAnimationTiming {
public:
    // The factor of a To delta: SimpleDuration / (ActiveEnd - Begin) when
    // both are finite and differ by 0.0001 or more, else 1.
    double DeltaScale() const;
};

// A getter and a setter of one animated model value.
template <typename V>
struct QuirValueAccess {
    std::function<V()> get;
    std::function<void(const V&)> set;
};

// The text readers of the enumerations a set animator takes: true and the
// value, false for a word outside the reader's list.
using QuirEnumReader = bool (*)(const char16_t* text, int32_t& value);
bool ReadIntWord(const char16_t* text, int32_t& value);
bool ReadFillRuleWord(const char16_t* text, int32_t& value);
bool ReadMapTypeWord(const char16_t* text, int32_t& value);
bool ReadReflectionWord(const char16_t* text, int32_t& value);

// Value animators of the four kinds of values a child animation changes;
// each null when the child's timing or texts do not fit (the set-up of
// CQuirValueAnimator). Interpolating: simple animations of numbers and
// points (From, To or By); set: To; colour: From (or the current colour)
// to To.
std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<float> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart);
std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<double> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart);
std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<CGeoPoint> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart);
std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<uint8_t> access, CQuirAnimationBase& child,
                                                        const TimeValue& stepStart);
std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<int32_t> access, QuirEnumReader reader,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart);
std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<CQuirValueArray> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart);

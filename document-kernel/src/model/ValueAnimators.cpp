// The value animators: set and interpolating animators of floats, doubles
// and points, set animators of booleans and enumerations, and the set and
// interpolating colour animators.
#include <cmath>
#include <new>

#include "base/NumberParse.h"
#include "model/AnimationTiming.h"
#include "model/QuirAnimations.h"
#include "storage/ValueText.h"

namespace {

// Turns the From, To and By texts of an animation into objects that write timed values into the
// model through a get/set access pair. The factory functions go through MadeAnimator, which
// constructs an animator, runs its SetUp and hands it out only when that succeeds. SetUp resolves
// the timing, saves the current value and parses the texts. Apply then asks IsActiveAt about the
// step and time and writes a value, and Restore writes the saved one back. SetUp therefore has to
// come before both. The value type picks the text reader and the arithmetic by overload, at
// compile time.
bool HasText(const CWideString& text) { return !text.IsEmpty(); }

// Value readers: false for an empty text or one that does not parse.
bool ReadAnimatedValue(const CWideString& text, float& out)
{
    if (!HasText(text))
        return false;
    // Parsed as a double and checked before narrowing, because converting a double beyond the
    // float range is undefined. The limit lies just under the largest float: "1e39" is refused and
    // out keeps its old value.
    const double value = ParseDoubleW(text.GetText());
    if (!std::isfinite(value) || std::fabs(value) > 3.4e38)
        return false;
    out = static_cast<float>(value);
    return true;
}

bool ReadAnimatedValue(const CWideString& text, double& out)
{
    if (!HasText(text))
        return false;
    // Written before the check, so out may hold an infinity or a NaN when the result is false; a
    // caller must not use it then.
    out = ParseDoubleW(text.GetText());
    return std::isfinite(out);
}

bool ReadAnimatedValue(const CWideString& text, CGeoPoint& out)
{
    // ParsePointW signals failure with a null pointer. The coordinates are tested only after a
    // successful parse, and out may already be changed when the result is false.
    return HasText(text) && ParsePointW(text.GetText(), out) != nullptr && std::isfinite(out.x) &&
           std::isfinite(out.y);
}

bool ReadAnimatedValue(const CWideString& text, uint8_t& out)
{
    if (!HasText(text))
        return false;
    // There is no failure for a non-empty text: whatever ParseBoolW does not take as true becomes
    // 0.
    out = ParseBoolW(text.GetText()) ? 1 : 0;
    return true;
}

bool ReadAnimatedValue(const CWideString& text, CQuirValueArray& out)
{
    if (!HasText(text))
        return false;
    // Parsed into a local first, so out is replaced only by a complete colour. A parse that
    // reports success but leaves the kind at kNone counts as a failure too.
    CQuirValueArray colour;
    if (CQuirValueArray::ParseColor(text.GetText(), colour) != 0 || colour.GetType() == CQuirValueArray::kNone)
        return false;
    out = colour;
    return true;
}

// Arithmetic of the interpolated values.
float AddValues(float a, float b) { return a + b; }  // infinite beyond the range
double AddValues(double a, double b) { return a + b; }
CGeoPoint AddValues(const CGeoPoint& a, const CGeoPoint& b) { return CGeoPoint(a.x + b.x, a.y + b.y); }
float SubtractValues(float a, float b) { return a - b; }
double SubtractValues(double a, double b) { return a - b; }
CGeoPoint SubtractValues(const CGeoPoint& a, const CGeoPoint& b) { return CGeoPoint(a.x - b.x, a.y - b.y); }
// Multiplies in double and narrows only a product that fits. Anything else, NaN included since it
// fails the comparison, becomes infinity, which IsWritableValue later refuses: 2e38 scaled by 2 is
// 4e38 and is never written. The sign of the infinity is lost, which does not matter to a test for
// finiteness.
float ScaleValue(float a, double k)
{
    const double value = a * k;
    return std::fabs(value) <= 3.4e38 ? static_cast<float>(value) : HUGE_VALF;
}
double ScaleValue(double a, double k) { return a * k; }
CGeoPoint ScaleValue(const CGeoPoint& a, double k) { return CGeoPoint(a.x * k, a.y * k); }
// The IsWritableValue overloads are the last gate before a set: overflow in the arithmetic above
// is allowed to happen and is caught here.
bool IsWritableValue(float a) { return std::isfinite(a); }
bool IsWritableValue(double a) { return std::isfinite(a); }
bool IsWritableValue(const CGeoPoint& a) { return std::isfinite(a.x) && std::isfinite(a.y); }

// Reads To into the value: false when it is empty or does not parse.
template <typename V>
using QuirToReader = std::function<bool(const CWideString& text, V& value)>;

// Writes one constant value for as long as it is active. The reader is passed in rather than
// chosen by overload, so that enumerations, whose words differ by attribute, can share the class.
template <typename V>
class TQuirSetValueAnimator final : public CQuirValueAnimator {
public:
    TQuirSetValueAnimator(QuirValueAccess<V> access, QuirToReader<V> read)
        : m_access(std::move(access)), m_read(std::move(read))
    {
    }
    bool SetUp(const CQuirAnimationBase& child, const TimeValue& stepStart)
    {
        // Checked before the first call, since calling an empty std::function throws.
        if (!m_access.get || !m_access.set || !m_read || ResolveTiming(child, stepStart) != 0)
            return false;
        // Taken before anything is written, so Restore has the value from before the animation.
        m_saved = m_access.get();
        return m_read(child.To, m_value);
    }
    bool Apply(int32_t step, double time) override
    {
        // A constant value has no use for the progress, hence the null.
        if (!IsActiveAt(step, time, nullptr))
            return false;
        m_access.set(m_value);
        return true;
    }
    void Restore() override { m_access.set(m_saved); }

private:
    QuirValueAccess<V> m_access;
    QuirToReader<V> m_read;
    V m_saved{};
    V m_value{};
};

// The text reader of a value type (ReadAnimatedValue).
template <typename V>
QuirToReader<V> PlainReader()
{
    // The overload is fixed by V when the template is instantiated. int32_t has none, so
    // enumerations bring their own reader.
    return [](const CWideString& text, V& value) { return ReadAnimatedValue(text, value); };
}

// Writes start + delta * progress, the delta being worked out once in SetUp. V needs the overloads
// of AddValues, SubtractValues, ScaleValue, IsWritableValue and ReadAnimatedValue.
template <typename V>
class TQuirInterpolatingAnimator final : public CQuirValueAnimator {
public:
    explicit TQuirInterpolatingAnimator(QuirValueAccess<V> access) : m_access(std::move(access)) {}
    bool SetUp(const CQuirAnimationBase& child, const TimeValue& stepStart)
    {
        if (!m_access.get || !m_access.set || ResolveTiming(child, stepStart) != 0)
            return false;
        m_saved = m_access.get();
        if (HasText(child.From)) {
            if (!ReadAnimatedValue(child.From, m_start))
                return false;
        } else if (Additive) {
            m_start = m_saved;
        }
        V value{};
        if (HasText(child.To)) {
            if (!ReadAnimatedValue(child.To, value))
                return false;
            // To is an end value, so it is turned into a distance from the start. From "10" and To
            // "30" with a scale of 1 give a delta of 20, and half progress then writes 20.
            m_delta = ScaleValue(SubtractValues(value, m_start), DeltaScale());
            return true;
        }
        // By is looked at only when To is empty, and is already a distance. With neither text
        // there is nothing to animate and SetUp fails.
        if (HasText(child.By))
            return ReadAnimatedValue(child.By, m_delta);
        return false;
    }
    bool Apply(int32_t step, double time) override
    {
        double progress = 0;
        if (!IsActiveAt(step, time, &progress))
            return false;
        V base = m_start;
        // An additive animator builds on the value present now, perhaps written by another
        // animator, and saves that one for Restore. Calling Apply twice without a Restore between
        // them would add on top of its own result.
        if (Additive) {
            m_saved = m_access.get();
            base = AddValues(m_saved, m_start);
        }
        const V value = AddValues(base, ScaleValue(m_delta, progress));
        // The target keeps its value when the result has overflowed.
        if (!IsWritableValue(value))
            return false;
        m_access.set(value);
        return true;
    }
    void Restore() override { m_access.set(m_saved); }

private:
    QuirValueAccess<V> m_access;
    V m_saved{};
    V m_start{};
    V m_delta{};
};

// The four bytes of a packed ARGB colour, alpha first.
void SplitPacked(uint32_t packed, int32_t channels[4])
{
    // The shift falls from 24 to 0, so 0xFF102030 gives 255, 16, 32, 48.
    for (int i = 0; i < 4; ++i)
        channels[i] = static_cast<int32_t>((packed >> (24 - 8 * i)) & 0xFF);
}

// Interpolates colours channel by channel as differences from the starting colour. Each Apply
// offsets m_from and not the colour last written, so rounding does not build up from frame to
// frame.
class CQuirColorAnimator final : public CQuirValueAnimator {
public:
    explicit CQuirColorAnimator(QuirValueAccess<CQuirValueArray> access) : m_access(std::move(access)) {}
    bool SetUp(const CQuirAnimationBase& child, const TimeValue& stepStart)
    {
        if (!m_access.get || !m_access.set || ResolveTiming(child, stepStart) != 0)
            return false;
        m_saved = m_access.get();
        // Without a From text the animation starts at the current colour.
        m_from = m_saved;
        if (HasText(child.From) && !ReadAnimatedValue(child.From, m_from))
            return false;
        CQuirValueArray to;
        // To is required here and By is not read; additive colour animations are refused.
        if (Additive || !ReadAnimatedValue(child.To, to))
            return false;
        int32_t from[4];
        int32_t target[4];
        SplitPacked(m_from.GetPacked(), from);
        SplitPacked(to.GetPacked(), target);
        // The scale of a duration far longer than the active span is far
        // beyond any integer: the difference stays a real until the
        // progress brings it back to a channel's range.
        const double scale = DeltaScale();
        for (int i = 0; i < 4; ++i)
            m_difference[i] = std::trunc((target[i] - from[i]) * scale);
        return true;
    }
    bool Apply(int32_t step, double time) override
    {
        double progress = 0;
        if (!IsActiveAt(step, time, &progress))
            return false;
        int32_t delta[4];
        for (int i = 0; i < 4; ++i) {
            // Accumulated progress may run past 1; the result is clamped anyway.
            const double channel = std::trunc(m_difference[i] * progress);
            // The limits come before the cast because casting a NaN or an out-of-range double to
            // an integer is undefined. A NaN arises from an infinite difference times zero
            // progress. An offset of 255 either way already spans a whole channel, so nothing is
            // lost. A difference of 255 at half progress is 127.5 and becomes 127.
            delta[i] = std::isnan(channel) ? 0
                       : channel > 255     ? 255
                       : channel < -255    ? -255
                                           : static_cast<int32_t>(channel);
        }
        CQuirValueArray colour;
        OffsetColor(colour, delta[0], delta[1], delta[2], delta[3], m_from);
        m_access.set(colour);
        return true;
    }
    void Restore() override { m_access.set(m_saved); }

private:
    QuirValueAccess<CQuirValueArray> m_access;
    CQuirValueArray m_saved;
    CQuirValueArray m_from;
    double m_difference[4] = {};
};

// A is a class with a SetUp(child, stepStart) that derives from CQuirValueAnimator. A failed
// allocation and a failed SetUp both end in null, so a half-prepared animator never leaves this
// function.
template <typename A, typename... Args>
std::unique_ptr<CQuirValueAnimator> MadeAnimator(const CQuirAnimationBase& child, const TimeValue& stepStart,
                                                 Args&&... args)
{
    std::unique_ptr<A> animator(new (std::nothrow) A(std::forward<Args>(args)...));
    if (!animator || !animator->SetUp(child, stepStart))
        return nullptr;
    // The factories below receive a non-const child, so the cast only removes the const added by
    // this parameter. The animator refers to the child without copying it.
    animator->Animation = const_cast<CQuirAnimationBase*>(&child);
    return animator;
}

template <typename V>
std::unique_ptr<CQuirValueAnimator> NumberAnimator(QuirValueAccess<V> access, bool set,
                                                   const CQuirAnimationBase& child, const TimeValue& stepStart)
{
    if (set)
        return MadeAnimator<TQuirSetValueAnimator<V>>(child, stepStart, std::move(access), PlainReader<V>());
    return MadeAnimator<TQuirInterpolatingAnimator<V>>(child, stepStart, std::move(access));
}

// A case-insensitive match of a word of `words` (zero-terminated list).
struct AnimatedWord {
    const char16_t* text;
    int32_t value;
};

template <size_t N>
bool ReadWord(const char16_t* text, const AnimatedWord (&words)[N], int32_t& value)
{
    if (!text || !*text)
        return false;
    for (const AnimatedWord& word : words) {
        const char16_t* a = text;
        const char16_t* b = word.text;
        // Folds only A to Z, so the match does not depend on the locale.
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
        while (*a && *b && lower(*a) == lower(*b)) {
            ++a;
            ++b;
        }
        // Both must be at their end, otherwise a prefix would match: "Row" against "RowAndColumn"
        // stops with "AndColumn" left over. On no match value stays untouched.
        if (!*a && !*b) {
            value = word.value;
            return true;
        }
    }
    return false;
}

}  // namespace

bool ReadIntWord(const char16_t* text, int32_t& value)
{
    if (!text || !*text)
        return false;
    // Any non-empty text is accepted, with whatever number ParseIntW makes of it.
    value = ParseIntW(text);
    return true;
}

bool ReadFillRuleWord(const char16_t* text, int32_t& value)
{
    static const AnimatedWord words[] = {{u"NonZero", 1}, {u"Even-Odd", 2}};
    return ReadWord(text, words, value);
}

bool ReadMapTypeWord(const char16_t* text, int32_t& value)
{
    // The numbers are what is stored in the model and do not follow the order of the list.
    static const AnimatedWord words[] = {{u"Direct", 0}, {u"Reflect", 2}, {u"Repeat", 1}};
    return ReadWord(text, words, value);
}

bool ReadReflectionWord(const char16_t* text, int32_t& value)
{
    static const AnimatedWord words[] = {{u"Normal", 0}, {u"Row", 1}, {u"Column", 2}, {u"RowAndColumn", 3}};
    return ReadWord(text, words, value);
}

std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<float> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart)
{
    return NumberAnimator(std::move(access), set, child, stepStart);
}

std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<double> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart)
{
    return NumberAnimator(std::move(access), set, child, stepStart);
}

std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<CGeoPoint> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart)
{
    return NumberAnimator(std::move(access), set, child, stepStart);
}

std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<uint8_t> access, CQuirAnimationBase& child,
                                                        const TimeValue& stepStart)
{
    // Booleans cannot be interpolated, so there is no set flag and the set animator is the only
    // choice.
    return MadeAnimator<TQuirSetValueAnimator<uint8_t>>(child, stepStart, std::move(access), PlainReader<uint8_t>());
}

std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<int32_t> access, QuirEnumReader reader,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart)
{
    if (!reader)
        return nullptr;
    // The reader is captured by value because the animator calls it after this function's
    // parameter is gone.
    QuirToReader<int32_t> read = [reader](const CWideString& text, int32_t& value) {
        return HasText(text) && reader(text.GetText(), value);
    };
    return MadeAnimator<TQuirSetValueAnimator<int32_t>>(child, stepStart, std::move(access), std::move(read));
}

std::unique_ptr<CQuirValueAnimator> CreateValueAnimator(QuirValueAccess<CQuirValueArray> access, bool set,
                                                        CQuirAnimationBase& child, const TimeValue& stepStart)
{
    if (set)
        return MadeAnimator<TQuirSetValueAnimator<CQuirValueArray>>(child, stepStart, std::move(access),
                                                                    PlainReader<CQuirValueArray>());
    // Colours have their own class, since the arithmetic overloads do not cover CQuirValueArray.
    return MadeAnimator<CQuirColorAnimator>(child, stepStart, std::move(access));
}

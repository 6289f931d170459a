#pragma once
// The rules of the numeric edit and its spin button: one float with a range,
// a step, at most one decimal and an optional unit after the number. The
// binding keeps the text in its edit control and asks these for every change.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace dravoui {

class NumericEdit
{
public:
    void SetRange(float minimum, float maximum) { m_min = minimum; m_max = maximum; }
    void GetRange(float* minimum, float* maximum) const;
    void SetDelta(float step) { m_step = step; }
    float GetDelta() const { return m_step; }
    void SetUnit(std::u16string unit) { m_unit = std::move(unit); }
    const std::u16string& Unit() const { return m_unit; }

    // 0 the text begins with a number inside the range, 1 outside, 2 no number.
    int CheckText(std::u16string_view text) const;
    // The number the text begins with when CheckText answers 0, else 0.
    float GetValue(std::u16string_view text) const;
    // The text showing x (with the unit), nullopt when x is outside the range.
    std::optional<std::u16string> Format(float x);
    // "%.0f" or "%.1f" for x; the decimals only grow, never above one.
    std::u16string GetFormatString(float x);
    // The text after n steps from the text's value, clamped to the range.
    std::optional<std::u16string> ChangeBy(std::u16string_view text, int steps);
    // Typed characters the control drops (a space).
    static bool Discards(char16_t c) { return c == u' '; }
    int Decimals() const { return m_decimals; }

private:
    int8_t m_decimals = 0;
    float m_step = 1.0f;
    float m_min = -std::numeric_limits<float>::max();
    float m_max = std::numeric_limits<float>::max();
    std::u16string m_unit;
};

// The spin button counts 0-1000 and never reaches its ends: the position after
// a click of change d at position p (500 near either end for a click up).
int SpinPositionAfter(int position, int delta);
inline constexpr int kSpinMiddle = 500;
inline constexpr int kSpinTop = 1000;

// The number a text begins with (blanks first, sign, digits, one dot,
// exponent), read without the locale; nullopt when it begins with none.
std::optional<float> LeadingNumber(std::u16string_view text);

}  // namespace dravoui

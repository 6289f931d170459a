// Character classes and the small conversions.
#include <gtest/gtest.h>

#include <memory>

#include "text/CharClass.h"
#include "text/TextHelpers.h"

namespace ostral::test {
namespace {

// A code unit with the expected results of IsWideChar and IsUprightChar. No row can be upright
// without being wide, because IsUprightChar ends in the wide test.
struct ClassCase {
    char16_t ch;
    bool wide;
    bool upright;
};

TEST(CharClass, WideAndUpright) {
    const ClassCase cases[] = {
        {u'\u4E2D', true, true},   // Han
        {u'\u3042', true, true},   // Hiragana
        {u'\uD55C', true, true},   // Hangul
        {u'\u3105', true, true},   // Bopomofo
        {u'\uA000', true, true},   // Yi
        {u'A', false, false},
        {u'\u042F', true, true},   // ambiguous, from U+0400 on
        {u'\u201C', true, true},
        {u'\u203B', true, true},
        {u'\u00E9', false, false}, // ambiguous but below U+0400
        {u'\u03A9', false, false},
        {u'\u00A1', false, false},
        {u'\u300C', true, false},  // corner brackets are set turned
        {u'\u300F', true, false},
        {u'\uFF08', true, true},
        {u'\uA900', false, false}, // Kayah Li
        {u'\uA92F', false, false},
        {u'\uE000', true, true},   // private use is ambiguous
        {char16_t(0xD800), false, false}, // a surrogate half has no script
    };
    for (const auto& c : cases) {
        // The cast to int makes a failure message show the code as a hex number, such as 300c.
        EXPECT_EQ(IsWideChar(c.ch), c.wide) << std::hex << int(c.ch);
        EXPECT_EQ(IsUprightChar(c.ch), c.upright) << std::hex << int(c.ch);
    }
}

TEST(TextHelpers, PixelsToUnit) {
    // The checks describe one inch at 96 dpi: 96 pixels, 72 points, 2.54 cm or 25.4 mm.
    EXPECT_DOUBLE_EQ(PixelsToUnit(kUnitPixels, 96, 96), 96);
    EXPECT_DOUBLE_EQ(PixelsToUnit(kUnitPoints, 96, 96), 72);
    EXPECT_DOUBLE_EQ(PixelsToUnit(kUnitCentimetres, 96, 96), 2.54);
    EXPECT_DOUBLE_EQ(PixelsToUnit(kUnitMillimetres, 96, 96), 25.4);
    EXPECT_DOUBLE_EQ(PixelsToUnit(kUnitInches, 96, 96), 1);
    EXPECT_DOUBLE_EQ(PixelsToUnit(9, 96, 96), 0);
    // The loop relies on the unit constants being consecutive. A length of 3.5 must survive the
    // way to pixels and back.
    for (int unit = kUnitPixels; unit <= kUnitInches; ++unit)
        EXPECT_DOUBLE_EQ(PixelsToUnit(unit, 96, UnitToPixels(unit, 96, 3.5)), 3.5) << unit;
}

TEST(TextHelpers, Conversions) {
    // The array form of unique_ptr frees with delete[], which the helper's new[] buffer requires.
    std::unique_ptr<char16_t[]> wide(Utf8ToWide("中a"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::u16string(wide.get()), u"中a");
    EXPECT_EQ(Utf8ToWide(nullptr), nullptr);
    // The bytes FF and FE do not occur in UTF-8, so the strict conversion fails and gives null.
    EXPECT_EQ(Utf8ToWide("\xFF\xFE"), nullptr);
    std::unique_ptr<char[]> ansi(WideToAnsi(u"中a"));
    ASSERT_TRUE(ansi);
    // This holds where the ANSI code page encodes 中 as D6 D0. The literal is split because the
    // letter a would otherwise be read as a further hex digit of the escape.
    EXPECT_EQ(std::string(ansi.get()), "\xD6\xD0" "a");  // GBK
    EXPECT_EQ(WideToAnsi(nullptr), nullptr);
}

} // namespace
} // namespace ostral::test

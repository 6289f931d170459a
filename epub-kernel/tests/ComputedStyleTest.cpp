// Computed styles: one record per chain, inherited groups from the ancestors,
// initial values for the rest.
#include "StyleTestSupport.h"

#include "style/ComputedStyle.h"

#include <gtest/gtest.h>

using namespace epubtest;

namespace {

// The matched record of a one-rule sheet for class `name`.
int32_t RuleId(StyleBook& f, const std::u16string& name, const std::u16string& declarations)
{
    f.Parse(u"." + name + u" { " + declarations + u" }");
    const auto entry = f.book.styles.keys.find(CWideString((u"." + name).c_str()));
    if (entry == f.book.styles.keys.end() || entry->second.general.empty())
        return -1;
    return entry->second.general.back()->block->id;
}

}  // namespace

TEST(ComputedStyleTest, InheritsOnlyTheInheritedGroups)
{
    StyleBook f;
    const int32_t parent = RuleId(f, u"parent", u"margin-left: 5em; color: red; text-align: center");
    const int32_t child = RuleId(f, u"child", u"margin-left: 2em");
    const int32_t plain = RuleId(f, u"plain", u"font-weight: bold");
    ASSERT_GT(parent, 0);
    ASSERT_GT(child, 0);

    const EKStyleRecord* style = ComputeStyle(&f.book, {parent, child}, 1, false);
    ASSERT_TRUE(style && style->margin && style->font && style->text);
    EXPECT_EQ(style->margin->left.unit, 3);
    EXPECT_EQ(style->margin->left.value, 2);
    EXPECT_EQ(style->font->color.red, 255);
    EXPECT_EQ(style->text->align, 3);

    // Margins never inherit: the initial value stands.
    const EKStyleRecord* bare = ComputeStyle(&f.book, {parent, plain}, 1, false);
    ASSERT_TRUE(bare && bare->margin);
    EXPECT_EQ(bare->margin->left.value, 0);
    EXPECT_EQ(bare->font->weight, 700);
    EXPECT_EQ(bare->font->color.red, 255);

    // Inherit-only: even the last entry counts as an ancestor.
    const EKStyleRecord* inherited = ComputeStyle(&f.book, {parent, child}, 1, true);
    ASSERT_TRUE(inherited && inherited->margin);
    EXPECT_NE(inherited, style);
    EXPECT_EQ(inherited->margin->left.value, 0);
    EXPECT_EQ(inherited->text->align, 3);
}

TEST(ComputedStyleTest, CachedPerChainWithFlagsOred)
{
    StyleBook f;
    const int32_t rule = RuleId(f, u"r", u"color: blue");
    EKStyleRecord* first = ComputeStyle(&f.book, {rule}, 1, false);
    EKStyleRecord* again = ComputeStyle(&f.book, {rule}, 4, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->flags, 5);
    EXPECT_EQ(first->key, (std::vector<int32_t>{rule}));
    EXPECT_EQ(ComputeStyle(&f.book, {rule}, 1, true)->key, (std::vector<int32_t>{rule, 0}));

    EXPECT_EQ(ComputeStyle(&f.book, {}, 1, false), nullptr);
    const EKStyleRecord* initial = ComputeStyle(&f.book, {}, 1, true);
    ASSERT_TRUE(initial && initial->font && initial->margin && initial->box);
    // The empty style (id 0) gives the initial groups themselves, shared.
    const EKStyleRecord* empty = ComputeStyle(&f.book, {0}, 2, false);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->margin, InitialStyle()->margin);
    // An id that names no record is skipped.
    EXPECT_EQ(ComputeStyle(&f.book, {999999, rule}, 1, false)->font->color.blue, 255);
}

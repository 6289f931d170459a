// Computed styles: one record per chain, inherited groups from the ancestors,
// initial values for the rest.
#include "StyleTestSupport.h"

#include "style/ComputedStyle.h"
#include "style/FontFaces.h"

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

namespace {

EKFontGroup Group(std::vector<std::u16string> families, int32_t style, int32_t weight)
{
    EKFontGroup group;
    for (const auto& family : families)
        group.families.emplace_back(family.c_str());
    group.style = style;
    group.weight = weight;
    return group;
}

}  // namespace

TEST(ComputedStyleTest, FaceRegistry)
{
    StyleBook f;
    ManifestItem font;
    font.href = u"OEBPS/f.ttf";
    const std::vector<ManifestItem*> files{&font};

    EKFontGroup regular = Group({u"Book  \tSans"}, 1, 400);
    ResolveFontFaces(&f.book, &regular, &files, false);
    ASSERT_EQ(regular.faces.size(), 1u);
    EXPECT_TRUE(regular.faces[0]->hasFiles);
    EKFontGroup generic = Group({u"Serif", u"Book Sans"}, 1, 400);
    ResolveFontFaces(&f.book, &generic, nullptr, true);
    ASSERT_EQ(generic.faces.size(), 3u);  // serif, Book Sans, and Book Sans promoted to the front
    EXPECT_EQ(generic.faces[0], regular.faces[0]);
    EXPECT_EQ(generic.faces[1]->generic, 1);
    EXPECT_FALSE(generic.faces[1]->hasFiles);

    // Spaces, tabs and a leading blank fold into one family entry.
    EKFontGroup spaced = Group({u" Book Sans"}, 3, 0);
    ResolveFontFaces(&f.book, &spaced, nullptr, false);
    ASSERT_EQ(spaced.faces.size(), 1u);
    EXPECT_EQ(spaced.faces[0], regular.faces[0]);  // oblique finds normal, weight 0 matches 400
    EXPECT_EQ(f.book.fontFamilies.count(CWideString(u"Book Sans")), 1u);

    // Bold is another boldness class: it borrows nothing from the 400 face.
    EKFontGroup bold = Group({u"Book Sans"}, 1, 700);
    ResolveFontFaces(&f.book, &bold, nullptr, false);
    ASSERT_EQ(bold.faces.size(), 1u);
    EXPECT_NE(bold.faces[0], regular.faces[0]);
    EXPECT_FALSE(bold.faces[0]->hasFiles);
    // A semi-bold italic borrows from the regular face (same class, any style).
    EKFontGroup italic = Group({u"Book Sans"}, 2, 600);
    ResolveFontFaces(&f.book, &italic, nullptr, false);
    ASSERT_EQ(italic.faces.size(), 1u);
    EXPECT_TRUE(italic.faces[0]->hasFiles);
    EXPECT_EQ(f.book.fontFamilies.at(CWideString(u"Book Sans"))->faces.size(), 3u);
}

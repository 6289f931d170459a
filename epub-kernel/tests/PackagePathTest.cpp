/*
 * Checks small text and ordering helpers that need no kernel and no open book. The path and
 * whitespace tests run tables of inputs, with a fresh output or buffer for each row, so the rows
 * do not depend on one another. The border test instead varies one field at a time from a common
 * side and checks the order in both directions where equality matters.
 */
#include "package/PackagePath.h"
#include "style/StyleValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Text(const CWideString& s)
{
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

// The file name of the base is dropped, then each ".." removes one more folder: from OEBPS/text/,
// "../../x.css" leaves "x.css". A bare fragment or a reference with a scheme is copied unchanged
// and reported as outside the package, while a path that carries a fragment keeps it and counts as
// inside.
TEST(PackagePathTest, ResolvePackagePath)
{
    const struct {
        const char16_t* base;
        const char16_t* href;
        const char16_t* expected;
        bool inside;
    } cases[] = {
        {u"OEBPS/text/ch1.xhtml", u"../images/a.png", u"OEBPS/images/a.png", true},
        {u"OEBPS/text/ch1.xhtml", u"./b.xhtml", u"OEBPS/text/b.xhtml", true},
        {u"OEBPS/text/ch1.xhtml", u"../../x.css", u"x.css", true},
        {u"OEBPS/text/ch1.xhtml", u"../.././c.css", u"c.css", true},
        {u"OEBPS/text/ch1.xhtml", u"/top.xhtml", u"/top.xhtml", true},
        {u"OEBPS/text/ch1.xhtml", u"#note1", u"#note1", false},
        {u"OEBPS/text/ch1.xhtml", u"mailto:a@b.c", u"mailto:a@b.c", false},
        {u"OEBPS/text/ch1.xhtml", u"http://x.org/a", u"http://x.org/a", false},
        {u"OEBPS/text/ch1.xhtml", u"c2.xhtml#s", u"OEBPS/text/c2.xhtml#s", true},
        {u"ch1.xhtml", u"img/a.png", u"img/a.png", true},
        {u"/ch1.xhtml", u"img/a.png", u"img/a.png", true},
        {u"OEBPS/content.opf", u"", u"OEBPS/", true},
    };
    for (const auto& c : cases) {
        CWideString out;
        EXPECT_EQ(ResolvePackagePath(CWideString(c.base), CWideString(c.href), out), c.inside);
        EXPECT_EQ(Text(out), c.expected);
    }
}

// The flag carries state from one run of text to the next: true means a leading space may stay,
// false that it is dropped. "  a \t\n b  " keeps one leading space with the flag true, then leaves
// it false because the text ended in a space. In mode 5 the text is unchanged.
TEST(PackagePathTest, CollapseWhitespace)
{
    const struct {
        std::u16string text;
        int mode;
        int flag;  // -1 no flag, else its value before
        std::u16string expected;
        int flagAfter;
    } cases[] = {
        {u"  a \t\n b  ", 0, -1, u"a b ", -1},
        {u"  a \t\n b  ", 0, 1, u" a b ", 0},
        {u"  a \t\n b  ", 0, 0, u"a b ", 0},
        {u"a \nb", 5, -1, u"a \nb", -1},
        {u"so\u00ADft  hy\u00ADphen", 0, 1, u"soft hyphen", 1},
        {u"", 0, 1, u"", 1},
        {u"   ", 0, -1, u"", -1},
        {u"x", 0, 0, u"x", 1},
    };
    for (const auto& c : cases) {
        // The function rewrites the buffer in place, so it works on a copy. The string object
        // keeps its old size; the new end is the terminator read through c_str() below.
        std::u16string buffer = c.text;
        bool flag = c.flag == 1;
        const int32_t length = CollapseWhitespace(c.flag < 0 ? nullptr : &flag, buffer.data(), c.mode);
        EXPECT_EQ(std::u16string(buffer.c_str()), c.expected);
        EXPECT_EQ(length, static_cast<int32_t>(c.expected.size()));
        if (c.flagAfter >= 0) {
            EXPECT_EQ(flag, c.flagAfter == 1);
        }
    }
}

// The copy comes from new[] and belongs to the caller, hence delete[].
TEST(PackagePathTest, DuplicateText)
{
    EXPECT_EQ(DuplicateText(nullptr), nullptr);
    char16_t* copy = DuplicateText(u"abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u"abc");
    delete[] copy;
}

TEST(PackagePathTest, BorderSideOrder)
{
    EKBorderSide solid;
    solid.style = 5;
    solid.widthWord = 2;
    EKBorderSide dotted = solid;
    dotted.style = 3;
    EKBorderSide red = solid;
    red.color = {2, 255, 255, 0, 0};
    EKBorderSide wide = solid;
    wide.widthWord = 1;
    wide.width = {4, 2.0};
    EKBorderSide wider = wide;
    wider.width.value = 2.00005;  // within the tolerance
    EKBorderSide widest = wide;
    widest.width.value = 3.0;

    EXPECT_TRUE(BorderSideLess(nullptr, &solid));
    EXPECT_FALSE(BorderSideLess(&solid, nullptr));
    EXPECT_FALSE(BorderSideLess(nullptr, nullptr));  // a strict order: equal keys are not less
    EXPECT_TRUE(BorderSideLess(&dotted, &solid));
    // The test accepts either direction; what counts is that a difference in colour alone makes
    // the sides unequal.
    EXPECT_TRUE(BorderSideLess(&solid, &red) || BorderSideLess(&red, &solid));
    EXPECT_TRUE(BorderSideLess(&wide, &solid));
    // 2.0 and 2.00005 are less in neither direction, so they count as one key, whereas 3.0 is
    // clearly greater.
    EXPECT_FALSE(BorderSideLess(&wide, &wider));
    EXPECT_FALSE(BorderSideLess(&wider, &wide));
    EXPECT_TRUE(BorderSideLess(&wide, &widest));
    EXPECT_FALSE(BorderSideLess(&solid, &solid));
}

}  // namespace

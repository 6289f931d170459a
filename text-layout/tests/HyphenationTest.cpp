// Hyphenation with the generated English and German patterns.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "frame/Library.h"
#include "hyphen/Hyphenator.h"

namespace ostral::test {
namespace {

// Breaks written as the word with '-' at each allowed point.
std::string Marked(const CHyphenator& h, std::u16string_view word) {
    auto marks = h.Hyphenate(word);
    std::u16string out;
    for (size_t i = 0; i < word.size(); ++i) {
        // A mark at index i allows a break before character i, so the hyphen is written ahead of
        // it.
        if (marks[i])
            out += u'-';
        out += word[i];
    }
    return Narrow(out);
}

class Hyphenation : public ::testing::Test {
protected:
    // Patterns are read from the library's resource folder, so the library has to be started
    // before a test loads them.
    void SetUp() override { ASSERT_TRUE(OP_Initialize(BinFolder().c_str())); }
    void TearDown() override { OP_Destroy(); }
};

TEST_F(Hyphenation, PatternLines) {
    HyphenPattern p = ParseHyphenPattern(u"a1b");
    EXPECT_EQ(p.letters, u"ab");
    // There is one weight more than there are letters: weight i stands before letter i and the
    // last one after the final letter. In "a1b" the 1 lies before 'b', at index 1; in ".ab3c4" the
    // 3 lies before 'c', at index 3, and the 4 at the end.
    EXPECT_EQ(p.weights, (std::vector<uint8_t>{0, 1, 0}));
    p = ParseHyphenPattern(u".ab3c4");
    EXPECT_EQ(p.letters, u".abc");
    EXPECT_EQ(p.weights, (std::vector<uint8_t>{0, 0, 0, 3, 4}));
}

TEST_F(Hyphenation, EnglishAndGermanWords) {
    CHyphenator h;
    ASSERT_TRUE(h.LoadHyphenPatterns(kHyphenEnglish));
    const std::pair<const char16_t*, const char*> english[] = {
        {u"hyphenation", "hy-phen-ation"},
        {u"table", "ta-ble"},            // an exception word
        {u"Table", "Ta-ble"},
        {u"associate", "as-so-ciate"},   // exception: breaks the patterns would not give
        {u"present", "present"},         // exception without breaks
        {u"cat", "cat"},                 // three characters never break
    };
    for (auto [word, marked] : english)
        EXPECT_EQ(Marked(h, word), marked) << Narrow(word);

    // "well-" fills indexes 0 to 4, so the mark lies on the 'k' at 5.
    EXPECT_EQ(h.Hyphenate(u"well-known")[5], 1);  // after its hyphen

    // The same object switches to German, and the upper-case code is accepted.
    ASSERT_TRUE(h.SelectHyphenationByLanguage("DE"));
    EXPECT_EQ(Marked(h, u"Silbentrennung"), "Sil-ben-tren-nung");
    EXPECT_EQ(Marked(h, u"Wörterbuch"), "Wör-ter-buch");
}

TEST_F(Hyphenation, EdgesWithoutPatterns) {
    CHyphenator h;  // nothing loaded
    EXPECT_EQ(Marked(h, u"well-known"), "well--known");  // after the hyphen only
    EXPECT_EQ(Marked(h, u"abcd"), "abcd");
    // The patterns allow breaks at 1, 2 and 3 in "abcd", but only 2 leaves two characters on both
    // sides. "abc" has no such point and stays whole.
    h.SetPatterns(kHyphenGerman, {ParseHyphenPattern(u"a1b"), ParseHyphenPattern(u"b1c"), ParseHyphenPattern(u"c1d")});
    EXPECT_EQ(Marked(h, u"abcd"), "ab-cd");  // two characters on each side
    EXPECT_EQ(Marked(h, u"abc"), "abc");
}

TEST_F(Hyphenation, LoadingCachesAndLanguages) {
    CHyphenator h;
    EXPECT_FALSE(h.LoadHyphenPatterns(0));
    EXPECT_FALSE(h.LoadHyphenPatterns(7));
    EXPECT_TRUE(h.LoadHyphenPatterns(kHyphenEnglish));
    EXPECT_TRUE(h.LoadHyphenPatterns(kHyphenGerman));
    EXPECT_TRUE(h.LoadHyphenPatterns(kHyphenEnglish));
    EXPECT_TRUE(h.LoadHyphenPatterns(kHyphenGerman));
    // Four loads that alternate between two languages read two files, so going back to a language
    // uses what was kept from its first load.
    EXPECT_EQ(h.FileReads(), 2);
    EXPECT_TRUE(h.SelectHyphenationByLanguage("EN"));
    EXPECT_EQ(h.CurrentId(), kHyphenEnglish);
    EXPECT_FALSE(h.SelectHyphenationByLanguage("fr"));
    // No traditional German patterns are installed.
    EXPECT_FALSE(h.LoadHyphenPatterns(kHyphenGermanTraditional));
}

TEST_F(Hyphenation, MissingFolderLoadsNothing) {
    // Ends the start made by SetUp, so that a load without any resource folder can be tried.
    OP_Destroy();
    CHyphenator h;
    EXPECT_FALSE(h.LoadHyphenPatterns(kHyphenEnglish));
    // A folder that does not exist is accepted here; it shows only when a load fails.
    ASSERT_TRUE(OP_Initialize(u"/nonexistent/folder"));
    EXPECT_FALSE(h.LoadHyphenPatterns(kHyphenEnglish));
    OP_Destroy();
    // Gives TearDown a start to release again.
    ASSERT_TRUE(OP_Initialize(BinFolder().c_str()));
}

// A long word at a line end is broken with an added hyphen that Count skips.
TEST_F(Hyphenation, LayoutAddsAHyphen) {
    FakeProcessor p(60, 1000);
    p.processor->SetAlignment(0);
    p.processor->SetHyphenation(kHyphenEnglish);
    std::u16string text = u"a b c hyphenation";
    ASSERT_EQ(p.processor->LayoutString(text.c_str(), 0), kLayoutDone);
    auto lines = p.LineTexts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Narrow(lines[0]), "a b c hy-");
    EXPECT_EQ(Narrow(lines[1]), "phenation");
    auto glyphs = p.Glyphs();
    // The added hyphen is the ninth glyph. The eight characters before it end at 40, five pixels
    // each on average; at that rate "a b c hyphen-" would need 13 * 5 = 65 of the 60 available, so
    // the earlier break is used.
    EXPECT_EQ(glyphs[8].added, 1);
    EXPECT_DOUBLE_EQ(glyphs[8].x, 40);
    // The text has 17 characters while the two lines hold 18 glyphs.
    EXPECT_EQ(p.Enumerator()->Count(), static_cast<int>(text.size()));
    // Counted in text characters: "a b c hy" covers 0 to 7, and the added hyphen does not shift
    // the next line.
    EXPECT_EQ(p.Lines()[1].firstCharacter, 8);

    FakeProcessor off(60, 1000);
    off.processor->SetAlignment(0);
    ASSERT_EQ(off.processor->LayoutString(text.c_str(), 0), kLayoutDone);
    // With hyphenation off the whole word moves down and the first line keeps its trailing space.
    EXPECT_EQ(Narrow(off.LineTexts()[0]), "a b c ");
}

TEST_F(Hyphenation, AutomaticModeFollowsTheGuessedLanguage) {
    FakeProcessor p(60, 1000);
    p.processor->SetAlignment(0);
    p.processor->SetHyphenation(kHyphenAuto);
    // Longer than the sample above because a short text does not reach the English guess: the
    // language tests expect "zh" for 19 characters.
    std::u16string text = u"a b c hyphenation of the words in the text";
    ASSERT_EQ(p.processor->LayoutString(text.c_str(), 0), kLayoutDone);
    EXPECT_EQ(Narrow(p.LineTexts()[0]), "a b c hy-");
}

} // namespace
} // namespace ostral::test

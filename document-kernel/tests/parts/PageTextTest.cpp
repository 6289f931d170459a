// The page's text in content order and in reading order, and text search,
// over text units placed by fixed character distances (one unit is a point).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BookMaker.h"
#include "fonts/FontCache.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "zem/QuirPage.h"

namespace {

// Drawn in this order: a hyphenated word over two lines, a word printed
// twice in place, a formula with a superscript, two lines drawn bottom
// first and a traditional character.
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="51" BaseRef="21"/><PageObject ID="52" BaseRef="22"/><PageObject ID="53" BaseRef="22"/>)"
    R"(<PageObject ID="54" BaseRef="23"/><PageObject ID="55" BaseRef="24"/><PageObject ID="56" BaseRef="25"/>)"
    R"(<PageObject ID="57" BaseRef="26"/><PageObject ID="58" BaseRef="27" CTM="[1 0 0 1 0 40]"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// The distances fix the width of each text: "E=mc" starts at 10 and advances 4 times 6, so the
// superscript at x 34 follows it directly, 3 units above its baseline of 100. Text 22 is drawn by
// two objects in the same place, and text 25 is drawn before text 26 although it lies lower on the
// page.
const char kResources[] =
    R"(<Res><Texts>)"
    R"(<Text ID="21" Font="1" Size="10"><TextCode x="10" y="20" CharDistance="6">exam-</TextCode>)"
    R"(<TextCode x="10" y="40" CharDistance="6">ple</TextCode></Text>)"
    R"(<Text ID="22" Font="1" Size="10"><TextCode x="10" y="60" CharDistance="6">bold</TextCode></Text>)"
    R"(<Text ID="23" Font="1" Size="10"><TextCode x="10" y="100" CharDistance="6">E=mc</TextCode></Text>)"
    R"(<Text ID="24" Font="1" Size="6"><TextCode x="34" y="97" CharDistance="4">2</TextCode></Text>)"
    R"(<Text ID="25" Font="1" Size="10"><TextCode x="10" y="140" CharDistance="6">second</TextCode></Text>)"
    R"(<Text ID="26" Font="1" Size="10"><TextCode x="10" y="120" CharDistance="6">first</TextCode></Text>)"
    R"(<Text ID="27" Font="1" Size="10"><TextCode x="10" y="120" CharDistance="10">)"
    "\xE6\x9B\xB8" R"(</TextCode></Text>)"
    R"(</Texts></Res>)";

class PageTextTest : public OnePageBookTest {
protected:
    void SetUp() override
    {
        OpenTextPage(kPage, kResources);
    }

    // Turns a failure into readable text, so a failed comparison shows the code: 5 becomes "(5)".
    // A code of 0 without a text gives "(0)".
    std::u16string Text(bool lines, int32_t mode, int32_t* result = nullptr)
    {
        const char16_t* text = nullptr;
        int32_t length = 0;
        const int32_t rc = m_page->GetText(&text, &length, lines, mode);
        if (result)
            *result = rc;
        if (rc != 0 || !text)
            return u"(" + std::u16string(1, char16_t(u'0' + rc)) + u")";
        // The reported length includes the terminating null, so it is one more than the number of
        // characters.
        EXPECT_EQ(static_cast<size_t>(length), std::char_traits<char16_t>::length(text) + 1);
        return text;
    }

    // Copies each hit as five numbers: the number of the occurrence, then left, top, right and
    // bottom. An occurrence that spans several chunks gives several hits with the same number.
    std::vector<std::vector<int32_t>> Find(const char16_t* text, int32_t* result, uint8_t matchCase = 0,
                                           uint8_t fold = 0, uint8_t word = 0, uint8_t any = 0)
    {
        QuirSearchQuery query{text, matchCase, fold, word, any, -1};
        QuirSearchHit* hits = nullptr;
        int32_t count = 0;
        *result = m_page->FindText(&query, &hits, &count);
        std::vector<std::vector<int32_t>> out;
        for (int32_t i = 0; i < count; ++i)
            out.emplace_back(hits[i].fields, hits[i].fields + 5);
        return out;
    }

};

TEST_F(PageTextTest, ContentOrderJoinsLinesAndDropsRepeats)
{
    // Without line breaks the hyphen at the line end is dropped and "exam-" and "ple" become one
    // word. With them the hyphen stays, and each line ends in a break, the last one too. The
    // repeated "bold" appears once either way.
    EXPECT_EQ(Text(false, 1), u"example bold E=mc2 second first\u66F8");
    EXPECT_EQ(Text(true, 1), u"exam-\r\nple\r\nbold\r\nE=mc2\r\nsecond\r\nfirst\u66F8\r\n");
}

TEST_F(PageTextTest, ReadingOrderFollowsTheBaselinesInsideThePage)
{
    // Ordered by baseline, "first" at 120 comes before "second" at 140, the reverse of the order
    // in which they are drawn.
    EXPECT_EQ(Text(false, 2), u"example bold E=mc2 first\u66F8second");
    EXPECT_EQ(Text(true, 2), u"exam-\r\nple\r\nbold\r\nE=mc2\r\nfirst\u66F8\r\nsecond\r\n");
}

TEST_F(PageTextTest, UnknownModesAreRefused)
{
    // Modes 1 and 2 are the ones in use, so 0 and 3 test the values just outside on both sides.
    int32_t result = 0;
    Text(false, 3, &result);
    EXPECT_EQ(result, 5);
    Text(false, 0, &result);
    EXPECT_EQ(result, 5);
}

TEST_F(PageTextTest, SearchGivesARectanglePerSpannedChunk)
{
    int32_t result = -1;
    const auto hits = Find(u"example", &result);
    EXPECT_EQ(result, 0);
    // "exam" at (10, 20) and "ple" at (10, 40): ascent 9.5, descent 3.
    EXPECT_EQ(hits, (std::vector<std::vector<int32_t>>{{0, 10, 10, 34, 23}, {0, 10, 30, 28, 43}}));
}

TEST_F(PageTextTest, SearchFlags)
{
    struct Case {
        const char16_t* text;
        uint8_t matchCase, fold, word, any;
        int32_t result;
        size_t occurrences;
    };
    // Code 0 means found, 2 not found and 1 an empty search text. The four hits for "e" are two in
    // "example", one in "E=mc2" with case ignored, and one in "second". "bold" counts once
    // although it is printed twice.
    const Case cases[] = {
        {u"BOLD", 0, 0, 0, 0, 0, 1},
        {u"BOLD", 1, 0, 0, 0, 2, 0},
        {u"exam", 0, 0, 1, 0, 2, 0},
        {u"bold", 0, 0, 1, 0, 0, 1},
        {u"e", 0, 0, 0, 0, 0, 4},
        {u"bold first", 0, 0, 0, 1, 0, 2},
        {u"bold first", 0, 0, 0, 0, 2, 0},
        {u"\u4E66", 0, 0, 0, 0, 2, 0},
        {u"\u4E66", 0, 1, 0, 0, 0, 1},
        {u"\u66F8", 0, 1, 0, 0, 0, 1},
        {u"", 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        int32_t result = -1;
        const auto hits = Find(c.text, &result, c.matchCase, c.fold, c.word, c.any);
        EXPECT_EQ(result, c.result);
        // Counts occurrences, not rectangles: a number is added only when it differs from the one
        // before, which works because the hits of one occurrence follow each other.
        std::vector<int32_t> numbers;
        for (const auto& hit : hits)
            if (numbers.empty() || numbers.back() != hit[0])
                numbers.push_back(hit[0]);
        EXPECT_EQ(numbers.size(), c.occurrences);
    }
    int32_t result = -1;
    QuirSearchHit* hits = nullptr;
    // Starts away from 0, so the check below shows that the refused call resets it.
    int32_t count = 7;
    EXPECT_EQ(m_page->FindText(nullptr, &hits, &count), 1);
    EXPECT_EQ(count, 0);
    Find(u"bold", &result);
    // Unloading after a search must not lose the text: the next request has to give the same
    // result again.
    m_page->Unload();
    EXPECT_EQ(Text(false, 1), u"example bold E=mc2 second first\u66F8");
}

}  // namespace

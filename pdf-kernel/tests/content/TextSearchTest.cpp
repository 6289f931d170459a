// Search of the page text: case, whole words, any word, lines joined by a
// match, simplified and traditional Chinese forms, regions; the page's text
// object and the document search.
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "TextTestSupport.h"
#include "hul/HULKernel.h"
#include "hul/PdfCodeConverter.h"

namespace {

// Content (and reading) order: "hello world" at 100, "sword or words" at 80,
// "abc" at 60, "def" at 40 and "x中國人y" at 20.
class SearchPage : public ::testing::Test {
protected:
    // The order of the calls gives the line numbers 0 to 4 that the tests expect. Glyphs are 6
    // units wide and start at x 0, so character n of a line covers 6n to 6n + 6. Finish comes
    // once, after the last line.
    void SetUp() override
    {
        page.ShowAcross(u"hello world", 0, 100);
        page.ShowAcross(u"sword or words", 0, 80);
        page.ShowAcross(u"abc", 0, 60);
        page.ShowAcross(u"def", 0, 40);
        page.ShowAcross(u"x中國人y", 0, 20);
        page.collector.Finish();
    }
    // Takes the variant before the context, the reverse of FindText's last two parameters; the
    // call below swaps them back. Line and character say where the search starts.
    CHULTextRects* Find(std::u16string_view pattern, bool matchCase = false, bool wholeWord = false,
                        bool anyWord = false, int32_t line = 0, int32_t character = 0, int32_t variant = 0,
                        int32_t context = 0)
    {
        std::vector<char32_t> values(pattern.size());
        // UTF-16 never has fewer units than characters, so a buffer of pattern.size() values is
        // enough. The outer resize then cuts it to the number converted.
        values.resize(CPdfCodeConverter::ToUnicodeValues(pattern, values.size(), values.data()));
        std::vector<int32_t> codes(values.begin(), values.end());
        return page.collector.FindText(codes.data(), static_cast<int32_t>(codes.size()), matchCase, wholeWord,
                                       anyWord, line, character, context, variant);
    }
    // Where the next search resumes after a match, or (-1, -1) without one.
    std::pair<int32_t, int32_t> Resume(const CHULTextRects* rects)
    {
        // An empty pattern gives a null result and a failed search an empty one; both become (-1,
        // -1) here.
        if (rects == nullptr || rects->GetCount() == 0)
            return {-1, -1};
        return {rects->GetAt(0)->lineIndex, rects->GetAt(0)->charIndex};
    }
    // Start and end are points in reading order, and the two y values change places in the call.
    // Start (0, 85) and end (40, 78) are passed on as 0, 78, 40, 85. The pattern is copied unit by
    // unit, without the conversion Find does.
    CHULTextRects* Region(std::u16string_view pattern, bool fromStart, bool toEnd, bool last, double startX,
                          double startY, double endX, double endY, int32_t context = 10)
    {
        std::vector<int32_t> codes(pattern.begin(), pattern.end());
        return page.collector.FindTextInRegion(codes.data(), static_cast<int32_t>(codes.size()), fromStart, toEnd,
                                               last, false, false, startX, endY, endX, startY, context, 0);
    }
    TestTextPage page;
};

}  // namespace

TEST_F(SearchPage, CaseFoldsOnlyAsciiLetters)
{
    const struct {
        std::u16string pattern;
        bool matchCase;
        std::pair<int32_t, int32_t> resume;
    } cases[] = {{u"hello", false, {0, 1}},   {u"HELLO", false, {0, 1}}, {u"HELLO", true, {-1, -1}},
                 {u"World", false, {0, 7}},   {u"World", true, {-1, -1}}, {u"zzz", false, {-1, -1}}};
    for (const auto& c : cases)
        EXPECT_EQ(Resume(Find(c.pattern, c.matchCase)), c.resume) << std::string(c.pattern.begin(), c.pattern.end());

    TestTextPage accented;
    accented.ShowAcross(u"\u00e9t\u00e9", 0, 0);
    accented.collector.Finish();
    // The T matches the small t in both arrays, so the accented letters alone decide: C9 is not
    // folded to E9 although case is ignored.
    const int32_t capitals[] = {0xC9, 'T', 0xC9}, smalls[] = {0xE9, 'T', 0xE9};
    EXPECT_EQ(accented.collector.FindText(capitals, 3, false, false, false, 0, 0, 0, 0)->GetCount(), 0);
    EXPECT_EQ(accented.collector.FindText(smalls, 3, false, false, false, 0, 0, 0, 0)->GetCount(), 1);
}

TEST_F(SearchPage, WholeWordsApplyToAsciiPatternsOnly)
{
    EXPECT_EQ(Resume(Find(u"word")), std::make_pair(1, 2));
    // Both places fail: "sword" has a letter before the match and "words" one after it.
    EXPECT_EQ(Resume(Find(u"word", false, true)), std::make_pair(-1, -1));
    EXPECT_EQ(Resume(Find(u"or", false, true)), std::make_pair(1, 7));
    // The match has x before it and another ideograph after it, and is still found although whole
    // words are asked for.
    EXPECT_EQ(Resume(Find(u"中國", false, true)), std::make_pair(4, 2));
}

TEST_F(SearchPage, ResumePositionsWalkThroughEveryMatch)
{
    std::vector<std::pair<int32_t, int32_t>> found;
    int32_t line = 0, character = 0;
    // Each round starts where the last match said to resume. Because that is one past the match's
    // start, the same match is not found twice.
    for (const CHULTextRects* rects = Find(u"or"); rects->GetCount() > 0;
         rects = Find(u"or", false, false, false, line, character)) {
        std::tie(line, character) = Resume(rects);
        found.emplace_back(line, character);
        // Ends the loop if the position ever stops moving on.
        ASSERT_LT(found.size(), 10u);
    }
    EXPECT_EQ(found, (std::vector<std::pair<int32_t, int32_t>>{{0, 8}, {1, 3}, {1, 7}, {1, 11}}));
}

TEST_F(SearchPage, AMatchRunsOnIntoTheNextLine)
{
    const CHULTextRects* rects = Find(u"cde", false, false, false, 0, 0, 0, 10);
    // One rectangle per line touched: "c" on the third baseline, "de" on the fourth.
    ASSERT_EQ(rects->GetCount(), 2);
    const CHULTextRect* first = rects->GetAt(0);
    const CHULTextRect* second = rects->GetAt(1);
    EXPECT_DOUBLE_EQ(first->x0, 12);
    EXPECT_DOUBLE_EQ(first->x1, 18);  // the line's end
    // The box reaches 9.5 above the baseline at 60 and 3.5 below it; y0 is the upper edge.
    EXPECT_DOUBLE_EQ(first->y0, 69.5);
    EXPECT_DOUBLE_EQ(first->y1, 56.5);
    EXPECT_DOUBLE_EQ(second->x0, 0);
    EXPECT_DOUBLE_EQ(second->x1, 12);
    EXPECT_DOUBLE_EQ(second->y0, 49.5);
    // Context 10 reaches over both lines, and the pieces count in that joined text: "c" is 2 to 3
    // and "de" is 3 to 5, with the end not included.
    EXPECT_EQ(second->text, u"abcdef");
    EXPECT_EQ(first->start, 2);
    EXPECT_EQ(first->end, 3);
    EXPECT_EQ(second->start, 3);
    EXPECT_EQ(second->end, 5);
    // The match began on its line's last character: the next search starts on the next line.
    EXPECT_EQ(first->lineIndex, 3);
    EXPECT_EQ(first->charIndex, 0);
    // Context cut at the line's start.
    rects = Find(u"wor", false, false, false, 0, 0, 0, 3);
    ASSERT_EQ(rects->GetCount(), 1);
    // Three characters stand before the match, but just "ld" after it, as the context does not run
    // on into the next line.
    EXPECT_EQ(rects->GetAt(0)->text, u"lo world");
    EXPECT_EQ(rects->GetAt(0)->start, 3);
    EXPECT_EQ(rects->GetAt(0)->end, 6);
    // A match that fails on the later line starts afresh there.
    EXPECT_EQ(Resume(Find(u"cdx")), std::make_pair(-1, -1));
    EXPECT_EQ(Resume(Find(u"ldsx")), std::make_pair(-1, -1));
    // Starts at the "l" in character 9 and runs through "sword" on the next line. As that "l" is
    // not the last character of its line, the search resumes on the same line.
    EXPECT_EQ(Resume(Find(u"ldsword")), std::make_pair(0, 10));
}

TEST_F(SearchPage, VariantsMatchTheOtherChineseForm)
{
    // The page has the traditional form of the second character and the pattern the simplified
    // one. Variant 0 compares them as they are, 1 lets this pattern match the traditional text,
    // and 2 works in the other direction, as the second page shows.
    EXPECT_EQ(Resume(Find(u"中国")), std::make_pair(-1, -1));
    EXPECT_EQ(Resume(Find(u"中国", false, false, false, 0, 0, 1)), std::make_pair(4, 2));
    EXPECT_EQ(Resume(Find(u"中国", false, false, false, 0, 0, 2)), std::make_pair(-1, -1));

    TestTextPage simplified;
    simplified.ShowAcross(u"中国人", 0, 0);
    simplified.collector.Finish();
    const int32_t traditional[] = {0x570B, 0x4EBA};  // 國人
    EXPECT_EQ(simplified.collector.FindText(traditional, 2, false, false, false, 0, 0, 0, 2)->GetCount(), 1);
    EXPECT_EQ(simplified.collector.FindText(traditional, 2, false, false, false, 0, 0, 0, 0)->GetCount(), 0);
}

TEST_F(SearchPage, AnyWordTakesTheWordFoundFirst)
{
    EXPECT_EQ(Resume(Find(u"sword  hello", false, false, true)), std::make_pair(0, 1));
    EXPECT_EQ(Resume(Find(u"zzz words", false, false, true)), std::make_pair(1, 10));
    // Without the any-word option the pattern is one phrase, which the page does not contain.
    EXPECT_EQ(Resume(Find(u"sword hello")), std::make_pair(-1, -1));
    EXPECT_EQ(Find(u""), nullptr);
}

TEST_F(SearchPage, RegionSearchFindsTheFirstOrLastMatch)
{
    // With fromStart and toEnd both set the whole page is searched, and the four zeros set no
    // limit.
    const CHULTextRects* rects = Region(u"or", true, true, false, 0, 0, 0, 0);
    ASSERT_EQ(rects->GetCount(), 1);
    const CHULTextRect* r = rects->GetAt(0);
    EXPECT_DOUBLE_EQ(r->x0, 42);
    EXPECT_DOUBLE_EQ(r->x1, 54);
    EXPECT_DOUBLE_EQ(r->y0, 109.5);
    EXPECT_DOUBLE_EQ(r->y1, 96.5);
    // The caret stands one character into the match, 42 + 6, and at the upper edge of the line.
    EXPECT_DOUBLE_EQ(r->caret[0], 48);
    EXPECT_DOUBLE_EQ(r->caret[1], 109.5);
    EXPECT_EQ(r->text, u"hello world");

    rects = Region(u"or", true, true, true, 0, 0, 0, 0);
    ASSERT_EQ(rects->GetCount(), 1);
    EXPECT_DOUBLE_EQ(rects->GetAt(0)->x0, 60);
    EXPECT_DOUBLE_EQ(rects->GetAt(0)->y0, 89.5);
    // A search for the last match gives a single space here in place of the surrounding text,
    // although a context of 10 was asked for.
    EXPECT_EQ(rects->GetAt(0)->text, u" ");

    // A match followed by a space runs to the space's end.
    rects = Region(u"sword", true, true, false, 0, 0, 0, 0);
    // "sword" itself ends at 30; the space adds its 6 units.
    EXPECT_DOUBLE_EQ(rects->GetAt(0)->x1, 36);
    EXPECT_EQ(Region(u"", true, true, false, 0, 0, 0, 0), nullptr);
}

TEST_F(SearchPage, RegionSearchKeepsWithinItsPoints)
{
    // From the start of the second line to x 40 on it: "words" lies past the end.
    EXPECT_EQ(Region(u"or", false, false, false, 0, 85, 40, 78)->GetAt(0)->x0, 12);
    EXPECT_EQ(Region(u"words", false, false, false, 0, 85, 40, 78)->GetCount(), 0);
    // The same points as before, but toEnd lifts the end point, so "words" at x 54 is now found.
    EXPECT_EQ(Region(u"words", false, true, false, 0, 85, 40, 78)->GetCount(), 1);
    // Characters left of the start point on the start line are passed over.
    EXPECT_EQ(Region(u"sword", false, true, false, 10, 85, 0, 0)->GetCount(), 0);
    // The start at y 85 lies in the second line, which leaves out "hello" on the line above.
    EXPECT_EQ(Region(u"hello", false, true, false, 0, 85, 0, 0)->GetCount(), 0);
}

TEST_F(SearchPage, RegionSearchJoinsTwoLines)
{
    const CHULTextRects* rects = Region(u"cde", true, true, false, 0, 0, 0, 0, 1);
    ASSERT_EQ(rects->GetCount(), 2);
    EXPECT_DOUBLE_EQ(rects->GetAt(0)->x0, 12);
    EXPECT_DOUBLE_EQ(rects->GetAt(0)->x1, 18);
    EXPECT_DOUBLE_EQ(rects->GetAt(1)->x0, 0);
    EXPECT_DOUBLE_EQ(rects->GetAt(1)->x1, 12);
    EXPECT_DOUBLE_EQ(rects->GetAt(1)->y0, 49.5);
    EXPECT_DOUBLE_EQ(rects->GetAt(0)->caret[0], 18);  // the line's last character: its end
    // Both pieces carry the same caret, the one of the line where the match began.
    EXPECT_DOUBLE_EQ(rects->GetAt(1)->caret[0], 18);
    // With a context of 1 each piece has the text of its own line, "b" + "c" and "de" + "f".
    // FindText, by contrast, gives both pieces the joined text.
    EXPECT_EQ(rects->GetAt(0)->text, u"bc");
    EXPECT_EQ(rects->GetAt(1)->text, u"def");
}

TEST(PdfTextPage, PagesMakeTheirTextPageOnceAndSearchTheDocument)
{
    // Three pages share one content stream and one font, and take their media box from the parent
    // node.
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 100] >>"}};
    for (int i = 0; i < 3; ++i)
        objects.push_back({3 + i, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>"});
    const std::string content = "BT /F1 12 Tf 10 50 Td (Page) Tj ET";
    objects.push_back({6, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
    objects.push_back({7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
    MemoryDoc doc(BuildPdf(objects, "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPage(1);
    CHULTextPage* text = page->GetTextPage();
    ASSERT_NE(text, nullptr);
    // A second call must return the same object instead of building a new one.
    EXPECT_EQ(page->GetTextPage(), text);
    EXPECT_EQ(text->GetPage(), page);

    std::vector<int32_t> seen;
    // Packs page number and page count into one value, so 13 means page 1 of 3. Returning false at
    // page 2 ends the search, and page 3 is not reported.
    auto record = [](void* user, int32_t number, int32_t count) {
        auto* pages = static_cast<std::vector<int32_t>*>(user);
        pages->push_back(number * 10 + count);
        return number < 2;
    };
    std::vector<CHULTextRect> found;
    EXPECT_EQ(doc.doc.FindTextInPages(u"zzzz", 1, false, false, 0, record, &seen, &found), 0);
    EXPECT_EQ(seen, (std::vector<int32_t>{13, 23}));
    EXPECT_TRUE(found.empty());
    // Both callbacks write into the same vector, so it is emptied between the searches.
    seen.clear();
    auto all = [](void* user, int32_t number, int32_t) {
        static_cast<std::vector<int32_t>*>(user)->push_back(number);
        return true;
    };
    EXPECT_EQ(doc.doc.FindTextInPages(u"zzzz", 2, false, false, 0, all, &seen, &found), 0);
    // Starting at page 2, the search runs to the last page and does not wrap round to page 1.
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 3}));
}

TEST(PdfTextPage, GBToBig5OptionIsOffUntilSet)
{
    EXPECT_FALSE(PdfGBToBig5Enabled());
    EXPECT_EQ(HUL_SetGBToBig5(1), 0);
    EXPECT_TRUE(PdfGBToBig5Enabled());
    // The option outlives this test, so it is switched off again; the first check above relies on
    // finding it off.
    HUL_SetGBToBig5(0);
    EXPECT_FALSE(PdfGBToBig5Enabled());
}

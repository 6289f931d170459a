// The reflow story's search over the example's subset M books: every
// occurrence the paragraphs' oracle text holds is found, block by block,
// with the text around it; case folding, whole words, any of several words,
// a start inside a block; empty queries and positions past the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "ReflowBooks.h"
#include "parts/StorySearch.h"
#include "reflow/FlowLayout.h"

namespace {

class ReflowSearchTest : public ReflowBookTest {};

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        c = char16_t(std::towlower(wint_t(c)));
    return text;
}

bool IsAlnum(char16_t c) { return c < 0x80 && std::iswalnum(wint_t(c)); }

struct Hit {
    int32_t block = -1;
    int32_t offset = -1;  // in the paragraph's text
    std::u16string context;
    int32_t matchStart = 0;
    int32_t matchLength = 0;
};

// Every hit of the request over the whole story, block by block.
std::vector<Hit> SearchAll(CQuirReflowStory& story, StoryFindRequest request, StoryPosition position = {0, 0})
{
    std::vector<Hit> hits;
    for (int32_t guard = 0; guard <= story.GetBlockCount() + 1; ++guard) {
        StoryFindResult* results = nullptr;
        int32_t count = 0;
        const int32_t rc = story.FindText(&request, &position, &results, &count);
        if (rc == 2)
            break;
        EXPECT_TRUE(rc == 0 || rc == 1) << rc;
        EXPECT_EQ(rc == 0, count > 0);
        for (int32_t i = 0; i < count; ++i) {
            const StoryFindResult& result = results[i];
            EXPECT_EQ(result.start.block, result.end.block);
            EXPECT_EQ(result.end.offset - result.start.offset, result.matchLength);
            EXPECT_EQ(int32_t(std::u16string(result.context).size()), result.contextLength);
            hits.push_back(Hit {result.start.block, result.start.offset,
                                std::u16string(result.context, size_t(result.contextLength)), result.matchStart,
                                result.matchLength});
        }
        CQuirReflowStory::FreeFindResults(results, count);
    }
    return hits;
}

// The oracle's hits: non-overlapping occurrences, paragraph by paragraph,
// with `n` characters of context on each side (the match alone for n < 0).
// The search reads text pieces only: pictures (U+FFFC in the oracle) are not
// searched, but keep their place in the offsets.
// Of several terms, each hit is the earliest occurrence of any (the first
// term at a tie).
std::vector<Hit> OracleHits(const std::vector<std::u16string>& paragraphs, const std::vector<std::u16string>& terms,
                            int32_t n, bool fold, bool wholeWord)
{
    std::vector<Hit> hits;
    std::vector<std::u16string> keys;
    for (const std::u16string& term : terms)
        keys.push_back(fold ? Lower(term) : term);
    // The earliest occurrence from `from` and its length.
    auto next = [&keys](const std::u16string& haystack, size_t from, size_t& length) {
        size_t best = std::u16string::npos;
        for (const std::u16string& key : keys) {
            const size_t at = haystack.find(key, from);
            if (at < best) {
                best = at;
                length = key.size();
            }
        }
        return best;
    };
    for (size_t b = 0; b < paragraphs.size(); ++b) {
        std::u16string text;
        std::vector<int32_t> offsets;
        for (size_t k = 0; k < paragraphs[b].size(); ++k)
            if (paragraphs[b][k] != u'\xfffc') {
                text += paragraphs[b][k];
                offsets.push_back(int32_t(k));
            }
        const std::u16string haystack = fold ? Lower(text) : text;
        size_t size = 0;
        for (size_t at = next(haystack, 0, size); at != std::u16string::npos;) {
            const size_t end = at + size;
            if (wholeWord
                && ((at > 0 && IsAlnum(haystack[at - 1])) || (end < haystack.size() && IsAlnum(haystack[end])))) {
                at = next(haystack, at + 1, size);
                continue;
            }
            const size_t from = n < 0 ? at : at - std::min(at, size_t(n));
            const size_t length = n < 0 ? size : size + 2 * size_t(n);
            hits.push_back(Hit {int32_t(b), offsets[at], text.substr(from, length), int32_t(at - from), int32_t(size)});
            at = next(haystack, end, size);
        }
    }
    return hits;
}

void ExpectSameHits(const std::vector<Hit>& found, const std::vector<Hit>& expected, const std::string& what)
{
    ASSERT_EQ(found.size(), expected.size()) << what;
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].block, expected[i].block) << what << " hit " << i;
        EXPECT_EQ(found[i].offset, expected[i].offset) << what << " hit " << i;
        EXPECT_TRUE(found[i].context == expected[i].context) << what << " hit " << i;
        EXPECT_EQ(found[i].matchStart, expected[i].matchStart) << what << " hit " << i;
        EXPECT_EQ(found[i].matchLength, expected[i].matchLength) << what << " hit " << i;
    }
}

// The story ends a paragraph's text with a line feed the oracle's text does
// not hold.
void EndParagraphs(CQuirReflowStory& story, std::vector<std::u16string>& paragraphs)
{
    for (size_t b = 0; b < paragraphs.size(); ++b) {
        const CWideString text = story.GetBlockText(int32_t(b));
        if (text.GetLength() > 0 && text.GetAt(text.GetLength() - 1) == u'\n'
            && (paragraphs[b].empty() || paragraphs[b].back() != u'\n'))
            paragraphs[b] += u'\n';
    }
}

// A word of at least `length` ASCII letters from the text, or empty.
std::u16string WordOf(const std::u16string& text, size_t length)
{
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && std::iswalpha(wint_t(text[i])) && text[i] < 0x80)
            continue;
        if (i - start >= length)
            return text.substr(start, i - start);
        start = i + 1;
    }
    return {};
}

TEST_F(ReflowSearchTest, EveryOccurrenceIsFoundWithItsContext)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : books) {
        auto story = OpenPaginated(book);
        ASSERT_TRUE(story) << book.path;
        ASSERT_EQ(story->GetBlockCount(), int32_t(paragraphs.size())) << book.path;
        EndParagraphs(*story, paragraphs);
        const std::u16string word = WordOf(source, 5);
        ASSERT_FALSE(word.empty()) << book.path;
        // A word, its first three letters (inside longer words too), one
        // frequent character and a stretch that crosses a space.
        std::u16string stretch;
        for (const std::u16string& paragraph : paragraphs)
            if (paragraph.size() > 12 && stretch.empty())
                stretch = paragraph.substr(4, 7);
        char16_t frequent = 0;
        size_t best = 0;
        for (char16_t c : std::u16string(u"etaoinsr")) {
            const size_t count = size_t(std::count(source.begin(), source.end(), c));
            if (count > best)
                best = count, frequent = c;
        }
        for (const std::u16string& term : {word, word.substr(0, 3), std::u16string(1, frequent), stretch}) {
            const std::string what = book.path + " '" + std::string(term.begin(), term.end()) + "'";
            for (int32_t n : {0, 3, 12, -1}) {
                StoryFindRequest request;
                request.query = term.c_str();
                request.contextLength = n;
                request.matchCase = true;
                const std::vector<Hit> expected = OracleHits(paragraphs, {term}, n, false, false);
                EXPECT_FALSE(expected.empty()) << what;
                ExpectSameHits(SearchAll(*story, request), expected, what + " n " + std::to_string(n));
            }
        }
        // Case: the word in capitals finds the same hits without match-case,
        // none with it.
        std::u16string upper = word;
        for (char16_t& c : upper)
            c = char16_t(std::towupper(wint_t(c)));
        StoryFindRequest request;
        request.query = upper.c_str();
        request.contextLength = 5;
        ExpectSameHits(SearchAll(*story, request), OracleHits(paragraphs, {word}, 5, true, false), "folded");
        request.matchCase = true;
        if (upper != word) {
            EXPECT_TRUE(SearchAll(*story, request).empty());
        }
        // Whole words: the three first letters alone are no word of the text
        // where they begin a longer one.
        const std::u16string prefix = word.substr(0, 3);
        request = StoryFindRequest();
        request.query = prefix.c_str();
        request.wholeWord = true;
        ExpectSameHits(SearchAll(*story, request), OracleHits(paragraphs, {prefix}, 0, true, true), "whole word");
        request.query = word.c_str();
        ExpectSameHits(SearchAll(*story, request), OracleHits(paragraphs, {word}, 0, true, true), "whole word");
        // Any of two words: the hits of both, in text order per block.
        const std::u16string two = word + u" " + std::u16string(1, frequent);
        request = StoryFindRequest();
        request.query = two.c_str();
        request.splitWords = true;
        ExpectSameHits(SearchAll(*story, request),
                       OracleHits(paragraphs, {word, std::u16string(1, frequent)}, 0, true, false), "any word");
        // From inside a block only the later hits of that block come.
        const std::vector<Hit> all = OracleHits(paragraphs, {std::u16string(1, frequent)}, 0, false, false);
        ASSERT_GT(all.size(), 2u);
        const Hit& middle = all[all.size() / 2];
        request = StoryFindRequest();
        request.matchCase = true;
        const std::u16string single(1, frequent);
        request.query = single.c_str();
        StoryPosition position {middle.block, middle.offset};
        StoryFindResult* results = nullptr;
        int32_t count = 0;
        ASSERT_EQ(story->FindText(&request, &position, &results, &count), 0);
        size_t later = 0;
        for (const Hit& hit : all)
            later += hit.block == middle.block && hit.offset >= middle.offset;
        EXPECT_EQ(size_t(count), later);
        EXPECT_EQ(results[0].start, (StoryPosition {middle.block, middle.offset}));
        EXPECT_EQ(position, (StoryPosition {middle.block + 1, 0}));
        CQuirReflowStory::FreeFindResults(results, count);
    }
}

TEST_F(ReflowSearchTest, EmptyQueriesAndPositionsPastTheEnd)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    EndParagraphs(*story, paragraphs);
    StoryFindRequest request;
    StoryPosition position {0, 0};
    StoryFindResult* results = nullptr;
    int32_t count = 0;
    EXPECT_EQ(story->FindText(&request, &position, &results, &count), 3);
    request.query = u"";
    EXPECT_EQ(story->FindText(&request, &position, &results, &count), 3);
    EXPECT_EQ(story->FindText(nullptr, &position, &results, &count), 5);
    EXPECT_EQ(story->FindText(&request, nullptr, &results, &count), 5);
    EXPECT_EQ(story->FindText(&request, &position, nullptr, &count), 5);
    request.query = u"e";
    for (StoryPosition past : {StoryPosition {story->GetBlockCount(), 0}, StoryPosition {-4, 0}, StoryPosition {}}) {
        position = past;
        EXPECT_EQ(story->FindText(&request, &position, &results, &count), 2);
        EXPECT_EQ(position, (StoryPosition {0, 0}));
        EXPECT_EQ(results, nullptr);
        EXPECT_EQ(count, 0);
    }
    // No hit: 1, and the position still moves on.
    request.query = u"\u2603\u2603";
    position = StoryPosition {1, 0};
    EXPECT_EQ(story->FindText(&request, &position, &results, &count), 1);
    EXPECT_EQ(position, (StoryPosition {2, 0}));
    // A match of two characters at index 1 with three characters of context:
    // the eight characters from index 0.
    const size_t block = paragraphs.size() - 1;
    ASSERT_GT(paragraphs[block].size(), 10u);
    const std::u16string term = paragraphs[block].substr(1, 2);
    request.query = term.c_str();
    request.matchCase = true;
    request.contextLength = 3;
    position = StoryPosition {int32_t(block), 1};
    ASSERT_EQ(story->FindText(&request, &position, &results, &count), 0);
    EXPECT_TRUE(std::u16string(results[0].context) == paragraphs[block].substr(0, 8));
    EXPECT_EQ(results[0].matchStart, 1);
    CQuirReflowStory::FreeFindResults(results, count);
}

TEST_F(ReflowSearchTest, HitsAndSelectionsAgreeInBothDirections)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    auto story = OpenPaginated(books.front());
    ASSERT_TRUE(story);
    const std::vector<ZemPageRange> pages = Pages(*story->GetPaginator());
    ASSERT_GT(pages.size(), 3u);
    const ZemPageRange page = pages[pages.size() / 2];
    ASSERT_EQ(story->LayoutPage(page.start, page.end, kWidth, kHeight, 1.0, 96), 0);
    const CZemFlowLayout& layout = *story->GetLayout();
    ASSERT_GT(layout.Lines().size(), 2u);
    auto centre = [](const ZemFlowGlyph& glyph) {
        return std::pair<double, double> {(glyph.box[0] + glyph.box[2]) / 2, (glyph.box[1] + glyph.box[3]) / 2};
    };
    auto inside = [](const double* rects, int32_t count, double x, double y) {
        for (int32_t i = 0; i < count; ++i)
            if (x >= rects[i * 4] && x <= rects[i * 4 + 2] && y >= rects[i * 4 + 1] && y <= rects[i * 4 + 3])
                return true;
        return false;
    };

    // Pairs of visible glyphs: the same positions and rectangles dragged
    // either way, the text from the first glyph's character to the last's.
    std::vector<size_t> visible;
    for (size_t g = 0; g < layout.Glyphs().size(); ++g)
        if (layout.Glyphs()[g].visible && layout.Glyphs()[g].kind == 0
            && layout.Glyphs()[g].box[2] - layout.Glyphs()[g].box[0] > 0.5)
            visible.push_back(g);
    ASSERT_GT(visible.size(), 20u);
    for (size_t step = 0; step + 7 < visible.size(); step += visible.size() / 9) {
        const ZemFlowGlyph& a = layout.Glyphs()[visible[step]];
        const ZemFlowGlyph& b = layout.Glyphs()[visible[step + 7]];
        const auto [ax, ay] = centre(a);
        const auto [bx, by] = centre(b);
        const double pa[2] = {ax, ay}, pb[2] = {bx, by};
        StoryPosition from, to, backFrom, backTo;
        ASSERT_EQ(story->HitTest(pa, pb, &from, &to), 0);
        ASSERT_EQ(story->HitTest(pb, pa, &backFrom, &backTo), 0);
        EXPECT_EQ(from, backFrom);
        EXPECT_EQ(to, backTo);
        ASSERT_TRUE(from < to);
        const std::u16string text(story->GetText(from, to).GetText());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.front(), char16_t(a.character));
        EXPECT_EQ(text.back(), char16_t(b.character));
        double* rects = nullptr;
        int32_t count = 0;
        ASSERT_EQ(story->GetSelectionRects(from, to, 0, &rects, &count), 0);
        ASSERT_GT(count, 0);
        EXPECT_TRUE(inside(rects, count, ax, ay));
        EXPECT_TRUE(inside(rects, count, bx, by));
        delete[] rects;
    }

    // A search hit on the page: one rectangle when it stays on one line,
    // whose inner edges hit test back to the hit.
    const std::u16string word = WordOf(source, 5);
    StoryFindRequest request;
    request.query = word.c_str();
    request.matchCase = true;
    int checked = 0;
    for (StoryPosition position = page.start;
         position.block < page.end.block || (position.block == page.end.block && position.offset < page.end.offset);) {
        StoryFindResult* results = nullptr;
        int32_t count = 0;
        if (story->FindText(&request, &position, &results, &count) == 2)
            break;
        for (int32_t i = 0; i < count; ++i) {
            const StoryFindResult& hit = results[i];
            if (hit.start < page.start || !(hit.end < page.end))
                continue;
            double* rects = nullptr;
            int32_t rectCount = 0;
            ASSERT_EQ(story->GetSelectionRects(hit.start, hit.end, 1, &rects, &rectCount), 0);
            ASSERT_GE(rectCount, 1);
            if (rectCount == 1) {
                const double middle = (rects[1] + rects[3]) / 2;
                const double left[2] = {rects[0] + 0.5, middle}, right[2] = {rects[2] - 0.5, middle};
                StoryPosition from, to;
                ASSERT_EQ(story->HitTest(right, left, &from, &to), 0);
                EXPECT_EQ(from, hit.start);
                EXPECT_EQ(to, hit.end);
                ++checked;
            }
            delete[] rects;
        }
        CQuirReflowStory::FreeFindResults(results, count);
    }
    EXPECT_GT(checked, 0);

    // From the first text line to the next: one rectangle per row between
    // them (a page may hold an object and a short line sharing one row).
    auto textLine = [&](size_t i) {
        const ZemFlowLine& line = layout.Lines()[i];
        return line.glyphCount > 2 && layout.Glyphs()[size_t(line.firstGlyph)].kind == 0;
    };
    size_t row = 0;
    while (row < layout.Lines().size() && !textLine(row))
        ++row;
    size_t next = row + 1;
    while (next < layout.Lines().size() && !textLine(next))
        ++next;
    ASSERT_LT(next, layout.Lines().size());
    int32_t rows = 0;
    double bottom = -1e9;
    for (size_t i = row; i <= next; ++i) {
        const ZemFlowLine& line = layout.Lines()[i];
        if (line.y0 >= bottom - 0.01)
            ++rows;
        bottom = line.y0 >= bottom - 0.01 ? line.y1 : std::max(bottom, line.y1);
    }
    const ZemFlowLine& line0 = layout.Lines()[row];
    const ZemFlowLine& line1 = layout.Lines()[next];
    const double first[2]
        = {(layout.Glyphs()[size_t(line0.firstGlyph)].box[0] + layout.Glyphs()[size_t(line0.firstGlyph)].box[2]) / 2,
           (line0.y0 + line0.y1) / 2};
    const ZemFlowGlyph& lastOfSecond = layout.Glyphs()[size_t(line1.firstGlyph + line1.glyphCount - 1)];
    const double second[2] = {centre(lastOfSecond).first, centre(lastOfSecond).second};
    StoryPosition from, to;
    ASSERT_EQ(story->HitTest(first, second, &from, &to), 0);
    double* rects = nullptr;
    int32_t count = 0;
    ASSERT_EQ(story->GetSelectionRects(from, to, 0, &rects, &count), 0);
    EXPECT_EQ(count, rows);
    delete[] rects;
    EXPECT_EQ(story->GetSelectionRects(from, from, 0, &rects, &count), 5);
    EXPECT_EQ(story->GetSelectionRects(to, from, 0, &rects, &count), 5);
    EXPECT_EQ(story->GetSelectionRects(from, to, 3, &rects, &count), 5);
    EXPECT_EQ(story->GetSelectionRects(from, to, 0, nullptr, &count), 5);
    EXPECT_EQ(story->HitTest(nullptr, second, &from, &to), 5);
}

}  // namespace

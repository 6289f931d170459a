// Chunks on a page: lines, gaps, repeats, hyphens; segments assembled into
// text and boxes; the character helpers of searching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/TextExtraction.h"
#include "text/TextUnit.h"

namespace {

// The box is left, top, right, bottom with y growing downwards, so a following line has the larger
// top. Members not set here keep their defaults.
CTextChunk Chunk(const char16_t* text, double left, double top, double right, double bottom, int32_t direction = 0)
{
    CTextChunk chunk;
    chunk.text = text;
    chunk.box[0] = left, chunk.box[1] = top, chunk.box[2] = right, chunk.box[3] = bottom;
    chunk.direction = direction;
    return chunk;
}

// A string without a buffer reads as empty, since building a u16string from a null pointer is
// undefined.
std::u16string Text(const CWideString& text) { return text.GetText() ? std::u16string(text.GetText()) : u""; }

// JoinHyphen changes only the previous chunk, and joined is its text afterwards. A hyphen between
// letters is dropped, but one before a bracket stays. A Latin word gets a space unless it already
// ends in one, and none is added next to an ideograph.
TEST(TextChunks, HyphensAndSpacesAtLineBreaks)
{
    struct Case {
        const char16_t* previous;
        const char16_t* next;
        const char16_t* before;
        const char16_t* joined;
    };
    const Case cases[] = {
        {u"inter-", u"national", nullptr, u"inter"},
        {u"a-", u"b", nullptr, u"a"},
        {u"1-", u"(", nullptr, u"1-"},
        {u"-", u"b", u"a", u""},
        {u"-", u"b", nullptr, u"-"},
        {u"word", u"next", nullptr, u"word "},
        {u"word,", u"next", nullptr, u"word, "},
        {u"word", u"中", nullptr, u"word"},
        {u"中", u"next", nullptr, u"中"},
        {u"word ", u"next", nullptr, u"word "},
        {u"word", nullptr, nullptr, u"word"},
        {u"", u"next", nullptr, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.previous, c.previous + std::char_traits<char16_t>::length(c.previous)).size());
        CTextChunk previous = Chunk(c.previous, 0, 0, 40, 10);
        CTextChunk next = Chunk(c.next ? c.next : u"", 0, 12, 40, 22);
        CTextChunk before = Chunk(c.before ? c.before : u"", 0, 0, 10, 10);
        // A null pointer stands for a missing neighbour, which differs from an empty chunk. For a
        // lone hyphen the chunk before decides: after "a" it is dropped, with nothing before it
        // stays.
        JoinHyphen(c.next ? &next : nullptr, previous, c.before ? &before : nullptr);
        EXPECT_EQ(Text(previous.text), c.joined);
    }
}

TEST(TextChunks, GapsWiderThanAThirdOfACharacterGetASpace)
{
    CTextChunk near = Chunk(u"ab", 0, 0, 40, 10), far = Chunk(u"ab", 0, 0, 40, 10);
    // Mean width (40 + 40) / 4 = 20: 10 apart gets a space, 5 apart none.
    EXPECT_TRUE(InsertGap(far, Chunk(u"cd", 50, 0, 90, 10)));
    EXPECT_EQ(Text(far.text), u"ab ");
    // The box grows to the left edge of the next chunk, so the added space covers the gap from 40
    // to 50.
    EXPECT_EQ(far.box[2], 50.0);
    EXPECT_TRUE(far.spaced);
    // True means that the chunk ends in a space, not that one was added by this call.
    EXPECT_TRUE(InsertGap(far, Chunk(u"ef", 200, 0, 240, 10)));  // already spaced
    EXPECT_EQ(Text(far.text), u"ab ");
    EXPECT_FALSE(InsertGap(near, Chunk(u"cd", 45, 0, 85, 10)));
    EXPECT_FALSE(InsertGap(near, Chunk(u"cd", 30, 0, 70, 10)));  // overlapping
    // A gap of 20 would be wide enough, but the directions differ, 0 against 90.
    EXPECT_FALSE(InsertGap(near, Chunk(u"cd", 60, 0, 100, 10, 90)));
    EXPECT_EQ(Text(near.text), u"ab");
}

TEST(TextChunks, LinesAndRepeats)
{
    const CTextChunk base = Chunk(u"word", 0, 0, 40, 10);
    EXPECT_TRUE(SameLine(base, Chunk(u"x", 50, -3, 55, 7)));   // superscript
    EXPECT_TRUE(SameLine(base, Chunk(u"x", 50, 2, 55, 8)));    // smaller, inside
    EXPECT_FALSE(SameLine(base, Chunk(u"x", 0, 12, 40, 22)));  // next line
    EXPECT_FALSE(SameLine(base, Chunk(u"x", 0, 0, 10, 40, 90)));
    // For vertical text the line is judged across x: 0 to 10 and 1 to 11 overlap, though the two
    // chunks lie apart in y. Directions 90 and 270 go together.
    EXPECT_TRUE(SameLine(Chunk(u"a", 0, 0, 10, 40, 90), Chunk(u"b", 1, 50, 11, 90, 270)));
    // The same text printed again over itself (fake bold) is a repeat.
    EXPECT_TRUE(IsRepeat(base, Chunk(u"word", 0.5, 0.5, 40.5, 10.5)));
    // Equal text is not enough: a shift of 30 leaves only 10 of the 40 units overlapping, so this
    // is a second word.
    EXPECT_FALSE(IsRepeat(base, Chunk(u"word", 30, 0, 70, 10)));
    EXPECT_FALSE(IsRepeat(base, Chunk(u"ward", 0, 0, 40, 10)));
}

TEST(TextChunks, KerningSpacesCountInSubRanges)
{
    TextRun run;
    run.text = u"abcd";
    run.x = 0;
    // Advances are the end positions of the characters, not their widths: b reaches from 10 to 20.
    run.advances = {10, 20, 30, 40};
    run.box[0] = 0, run.box[1] = -9.5, run.box[2] = 40, run.box[3] = 3;
    // The mark sits before index 2 and its extra width of 4 is already part of b's advance. The
    // space therefore takes 16 to 20 and leaves 10 to 16 for b.
    run.kernings.push_back(KerningMark{2, 400, true, 4.0});
    CTextChunk chunk;
    const float shift[6] = {2, 0, 0, 2, 100, 0};
    MakeChunk(&run, chunk, shift, 0);
    EXPECT_EQ(Text(chunk.text), u"ab cd");
    double box[4];
    // Sub-range indexes count the kerning space as a character: a is 0, b is 1, the space 2, c 3
    // and d 4. Both ends are inclusive.
    SubRangeBox(box, &run, 0, 1, 1);
    EXPECT_EQ(box[0], 10.0);
    EXPECT_EQ(box[2], 16.0);
    SubRangeBox(box, &run, 0, 2, 2);  // the space
    EXPECT_EQ(box[0], 16.0);
    EXPECT_EQ(box[2], 20.0);
    SubRangeBox(box, &run, 0, 9, -3);  // clamped and ordered
    EXPECT_EQ(box[0], 0.0);
    EXPECT_EQ(box[2], 40.0);
    EXPECT_EQ(box[1], -9.5);
    // The chunk carries the matrix given to MakeChunk, which doubles and then moves x by 100. The
    // box of a, 0 to 10, becomes 100 to 120, and the top -9.5 becomes -19.
    MappedSubRangeBox(box, chunk, 0, 0);
    EXPECT_EQ(box[0], 100.0);
    EXPECT_EQ(box[2], 120.0);
    EXPECT_EQ(box[1], -19.0);
}

TEST(TextSegments, AssembledWithSpacesLineBreaksAndMergedBoxes)
{
    TextSegment a{{0, 0, 40, 10}, 0, CWideString(u"ab")};
    TextSegment b{{50, 0, 90, 10}, 0, CWideString(u"cd")};
    // The same text in the same box as b is a repeat, so cd appears once in the text and adds no
    // box, even without merging.
    TextSegment again{{50, 0, 90, 10}, 0, CWideString(u"cd")};
    TextSegment c{{0, 12, 40, 22}, 0, CWideString(u"ef")};
    struct Case {
        bool spaces, breaks, merge;
        const char16_t* text;
        int32_t boxes;
    };
    // Without merging, a, b and c keep one box each. Merging joins a and b on their line, leaving
    // two. With line breaks off but spaces on, a space separates the lines instead.
    const Case cases[] = {
        {true, true, true, u"ab cd\r\nef", 2},
        {false, true, false, u"abcd\r\nef", 3},
        {true, false, false, u"ab cd ef", 3},
        {false, false, true, u"abcdef", 2},
    };
    for (const Case& k : cases) {
        SegmentList list;
        list.segments = {&a, &b, &again, &c};
        double* boxes = nullptr;
        int32_t count = 0, length = 0;
        CWideString text;
        ASSERT_EQ(AssembleSegments(list, boxes, count, text, length, k.spaces, k.breaks, k.merge), 0);
        EXPECT_EQ(Text(text), k.text);
        EXPECT_EQ(length, text.GetLength());
        EXPECT_EQ(count, k.boxes);
        if (k.merge) {
            // Four numbers per box: index 2 is the right edge of the first box, now that of b, and
            // index 5 the top of the second.
            EXPECT_EQ(boxes[2], 90.0);
            EXPECT_EQ(boxes[5], 12.0);
        }
        // The list holds the box array, which the caller has to delete. The segments are only
        // pointed to and live on the stack.
        delete[] list.boxes;
    }
}

TEST(TextHelpers, CharactersAndStrings)
{
    // The last two ligatures both expand to "st", and one unit may grow to three, as with ffi.
    CWideString ligatures(u"\uFB01x \uFB00\uFB02\uFB03\uFB04\uFB05\uFB06");
    ExpandLigatures(ligatures);
    EXPECT_EQ(Text(ligatures), u"fix fffl" u"ffiffl" u"stst");
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A pair with either half out of range gives 0,
    // which is no supplementary character.
    EXPECT_EQ(CombineSurrogates(0xD83D, 0xDE00), 0x1F600u);
    EXPECT_EQ(CombineSurrogates(0x41, 0xDC00), 0u);
    EXPECT_EQ(CombineSurrogates(0xD800, 0x41), 0u);
    EXPECT_TRUE(IsHighSurrogate(0xDBFF));
    EXPECT_FALSE(IsHighSurrogate(0xDC00));
    EXPECT_TRUE(IsAsciiAlnum(u'z'));
    EXPECT_FALSE(IsAsciiAlnum(u'\u00E9'));
    EXPECT_FALSE(IsAsciiAlnum(u'-'));
    EXPECT_TRUE(IsPunct(u','));
    EXPECT_TRUE(IsLineBreak(u'\n'));
    CWideString mixed(u"Ab\r\nC\u66F8\u9F8D");
    RemoveLineBreaks(mixed);
    ToLower(mixed);
    ToSimplified(mixed);
    EXPECT_EQ(Text(mixed), u"abc\u4E66\u9F99");
    std::vector<CWideString> words;
    // Leading, doubled and trailing spaces produce no empty words.
    SplitWords(CWideString(u"  a bb  c "), words);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(Text(words[1]), u"bb");
    const std::vector<CWideString> patterns = {CWideString(u"ca"), CWideString(u"ab")};
    const CWideString* found = nullptr;
    // The earliest position wins, not the first pattern: "ab" at 1 comes before "ca" at 3.
    // Starting from 2, "ca" at 3 comes before "ab" at 4. The result points into the vector, so the
    // patterns must outlive it.
    EXPECT_EQ(FindFirstOf(CWideString(u"xabcab"), patterns, 0, found), 1);
    EXPECT_EQ(found, &patterns[1]);
    EXPECT_EQ(FindFirstOf(CWideString(u"xabcab"), patterns, 2, found), 3);
    EXPECT_EQ(found, &patterns[0]);
    EXPECT_EQ(FindFirstOf(CWideString(u"xyz"), patterns, 0, found), -1);
    EXPECT_EQ(found, nullptr);
}

}  // namespace

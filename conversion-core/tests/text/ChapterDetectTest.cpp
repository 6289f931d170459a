// Chapter headings found on whole lines and inside chunks.
#include <gtest/gtest.h>

#include "engines/text/ChapterDetect.h"

namespace {

// Drives the heading detection with short UTF-16 lines and checks what it leaves in a ChapterState
// or in a running score. Two tests go through DetectChapterHeading, which is given a text and an
// offset and reports by setting or clearing `pending`. The scoring test calls the keyword and
// number matchers directly, in a loop of its own.
TEST(ChapterDetect, HeadingLines)
{
    // The two alphabet rows pin a length limit: 21 letters before " 1" are refused, 20 are
    // accepted.
    struct Case {
        std::u16string line;
        bool heading;
    } cases[] = {
        {u"第十二章 风起", true},
        {u"卷三 归途", true},
        {u"第3回", true},
        {u"序 幕前", true},
        {u"序", true},
        {u"正文 第一章", true},
        {u"Chapter 12", true},
        {u"12", true},
        {u"前言", true},
        {u"番外篇 一", true},
        {u"第一卷 第二章 开端", true},
        {u"《第五章》 归来", true},
        {u"第１２章", true},
        {u"第十二章", true},
        {u"第一百零八回 终局", true},
        {u"正文", false},
        {u"第十二", false},
        {u"三章", false},
        {u"三、", false},
        {u"序言很长", false},
        {u"abcdefghijklmnopqrstu 1", false},
        {u"abcdefghijklmnopqrst 1", true},
        {u"他走进了院子，看见一棵老树。", false},
        {u"", false},
        {u"   ", false},
    };
    for (const Case& c : cases) {
        ChapterState state;
        DetectChapterHeading(c.line, 0, state);
        EXPECT_EQ(state.pending, c.heading) << std::string(c.line.begin(), c.line.end()).size();
    }
}

TEST(ChapterDetect, Scores)
{
    auto score = [](std::u16string_view line) {
        size_t position = 0;
        int points = 0;
        // Goes round again only after a keyword that left the points at 0 with no number behind
        // it; a number, points or no keyword ends it.
        for (;;) {
            bool keyword = MatchHeadingKeyword(line, position, points);
            // The size is tested first, so a line ending in blanks stops at its end.
            while (position < line.size() && IsHeadingBlank(line[position]))
                ++position;
            bool numbered = MatchNumberedHeading(line, position, points);
            if (numbered || !keyword || points != 0)
                break;
        }
        return points;
    };
    EXPECT_EQ(score(u"番外篇 一"), 20);
    EXPECT_EQ(score(u"前言"), 10);
    EXPECT_EQ(score(u"正文"), 5);
    EXPECT_EQ(score(u"正文 第一章"), 15);
    EXPECT_EQ(score(u"第一卷 第二章 开端"), 10);
}

TEST(ChapterDetect, LineInChunk)
{
    const std::u16string chunk = u"上一段结束。\r\n\u3000\u3000【第十二章】 风起云涌\r\n正文开始";
    ChapterState state;
    const size_t start = chunk.find(u'\u3000');
    DetectChapterHeading(chunk, start, state);
    ASSERT_TRUE(state.pending);
    // Leading text blanks go; the brackets stay.
    EXPECT_EQ(state.text, u"【第十二章】 风起云涌");
    // The length still counts the two leading blanks that the text drops: 13 units here against 11
    // in `text`.
    EXPECT_EQ(state.length, chunk.find(u'\r', start) - start);

    // A line without CR or LF runs to the chunk's end.
    DetectChapterHeading(u"第一章 开端", 0, state);
    EXPECT_TRUE(state.pending);

    // Over 50 characters is never a heading, and a later test clears a pending one.
    std::u16string longLine = u"第一章 " + std::u16string(50, u'字');
    // 4 + 50 = 54 units, though it begins like the heading accepted just above.
    DetectChapterHeading(longLine, 0, state);
    EXPECT_FALSE(state.pending);

    DetectChapterHeading(u"", 0, state);
    EXPECT_FALSE(state.pending);
}

}  // namespace

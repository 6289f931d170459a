// Invariants of the stream and HTML processors over real text and fonts
// (DejaVu Sans at 16 px, fonts-wqy-zenhei for wide characters): plain Latin
// lines equal the greedy breaks of the fonts' own advances (flow_check.py,
// fontTools), Chinese lines keep their punctuation rules, and laying out
// block after block gives what one tall block gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "FlowTestSupport.h"
#include "LayoutTestSupport.h"
#include "RealTextSamples.h"
#include "RealFontFixture.h"
#include "text/CharClass.h"

namespace ostral::test {
namespace {

// The JSON written for flow_check.py spells this size out as 16, so the two have to change
// together.
constexpr double kSize = 16;

class RealFontFlow : public RealFontTest {
protected:
    // One text item per run of wide or other characters, each with its font.
    static void Fill(FlowContent& content, const std::u16string& text) {
        ForEachFontRun(text, [&](const std::u16string& run, const char16_t* font) {
            // The item holds a bare pointer, so the run is copied into content.texts, where it
            // stays in place for as long as the content lives.
            content.texts.push_back(run);
            BlockContentItem item;
            InitBlockContentItem(&item);
            item.text = content.texts.back().c_str();
            item.fontSource = 1;
            item.fontName = font;
            item.fontSize = kSize;
            content.Add(item);
        });
    }

    // The text of each line, white space around it removed.
    static std::vector<std::u16string> LineTexts(const std::vector<FlowGlyph>& glyphs,
                                                 const std::vector<FlowLine>& lines) {
        std::vector<std::u16string> out;
        // Runs on from line to line: the glyphs are expected in line order, each line taking its
        // glyphCount. Records other than text are stepped over but still counted, or the later
        // lines would shift.
        size_t at = 0;
        for (const FlowLine& l : lines) {
            std::u16string text;
            for (int k = 0; k < l.glyphCount && at < glyphs.size(); ++k, ++at)
                if (glyphs[at].kind == 0)
                    text += static_cast<char16_t>(glyphs[at].character);
            const size_t first = text.find_first_not_of(u" \u3000\t\r\n");
            const size_t last = text.find_last_not_of(u" \u3000\t\r\n");
            // A line of nothing but white space still adds an empty string, which keeps the
            // results in step with the line records.
            out.push_back(first == std::u16string::npos ? u"" : text.substr(first, last - first + 1));
        }
        return out;
    }
};

// Paragraphs of words and single spaces from the licence text.
std::vector<std::u16string> PlainParagraphs(size_t count) {
    std::u16string text = LatinSample(20000), clean;
    for (char16_t c : text) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u',' || c == u'.';
        if ((c == u',' || c == u'.') && !clean.empty() && clean.back() == u' ')
            clean.pop_back();  // no break before a full stop after a space
        // Any other character, digits and line ends included, becomes a space, and a run of them
        // only one. The result needs no escaping when it is written into JSON.
        if (keep)
            clean += c;
        else if (!clean.empty() && clean.back() != u' ')
            clean += u' ';
    }
    std::vector<std::u16string> out;
    for (size_t at = 0; out.size() < count && at + 600 < clean.size(); at += 600) {
        std::u16string p = clean.substr(at, 600);
        const size_t first = p.find(u' '), last = p.rfind(u' ');
        // Cuts after the first space and before the last, so only whole words remain: \"rst one
        // two thr\" gives \"one two\".
        out.push_back(p.substr(first + 1, last - first - 1));
    }
    return out;
}

TEST_F(RealFontFlow, PlainLatinLinesAreTheGreedyBreaksOfTheFontsAdvances) {
    const auto paragraphs = PlainParagraphs(6);
    ASSERT_EQ(paragraphs.size(), 6u);
    std::string cases;
    for (bool html : {true, false}) {
        for (double width : {180.0, 263.0, 400.0}) {
            // The height of 1e6 keeps all paragraphs in one block, so the width alone decides the
            // breaks.
            FakeFlow f(html, width, 1e6, &engine_);
            for (const auto& p : paragraphs) {
                f.content.texts.push_back(p);
                BlockContentItem item;
                InitBlockContentItem(&item);
                item.text = f.content.texts.back().c_str();
                item.fontSource = 1;
                item.fontName = other_.c_str();
                item.fontSize = kSize;
                f.content.Add(item);
                // Add takes its item by value and numbers the copy, so the same variable can be
                // turned into the line break that ends the paragraph.
                item.kind = kContentLineBreak;
                item.text = nullptr;
                f.content.Add(item);
            }
            ASSERT_EQ(f.Layout(), kLayoutDone);
            const auto lines = LineTexts(f.Glyphs(), f.Lines());
            // Split the lines by paragraph: each paragraph's last line ends it.
            size_t line = 0;
            for (const auto& p : paragraphs) {
                std::string json = "[";
                std::u16string joined;
                // Joins lines with the space that trimming removed until the paragraph's length is
                // reached: \"ab cd\" and \"ef\" give 5, then 5 + 1 + 2 = 8 characters, the size of
                // \"ab cd ef\". A lost character or an added hyphen fails the comparison below.
                while (line < lines.size() && joined.size() < p.size()) {
                    json += std::string(json.size() > 1 ? "," : "") + "\"" + Narrow(lines[line]) + "\"";
                    joined += (joined.empty() ? u"" : u" ") + lines[line];
                    ++line;
                }
                ASSERT_EQ(Narrow(joined), Narrow(p));
                cases += std::string(cases.empty() ? "" : ",\n") + "{\"width\":" + std::to_string(width) +
                         ",\"paragraph\":\"" + Narrow(p) + "\",\"lines\":" + json + "]}";
            }
        }
    }
    char path[] = "/tmp/ostral-flow-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // mkstemp leaves the file open, and only its name is needed here; the stream below opens it
    // again.
    close(fd);
    {
        // The inner scope closes the stream, so the file is complete before the script reads it.
        std::ofstream out(path);
        out << "{\"font\":\"" << Narrow(other_) << "\",\"size\":16,\"cases\":[" << cases << "]}";
    }
    // Error output is joined to the result, so a script that fails to run shows its message in the
    // assertions below.
    const std::string result = ReadCommand("/usr/bin/python3 " DRAVO_TEST_DATA "/flow_check.py " + std::string(path) + " 2>&1");
    std::remove(path);
    EXPECT_EQ(result.find("mismatch"), std::string::npos) << result;
    int checked = 0, skipped = 0;
    ASSERT_EQ(std::sscanf(result.c_str(), "checked %d %d", &checked, &skipped), 2) << result;
    // Two processors, three widths and six paragraphs make 36 cases; at least 30 must really have
    // been checked.
    EXPECT_GE(checked, 30);
}

TEST_F(RealFontFlow, ChineseLinesNeverStartWithAClosingMarkOrEndWithAnOpeningOne) {
    const std::u16string text = ChineseSample(3000);
    ASSERT_FALSE(text.empty());
    const std::u16string closing = u"，。、；：？！）》」』】”’";
    const std::u16string opening = u"（《「『【“‘";
    for (bool html : {true, false}) {
        for (double width : {97.0, 203.0, 331.0}) {
            for (int flags : {0, 5}) {
                SCOPED_TRACE(std::string(html ? "html " : "stream ") + std::to_string(width) + " flags " +
                             std::to_string(flags));
                FakeFlow f(html, width, 1e6, &engine_);
                f.Part()->SetFlags(flags);
                Fill(f.content, text);
                ASSERT_EQ(f.Layout(), kLayoutDone);
                const auto lines = LineTexts(f.Glyphs(), f.Lines());
                ASSERT_GT(lines.size(), 10u);
                for (const auto& l : lines) {
                    // A line of one character is passed over, since the same mark would be both
                    // its first and its last.
                    if (l.size() < 2)
                        continue;
                    EXPECT_EQ(closing.find(l.front()), std::u16string::npos) << Narrow(l);
                    EXPECT_EQ(opening.find(l.back()), std::u16string::npos) << Narrow(l);
                }
                // Every character of the sample is accounted for, so the rules are not met by
                // dropping marks.
                EXPECT_EQ(f.Count(), static_cast<int>(text.size()));
            }
        }
    }
}

TEST_F(RealFontFlow, BlockAfterBlockEqualsOneTallBlock) {
    // The Chinese sample is longer than the first collection of a block.
    const std::u16string samples[] = {ChineseSample(9000), MixedSample(2500, 11), LatinSample(2500)};
    for (const auto& text : samples) {
        ASSERT_FALSE(text.empty());
        for (bool html : {true, false}) {
            for (int vertical : {0, 1}) {
                // Vertical text is tried with the stream processor only.
                if (html && vertical)
                    continue;
                SCOPED_TRACE(std::string(html ? "html " : "stream ") + (vertical ? "vertical " : "") +
                             Narrow(text.substr(0, 10)));
                // Vertical lines run down the block's height and stack across its width.
                FakeFlow tall(html, vertical ? 1e6 : 300, vertical ? 300 : 1e6, &engine_);
                tall.Part()->SetWritingMode(vertical);
                Fill(tall.content, text);
                ASSERT_EQ(tall.Layout(), kLayoutDone);
                const auto all = NumberedCharacters(tall.Glyphs());
                ASSERT_EQ(all.size(), text.size());
                // Lines are 300 long here as in the tall block, and only the extent across them
                // shrinks, from 1e6 to 240, so the two differ in where blocks end and not in the
                // room a line has.
                FakeFlow paged(html, vertical ? 240 : 300, vertical ? 300 : 240, &engine_);
                paged.Part()->SetWritingMode(vertical);
                Fill(paged.content, text);
                int blocks = 0;
                EXPECT_EQ(paged.BlockAfterBlock(&blocks), all);
                EXPECT_GT(blocks, 3);
            }
        }
    }
}

} // namespace
} // namespace ostral::test

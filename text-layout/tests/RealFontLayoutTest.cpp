// The simple processor with its own FreeType engine on installed fonts, as
// the text engine drives it: pixels at the screen's resolution, one file for
// wide characters and one for the others.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"

namespace ostral::test {
namespace {

// Every test runs with the library initialised and both font paths found. A failed ASSERT in SetUp
// skips the test body, but TearDown still runs.
class RealFontLayout : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OP_Initialize(BinFolder().c_str()));
        cjk_ = Wide(FontFile("SimSun:lang=zh-cn"));
        latin_ = Wide(FontFile("Times New Roman"));
        ASSERT_FALSE(cjk_.empty());
        ASSERT_FALSE(latin_.empty());
    }
    void TearDown() override { OP_Destroy(); }

    // Slot 1 gets the Chinese font and slot 0 the Latin one. The caller owns the processor and
    // hands it to DestroySimpleBlockProcessor before TearDown closes the library.
    ISimpleBlockProcessor* Make(double width, double height) {
        const double rect[4] = {0, 0, width, height};
        ISimpleBlockProcessor* p = CreateSimpleBlockProcessor(rect, kUnitPixels, 96, nullptr);
        // 12 points at 96 dots per inch: 96 * 12 / 72.0 = 16 pixels.
        EXPECT_TRUE(p->SetFontFile(1, cjk_.c_str(), 96 * 12 / 72.0));
        EXPECT_TRUE(p->SetFontFile(0, latin_.c_str(), 96 * 12 / 72.0));
        return p;
    }

    std::u16string cjk_, latin_;
};

TEST_F(RealFontLayout, MixedTextPageByPage) {
    std::u16string text;
    // Six rounds give enough text to fill more than the two blocks of 300 by 200 that the last
    // checks ask for.
    for (int k = 0; k < 6; ++k)
        text += u"第十二章 归来\n　　他推开门，看见院子里的老槐树（据说有三百年了）依旧立在那里。"
                u"The quick brown fox jumps over the lazy dog, version 2.0/beta.\n";
    ISimpleBlockProcessor* p = Make(300, 200);
    p->SetFlags(1 | 4);
    p->SetFirstLineIndent(2);
    p->SetLineFeedMode(1);
    size_t done = 0;
    std::u16string seen;
    int blocks = 0, result = kLayoutBlockFull;
    // The cap of 200 ends the loop if the text never finishes; result is then still
    // kLayoutBlockFull and the check for kLayoutDone fails.
    while (result == kLayoutBlockFull && blocks < 200) {
        // Set anew in each round: only the first block asks for an indent, as later ones may start
        // in mid-paragraph.
        bool indent = blocks == 0;
        result = p->LayoutStringEx(text.c_str() + done, &indent, 0);
        ASSERT_TRUE(result == kLayoutDone || result == kLayoutBlockFull) << result;
        auto* e = p->GetLayoutEnumerator();
        // An empty block would leave done where it is and lay out the same text again.
        ASSERT_GT(e->Count(), 0);
        e->Reset();
        // Starts below zero in each block, because y begins again at the block's top.
        double lastBaseline = -1;
        while (e->NextGlyph()) {
            SimpleLayoutGlyph g;
            e->GetGlyph(&g);
            // Added glyphs have no character in the source, and seen must equal the source
            // exactly.
            if (g.added)
                continue;
            seen += static_cast<char16_t>(g.character);
            // Blanks and line feeds may hang over the edge, so only glyphs with ink are held to
            // the block, with 0.01 for rounding.
            if (g.ink) {
                EXPECT_GE(g.boxLeft, -0.01);
                EXPECT_LE(g.boxRight, 300.01) << Narrow(std::u16string(1, g.character));
                EXPECT_LE(g.y, 200);
            }
            EXPECT_GE(g.y, lastBaseline);
            lastBaseline = g.y;
        }
        // Count() has to match the characters consumed; a wrong step shows as lost or repeated
        // text in seen.
        done += e->Count();
        e->Clear();
        ++blocks;
    }
    EXPECT_EQ(result, kLayoutDone);
    EXPECT_EQ(Narrow(seen), Narrow(text));
    EXPECT_GT(blocks, 2);
    EXPECT_TRUE(DestroySimpleBlockProcessor(p));
}

TEST_F(RealFontLayout, VerticalPunctuationStyles) {
    double x[2];
    for (int style : {0, 1}) {
        ISimpleBlockProcessor* p = Make(200, 300);
        p->SetWritingMode(1);
        p->SetPunctuationStyle(style);
        ASSERT_EQ(p->LayoutString(u"中文。", 0), kLayoutDone);
        auto* e = p->GetLayoutEnumerator();
        e->Reset();
        SimpleLayoutGlyph g;
        // After three steps g holds the full stop, the third character; k is tested first, so no
        // fourth glyph is fetched.
        for (int k = 0; k < 3 && e->NextGlyph(); ++k)
            e->GetGlyph(&g);
        EXPECT_EQ(g.character, u'。');
        EXPECT_EQ(g.turned, 0);
        // The style is also the index, and the value kept is y, the direction in which vertical
        // text advances.
        x[style] = g.y;
        DestroySimpleBlockProcessor(p);
    }
    EXPECT_NE(x[0], x[1]);  // the corner of the cell and its centre
}

// The enumerator reports the replaced characters, not the source ones: the curly quotes come back
// as corner brackets with turned set, while the ideograph between them is unchanged.
TEST_F(RealFontLayout, VerticalQuotesBecomeCornerBrackets) {
    ISimpleBlockProcessor* p = Make(200, 300);
    p->SetWritingMode(1);
    ASSERT_EQ(p->LayoutString(u"“中”", 0), kLayoutDone);
    auto* e = p->GetLayoutEnumerator();
    e->Reset();
    std::u16string chars;
    while (e->NextGlyph()) {
        SimpleLayoutGlyph g;
        e->GetGlyph(&g);
        chars += static_cast<char16_t>(g.character);
        if (g.character != u'中') {
            EXPECT_EQ(g.turned, 1);
        }
    }
    EXPECT_EQ(chars, u"『中』");
    DestroySimpleBlockProcessor(p);
}

} // namespace
} // namespace ostral::test

// Language guess over the generated block table and trigram profiles.
#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "language/LanguageGuess.h"

namespace ostral::test {
namespace {

class LanguageGuess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(OP_Initialize(BinFolder().c_str())); }
    void TearDown() override { OP_Destroy(); }
};

TEST_F(LanguageGuess, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"The package is free", "zh"},                        // 19 characters
        {"The package is free software.", "en"},
        {"This program is distributed in the hope that it will be useful.", "en"},
        {"Das Paket ist nicht auf Ihrem System installiert worden.", "de"},
        {"Die Installation des Paketes wurde begonnen, aber nicht abgeschlossen.", "de"},
        {"第十二章 他们在 the old house 里住了很久很久", "zh"},
        {"第一章中文的段落里有abcdefghijk", "zh"},              // 45 % ideographs, 55 % Latin
        {"äöüßäöüßäöüß Straße Größe", "de"},                   // Extended Latin
        {"zzzzzzzzzzzzzzzzzzzzzzzzz", "en"},                    // equal distances: the first candidate
        {"Приветкакделаутебясегодня", "zh"},                    // no tested block
    };
    for (auto [text, expected] : cases)
        EXPECT_STREQ(GuessLanguage(Wide(text)), expected) << text;
}

TEST_F(LanguageGuess, BasicLatinCountsFromFifteenPercent) {
    // 10 of 40 characters are Basic Latin (the word and the spaces); the rest
    // is Cyrillic, a block the guess does not test.
    std::u16string text = u"Это the текст на русском языке с буквами";
    ASSERT_EQ(text.size(), 40u);
    EXPECT_STRNE(GuessLanguage(text), "zh");
}

TEST_F(LanguageGuess, ShareOfIdeographsDecides) {
    // 9 ideographs in 20 characters: 45 %.
    std::u16string text = u"中文中文中文中文中abcdefghijk";
    ASSERT_EQ(text.size(), 20u);
    EXPECT_STREQ(GuessLanguage(text), "zh");
}

} // namespace
} // namespace ostral::test

/*
 * Feeds short texts to the lexer and checks the kind and value of each token in turn. Names,
 * strings, numbers and keywords have a test each, with malformed and cut-off input beside the
 * regular forms. Tokens are taken in order from one lexer, so a token that reads too much or too
 * little also upsets the checks after it.
 */
#include <gtest/gtest.h>

#include "PdfTestSupport.h"

namespace {

std::string Bytes(const CHULObjectHandle& value)
{
    return value.GetStringBytes();
}

TEST(CPDFLexer, Names)
{
    // #20 becomes a space, #2 with a single digit becomes byte 2, and #G is kept as written
    // because G is no hex digit.
    TextLexer lexer("/A#20B /A#2 /A#G /Type " + std::string(200, 'x'));
    EXPECT_STREQ(lexer.Next().GetName(), "A B");
    EXPECT_STREQ(lexer.Next().GetName(), "A\x02");
    EXPECT_STREQ(lexer.Next().GetName(), "A#G");
    EXPECT_EQ(lexer.Next().GetName(), PdfNames::Type);
    CHULObjectHandle word = lexer.Next();
    EXPECT_EQ(word.GetType(), PDFOBJ_OPERATOR);
}

TEST(CPDFLexer, LongNameIsCutAt127Bytes)
{
    // The name keeps its 127 bytes, the b after them is dropped, and reading goes on at cdef as a
    // new word.
    TextLexer lexer("/" + std::string(127, 'a') + "bcdef");
    EXPECT_EQ(std::string(lexer.Next().GetName()), std::string(127, 'a'));
    EXPECT_TRUE(lexer.Next().IsOperator("cdef"));
}

TEST(CPDFLexer, LiteralStrings)
{
    // Octal 777 is 511, of which the low 8 bits, 0xFF, remain. A backslash before a line end
    // removes both, and a string without its closing bracket ends with the input.
    TextLexer lexer("(a(b)c) (x\\\ny) (\\101\\777) (\\n\\r\\t\\(\\)) (unterminated");
    EXPECT_EQ(Bytes(lexer.Next()), "a(b)c");
    EXPECT_EQ(Bytes(lexer.Next()), "xy");
    EXPECT_EQ(Bytes(lexer.Next()), "A\xFF");
    EXPECT_EQ(Bytes(lexer.Next()), "\n\r\t()");
    EXPECT_EQ(Bytes(lexer.Next()), "unterminated");
    EXPECT_EQ(lexer.Next().GetType(), PDFOBJ_ENDOFINPUT);
}

TEST(CPDFLexer, LongStringsHaveNoLimit)
{
    const std::string text(1000, 'q');
    TextLexer lexer("(" + text + ")");
    EXPECT_EQ(Bytes(lexer.Next()), text);
}

TEST(CPDFLexer, HexStrings)
{
    // White space and the stray G are skipped, and a digit left without a partner gets a 0 after
    // it: 4 becomes 0x40.
    TextLexer lexer("<41 4> <4G> <>");
    EXPECT_EQ(Bytes(lexer.Next()), "\x41\x40");
    EXPECT_EQ(Bytes(lexer.Next()), "\x40");
    EXPECT_EQ(Bytes(lexer.Next()), "");
}

struct NumberCase {
    const char* text;
    int32_t kind;
    double value;
};

TEST(CPDFLexer, Numbers)
{
    const NumberCase cases[] = {
        {"42", PDFOBJ_INTEGER, 42},
        {"-17", PDFOBJ_INTEGER, -17},
        {"0.12345678", PDFOBJ_REAL, 0.1234567},
        {"-.5", PDFOBJ_REAL, -0.5},
        {"-", PDFOBJ_INTEGER, 0},
        {".", PDFOBJ_REAL, 0},
        {"2147483647", PDFOBJ_INTEGER, 2147483647},
        // Beyond 32 bits integers read as reals instead of wrapping.
        {"9999999999", PDFOBJ_REAL, 9999999999.0},
        {"-3000000000", PDFOBJ_REAL, -3000000000.0},
    };
    for (const auto& c : cases) {
        TextLexer lexer(c.text);
        CHULObjectHandle token = lexer.Next();
        EXPECT_EQ(token.GetType(), c.kind) << c.text;
        // The tolerance is finer than the eighth decimal, so 0.12345678 passes only if that digit
        // is dropped.
        EXPECT_NEAR(token.GetNumber(), c.value, 1e-9) << c.text;
    }
    // The second point ends the first number and starts the next, giving 1.2 and .3.
    TextLexer twice("1.2.3");
    EXPECT_NEAR(twice.Next().GetReal(), 1.2, 1e-12);
    EXPECT_NEAR(twice.Next().GetReal(), 0.3, 1e-12);
    TextLexer plus("+5");
    EXPECT_TRUE(plus.Next().IsOperator("+5"));
}

TEST(CPDFLexer, KeywordsMarkersAndErrors)
{
    TextLexer lexer("<< >> [ ] true false null obj endobj stream endstream xref trailer startxref endobjx R ) { } > %c");
    const int32_t markers[] = {PDFMARK_DICT_BEGIN, PDFMARK_DICT_END, PDFMARK_ARRAY_BEGIN, PDFMARK_ARRAY_END};
    for (int32_t code : markers)
        EXPECT_TRUE(lexer.Next().IsMarker(code));
    EXPECT_TRUE(lexer.Next().GetBool());
    EXPECT_FALSE(lexer.Next().GetBool());
    EXPECT_TRUE(lexer.Next().IsNull());
    const int32_t keywords[] = {PDFMARK_OBJ, PDFMARK_ENDOBJ, PDFMARK_STREAM, PDFMARK_ENDSTREAM,
                                PDFMARK_XREF, PDFMARK_TRAILER, PDFMARK_STARTXREF};
    for (int32_t code : keywords)
        EXPECT_TRUE(lexer.Next().IsMarker(code));
    EXPECT_TRUE(lexer.Next().IsOperator("endobjx"));
    EXPECT_TRUE(lexer.Next().IsOperator("R"));
    // The four stray characters ) { } > give one error each; the comment after them gives no
    // token, and the end of input can be read repeatedly.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lexer.Next().GetType(), PDFOBJ_LEXERROR);
    EXPECT_EQ(lexer.Next().GetType(), PDFOBJ_ENDOFINPUT);
    EXPECT_EQ(lexer.Next().GetType(), PDFOBJ_ENDOFINPUT);
}

}  // namespace

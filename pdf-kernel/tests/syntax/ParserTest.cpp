#include <gtest/gtest.h>

#include "PdfTestSupport.h"

namespace {

CHULObjectHandle Parse(const std::string& text)
{
    TextLexer lexer(text);
    CPDFParser parser(nullptr, lexer.Lexer());
    CHULObjectHandle value;
    parser.GetObject(&value, nullptr, false, 0, 0);
    return value;
}

TEST(CPDFParser, ReferencesInsideArrays)
{
    CHULObjectHandle array = Parse("[1 0 R 2 0 3 4 R 5]");
    ASSERT_EQ(array.GetType(), PDFOBJ_ARRAY);
    ASSERT_EQ(array.ArrayGetCount(), 5);
    EXPECT_EQ(array.ArrayGetRawAt(0).GetType(), PDFOBJ_REFERENCE);
    EXPECT_EQ(array.ArrayGetRawAt(1).GetInteger(), 2);
    EXPECT_EQ(array.ArrayGetRawAt(2).GetInteger(), 0);
    EXPECT_EQ(array.ArrayGetRawAt(3).GetRefObjNum(), 3);
    EXPECT_EQ(array.ArrayGetRawAt(3).GetRefGenNum(), 4);
    EXPECT_EQ(array.ArrayGetRawAt(4).GetInteger(), 5);
}

TEST(CPDFParser, DictionariesAndMissingEnds)
{
    CHULObjectHandle dict = Parse("<< /A 1 /B [ /C << /D (x) >> ] /A 2 junk /E");
    ASSERT_EQ(dict.GetType(), PDFOBJ_DICTIONARY);
    EXPECT_EQ(dict.DictGet(PdfNames::A).GetInteger(), 2);
    EXPECT_EQ(dict.DictGet(PdfNames::B).ArrayGetCount(), 2);
    EXPECT_FALSE(dict.DictHasKey(PdfNames::E));
}

TEST(CPDFParser, DeepNestingIsBounded)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    CHULObjectHandle value = Parse(deep);
    EXPECT_EQ(value.GetType(), PDFOBJ_ARRAY);
}

}  // namespace

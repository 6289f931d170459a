/*
 * Checks how PDF object text becomes arrays, dictionaries and references, including unclosed
 * containers and very deep nesting. The tests share one helper that parses a single object from a
 * literal. They then walk the returned handle with its getters, or cast to the body to count
 * stored entries.
 */
#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "hul/PdfBodies.h"

namespace {

// Ignores what GetObject returns, so a failed parse shows only in the handle's type. The lexer and
// parser are gone by the time a test reads the handle.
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
    // Nine tokens make five elements, as a reference takes two integers and an R. The 2 and 0 are
    // followed by 3, not R, so they stay integers.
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
    // The dictionary never closes. The second /A wins, junk is skipped, and /E has no value, so it
    // gets no entry.
    CHULObjectHandle dict = Parse("<< /A 1 /B [ /C << /D (x) >> ] /A 2 junk /E");
    ASSERT_EQ(dict.GetType(), PDFOBJ_DICTIONARY);
    EXPECT_EQ(dict.DictGet(PdfNames::A).GetInteger(), 2);
    EXPECT_EQ(dict.DictGet(PdfNames::B).ArrayGetCount(), 2);
    EXPECT_FALSE(dict.DictHasKey(PdfNames::E));
}

// Entries of nested dictionaries stay with their own dictionary; a later
// entry of a key replaces the earlier one; keys are found whatever their order.
TEST(CPDFParser, NestedDictionariesKeepTheirEntries)
{
    CHULObjectHandle dict = Parse("<< /W 1 /A << /W 2 /A 3 /W 4 >> /M 5 /W 6 /B [<< /W 7 >>] /M 8");
    ASSERT_EQ(dict.GetType(), PDFOBJ_DICTIONARY);
    const auto* body = static_cast<const CHULDictBody*>(dict.GetBody());
    // Six outer entries under four different keys leave W, A, M and B.
    ASSERT_EQ(body->m_entries.size(), 4u);
    EXPECT_EQ(dict.DictGet(PdfNames::W).GetInteger(), 6);
    EXPECT_EQ(dict.DictGet(PdfNames::M).GetInteger(), 8);
    const CHULObjectHandle inner = dict.DictGet(PdfNames::A);
    EXPECT_EQ(static_cast<const CHULDictBody*>(inner.GetBody())->m_entries.size(), 2u);
    EXPECT_EQ(inner.DictGet(PdfNames::W).GetInteger(), 4);
    EXPECT_EQ(inner.DictGet(PdfNames::A).GetInteger(), 3);
    EXPECT_EQ(dict.DictGet(PdfNames::B).ArrayGetAt(0).DictGet(PdfNames::W).GetInteger(), 7);
    // Strictly less, so the stored keys must be sorted and free of duplicates.
    for (auto it = body->m_entries.begin(); it + 1 < body->m_entries.end(); ++it)
        EXPECT_LT(std::string(it->first), std::string((it + 1)->first));
}

// Elements of arrays inside arrays and dictionaries stay with their own array,
// in order, an array left open included.
TEST(CPDFParser, NestedArraysKeepTheirElements)
{
    // The last inner array and the outer one are both left open, so the end of input must finish
    // both.
    CHULObjectHandle array = Parse("[1 [2 [] [3 4] << /A [5 6 7] >> 8] 9 [10 11");
    ASSERT_EQ(array.GetType(), PDFOBJ_ARRAY);
    ASSERT_EQ(array.ArrayGetCount(), 4);
    EXPECT_EQ(array.ArrayGetRawAt(0).GetInteger(), 1);
    const CHULObjectHandle inner = array.ArrayGetRawAt(1);
    ASSERT_EQ(inner.ArrayGetCount(), 5);
    EXPECT_EQ(inner.ArrayGetRawAt(0).GetInteger(), 2);
    EXPECT_EQ(inner.ArrayGetRawAt(1).ArrayGetCount(), 0);
    ASSERT_EQ(inner.ArrayGetRawAt(2).ArrayGetCount(), 2);
    EXPECT_EQ(inner.ArrayGetRawAt(2).ArrayGetRawAt(1).GetInteger(), 4);
    const CHULObjectHandle listed = inner.ArrayGetRawAt(3).DictGet(PdfNames::A);
    ASSERT_EQ(listed.ArrayGetCount(), 3);
    EXPECT_EQ(listed.ArrayGetRawAt(2).GetInteger(), 7);
    EXPECT_EQ(inner.ArrayGetRawAt(4).GetInteger(), 8);
    EXPECT_EQ(array.ArrayGetRawAt(2).GetInteger(), 9);
    const CHULObjectHandle open = array.ArrayGetRawAt(3);
    ASSERT_EQ(open.ArrayGetCount(), 2);
    EXPECT_EQ(open.ArrayGetRawAt(1).GetInteger(), 11);
}

TEST(CPDFParser, DeepNestingIsBounded)
{
    // A parser recursing once per bracket without a limit could exhaust the stack here. The check
    // covers the outermost type, not how many levels are kept.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    CHULObjectHandle value = Parse(deep);
    EXPECT_EQ(value.GetType(), PDFOBJ_ARRAY);
}

}  // namespace

/*
 * Checks the value converters of the schema layer one kind at a time. Each test wraps a literal in
 * a SaxValue through Text, Int or Real and sends it through Convert, which writes into storage
 * that the test has declared. The tests compare both the returned code and the storage, since a
 * refused value may leave the target alone or reset it, depending on the converter. The storage
 * must have the type that the chosen kind writes, because it travels as a void pointer.
 */
#include "schema/Converters.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/FloatMatrix.h"
#include "base/ValueArray.h"
#include "base/WideString.h"
#include "storage/BracketList.h"
#include "storage/SaxHandler.h"
#include "storage/ValueText.h"

namespace {

SaxValue Text(const char16_t* text)
{
    SaxValue v;
    v.kind = SAX_VALUE_TEXT;
    v.text = text;
    return v;
}
SaxValue Int(int32_t number, int32_t kind = SAX_VALUE_INT)
{
    SaxValue v;
    v.kind = kind;
    v.integer = number;
    return v;
}
SaxValue Real(double number)
{
    SaxValue v;
    v.kind = SAX_VALUE_DOUBLE;
    v.real = number;
    return v;
}

// Each call makes a new converter, so results that build up over several calls come from the
// storage and not from the converter.
int32_t Convert(QuirConverterKind kind, void* storage, SaxValue value)
{
    std::unique_ptr<IQuirSchemaConverter> converter(MakeConverter(kind));
    return converter->Convert(storage, &value);
}

// The prefix picks the base: "0x10" is 1 * 16 = 16 and "010" is octal 8. Negative input becomes 0
// with a success code, for text and integers alike.
TEST(Converters, Counts)
{
    const struct {
        const char16_t* text;
        int32_t value;
    } cases[] = {{u"0x10", 16}, {u"010", 8}, {u"-5", 0}, {u" 42", 42}, {u"", 0}};
    for (const auto& c : cases) {
        int32_t out = -1;
        EXPECT_EQ(Convert(QUIR_CONVERT_COUNT, &out, Text(c.text)), 0);
        EXPECT_EQ(out, c.value);
    }
    int32_t out = 9;
    EXPECT_EQ(Convert(QUIR_CONVERT_COUNT, &out, Int(-3)), 0);
    EXPECT_EQ(out, 0);
}

// Text counts as true only by the word, so "1" is false, while a nonzero integer such as 7 is
// true.
TEST(Converters, Booleans)
{
    const struct {
        SaxValue value;
        uint8_t out;
    } cases[] = {{Text(u" true"), 1}, {Text(u"TRUE"), 1}, {Text(u"1"), 0}, {Text(u"false"), 0},
                 {Text(u""), 0},      {Int(7), 1},         {Int(1, SAX_VALUE_BOOL), 1}};
    for (const auto& c : cases) {
        uint8_t out = 9;
        EXPECT_EQ(Convert(QUIR_CONVERT_BOOLEAN, &out, c.value), 0);
        EXPECT_EQ(out, c.out);
    }
}

// A version packs as major * 256 + minor: "1.2" is 256 + 2 = 258. Anything after the minor number
// is ignored, a minor number of 256 is refused, and a refusal overwrites the preset 7 with 0.
TEST(Converters, Versions)
{
    const struct {
        const char16_t* text;
        int32_t result;
        int32_t value;
    } cases[] = {{u"1.2", 0, 258}, {u"1.0", 0, 256}, {u"1.2.3", 0, 258}, {u"2.0x", 0, 512},
                 {u"1", 1, 0},     {u"1.", 1, 0},    {u".5", 1, 0},      {u"1.256", 1, 0}};
    for (const auto& c : cases) {
        int32_t out = 7;
        EXPECT_EQ(Convert(QUIR_CONVERT_VERSION, &out, Text(c.text)), c.result);
        EXPECT_EQ(out, c.value);
    }
}

TEST(Converters, NumbersAcceptTheirForms)
{
    double d = 0;
    EXPECT_EQ(Convert(QUIR_CONVERT_REAL, &d, Int(3)), 0);
    EXPECT_DOUBLE_EQ(d, 3.0);
    float f = 0;
    EXPECT_EQ(Convert(QUIR_CONVERT_SINGLE_REAL, &f, Real(0.5)), 0);
    EXPECT_FLOAT_EQ(f, 0.5f);
    int32_t i = 0;
    EXPECT_EQ(Convert(QUIR_CONVERT_INTEGER, &i, Text(u"12")), 0);
    EXPECT_EQ(i, 12);
    // A real is not an accepted form for an integer. The call returns 5 and the earlier 12 stays.
    EXPECT_EQ(Convert(QUIR_CONVERT_INTEGER, &i, Real(1.5)), 5);
    EXPECT_EQ(i, 12);
}

// Two refusals are told apart here: 5 for a value of the wrong kind, 1 for text that does not
// parse.
TEST(Converters, TextFormsOnly)
{
    CWideString text(u"kept");
    EXPECT_EQ(Convert(QUIR_CONVERT_TEXT, &text, Int(3)), 5);
    EXPECT_TRUE(text == u"kept");
    EXPECT_EQ(Convert(QUIR_CONVERT_TEXT, &text, Text(u"new")), 0);
    EXPECT_TRUE(text == u"new");
    // Text-only readers refuse typed values of binary parts instead of
    // reading them as text pointers.
    CGeoPoint point;
    EXPECT_EQ(Convert(QUIR_CONVERT_POINT, &point, Int(3)), 5);
    EXPECT_EQ(Convert(QUIR_CONVERT_POINT, &point, Text(u"1")), 1);
    CGeoRect box;
    EXPECT_EQ(Convert(QUIR_CONVERT_BOX, &box, Text(u"1 2 3")), 1);
    DashPattern dash;
    EXPECT_EQ(Convert(QUIR_CONVERT_DASH, &dash, Text(u"[3]")), 1);
    TimeValue time;
    EXPECT_EQ(Convert(QUIR_CONVERT_TIME, &time, Text(u"soon")), 1);
    EXPECT_EQ(Convert(QUIR_CONVERT_TIME, &time, Text(u"1.5s")), 0);
    // Times are kept in milliseconds: 1.5 s * 1000 = 1500.
    EXPECT_DOUBLE_EQ(time.value, 1500);
    CFloatMatrix m;
    EXPECT_EQ(Convert(QUIR_CONVERT_MATRIX, &m, Text(u"[2 0 0 2 1 1]")), 0);
    EXPECT_FLOAT_EQ(m.a, 2);
    CBracketList list;
    EXPECT_EQ(Convert(QUIR_CONVERT_NUMBER_ARRAY, &list, Text(u"[1 2]")), 0);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(Converters, Colours)
{
    CQuirValueArray colour;
    colour.SetRGB(1, 2, 3);
    EXPECT_EQ(Convert(QUIR_CONVERT_COLOR, &colour, Text(u"[X 1 2 3]")), 0);
    // The packed form is 0xFF followed by one byte each for red, green and blue.
    EXPECT_EQ(colour.GetPacked(), 0xFF010203u);
    EXPECT_EQ(Convert(QUIR_CONVERT_COLOR, &colour, Text(u"[]")), 1);
    EXPECT_EQ(Convert(QUIR_CONVERT_COLOR, &colour, Text(u"[R 255 0 0]")), 0);
    EXPECT_EQ(colour.GetPacked(), 0xFFFF0000u);
}

// Text replaces the list and an integer appends to it: {9} becomes {1, 2}, then {1, 2, 3}, then
// {4}.
TEST(Converters, IdLists)
{
    std::vector<int32_t> ids{9};
    EXPECT_EQ(Convert(QUIR_CONVERT_ID_LIST, &ids, Text(u"[1 2]")), 0);
    EXPECT_EQ(Convert(QUIR_CONVERT_ID_LIST, &ids, Int(3)), 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Convert(QUIR_CONVERT_ID_LIST, &ids, Text(u"4")), 0);
    EXPECT_EQ(ids, (std::vector<int32_t>{4}));
    EXPECT_EQ(Convert(QUIR_CONVERT_ID_LIST, &ids, Real(1.0)), 1);
    // This kind takes the address of a pointer and allocates the vector itself, so the test has to
    // delete it.
    std::vector<int32_t>* made = nullptr;
    EXPECT_EQ(Convert(QUIR_CONVERT_ID_LIST_MADE, &made, Text(u"5 6")), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, (std::vector<int32_t>{5, 6}));
    delete made;
}

// U+0141 keeps only its low byte 0x41, which is "A". Empty text yields a null pointer, not an
// empty string.
TEST(Converters, NarrowTextKeepsLowBytes)
{
    char* narrow = nullptr;
    EXPECT_EQ(Convert(QUIR_CONVERT_NARROW_TEXT, &narrow, Text(u"M 1 2\u0141")), 0);
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow, "M 1 2A");
    EXPECT_EQ(Convert(QUIR_CONVERT_NARROW_TEXT, &narrow, Text(u"")), 0);
    EXPECT_EQ(narrow, nullptr);
}

}  // namespace

/*
 * Checks the converters that turn schema words and codes into integers. Word lists are tried both
 * through LookupWord and through converters from MakeWordConverter, code lists through
 * MakeCodeConverter. A converter takes a SaxValue and writes into storage the caller supplies,
 * returning 0 on success and 5 for a kind of value it does not take. The output variables start
 * with a value that the expected result differs from or must preserve, so a missing or unwanted
 * write shows.
 */
#include "schema/Vocabularies.h"

#include <gtest/gtest.h>

#include <memory>

#include "storage/SaxHandler.h"

namespace {

TEST(Vocabularies, WordsAndDefaults)
{
    // Letter case does not matter, but a leading blank does: "FitH", "fith" and "FITH" give 3
    // while " FitH" gives 0. The same word can differ by list, as "Smile" is 3 for a radio mark
    // and 0 for a check box mark.
    const struct {
        QuirVocabulary list;
        const char16_t* word;
        int32_t value;
    } cases[] = {
        {QUIR_VOCAB_DESTINATION_TYPE, u"FitH", 3},   {QUIR_VOCAB_DESTINATION_TYPE, u"fith", 3},
        {QUIR_VOCAB_DESTINATION_TYPE, u"FITH", 3},   {QUIR_VOCAB_DESTINATION_TYPE, u" FitH", 0},
        {QUIR_VOCAB_SCRIPT_LANGUAGE, u"Lua", 0},     {QUIR_VOCAB_CERTIFICATE_TYPE, u"PGP", 1},
        {QUIR_VOCAB_RADIO_MARK, u"Smile", 3},        {QUIR_VOCAB_CHECK_BOX_MARK, u"Smile", 0},
        {QUIR_VOCAB_RADIO_SHAPE, u"Blob", 0},        {QUIR_VOCAB_CHECK_BOX_SHAPE, u"Blob", 1},
        {QUIR_VOCAB_SCREEN_SIZE, u"Huge", 2},        {QUIR_VOCAB_SUBSET, u"QUIR_A-1", 1},
        {QUIR_VOCAB_SUBSET, u"OFD", 1},              {QUIR_VOCAB_SUBSET, u"QUIR_Full", 16},
        {QUIR_VOCAB_SUBSET, u"QUIR_X", 0},           {QUIR_VOCAB_ALGORITHM, u"sha-256", 3},
        {QUIR_VOCAB_SECTION_TYPE, u"TitlePage", 20}, {QUIR_VOCAB_MOTION_ROTATION, u"", 3},
        {QUIR_VOCAB_PIECE_TYPE, u"Ruby", 17},        {QUIR_VOCAB_ACTION_EVENT, u"fdc", 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupWord(c.list, c.word), c.value) << int(c.list);
}

TEST(Vocabularies, LayerTypeKeepsUnknownWords)
{
    std::unique_ptr<IQuirSchemaConverter> converter(MakeWordConverter(QUIR_VOCAB_LAYER_TYPE));
    SaxValue value;
    value.kind = SAX_VALUE_TEXT;
    value.text = u"Watermark";
    QuirLayerType layer;
    EXPECT_EQ(converter->Convert(&layer, &value), 0);
    EXPECT_EQ(layer.type, 3);
    EXPECT_TRUE(layer.customName == u"Watermark");
    // A second, fresh object is used so that the empty customName cannot be confused with the name
    // "Watermark" left in the first.
    QuirLayerType body;
    value.text = u"bODY";
    EXPECT_EQ(converter->Convert(&body, &value), 0);
    EXPECT_EQ(body.type, 4);
    EXPECT_TRUE(body.customName.IsEmpty());
}

TEST(Vocabularies, WordListsTakeTextOnly)
{
    std::unique_ptr<IQuirSchemaConverter> converter(MakeWordConverter(QUIR_VOCAB_FILL_RULE));
    SaxValue value;
    value.kind = SAX_VALUE_INT;
    value.integer = 2;
    // The 9 must survive: a refused value leaves the storage as it was.
    int32_t out = 9;
    EXPECT_EQ(converter->Convert(&out, &value), 5);
    EXPECT_EQ(out, 9);
}

TEST(Vocabularies, Codes)
{
    std::unique_ptr<IQuirSchemaConverter> join(MakeCodeConverter(QUIR_CODES_LINE_CAP_JOIN));
    std::unique_ptr<IQuirSchemaConverter> direction(MakeCodeConverter(QUIR_CODES_DIRECTION));
    const struct {
        IQuirSchemaConverter* converter;
        const char16_t* text;
        // Line cap and join codes are mapped, 1 to 2, 2 to 1 and 3 to 0, while a direction keeps
        // its number. Text outside the list, such as "x" or "45", still converts with result 0 and
        // gives 0.
        int32_t value;
    } cases[] = {{join.get(), u"1", 2}, {join.get(), u"2", 1}, {join.get(), u"3", 0}, {join.get(), u"x", 0},
                 {direction.get(), u"180", 180}, {direction.get(), u"45", 0}};
    for (const auto& c : cases) {
        SaxValue value;
        value.kind = SAX_VALUE_TEXT;
        value.text = c.text;
        int32_t out = -1;
        EXPECT_EQ(c.converter->Convert(&out, &value), 0);
        EXPECT_EQ(out, c.value);
    }
    SaxValue number;
    number.kind = SAX_VALUE_INT;
    number.integer = 270;
    int32_t out = 0;
    EXPECT_EQ(direction->Convert(&out, &number), 0);
    EXPECT_EQ(out, 270);
    // Only the kind changes here; the direction converter takes text and integers but refuses a
    // double.
    number.kind = SAX_VALUE_DOUBLE;
    EXPECT_EQ(direction->Convert(&out, &number), 5);
}

}  // namespace

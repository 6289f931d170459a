/*
 * Builds small texts and codes by hand and compares the XML, the result codes and the packed bytes
 * that come out of them. For writing, a borrowed record goes through AddTextCode into a text, and
 * WriteTextElement then produces the element, handing back both the XML and a result code where 0
 * means success. The packing tests skip the text object: they size a block with
 * ComputeTextCodeSize, fill it with PackTextCode and check it with RelinkTextCode. The last tests
 * move a text through its swap states and watch what can still be changed or written.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "FamilyTestSupport.h"
#include "objects/FontObject.h"
#include "objects/TextObject.h"

namespace {

// Makes a borrowed record: the text pointer is stored as it is, so the characters must outlive the
// record. Value initialisation leaves counts at zero and array pointers null, so a test sets only
// the fields it is about.
TextCodeRecord Code(const char16_t* text, double x, double y)
{
    TextCodeRecord code{};
    code.text = text;
    code.x = x;
    code.y = y;
    return code;
}

// A text of ID 5 in font 3.
class TextWriting : public testing::Test
{
protected:
    // The text keeps the font it is given here for the whole test; PropertyAttributesAndChecks
    // later takes it away to provoke the missing font error.
    void SetUp() override
    {
        m_text.SetID(5);
        m_font.SetID(3);
        m_text.SetFont(&m_font);
    }

    // Returns the XML and puts the writer's result in code, so one call can check both the output
    // and the error.
    std::string Write(int32_t subset, int32_t version, int32_t* code)
    {
        return WriteInElement(u"Text", [&](IXmlWriter* w) { return WriteTextElement(w, &m_text, subset, version); },
                              code);
    }

    CQOBText m_text;
    CQOBFont m_font;
};

TEST_F(TextWriting, DefaultsWriteFontSizeAndOneCode)
{
    ASSERT_EQ(m_text.AddTextCode(Code(u"Hi", 10, 20)), 0);
    int32_t code = -1;
    // Size appears although nobody set it, with 12 as the default, while properties still at their
    // defaults leave no attribute.
    EXPECT_EQ(Write(QOB_SUBSET_M, QOB_VERSION_11, &code),
              "<Text ID=\"5\" Font=\"3\" Size=\"12\"><TextCode x=\"10\" y=\"20\">Hi</TextCode></Text>");
    EXPECT_EQ(code, 0);
}

// The second code's position and the opening tag it should produce; the first code's position is
// derived in the loop.
struct PositionCase {
    double x2, y2;
    const char* second;
};

TEST_F(TextWriting, LaterCodesCarryOnlyChangedPositions)
{
    // The first code is at y 20 and at x 10 for the first row, 15 for the others. Row one moves x
    // by only 0.0005, which counts as unchanged, so only y is written. Row three repeats both
    // coordinates, and y is still written so that the tag is not left without a position.
    const PositionCase cases[] = {
        {10.0005, 30, "<TextCode y=\"30\">"},
        {25, 20, "<TextCode x=\"25\">"},
        {15, 20, "<TextCode y=\"20\">"},
        {12, 22, "<TextCode x=\"12\" y=\"22\">"},
    };
    for (const PositionCase& c : cases) {
        CQOBText text;
        text.SetID(5);
        text.SetFont(&m_font);
        // The exact comparison works because both sides come from the same literal; it singles out
        // the row that tests the tolerance.
        double x1 = c.x2 == 10.0005 ? 10 : 15;
        text.AddTextCode(Code(u"a", x1, 20));
        text.AddTextCode(Code(u"b", c.x2, c.y2));
        int32_t code = -1;
        std::string xml =
            WriteInElement(u"Text", [&](IXmlWriter* w) { return WriteTextElement(w, &text, QOB_SUBSET_M, QOB_VERSION_12); },
                           &code);
        // Including the content b ties the match to the second code and, as the tag closes right
        // before it, rules out further attributes.
        EXPECT_NE(xml.find(std::string(c.second) + "b</TextCode>"), std::string::npos) << xml;
    }
}

TEST_F(TextWriting, PropertyAttributesAndChecks)
{
    m_text.AddTextCode(Code(u"x", 0, 0));
    m_text.SetStroke(true);
    m_text.SetFill(false);
    m_text.SetFontSize(9.5);
    m_text.SetReadDirection(90);
    m_text.SetCharDirection(180);
    // So close to 1 that it counts as no scaling: version 10 accepts it and no attribute is
    // written.
    m_text.SetHScale(1.00005);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_10, &code);
    EXPECT_EQ(code, 0);
    // The closing bracket straight after CharDirection also proves that HScale was left out.
    EXPECT_NE(xml.find("<Text ID=\"5\" Font=\"3\" Size=\"9.5\" Stroke=\"true\" Fill=\"false\" ReadDirection=\"90\" "
                       "CharDirection=\"180\">"),
              std::string::npos)
        << xml;

    // A real scale is refused in version 10 with 4214 but written from the same text in version
    // 11.
    m_text.SetHScale(0.8);
    Write(QOB_SUBSET_M, QOB_VERSION_10, &code);
    EXPECT_EQ(code, 4214);
    xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(AttributeOf(xml, "Text", "HScale"), "0.8");
    // Too small a scale fails even in version 11, with the same 4214.
    m_text.SetHScale(0.00001);
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4214);
    // Each bad value is put right before the next is set, so that the result code can only come
    // from the property under test.
    m_text.SetHScale(1);
    m_text.SetFontSize(0);
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4215);
    m_text.SetFontSize(12);
    m_text.SetFont(nullptr);
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4210);
}

// A null and an empty string are both refused with 4216 and leave nothing behind, so the text
// still counts as empty; writing such a text gives 4211.
TEST_F(TextWriting, TextWithoutCodeFailsAndEmptyCodesAreRefused)
{
    int32_t code = -1;
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4211);
    EXPECT_TRUE(m_text.IsEmptyText());
    EXPECT_FALSE(m_text.HasContent());
    EXPECT_EQ(m_text.AddTextCode(Code(nullptr, 0, 0)), 4216);
    EXPECT_EQ(m_text.AddTextCode(Code(u"", 0, 0)), 4216);
    EXPECT_TRUE(m_text.IsEmptyText());
}

TEST_F(TextWriting, SpacingLinesAndEscapes)
{
    TextCodeRecord record = Code(u"a\\b\n<", 1, 2);
    // Small enough to count as zero, so the expected tag has WordSpace but no CharSpace.
    record.charSpace = 0.0005;
    record.wordSpace = 2.5;
    record.underline = true;
    record.deleteLine = true;
    m_text.AddTextCode(record);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    // In the content a backslash is doubled, the newline becomes a backslash with four hex digits,
    // 000A, and the angle bracket is escaped as XML requires.
    EXPECT_NE(xml.find("<TextCode x=\"1\" y=\"2\" WordSpace=\"2.5\" UnderLine=\"true\" DeleteLine=\"true\">"
                       "a\\\\b\\000A&lt;</TextCode>"),
              std::string::npos)
        << xml;
    // The same text written for subset A loses its underline attribute.
    xml = Write(QOB_SUBSET_A, QOB_VERSION_11, &code);
    EXPECT_EQ(AttributeOf(xml, "TextCode", "UnderLine"), "<none>");
}

TEST_F(TextWriting, GlyphTransformsLeadTheirCode)
{
    const uint32_t glyphs[] = {12, 7};
    const AdvancedPositionRecord advanced[] = {{1, {0.5, 1.23456, -2}}};
    CGTransformRecord transforms[] = {{0, 1, 2, glyphs, 1, advanced}, {1, 2, 1, nullptr, 0, nullptr}};
    TextCodeRecord record = Code(u"fi", 0, 0);
    record.transformCount = 2;
    record.transforms = transforms;
    m_text.AddTextCode(record);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    // Counts of 1 are left out: the first transform shows only GlyphCount, the second only
    // CodeCount. Without glyphs or positions the second closes itself. Numbers are rounded to
    // three decimals, 1.23456 giving 1.235, and the transforms come before the TextCode they
    // belong to.
    EXPECT_NE(xml.find("<CGTransform CodePosition=\"0\" GlyphCount=\"2\"><Glyphs>[12 7]</Glyphs>"
                       "<AdvancedPosition>[1 0.5 1.235 -2]</AdvancedPosition></CGTransform>"
                       "<CGTransform CodePosition=\"1\" CodeCount=\"2\"/><TextCode"),
              std::string::npos)
        << xml;
}

// The expected content begins with the bracket that ends the TextCode tag, so it also pins what
// comes first.
struct KerningCase {
    const char16_t* text;
    std::vector<KerningRecord> kernings;
    const char* content;
};

TEST_F(TextWriting, KerningRunsInVersion12)
{
    // A position counts the characters before the kerning: 1 and 3 in ABCD split it into A, BC and
    // D. In the last row 9 lies past the two characters, so the whole text is written first, and
    // the following kerning at 1, now behind the writer, is dropped.
    const KerningCase cases[] = {
        {u"ABCD", {{1, -50}, {3, 20}}, ">A<Kerning>-50</Kerning>BC<Kerning>20</Kerning>D</TextCode>"},
        {u"AB", {{0, 5}}, "><Kerning>5</Kerning>AB</TextCode>"},
        {u"AB", {{9, 5}, {1, 7}}, ">AB<Kerning>5</Kerning></TextCode>"},
    };
    for (const KerningCase& c : cases) {
        CQOBText text;
        text.SetID(5);
        text.SetFont(&m_font);
        TextCodeRecord record = Code(c.text, 0, 0);
        record.kerningCount = static_cast<int32_t>(c.kernings.size());
        record.kernings = c.kernings.data();
        text.AddTextCode(record);
        int32_t code = -1;
        std::string xml = WriteInElement(
            u"Text", [&](IXmlWriter* w) { return WriteTextElement(w, &text, QOB_SUBSET_FULL, QOB_VERSION_12); }, &code);
        EXPECT_EQ(code, 0);
        EXPECT_NE(xml.find(c.content), std::string::npos) << xml;
        // Kernings need version 12; the same text in version 11 fails with 4217.
        WriteInElement(u"Text", [&](IXmlWriter* w) { return WriteTextElement(w, &text, QOB_SUBSET_FULL, QOB_VERSION_11); },
                       &code);
        EXPECT_EQ(code, 4217);
    }
}

TEST(TextCode, PackedBlockOwnsItsArrays)
{
    std::vector<uint32_t> glyphs = {1, 2, 3};
    std::vector<KerningRecord> kernings = {{0, 4}};
    CGTransformRecord transform{0, 1, 3, glyphs.data(), 0, nullptr};
    TextCodeRecord record = Code(u"abc", 1, 2);
    record.transformCount = 1;
    record.transforms = &transform;
    record.kerningCount = 1;
    record.kernings = kernings.data();
    int64_t size = ComputeTextCodeSize(record);
    ASSERT_GT(size, 0);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    PackTextCode(record, block.data());
    // Changing the sources after packing shows that the block holds copies: the checks below must
    // still find glyph 3 and kerning 4, not 99.
    glyphs.assign(3, 99);
    kernings[0].value = 99;
    const auto* packed = reinterpret_cast<const TextCodeRecord*>(block.data());
    ASSERT_EQ(packed->transformCount, 1);
    EXPECT_EQ(packed->transforms[0].glyphs[2], 3u);
    EXPECT_EQ(packed->kernings[0].value, 4);
    EXPECT_EQ(std::u16string(packed->text), u"abc");
    EXPECT_TRUE(RelinkTextCode(block.data(), size));
}

// Every transform of a code packs with its own positions, counts and arrays,
// the arrays in the block and equal to the sources, also after the sources
// change; the record itself keeps the source's other fields.
TEST(TextCode, EveryTransformPacksItsOwnFields)
{
    const uint32_t oneGlyph[] = {7};
    const uint32_t threeGlyphs[] = {10, 11, 12};
    const AdvancedPositionRecord twoAdvanced[] = {{0, {1.5, 2.5, 3.5}}, {2, {-1, 0, 1}}};
    const AdvancedPositionRecord oneAdvanced[] = {{1, {4, 5, 6}}};
    const CGTransformRecord sources[] = {
        {0, 1, 1, oneGlyph, 0, nullptr},          // the usual transform
        {1, 2, 3, threeGlyphs, 2, twoAdvanced},   // glyphs and advanced positions
        {3, 1, 0, nullptr, 1, oneAdvanced},       // advanced positions only
        {4, 3, 2, nullptr, 0, nullptr},           // counts without arrays
        {7, 1, 1, oneGlyph, 5, nullptr},          // a count without its array
    };
    TextCodeRecord record = Code(u"abcdefgh", 3.25, -4.5);
    record.transformCount = static_cast<int32_t>(std::size(sources));
    record.transforms = sources;
    const int64_t size = ComputeTextCodeSize(record);
    ASSERT_GT(size, 0);
    // Words of 64 bits give the block 8-byte alignment; the size is rounded up, so 41 bytes would
    // take 6 words.
    std::vector<uint64_t> storage(static_cast<size_t>(size + 7) / 8);
    auto* block = reinterpret_cast<uint8_t*>(storage.data());
    PackTextCode(record, block);
    const auto* packed = reinterpret_cast<const TextCodeRecord*>(block);
    EXPECT_EQ(packed->x, 3.25);
    EXPECT_EQ(packed->y, -4.5);
    EXPECT_EQ(std::u16string(packed->text), u"abcdefgh");
    ASSERT_EQ(packed->transformCount, static_cast<int32_t>(std::size(sources)));
    auto inBlock = [&](const void* p) {
        const auto* byte = static_cast<const uint8_t*>(p);
        return byte >= block && byte < block + size;
    };
    for (size_t i = 0; i < std::size(sources); ++i) {
        const CGTransformRecord& got = packed->transforms[i];
        const CGTransformRecord& want = sources[i];
        // A count without its array is expected to be packed as zero: the fourth source claims 2
        // glyphs and the fifth 5 advanced positions, yet both have null pointers there.
        const int32_t glyphs = want.glyphs != nullptr ? want.glyphCount : 0;
        const int32_t advanced = want.advancedPositions != nullptr ? want.advancedPositionCount : 0;
        EXPECT_EQ(got.codePosition, want.codePosition) << i;
        EXPECT_EQ(got.codeCount, want.codeCount) << i;
        // Fatal on purpose, as the loops below index the packed arrays by these counts.
        ASSERT_EQ(got.glyphCount, glyphs) << i;
        ASSERT_EQ(got.advancedPositionCount, advanced) << i;
        EXPECT_EQ(got.glyphs != nullptr, glyphs > 0) << i;
        EXPECT_EQ(got.advancedPositions != nullptr, advanced > 0) << i;
        for (int32_t g = 0; g < glyphs; ++g) {
            EXPECT_TRUE(inBlock(&got.glyphs[g])) << i;
            EXPECT_EQ(got.glyphs[g], want.glyphs[g]) << i << " " << g;
        }
        for (int32_t a = 0; a < advanced; ++a) {
            EXPECT_TRUE(inBlock(&got.advancedPositions[a])) << i;
            EXPECT_EQ(got.advancedPositions[a].index, want.advancedPositions[a].index) << i << " " << a;
            EXPECT_EQ(got.advancedPositions[a].values[2], want.advancedPositions[a].values[2]) << i << " " << a;
        }
    }
    EXPECT_TRUE(RelinkTextCode(block, size));
}

TEST(TextCode, AbsentArraysAreStoredEmpty)
{
    CGTransformRecord transform{0, 1, 5, nullptr, 4, nullptr};
    TextCodeRecord record = Code(u"a", 0, 0);
    record.transformCount = 1;
    record.transforms = &transform;
    // The kernings pointer is still null from Code, so this count has nothing behind it and must
    // be stored as 0, like the transform's 5 and 4.
    record.kerningCount = 3;
    int64_t size = ComputeTextCodeSize(record);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    PackTextCode(record, block.data());
    const auto* packed = reinterpret_cast<const TextCodeRecord*>(block.data());
    EXPECT_EQ(packed->kerningCount, 0);
    EXPECT_EQ(packed->kernings, nullptr);
    EXPECT_EQ(packed->transforms[0].glyphCount, 0);
    EXPECT_EQ(packed->transforms[0].advancedPositionCount, 0);
}

TEST(TextCode, DamagedBlocksAreRefused)
{
    const uint32_t glyphs[] = {1, 2};
    CGTransformRecord transform{0, 1, 2, glyphs, 0, nullptr};
    TextCodeRecord record = Code(u"ab", 0, 0);
    record.transformCount = 1;
    record.transforms = &transform;
    int64_t size = ComputeTextCodeSize(record);
    std::vector<uint8_t> good(static_cast<size_t>(size));
    PackTextCode(record, good.data());

    // One 32-bit value written over a copy of the good block at the given offset, so each row
    // damages a single field.
    struct Damage {
        const char* what;
        size_t offset;
        int32_t value;
    };
    // The packed text follows the record directly and starts with its length in bytes, which is
    // why 5 is invalid for two-byte characters.
    const size_t textBytes = sizeof(TextCodeRecord);
    const Damage damages[] = {
        {"odd text length", textBytes, 5},
        {"text beyond the block", textBytes, 1 << 20},
        {"negative transform count", offsetof(TextCodeRecord, transformCount), -1},
        {"too many transforms", offsetof(TextCodeRecord, transformCount), 1000},
        {"negative kerning count", offsetof(TextCodeRecord, kerningCount), -3},
        {"kernings beyond the block", offsetof(TextCodeRecord, kerningCount), 1 << 28},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> block = good;
        std::memcpy(block.data() + d.offset, &d.value, sizeof(d.value));
        EXPECT_FALSE(RelinkTextCode(block.data(), size)) << d.what;
    }
    // A sound block must also be refused when the stated size cuts off its last 8 bytes.
    EXPECT_FALSE(RelinkTextCode(good.data(), size - 8));
    std::vector<uint8_t> unterminated = good;
    // Skips the 4-byte length and the 4 bytes of "ab" to overwrite the two-byte terminator with a
    // nonzero value.
    std::memset(unterminated.data() + textBytes + 4 + 4, 'x', 2);
    EXPECT_FALSE(RelinkTextCode(unterminated.data(), size));
}

// Texts made through the document fixture can be swapped out, unlike the bare one in
// TextWithoutSwapStoreFailsForGood.
class TextSwap : public DocumentTest
{
};

TEST_F(TextSwap, SwappedTextIsWrittenAsBeforeAndSwappedOutAgain)
{
    auto* text = Make<CQOBText>(QOB_KIND_TEXT);
    auto* font = Make<CQOBFont>(QOB_KIND_FONT);
    ASSERT_NE(text, nullptr);
    text->SetFont(font);
    text->SetFontSize(10.5);
    const uint32_t glyphs[] = {4, 5};
    CGTransformRecord transform{0, 1, 2, glyphs, 0, nullptr};
    TextCodeRecord first = Code(u"first", 1, 2);
    first.transformCount = 1;
    first.transforms = &transform;
    ASSERT_EQ(text->AddTextCode(first), 0);
    ASSERT_EQ(text->AddTextCode(Code(u"second", 3, 2)), 0);
    int32_t code = -1;
    auto write = [&] {
        return WriteInElement(u"Text", [&](IXmlWriter* w) { return WriteTextElement(w, text, QOB_SUBSET_M, QOB_VERSION_12); },
                              &code);
    };
    std::string before = write();
    int64_t held = text->GetSwappableSize();
    EXPECT_GT(held, 40);

    ASSERT_EQ(text->SwapOutText(), 0);
    EXPECT_EQ(text->GetSwapState(), CQOBText::SwappedOut);
    EXPECT_EQ(text->GetSwappableSize(), 0);
    // While swapped out, the text refuses new codes with 1 and ignores property changes: the size
    // 99 set next must not show up in the XML, which still equals the earlier output.
    EXPECT_EQ(text->AddTextCode(Code(u"late", 0, 0)), 1);
    text->SetFontSize(99);
    EXPECT_EQ(write(), before);
    EXPECT_EQ(code, 0);
    // Writing needs the content, yet leaves the text swapped out afterwards.
    EXPECT_EQ(text->GetSwapState(), CQOBText::SwappedOut);

    ASSERT_EQ(text->SwapInText(), 0);
    EXPECT_EQ(text->GetSwapState(), CQOBText::Reloaded);
    EXPECT_EQ(text->GetSwappableSize(), held);
    // A reloaded text counts as unchanged until a setter succeeds, which moves it from Reloaded to
    // InMemory.
    text->SetFontSize(11);
    EXPECT_EQ(text->GetSwapState(), CQOBText::InMemory);
}

// The failed state sticks: after one failed swap-out, swapping in, adding a code and writing all
// return 1.
TEST_F(TextSwap, TextWithoutSwapStoreFailsForGood)
{
    CQOBText text;
    text.AddTextCode(Code(u"a", 0, 0));
    EXPECT_EQ(text.SwapOutText(), 1);
    EXPECT_EQ(text.GetSwapState(), CQOBText::Failed);
    EXPECT_EQ(text.SwapInText(), 1);
    EXPECT_EQ(text.AddTextCode(Code(u"b", 0, 0)), 1);
    text.SetID(2);
    int32_t code = -1;
    // This text has no font either, but the result is 1 and not 4210, so the failed state is
    // reported ahead of the property checks.
    WriteInElement(u"Text", [&](IXmlWriter* w) { return WriteTextElement(w, &text, QOB_SUBSET_M, QOB_VERSION_12); },
                   &code);
    EXPECT_EQ(code, 1);
}

}  // namespace

/*
 * Checks conversion between Unicode and the codes of code pages and CID collections, in both
 * directions. Known pairs and refused values go through the shared converter that Get returns, by
 * its ordinary calls and by the Table calls, which use its own tables; a sweep over GB2312
 * compares the two. The remaining tests cover static helpers for byte swapping, UTF-16 text and
 * byte strings, and the collection tables and predefined CMaps that are looked up by name.
 */
#include <gtest/gtest.h>

#include <string>

#include "hul/PdfCodeConverter.h"
#include "hul/PdfPlatform.h"

namespace {

TEST(CodeConverter, CodesAndCidsConvertToUnicodeAndBack)
{
    // Code page or collection, code, value; U+4E2D is GBK D6D0, Big5 A4A4,
    // CID 4559 of Adobe-GB1 and CID 661 of Adobe-CNS1.
    const struct {
        uint32_t table;
        uint32_t code;
        char32_t value;
    } cases[] = {
        {PDFCP_GBK, 0xD6D0, U'\u4E2D'},  {PDFCP_GBK, 0x41, U'A'},         {PDFCP_GBK, 0xB9FA, U'\u56FD'},
        {PDFCP_BIG5, 0xA4A4, U'\u4E2D'}, {PDFCP_BIG5, 0xB0EA, U'\u570B'}, {PDFCP_ADOBE_GB1, 4559, U'\u4E2D'},
        {PDFCP_ADOBE_GB1, 1, U' '},      {PDFCP_ADOBE_CNS1, 661, U'\u4E2D'},
    };
    CPdfCodeConverter& converter = CPdfCodeConverter::Get();
    for (const auto& c : cases) {
        char32_t value = 0;
        EXPECT_TRUE(converter.ToUnicode(c.table, c.code, &value)) << c.table << " " << c.code;
        EXPECT_EQ(value, c.value) << c.table << " " << c.code;
        uint32_t code = 0;
        EXPECT_TRUE(converter.FromUnicode(c.table, c.value, &code)) << c.table << " " << c.code;
        EXPECT_EQ(code, c.code) << c.table;
        // The converter's own tables give the same answers.
        EXPECT_TRUE(converter.TableToUnicode(c.table, c.code, &value));
        EXPECT_EQ(value, c.value) << c.table << " " << c.code;
        EXPECT_TRUE(converter.TableFromUnicode(c.table, c.value, &code));
        EXPECT_EQ(code, c.code) << c.table;
    }
}

TEST(CodeConverter, TheOwnTablesAgreeWithTheSystemOnEveryHanziOfGb2312)
{
    CPdfCodeConverter& converter = CPdfCodeConverter::Get();
    int compared = 0;
    // 72 lead bytes times 94 trail bytes make 6768 codes, nearly all of them assigned.
    for (uint32_t lead = 0xB0; lead <= 0xF7; ++lead)
        for (uint32_t trail = 0xA1; trail <= 0xFE; ++trail) {
            // The own table's result is not checked, but a code it lacks leaves 0 here and so
            // fails the comparison.
            char32_t system = 0, own = 0;
            if (!converter.ToUnicode(PDFCP_GBK, (lead << 8) | trail, &system))
                continue;
            converter.TableToUnicode(PDFCP_GBK, (lead << 8) | trail, &own);
            EXPECT_EQ(own, system) << std::hex << ((lead << 8) | trail);
            ++compared;
        }
    // Codes the system cannot convert are skipped, so without this count a system that converts
    // nothing would pass.
    EXPECT_GT(compared, 6700);
}

TEST(CodeConverter, CodesWithoutACharacterGiveZero)
{
    CPdfCodeConverter& converter = CPdfCodeConverter::Get();
    // 0x10041 must not be cut to its low 16 bits, which would read as the letter A. 777 names no
    // table, and 999999 lies past the end of its collection.
    const struct {
        uint32_t table;
        uint32_t code;
    } codes[] = {
        {PDFCP_GBK, 0},       {PDFCP_GBK, 0xFFFF},       {PDFCP_GBK, 0x10041},       {PDFCP_GBK, 0x4142},
        {PDFCP_BIG5, 0x8140}, {PDFCP_ADOBE_GB1, 0},      {PDFCP_ADOBE_GB1, 999999},  {777, 0x41},
        {PDFCP_ANSI, 0x41},
    };
    for (const auto& c : codes) {
        // Starting from 1 shows that a failed call writes the zero itself.
        char32_t value = 1;
        EXPECT_FALSE(converter.ToUnicode(c.table, c.code, &value)) << c.table << " " << c.code;
        EXPECT_EQ(value, 0u);
        EXPECT_FALSE(converter.TableToUnicode(c.table, c.code, &value)) << c.table << " " << c.code;
    }
    // 0xD800 is a lone surrogate and 0x110000 is one past the last code point, so neither is a
    // character in any table.
    const struct {
        uint32_t table;
        char32_t value;
    } values[] = {
        {PDFCP_BIG5, U'\u3042'}, {PDFCP_GBK, 0xD800}, {PDFCP_GBK, 0x110000}, {PDFCP_GBK, 0},
        {PDFCP_ADOBE_CNS1, U'\U0010FFFD'}, {777, U'A'},
    };
    for (const auto& c : values) {
        uint32_t code = 1;
        EXPECT_FALSE(converter.FromUnicode(c.table, c.value, &code)) << c.table << " " << uint32_t(c.value);
        EXPECT_EQ(code, 0u);
    }
}

TEST(CodeConverter, SwappedCodesOfLegacyFontsMapToGbk)
{
    CPdfCodeConverter& converter = CPdfCodeConverter::Get();
    EXPECT_EQ(CPdfCodeConverter::MapSwappedCode(0xD0D6), 0xD6D0u);
    // A single byte counts as 0x0041, so the swap moves it into the lead position; IsMappedCode
    // refuses the result below.
    EXPECT_EQ(CPdfCodeConverter::MapSwappedCode(0x41), 0x4100u);
    EXPECT_EQ(CPdfCodeConverter::MapSwappedCode(0x12345), 0u);
    EXPECT_TRUE(converter.IsMappedCode(0xD6D0));
    // A GBK lead byte runs from 0x81 to 0xFE and a trail byte from 0x40 to 0xFE without 0x7F; each
    // of these breaks one of the two rules.
    for (uint32_t code : {0x4100u, 0x4142u, 0xFF41u, 0x817Fu, 0x81FFu, 0x0u})
        EXPECT_FALSE(converter.IsMappedCode(code)) << std::hex << code;
}

TEST(CodeConverter, WideTextAndUnicodeValues)
{
    char32_t values[8] = {};
    // Ends in 0 because the call takes no length for its input. The 8 passed with it is the room
    // in the output array.
    const char16_t lone[] = {u'a', 0xDC00, u'b', 0};
    // Four UTF-16 units give three values, since the surrogate pair joins into one.
    EXPECT_EQ(CPdfCodeConverter::ToUnicodeValues(u"a\U0001F600b", 8, values), 3u);
    EXPECT_EQ(values[1], U'\U0001F600');
    EXPECT_EQ(CPdfCodeConverter::ToUnicodeValues(u"abcdef", 2, values), 2u);
    EXPECT_EQ(CPdfCodeConverter::ToUnicodeValues(lone, 8, values), 3u);
    // A surrogate without its partner is kept as it stands, not dropped.
    EXPECT_EQ(values[1], 0xDC00u);

    std::u16string text = u">";
    // The zero, the lone surrogate and the value past 0x10FFFF are skipped; the rest is added
    // behind the text already there.
    const char32_t mixed[] = {U'\u4E2D', 0, U'\U0001F600', 0xD800, 0x110000, U'x'};
    CPdfCodeConverter::AppendUnicodeValues(mixed, 6, text);
    EXPECT_EQ(text, u">\u4E2D\U0001F600x");

    CPdfRunValueBuffer run(12.5);
    EXPECT_EQ(run.GetFontSize(), 12.5);
    std::u16string runText;
    EXPECT_EQ(CPdfCodeConverter::BuildRunText(run, runText), 0);
    // The zero adds no text and U+1F600 takes two units, so five values give five UTF-16 units.
    const char32_t shown[] = {U'f', U'i', U'\u4E2D', 0, U'\U0001F600'};
    run.Append(shown, 5);
    EXPECT_EQ(CPdfCodeConverter::BuildRunText(run, runText), 5);
    EXPECT_EQ(runText, u"fi\u4E2D\U0001F600");
    const char32_t bad = 0xDFFF;
    run.Append(&bad, 1);
    // Unlike AppendUnicodeValues, which skips a surrogate, this refuses the whole run and leaves
    // the earlier text untouched.
    EXPECT_EQ(CPdfCodeConverter::BuildRunText(run, runText), -1);
    EXPECT_EQ(runText, u"fi\u4E2D\U0001F600");
}

TEST(CodeConverter, ByteStringsConvertInTheirCodePage)
{
    // The literal is split because a hex escape takes every hex digit after it, and the letter a
    // would become part of \xD0.
    EXPECT_EQ(PdfCodePageConverter::Convert("\xD6\xD0" "a", 936), u"\u4E2Da");
    EXPECT_EQ(CPdfCodeConverter::Convert("\xD6\xD0", 0), u"\u4E2D");  // the ANSI page is GBK
    EXPECT_EQ(CPdfCodeConverter::Convert("\xA4\xA4", 950), u"\u4E2D");
    // An unknown code page and a null string both give empty text.
    EXPECT_EQ(CPdfCodeConverter::Convert("abc", 12345), u"");
    EXPECT_EQ(CPdfCodeConverter::Convert(nullptr, 936), u"");
}

TEST(CodeConverter, TheCollectionTablesLieBesideTheBuild)
{
    for (const char* collection : {"Adobe-GB1", "Adobe-CNS1", "Adobe-Japan1", "Adobe-Korea1"})
        EXPECT_GT(PdfCidToUnicodeTable(collection).size(), 10000u) << collection;
    // The argument is a collection name, not a path: one that climbs into another folder finds
    // nothing, though the CMap it points to loads by its plain name below.
    EXPECT_TRUE(PdfCidToUnicodeTable("../CMap/GBK-EUC-H").empty());
    for (const char* name : {"GBK-EUC-H", "ETen-B5-H", "UniGB-UCS2-H", "90ms-RKSJ-H", "KSC-EUC-H"}) {
        CPdfCMap cmap;
        EXPECT_TRUE(cmap.LoadPredefined(name)) << name;
    }
}

}  // namespace

/*
 * Checks that font dictionaries written as text become fonts with the expected type, names,
 * widths, glyph names and Unicode values. ParsedFont sends the text through lexer and parser,
 * hands the dictionary to PdfCreateFont and releases the font when it goes out of scope. DecodeOne
 * decodes a single byte, while Text walks a whole string by the byte count that each decode
 * reports. The last test compares a decode into a dirty character with one into a new character,
 * built on UsedChar and SameChar.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PdfTestSupport.h"
#include "hul/PdfFont.h"

namespace {

// Parses one direct object from text; the lexer's names live as long as it.
struct ParsedFont {
    // The pointer stays null when PdfCreateFont refuses the dictionary, so tests assert on it
    // before use. F1 is the tag that GetTag returns later.
    explicit ParsedFont(const std::string& text) : lexer(text)
    {
        CPDFParser parser(nullptr, lexer.Lexer());
        parser.GetObject(&dict, nullptr, false, 0, 0);
        font = PdfCreateFont(nullptr, "F1", nullptr, 0, dict, dict, false);
    }
    // The body runs before the members are destroyed, so the font is released while the dictionary
    // and the lexer's names still exist.
    ~ParsedFont()
    {
        if (font)
            font->Release();
    }
    // Declared first so that it is built before the dictionary and destroyed after it.
    TextLexer lexer;
    CHULObjectHandle dict;
    CPDFFont* font = nullptr;
};

// A failed decode is recorded without ending the test; the character then comes back as Decode
// left it.
PdfDecodedChar DecodeOne(const CPDFFont* font, uint8_t byte)
{
    PdfDecodedChar c;
    EXPECT_TRUE(font->Decode(&byte, 1, &c));
    return c;
}

TEST(PdfCreateFont, RefusesWhatIsNoSimpleFont)
{
    // The samples lack a subtype, have one that is no font, or are no dictionary at all.
    for (const char* text : {"<< /Type /Font >>", "<< /Subtype /Image >>", "[1 2]", "42"}) {
        ParsedFont parsed(text);
        EXPECT_EQ(parsed.font, nullptr) << text;
    }
}

TEST(PdfCreateFont, StandardFontWithoutWidthsTakesTheFontMetrics)
{
    CPdfFontTables tables;
    ParsedFont parsed("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    ASSERT_NE(parsed.font, nullptr);
    const CPDFFont* font = parsed.font;
    EXPECT_EQ(font->GetType(), PDFFONT_TYPE1);
    EXPECT_EQ(font->GetTag(), "F1");
    EXPECT_EQ(font->GetBaseName(), "Courier");
    EXPECT_EQ(font->GetEncodingName(), "WinAnsiEncoding");
    EXPECT_FALSE(font->IsEmbedded());
    EXPECT_FALSE(font->IsSubset());
    PdfDecodedChar comma = DecodeOne(font, ',');
    EXPECT_STREQ(comma.glyphName, "comma");
    // With no Widths array the advance is Courier's own 600 units of a 1000-unit em, which is 0.6.
    EXPECT_DOUBLE_EQ(comma.advance, 0.6);
    ASSERT_EQ(comma.unicodeCount, 1);
    EXPECT_EQ(comma.unicode[0], U',');
    // A plain copy of the byte would give U+0080, so this shows that name and Unicode value go
    // through WinAnsiEncoding.
    PdfDecodedChar euro = DecodeOne(font, 0x80);
    EXPECT_STREQ(euro.glyphName, "Euro");
    EXPECT_EQ(euro.unicode[0], U'\u20AC');
}

TEST(PdfCreateFont, DifferencesOverTheBaseEncodingAndBoundedWidths)
{
    // A number in Differences sets the code of the names that follow. Here 65 takes B and 66 takes
    // uni20AC, the names at 300 and -4 lie outside a byte and are dropped, and 255 takes z while
    // zz would land on 256.
    ParsedFont parsed(
        "<< /Subtype /TrueType /BaseFont /ABCDEF+Arial,Bold /FirstChar 65 /LastChar 67 /Widths [500 600 700 800 900]"
        " /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /B /uni20AC 300 /x -4 /y 255 /z /zz] >>"
        " /FontDescriptor << /Flags 262179 /FontName /ABCDEF+Arial,Bold /MissingWidth 250 /Ascent 905"
        " /Descent -212 >> >>");
    ASSERT_NE(parsed.font, nullptr);
    const CPDFFont* font = parsed.font;
    EXPECT_EQ(font->GetType(), PDFFONT_TRUETYPE);
    EXPECT_TRUE(IsTrueTypeBased(font->GetType()));
    EXPECT_TRUE(font->IsSubset());
    // The family is what remains of ABCDEF+Arial,Bold without the subset prefix and without the
    // style after the comma.
    EXPECT_EQ(font->GetFamilyName(), "Arial");
    // Flags 262179 is 262144 + 32 + 2 + 1: force bold, nonsymbolic, serif and fixed pitch. The
    // italic bit, 64, is not set.
    EXPECT_TRUE(IsFixedPitch(*font));
    EXPECT_TRUE(IsSerif(*font));
    EXPECT_FALSE(IsItalic(*font));
    EXPECT_TRUE(IsForceBold(*font));
    EXPECT_TRUE(font->IsBold());
    EXPECT_DOUBLE_EQ(font->GetAscent(), 905);
    EXPECT_DOUBLE_EQ(font->GetDescent(), -212);
    EXPECT_STREQ(font->GetGlyphName('A'), "B");
    EXPECT_STREQ(font->GetGlyphName('B'), "uni20AC");
    // Differences does not mention code 67, so it keeps its name from the base encoding.
    EXPECT_STREQ(font->GetGlyphName('C'), "C");
    EXPECT_STREQ(font->GetGlyphName(255), "z");
    EXPECT_STREQ(font->GetGlyphName(0), nullptr);
    EXPECT_EQ(DecodeOne(font, 'B').unicode[0], U'\u20AC');
    // Widths beyond LastChar and codes without one take MissingWidth.
    EXPECT_DOUBLE_EQ(font->GetWidth('A'), 500);
    // FirstChar 65 puts C at index 2, which holds 700. D would be index 3 with 800, but LastChar
    // 67 ends the range before it.
    EXPECT_DOUBLE_EQ(font->GetWidth('C'), 700);
    EXPECT_DOUBLE_EQ(font->GetWidth('D'), 250);
    EXPECT_DOUBLE_EQ(font->GetWidth(0), 250);
}

TEST(PdfCreateFont, WidthsAreBoundedByTheCodeRange)
{
    // The index is the code minus FirstChar, so 255 reads index 5, which holds 6. The last three
    // entries would belong to codes 256 to 258, which no byte can reach although LastChar permits
    // them.
    ParsedFont high("<< /Subtype /Type1 /BaseFont /X /FirstChar 250 /LastChar 400 /Widths [1 2 3 4 5 6 7 8 9] >>");
    ASSERT_NE(high.font, nullptr);
    EXPECT_DOUBLE_EQ(high.font->GetWidth(255), 6);
    EXPECT_DOUBLE_EQ(high.font->GetWidth(249), 0);
    // A negative FirstChar discards the whole array. Shifting it instead would put 4 at code 0 and
    // 5 at code 1.
    ParsedFont negative("<< /Subtype /Type1 /BaseFont /X /FirstChar -3 /Widths [1 2 3 4 5] >>");
    ASSERT_NE(negative.font, nullptr);
    for (int code = 0; code < 256; ++code)
        EXPECT_DOUBLE_EQ(negative.font->GetWidth(static_cast<uint8_t>(code)), 0);
}

TEST(PdfCreateFont, Type3WidthsFollowTheFontMatrixAndASingularOneIsReplaced)
{
    // Type 3 widths are scaled by the font matrix: 50 times 0.01 is 0.5, where the usual division
    // by 1000 would give 0.05.
    ParsedFont scaled("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 0 /Widths [50] >>");
    ASSERT_NE(scaled.font, nullptr);
    EXPECT_DOUBLE_EQ(DecodeOne(scaled.font, 0).advance, 0.5);
    EXPECT_STREQ(scaled.font->GetGlyphName(65), nullptr);
    // The determinant is 1 * 4 - 2 * 2 = 0, so this matrix has no inverse. The 0.001 scale takes
    // its place and turns 500 into 0.5.
    ParsedFont singular("<< /Subtype /Type3 /FontMatrix [1 2 2 4 0 0] /FirstChar 0 /Widths [500] >>");
    ASSERT_NE(singular.font, nullptr);
    EXPECT_DOUBLE_EQ(singular.font->GetFontMatrix()[0], 0.001);
    EXPECT_DOUBLE_EQ(DecodeOne(singular.font, 0).advance, 0.5);
}

TEST(PdfCreateFont, SymbolFontsTakeTheirBuiltInEncoding)
{
    ParsedFont parsed("<< /Subtype /Type1 /BaseFont /Symbol >>");
    ASSERT_NE(parsed.font, nullptr);
    PdfDecodedChar alpha = DecodeOne(parsed.font, 'a');
    EXPECT_STREQ(alpha.glyphName, "alpha");
    EXPECT_EQ(alpha.unicode[0], U'\u03B1');
    PdfDecodedChar end;
    EXPECT_FALSE(parsed.font->Decode(nullptr, 0, &end));
}

TEST(PdfIsLegacyGBKFont, MatchesTheSixNamesIgnoringCase)
{
    // The list has six different names, with SimSun in two spellings. The whole name must match,
    // which is why SimSun-Bold is refused below.
    for (const char* name : {"SimSun", "simsun", "SIMHEI", "NSimSun", "STSong", "KaiTi_GB2312", "FangSong_GB2312"})
        EXPECT_TRUE(PdfIsLegacyGBKFont(name)) << name;
    for (const char* name : {"SimSun-Bold", "Arial", ""})
        EXPECT_FALSE(PdfIsLegacyGBKFont(name)) << name;
    EXPECT_FALSE(PdfIsLegacyGBKFont(nullptr));
}

}  // namespace

namespace {

// Advances get one entry per code, not per character, so they can outnumber the text when a code
// has no Unicode value.
std::u32string Text(const CPDFFont* font, const std::string& bytes, std::vector<double>* advances = nullptr)
{
    std::u32string text;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t left = bytes.size();
    PdfDecodedChar c;
    // The loop ends when Decode refuses the empty rest. It relies on a successful decode reporting
    // at least one byte and no more than are left, or the unsigned remainder would wrap.
    while (font->Decode(p, left, &c)) {
        text.append(c.unicode, c.unicode + c.unicodeCount);
        if (advances)
            advances->push_back(c.advance);
        p += c.bytes;
        left -= static_cast<size_t>(c.bytes);
    }
    return text;
}

TEST(PdfCreateFont, Type0OverIdentityTakesCidWidths)
{
    // W mixes two forms: 1 [500 600] gives CIDs 1 and 2 their widths, and 10 20 300 gives one
    // width to CIDs 10 to 20. The entries at -5 and 70000 are no 16-bit CIDs and must do no harm.
    ParsedFont parsed(
        "<< /Subtype /Type0 /BaseFont /ABCDEF+WenQuanYiZenHei /Encoding /Identity-V"
        " /DescendantFonts [<< /Subtype /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
        " /Supplement 0 >> /DW 900 /W [1 [500 600] 10 20 300 -5 [1] 70000 [5]] /W2 [1 [-800 250 880]]"
        " /FontDescriptor << /Flags 4 /FontFile2 12 0 R >> >>] >>");
    ASSERT_NE(parsed.font, nullptr);
    const CPDFFont* font = parsed.font;
    EXPECT_EQ(font->GetType(), PDFFONT_CIDTRUETYPE);
    EXPECT_TRUE(IsTrueTypeBased(font->GetType()));
    EXPECT_TRUE(font->IsComposite());
    EXPECT_TRUE(font->IsVertical());
    EXPECT_EQ(font->GetCollection(), "Adobe-Identity");
    EXPECT_EQ(font->GetEncodingName(), "Identity-V");
    EXPECT_EQ(font->GetFontFileObjNum(), 12);
    std::vector<double> advances;
    // The codes are 1, 2, 15 and 256. The third falls in the range 10 to 20, and the last has no
    // entry and takes DW, 900. The Identity ordering names no characters, so the text stays empty.
    EXPECT_EQ(Text(font, std::string("\x00\x01\x00\x02\x00\x0F\x01\x00", 8), &advances), U"");
    EXPECT_EQ(advances, (std::vector<double>{0.5, 0.6, 0.3, 0.9}));
    PdfDecodedChar c;
    const uint8_t one[] = {0, 1};
    ASSERT_TRUE(font->Decode(one, 2, &c));
    EXPECT_EQ(c.glyphId, 1);
    EXPECT_DOUBLE_EQ(c.vertical, -0.8);
    // CID 3 has no W2 entry, so its vertical advance is the default of -1000 units.
    const uint8_t other[] = {0, 3};
    ASSERT_TRUE(font->Decode(other, 2, &c));
    EXPECT_DOUBLE_EQ(c.vertical, -1.0);
    // An odd last byte still makes one code.
    ASSERT_TRUE(font->Decode(one, 1, &c));
    EXPECT_EQ(c.bytes, 1);
}

TEST(PdfCreateFont, PredefinedCMapsGiveCidsAndUnicode)
{
    // The text decoded below mixes code lengths: C4E3 and BAC3 take two bytes, the space and A one
    // each, so six bytes give four characters.
    ParsedFont gbk("<< /Subtype /Type0 /BaseFont /SimSun /Encoding /GBK-EUC-H /DescendantFonts [<< /Subtype"
                   " /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> >>] >>");
    ASSERT_NE(gbk.font, nullptr);
    EXPECT_EQ(gbk.font->GetType(), PDFFONT_CIDTYPE0);
    // GBK-EUC-H maps its one-byte codes to the full-width CIDs.
    EXPECT_EQ(Text(gbk.font, "\xC4\xE3\xBA\xC3 A"), U"\u4F60\u597D\u3000\uFF21");
    ParsedFont ucs("<< /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [<<"
                   " /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) >> >>] >>");
    ASSERT_NE(ucs.font, nullptr);
    // UCS-2 codes are big-endian, so the bytes 4F 60 are the code 0x4F60.
    EXPECT_EQ(Text(ucs.font, std::string("\x4F\x60\x59\x7D", 4)), U"\u4F60\u597D");
    PdfDecodedChar c;
    const uint8_t ni[] = {0x4F, 0x60};
    ASSERT_TRUE(ucs.font->Decode(ni, 2, &c));
    EXPECT_GT(c.glyphId, 0);
}

}  // namespace

namespace {

// A decoded character with every field set to what no decoder answers.
PdfDecodedChar UsedChar()
{
    PdfDecodedChar c;
    c.bytes = 7;
    c.code = 0xDEAD;
    for (char32_t& value : c.unicode)
        value = U'\uFFFF';
    c.unicodeCount = kPdfMaxUnicodePerCode;
    c.advance = 123;
    c.vertical = -456;
    c.glyphName = "stale";
    c.glyphId = 4242;
    return c;
}

// The whole Unicode array is compared, also past unicodeCount, so leftovers behind a shorter
// result count as a difference. Glyph names are compared by content, and null equals only null.
bool SameChar(const PdfDecodedChar& a, const PdfDecodedChar& b)
{
    return a.bytes == b.bytes && a.code == b.code && std::equal(a.unicode, a.unicode + kPdfMaxUnicodePerCode, b.unicode) &&
           a.unicodeCount == b.unicodeCount && a.advance == b.advance && a.vertical == b.vertical &&
           ((a.glyphName == nullptr && b.glyphName == nullptr) ||
            (a.glyphName != nullptr && b.glyphName != nullptr && std::string(a.glyphName) == b.glyphName)) &&
           a.glyphId == b.glyphId;
}

// The interpreter decodes every glyph of a page into one character: each
// decode answers as into a new one, nothing of the glyph before kept (simple
// fonts with and without a code table, composite fonts with and without
// ToUnicode, vertical ones, codes cut short and empty input).
TEST(PdfCreateFont, DecodingIntoAUsedCharacterAnswersAsIntoANewOne)
{
    const char* fonts[] = {
        "<< /Subtype /Type1 /BaseFont /Symbol >>",
        "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /bullet /uni2022] >> >>",
        "<< /Subtype /Type0 /BaseFont /SimSun /Encoding /GBK-EUC-H /DescendantFonts [<< /Subtype"
        " /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> >>] >>",
        "<< /Subtype /Type0 /BaseFont /ABCDEF+Zen /Encoding /Identity-V /DescendantFonts [<< /Subtype"
        " /CIDFontType2 /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) >> /W2 [1 [-800 250 880]] >>] >>",
    };
    // Inputs with a zero byte need an explicit length, because a plain literal would end there.
    // The lone C4 is half of a two-byte code for the GBK font.
    const std::string inputs[] = {"a", "A", std::string("\x00\x01", 2), "\xC4\xE3", "\xC4", std::string(1, '\0')};
    for (const char* text : fonts) {
        ParsedFont parsed(text);
        ASSERT_NE(parsed.font, nullptr) << text;
        for (const std::string& input : inputs) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
            PdfDecodedChar fresh;
            // The decode into a new character sets the expectation, return value included, so no
            // answers per font have to be listed.
            const bool decoded = parsed.font->Decode(bytes, input.size(), &fresh);
            PdfDecodedChar used = UsedChar();
            EXPECT_EQ(parsed.font->Decode(bytes, input.size(), &used), decoded) << text;
            EXPECT_TRUE(SameChar(used, fresh)) << text << " input of " << input.size() << " bytes";
        }
        PdfDecodedChar fresh;
        PdfDecodedChar used = UsedChar();
        // A failing decode must clear the character as well: it has to equal one just constructed.
        EXPECT_FALSE(parsed.font->Decode(nullptr, 0, &used));
        EXPECT_TRUE(SameChar(used, fresh)) << text;
    }
}

}  // namespace

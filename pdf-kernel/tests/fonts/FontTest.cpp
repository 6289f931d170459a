#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "hul/PdfFont.h"

namespace {

// Parses one direct object from text; the lexer's names live as long as it.
struct ParsedFont {
    explicit ParsedFont(const std::string& text) : lexer(text)
    {
        CPDFParser parser(nullptr, lexer.Lexer());
        parser.GetObject(&dict, nullptr, false, 0, 0);
        font = PdfCreateFont(nullptr, "F1", nullptr, 0, dict, dict, false);
    }
    ~ParsedFont()
    {
        if (font)
            font->Release();
    }
    TextLexer lexer;
    CHULObjectHandle dict;
    CPDFFont* font = nullptr;
};

PdfDecodedChar DecodeOne(const CPDFFont* font, uint8_t byte)
{
    PdfDecodedChar c;
    EXPECT_TRUE(font->Decode(&byte, 1, &c));
    return c;
}

TEST(PdfCreateFont, RefusesWhatIsNoSimpleFont)
{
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
    EXPECT_DOUBLE_EQ(comma.advance, 0.6);
    ASSERT_EQ(comma.unicodeCount, 1);
    EXPECT_EQ(comma.unicode[0], U',');
    PdfDecodedChar euro = DecodeOne(font, 0x80);
    EXPECT_STREQ(euro.glyphName, "Euro");
    EXPECT_EQ(euro.unicode[0], U'\u20AC');
}

TEST(PdfCreateFont, DifferencesOverTheBaseEncodingAndBoundedWidths)
{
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
    EXPECT_EQ(font->GetFamilyName(), "Arial");
    EXPECT_TRUE(IsFixedPitch(*font));
    EXPECT_TRUE(IsSerif(*font));
    EXPECT_FALSE(IsItalic(*font));
    EXPECT_TRUE(IsForceBold(*font));
    EXPECT_TRUE(font->IsBold());
    EXPECT_DOUBLE_EQ(font->GetAscent(), 905);
    EXPECT_DOUBLE_EQ(font->GetDescent(), -212);
    EXPECT_STREQ(font->GetGlyphName('A'), "B");
    EXPECT_STREQ(font->GetGlyphName('B'), "uni20AC");
    EXPECT_STREQ(font->GetGlyphName('C'), "C");
    EXPECT_STREQ(font->GetGlyphName(255), "z");
    EXPECT_STREQ(font->GetGlyphName(0), nullptr);
    EXPECT_EQ(DecodeOne(font, 'B').unicode[0], U'\u20AC');
    // Widths beyond LastChar and codes without one take MissingWidth.
    EXPECT_DOUBLE_EQ(font->GetWidth('A'), 500);
    EXPECT_DOUBLE_EQ(font->GetWidth('C'), 700);
    EXPECT_DOUBLE_EQ(font->GetWidth('D'), 250);
    EXPECT_DOUBLE_EQ(font->GetWidth(0), 250);
}

TEST(PdfCreateFont, WidthsAreBoundedByTheCodeRange)
{
    ParsedFont high("<< /Subtype /Type1 /BaseFont /X /FirstChar 250 /LastChar 400 /Widths [1 2 3 4 5 6 7 8 9] >>");
    ASSERT_NE(high.font, nullptr);
    EXPECT_DOUBLE_EQ(high.font->GetWidth(255), 6);
    EXPECT_DOUBLE_EQ(high.font->GetWidth(249), 0);
    ParsedFont negative("<< /Subtype /Type1 /BaseFont /X /FirstChar -3 /Widths [1 2 3 4 5] >>");
    ASSERT_NE(negative.font, nullptr);
    for (int code = 0; code < 256; ++code)
        EXPECT_DOUBLE_EQ(negative.font->GetWidth(static_cast<uint8_t>(code)), 0);
}

TEST(PdfCreateFont, Type3WidthsFollowTheFontMatrixAndASingularOneIsReplaced)
{
    ParsedFont scaled("<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 0 /Widths [50] >>");
    ASSERT_NE(scaled.font, nullptr);
    EXPECT_DOUBLE_EQ(DecodeOne(scaled.font, 0).advance, 0.5);
    EXPECT_STREQ(scaled.font->GetGlyphName(65), nullptr);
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
    for (const char* name : {"SimSun", "simsun", "SIMHEI", "NSimSun", "STSong", "KaiTi_GB2312", "FangSong_GB2312"})
        EXPECT_TRUE(PdfIsLegacyGBKFont(name)) << name;
    for (const char* name : {"SimSun-Bold", "Arial", ""})
        EXPECT_FALSE(PdfIsLegacyGBKFont(name)) << name;
    EXPECT_FALSE(PdfIsLegacyGBKFont(nullptr));
}

}  // namespace

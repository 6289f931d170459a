#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfFontEmbedRegistry.h"

namespace {

// A direct font dictionary parsed from text; the lexer's names live as long as it.
struct ParsedDict {
    explicit ParsedDict(const std::string& text) : lexer(text)
    {
        CPDFParser parser(nullptr, lexer.Lexer());
        parser.GetObject(&value, nullptr, false, 0, 0);
    }
    TextLexer lexer;
    CHULObjectHandle value;
};

const char kTrueType[] = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial "
                         "/FontDescriptor << /FontFile2 9 0 R >> >>";
const char kCidTrueType[] = "<< /Type /Font /Subtype /Type0 /BaseFont /SimHei /Encoding /Identity-H "
                            "/DescendantFonts [ << /Subtype /CIDFontType2 /FontDescriptor << /FontFile2 7 0 R >> >> ] >>";
const char kCidType0[] = "<< /Type /Font /Subtype /Type0 /DescendantFonts "
                         "[ << /Subtype /CIDFontType0 /FontDescriptor << /FontFile3 7 0 R >> >> ] >>";
const char kType1[] = "<< /Type /Font /Subtype /Type1 /FontDescriptor << /FontFile 4 0 R >> >>";
const char kTrueTypeWithoutProgram[] = "<< /Type /Font /Subtype /TrueType /FontDescriptor << /Flags 32 >> >>";

TEST(FontEmbedRegistry, EmbeddedTrueTypeGlyphsAreNumberedByFirstUse)
{
    const struct {
        const char* what;
        const char* dict;
        bool notEmbedded;
        int32_t fileObjNum;
        bool renumbered;
    } cases[] = {
        {"TrueType", kTrueType, false, 9, true},
        {"CID TrueType", kCidTrueType, false, 7, true},
        {"CIDFontType0", kCidType0, false, 7, false},
        {"Type 1", kType1, false, 4, false},
        {"flagged not embedded", kTrueType, true, 9, false},
        {"no font file object", kTrueType, false, -1, false},
        {"no program", kTrueTypeWithoutProgram, false, 3, false},
    };
    for (const auto& c : cases) {
        ParsedDict dict(c.dict);
        CPdfFontEmbedRegistry registry;
        EXPECT_EQ(registry.RegisterFont("F1", c.notEmbedded, dict.value, c.fileObjNum), 0) << c.what;
        // Ids on both sides of 65,536 (found by index below, by map above).
        const int32_t ids[] = {40, 17, 40, 99, 17, 70000, 65535, 70000, 65535};
        std::vector<int32_t> written;
        for (int32_t id : ids)
            written.push_back(registry.RegisterGlyph(static_cast<uint32_t>(id + 1000), id, "g"));
        const std::vector<int32_t> expected =
            c.renumbered ? std::vector<int32_t>{3, 4, 3, 5, 4, 6, 7, 6, 7}
                         : std::vector<int32_t>{40, 17, 40, 99, 17, 70000, 65535, 70000, 65535};
        EXPECT_EQ(written, expected) << c.what;
        const CPdfFontEmbedRegistry::Font* font = registry.GetFont(0);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->embeddedTrueType, c.renumbered) << c.what;
        ASSERT_EQ(font->glyphs.size(), 5u) << c.what;
        EXPECT_EQ(font->glyphs[0].glyphId, 40);
        EXPECT_EQ(font->glyphs[1].glyphId, 17);
        EXPECT_EQ(font->glyphs[2].glyphId, 99);
        EXPECT_EQ(font->glyphs[2].code, 1099u);
        EXPECT_EQ(font->glyphs[2].name, "g");
    }
}

TEST(FontEmbedRegistry, FontsAreRegisteredByNameOrIndexUntilTheRegistrationEnds)
{
    ParsedDict trueType(kTrueType), type1(kType1);
    CPdfFontEmbedRegistry registry;
    EXPECT_EQ(registry.RegisterGlyph(1, 12, nullptr), 12);  // no current font
    EXPECT_EQ(registry.RegisterFont("Arial", false, trueType.value, 9), 0);
    EXPECT_EQ(registry.RegisterGlyph(65, 36, "A"), 3);
    EXPECT_EQ(registry.RegisterFont("Times", false, type1.value, 4), 1);
    EXPECT_EQ(registry.RegisterGlyph(65, 36, "A"), 36);
    // The same name and file find the font again; its numbering goes on.
    EXPECT_EQ(registry.RegisterFont("Arial", false, trueType.value, 9), 0);
    EXPECT_EQ(registry.RegisterGlyph(66, 37, "B"), 4);
    EXPECT_EQ(registry.RegisterFont("Arial", false, trueType.value, 11), 2);
    EXPECT_EQ(registry.RegisterGlyph(66, 37, "B"), 3);
    EXPECT_TRUE(registry.RegisterFont(0));
    EXPECT_EQ(registry.RegisterGlyph(65, 36, "A"), 3);
    EXPECT_EQ(registry.RegisterGlyph(0, -1, nullptr), -1);  // a font without a program
    registry.EndFont();
    EXPECT_EQ(registry.GetCurrent(), -1);
    EXPECT_EQ(registry.RegisterGlyph(67, 38, "C"), 38);
    EXPECT_FALSE(registry.RegisterFont(3));
    EXPECT_FALSE(registry.RegisterFont(-1));
    EXPECT_EQ(registry.GetFontCount(), 3u);
    EXPECT_EQ(registry.FindFont("Times"), 1);
    EXPECT_EQ(registry.FindFont("Courier"), -1);
    EXPECT_EQ(registry.GetFont(3), nullptr);
    EXPECT_EQ(registry.GetFont(0)->glyphs.size(), 2u);
    EXPECT_EQ(registry.GetFont(0)->fontFileObjNum, 9);
}

TEST(FontEmbedRegistry, TextGlyphNamesKeepTheirPrintableAscii)
{
    ParsedDict type1(kType1);
    CPdfFontEmbedRegistry registry;
    registry.RegisterFont("F", false, type1.value, 4);
    EXPECT_EQ(registry.RegisterGlyph(97, 12, u"a\u00e9 b\u0001c~"), 12);
    EXPECT_EQ(registry.RegisterGlyph(98, 12, u"other"), 12);  // known: its name stays
    EXPECT_EQ(registry.RegisterGlyph(99, 13, std::u16string()), 13);
    const CPdfFontEmbedRegistry::Font* font = registry.GetFont(0);
    ASSERT_EQ(font->glyphs.size(), 2u);
    EXPECT_EQ(font->glyphs[0].name, "abc~");
    EXPECT_EQ(font->glyphs[0].code, 97u);
    EXPECT_EQ(font->glyphs[1].name, "");
}

TEST(FontEmbedRegistry, ASubsetNeverPassesSixteenBitGlyphIds)
{
    ParsedDict trueType(kTrueType);
    CPdfFontEmbedRegistry registry;
    registry.RegisterFont("F", false, trueType.value, 9);
    int32_t last = 0;
    for (int32_t id = 0; id < 65533; ++id)
        last = registry.RegisterGlyph(0, id, nullptr);
    EXPECT_EQ(last, 65535);
    EXPECT_EQ(registry.RegisterGlyph(0, 70000, nullptr), 0);
    EXPECT_EQ(registry.RegisterGlyph(0, 5, nullptr), 8);
    EXPECT_EQ(registry.GetFont(0)->glyphs.size(), 65533u);
}

}  // namespace

namespace {

HUL_DATA_GLYPH RecordGlyph(uint32_t code, int32_t id, std::u16string_view name)
{
    HUL_DATA_GLYPH glyph;
    glyph.unicode[0] = code;
    glyph.code = code;
    glyph.glyphId = id;
    glyph.name = name;
    return glyph;
}

}  // namespace

// A text record's glyphs registered at once make the lists, places and
// answers of the same glyphs registered one at a time: in either font kind,
// with ids repeated, negative, on both sides of 65,536 and past the
// subset's limit, and names made of a glyph's first showing only.
TEST(FontEmbedRegistry, ARecordsGlyphsRegisteredAtOnceAreThoseRegisteredOneByOne)
{
    std::vector<HUL_DATA_GLYPH> repeats = {RecordGlyph(97, 40, u"a"),        RecordGlyph(98, 17, u"b\u00e9 x"),
                                           RecordGlyph(99, 40, u"other"),    RecordGlyph(0, -1, u"none"),
                                           RecordGlyph(100, 70000, u"high"), RecordGlyph(101, 0, u".notdef"),
                                           RecordGlyph(102, 70000, u"again"), RecordGlyph(103, 65535, u"last"),
                                           RecordGlyph(104, 0, u"zero again")};
    std::vector<HUL_DATA_GLYPH> many;
    for (int32_t id = 0; id < 65540; ++id)
        many.push_back(RecordGlyph(static_cast<uint32_t>(id), (id * 7919) % 65540, u"g"));
    const struct {
        const char* what;
        const char* dict;
        const std::vector<HUL_DATA_GLYPH>* glyphs;
        size_t cut;  // the list is given as two records, cut here
    } cases[] = {
        {"TrueType, repeats", kTrueType, &repeats, 4},
        {"Type 1, repeats", kType1, &repeats, 0},
        {"TrueType, past the subset's limit", kTrueType, &many, 30000},
        {"Type 1, many ids", kType1, &many, 65539},
    };
    for (const auto& c : cases) {
        ParsedDict dict(c.dict);
        CPdfFontEmbedRegistry single, batched;
        single.RegisterFont("F", false, dict.value, 9);
        for (const HUL_DATA_GLYPH& glyph : *c.glyphs)
            single.RegisterGlyph(glyph.unicode[0], glyph.glyphId, glyph.name);
        batched.RegisterFont("F", false, dict.value, 9);
        const std::span<const HUL_DATA_GLYPH> all(*c.glyphs);
        batched.RegisterGlyphs(all.first(c.cut));
        batched.RegisterGlyphs(all.subspan(c.cut));
        const CPdfFontEmbedRegistry::Font* a = single.GetFont(0);
        const CPdfFontEmbedRegistry::Font* b = batched.GetFont(0);
        ASSERT_TRUE(a && b) << c.what;
        ASSERT_EQ(a->glyphs.size(), b->glyphs.size()) << c.what;
        for (size_t i = 0; i < a->glyphs.size(); ++i) {
            ASSERT_EQ(a->glyphs[i].code, b->glyphs[i].code) << c.what << " " << i;
            ASSERT_EQ(a->glyphs[i].glyphId, b->glyphs[i].glyphId) << c.what << " " << i;
            ASSERT_EQ(a->glyphs[i].name, b->glyphs[i].name) << c.what << " " << i;
        }
        // Both answer every id alike afterwards.
        for (const HUL_DATA_GLYPH& glyph : *c.glyphs)
            ASSERT_EQ(single.RegisterGlyph(1, glyph.glyphId, u"x"), batched.RegisterGlyph(1, glyph.glyphId, u"x"))
                << c.what << " " << glyph.glyphId;
    }
    // Without a current font nothing is registered.
    CPdfFontEmbedRegistry none;
    none.RegisterGlyphs(repeats);
    EXPECT_EQ(none.GetFontCount(), 0u);
}

// Text objects, the text operators of every mode and the glyph layout of
// shown strings (origins, advances, spacings, run boxes and texts).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KeepingSink.h"
#include "PdfTestSupport.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/TextObject.h"
#include "hul/PdfFont.h"
#include "hul/PdfFontTables.h"
#include "writer/TextRunList.h"

namespace {

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Widths 250 for codes 32..64 and 500 for 65..90 ("A" to "Z").
std::string HalfWidths()
{
    std::string widths = "[";
    for (int code = 32; code <= 90; ++code)
        widths += code < 65 ? " 250" : " 500";
    return widths + "]";
}

// Keeps the entries of a drawing run.
struct Entries : CKeepingSink {
    std::vector<CSLTextObject*> Texts() const
    {
        std::vector<CSLTextObject*> texts;
        for (const CSLDisplayItem& item : items)
            if (item.object->GetKind() == GRAPHIC_TEXT)
                texts.push_back(static_cast<CSLTextObject*>(item.object));
        return texts;
    }
};

// A page content with the fonts /H (Helvetica), /W (widths 500 for A-Z,
// 250 below; /D the same with ascent 800 and descent -200), /C (two-byte
// codes, 1000 wide), /V (the same, vertical) and /G (SimSun, a legacy GBK
// name, through GBK-EUC-H).
struct TextDoc {
    explicit TextDoc(const std::string& content)
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, Stream(content)},
                        {4, "<< /Font << /H 5 0 R /W 6 0 R /C 7 0 R /V 9 0 R /D 10 0 R /G 12 0 R >> >>"},
                        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
                        {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Plain /FirstChar 32 /LastChar 90 /Widths " +
                                HalfWidths() + " >>"},
                        {7, "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H "
                            "/DescendantFonts [8 0 R] >>"},
                        {8, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Wide /DW 1000 "
                            "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"},
                        {9, "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-V "
                            "/DescendantFonts [8 0 R] >>"},
                        {10, "<< /Type /Font /Subtype /Type1 /BaseFont /Plain /FirstChar 32 /LastChar 90 /Widths " +
                                 HalfWidths() + " /FontDescriptor 11 0 R >>"},
                        {11, "<< /Type /FontDescriptor /FontName /Plain /Flags 32 /FontBBox [0 -200 1000 800] "
                             "/Ascent 800 /Descent -200 /ItalicAngle 0 /StemV 80 /CapHeight 700 >>"},
                        {12, "<< /Type /Font /Subtype /Type0 /BaseFont /SimSun /Encoding /GBK-EUC-H "
                             "/DescendantFonts [13 0 R] >>"},
                        {13, "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /SimSun /DW 1000 "
                             "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> >>"}},
                       "/Root 1 0 R"))
    {
        EXPECT_TRUE(doc.opened);
        doc.doc.GetXRef()->FetchObject(&contentValue, 3, 0);
        doc.doc.GetXRef()->FetchObject(&resources, 4, 0);
    }
    bool Run(CSLContentStream& interpreter, int32_t mode, ISLGroupSink* groups = nullptr)
    {
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        base.SetCTM(1, 0, 0, 1, 0, 0);
        base.baseMatrix[4] = base.baseMatrix[5] = 0;
        return interpreter.RunContent(&doc.doc, contentValue, resources, base, mode, groups);
    }
    // The text-run records of a run in mode 2 (or 4).
    std::vector<const CSLTextRunRecord*> Runs(int32_t mode = RUN_TEXT_RUNS)
    {
        CSLContentStream interpreter;
        interpreter.SetTextRunList(&list);
        EXPECT_TRUE(Run(interpreter, mode));
        std::vector<const CSLTextRunRecord*> runs;
        for (const CSLTextRunRecord* run = list.First(); run != nullptr; run = run->next)
            runs.push_back(run);
        return runs;
    }
    // The glyph origins of all runs of a mode.
    std::vector<std::pair<double, double>> Origins(int32_t mode = RUN_TEXT_RUNS)
    {
        std::vector<std::pair<double, double>> origins;
        for (const CSLTextRunRecord* run : Runs(mode))
            for (const CSLGlyphRecord* glyph = run->glyphs; glyph != nullptr; glyph = glyph->next)
                origins.emplace_back(glyph->x, glyph->y);
        return origins;
    }
    CPdfFontTables tables;
    MemoryDoc doc;
    CHULObjectHandle contentValue;
    CHULObjectHandle resources;
    CPdfTextRunList list;
};

}  // namespace

// Placing glyphs: advance = (size x width + Tc, plus Tw for a one-byte space)
// x Th along the text matrix; origins in device space; TJ numbers move the
// point by -t/1000 x size, unscaled.
TEST(PdfTextLayout, GlyphOriginsFollowTheTextState)
{
    struct Case {
        const char* content;
        std::vector<std::pair<double, double>> origins;
    };
    const Case cases[] = {
        {"BT /W 12 Tf 100 70 Td (A) Tj ET", {{100, 70}}},
        // (0.5 x 10 + 1) x 0.5 = 3 per glyph.
        {"BT /W 10 Tf 1 Tc 50 Tz (AB) Tj ET", {{0, 0}, {3, 0}}},
        // Tw for the one-byte space only: 250 x 10 / 1000 + 4.
        {"BT /W 10 Tf 4 Tw (A B) Tj ET", {{0, 0}, {5, 0}, {11.5, 0}}},
        // Two-byte code 0x0020 gets no word spacing: 1000 x 10 / 1000.
        {"BT /C 10 Tf 4 Tw <00200020> Tj ET", {{0, 0}, {10, 0}}},
        // [(A) -500 (B)] with 10 points: B 5 further than A's end, also at 50 %.
        {"BT /W 10 Tf [(A) -500 (B)] TJ ET", {{0, 0}, {10, 0}}},
        {"BT /W 10 Tf 50 Tz [(A) -500 (B)] TJ ET", {{0, 0}, {7.5, 0}}},
        // A second number in a row adds to the first move here (the point moves).
        {"BT /W 10 Tf [(A) -100 -200 (B)] TJ ET", {{0, 0}, {8, 0}}},
        {"BT /W 10 Tf 2 0 0 2 10 20 Tm (AA) Tj ET", {{10, 20}, {20, 20}}},
        {"2 0 0 2 5 5 cm BT /W 10 Tf 3 Ts (A) Tj ET", {{5, 11}}},
        {"BT /W 10 Tf 0 1 -1 0 50 50 Tm (AA) Tj ET", {{50, 50}, {50, 55}}},
        // Leading: T*, ' and " move down; TD sets it.
        {"BT /W 10 Tf 12 TL 0 50 Td (A) Tj T* (A) Tj (A) ' ET", {{0, 50}, {0, 38}, {0, 26}}},
        {"BT /W 10 Tf 10 -14 TD (A) Tj T* (A) Tj ET", {{10, -14}, {10, -28}}},
        {"BT /W 10 Tf 10 TL 2 1 (AA) \" ET", {{0, -10}, {6, -10}}},
        // Text values of the state reach the next BT; Tz and Ts are kept from the last ET.
        {"BT 50 Tz ET BT /W 10 Tf (AA) Tj ET", {{0, 0}, {2.5, 0}}},
        {"BT 2 Tc ET BT /W 10 Tf (AA) Tj ET", {{0, 0}, {7, 0}}},
        // Operators outside a text object do nothing.
        {"12 TL 5 5 Td BT /W 10 Tf T* (A) Tj ET", {{0, 0}}},
        {"/W 10 Tf (A) Tj BT (A) Tj ET", {{0, 0}}},
        {"BT (A) Tj [(A)] TJ ET", {}},
        {"BT /Missing 10 Tf (A) Tj ET", {}},
    };
    for (const Case& c : cases) {
        TextDoc doc(c.content);
        const auto origins = doc.Origins();
        ASSERT_EQ(origins.size(), c.origins.size()) << c.content;
        for (size_t i = 0; i < origins.size(); ++i) {
            EXPECT_NEAR(origins[i].first, c.origins[i].first, 1e-9) << c.content << " #" << i;
            EXPECT_NEAR(origins[i].second, c.origins[i].second, 1e-9) << c.content << " #" << i;
        }
    }
}

TEST(PdfTextLayout, VerticalFontsAdvanceDownAndAddSpacingToY)
{
    // Vertical: advance -1000, origin offset (500, 880) for a 1000-wide glyph.
    TextDoc doc("BT /V 10 Tf 2 Tc 50 Tz 100 100 Td <00410042> Tj ET");
    const auto runs = doc.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->vertical, 1);
    const CSLGlyphRecord* first = runs[0]->glyphs;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_NEAR(first->x, 95, 1e-9);
    EXPECT_NEAR(first->y, 91.2, 1e-9);
    // ay = 10 x -1 + 2; Th does not touch it.
    EXPECT_NEAR(first->next->y - first->y, -8, 1e-9);
    EXPECT_NEAR(first->next->x, first->x, 1e-9);
    EXPECT_EQ(first->wy, -1000);
    EXPECT_EQ(first->vy, 880);
}

TEST(PdfTextLayout, RunRecordsCarryTextFontsColoursAndBoxes)
{
    TextDoc doc("1 0 0 rg 3 w BT /H 10 Tf 2 Tr 20 30 Td (Hi!) Tj () Tj ET "
                "BT /D 10 Tf 2 0 0 1 20 30 Tm (A B) Tj ET");
    const auto runs = doc.Runs();
    ASSERT_EQ(runs.size(), 2u);  // an empty string makes no record
    const CSLTextRunRecord& run = *runs[0];
    EXPECT_EQ(run.text, u"Hi!");
    EXPECT_EQ(run.baseName, "Helvetica");
    EXPECT_EQ(run.fillColor, 255u);
    EXPECT_EQ(run.fill[0], 255);
    EXPECT_EQ(run.renderMode, 2);
    EXPECT_EQ(run.lineWidth, 3);
    EXPECT_EQ(run.fontSizeX, 10);
    EXPECT_EQ(run.fontSizeY, 10);
    ASSERT_NE(run.glyphs, nullptr);
    EXPECT_EQ(run.glyphs->name, u"H");
    // Boxes: x from the origin over the advance, y from descent to ascent,
    // scaled by the device sizes (20 wide, 10 high here); the run box
    // encloses them.
    const CSLTextRunRecord& boxed = *runs[1];
    EXPECT_EQ(boxed.text, u"A B");
    EXPECT_EQ(boxed.fontSizeX, 20);
    const double want[3][4] = {{20, 38, 30, 28}, {30, 38, 35, 28}, {35, 38, 45, 28}};
    int32_t count = 0;
    for (const CSLGlyphRecord* glyph = boxed.glyphs; glyph != nullptr && count < 3; glyph = glyph->next, ++count)
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(glyph->box[i], want[count][i], 1e-9) << count << " " << i;
    EXPECT_EQ(count, 3);
    const double runBox[4] = {20, 38, 45, 28};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(boxed.box[i], runBox[i], 1e-9);
}

TEST(PdfTextLayout, TextModesRecordInTextObjectsAndRuns)
{
    // The data mode records the string in the text object and as a run, from one point.
    TextDoc doc("BT /W 10 Tf 5 5 Td (AB) Tj (A) Tj ET");
    const auto origins = doc.Origins(RUN_DATA_OBJECTS);
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_NEAR(origins[1].first, 10, 1e-9);
    EXPECT_NEAR(origins[2].first, 15, 1e-9);
    // The capture mode places the same glyphs; its handlers keep the state's font.
    TextDoc capture("BT /W 12 Tf 3 TL 10 10 Td (AB) Tj [(A) 100 (B)] TJ ET");
    CSLContentStream interpreter;
    ASSERT_TRUE(capture.Run(interpreter, RUN_TEXT_CAPTURE));
    ASSERT_NE(interpreter.GetState()->GetFont(), nullptr);
    EXPECT_EQ(interpreter.GetState()->GetFont()->GetBaseName(), "Plain");
    EXPECT_EQ(interpreter.GetState()->leading, 3);
    EXPECT_EQ(interpreter.GetCurrentText(), nullptr);
}

TEST(PdfTextObjects, DisplayRunsEmitAnObjectPerShowAndCarryTheState)
{
    TextDoc doc("BT /W 10 Tf 3 Tr 7 Tc 20 30 Td (AB) Tj [(A) -100 -200 (B)] TJ () Tj ET BT 50 Tz ET BT ET");
    CSLContentStream interpreter;
    Entries entries;
    ASSERT_TRUE(doc.Run(interpreter, RUN_DISPLAY, &entries));
    const auto texts = entries.Texts();
    // Tj, TJ and the empty Tj emit one object each, ET the last; two more blocks.
    ASSERT_EQ(texts.size(), 6u);
    ASSERT_EQ(texts[0]->Strings().size(), 1u);
    EXPECT_EQ(texts[0]->Strings()[0].bytes, "AB");
    EXPECT_EQ(texts[0]->Strings()[0].startX, 20);
    EXPECT_EQ(texts[0]->renderMode, 3);
    EXPECT_EQ(texts[0]->charSpacing, 7);
    // Its box: origin to advance (with Tc), 0.2 and 0.8 of the size without font metrics.
    double box[4];
    texts[0]->GetLocalBox(box, nullptr);
    const double want[4] = {20, 38, 44, 28};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], want[i], 1e-9) << i;
    // The TJ object: B takes the second number only, -200.
    ASSERT_EQ(texts[1]->Strings().size(), 2u);
    EXPECT_EQ(texts[1]->Strings()[1].adjustment, -200);
    EXPECT_NEAR(texts[1]->Strings()[0].startX, 20 + 2 * (5 + 7), 1e-9);
    EXPECT_NEAR(texts[1]->Strings()[1].startX, 20 + 3 * (5 + 7) + 2, 1e-9);
    EXPECT_TRUE(texts[2]->Strings().empty());
    EXPECT_TRUE(texts[3]->Strings().empty());
    EXPECT_EQ(texts[3]->appliesClip, 0);
    // 50 Tz before ET reaches the next block.
    EXPECT_EQ(texts[5]->horizScale, 0.5);
    for (const CSLDisplayItem& item : entries.items)
        EXPECT_NE(item.state, nullptr);
}

TEST(PdfTextObjects, ClipModesAndStateChecks)
{
    TextDoc doc("BT /W 10 Tf 7 Tr (A) Tj ET 3 Tr BT ET");
    CSLContentStream interpreter;
    Entries entries;
    ASSERT_TRUE(doc.Run(interpreter, RUN_DISPLAY, &entries));
    const auto texts = entries.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1]->appliesClip, 1);  // the object ET ends
    EXPECT_EQ(texts[0]->GetClip(), texts[1]->GetClip());
    EXPECT_NE(texts[0]->GetClip(), nullptr);
    // 3 Tr before BT is kept in the state and reaches the next text object.
    EXPECT_EQ(texts[2]->renderMode, 3);
    EXPECT_NE(texts[2]->GetClip(), texts[0]->GetClip());
}

TEST(PdfTextObjects, SymbolFontNamesAndCjkTest)
{
    EXPECT_FALSE(CSLTextObject::IsNonSymbolFontName("Wingdings 2"));
    EXPECT_FALSE(CSLTextObject::IsNonSymbolFontName("ABCDEF+SymbolMT"));
    EXPECT_TRUE(CSLTextObject::IsNonSymbolFontName("SimSun"));
    CSLTextObject text;
    EXPECT_TRUE(text.IsCJKGlyph(0x4E2D, 0));
    EXPECT_TRUE(text.IsCJKGlyph(0x41, 0x1000));
    EXPECT_FALSE(text.IsCJKGlyph(0x41, 0x41));
    text.noBig5 = 1;
    EXPECT_FALSE(text.IsCJKGlyph(0x4E2D, 0));
    // ApplyAdjustment goes through the text matrix's linear part.
    text.SetTextMatrix(0, 2, -2, 0, 100, 100);
    text.ApplyAdjustment(3, false);
    EXPECT_NEAR(text.positionX, 100, 1e-12);
    EXPECT_NEAR(text.positionY, 106, 1e-12);
    text.ApplyAdjustment(3, true);
    EXPECT_NEAR(text.positionX, 94, 1e-12);
    CPdfPaintInfo paint;
    paint.x = 1;
    paint.y = 2;
    const double turn[6] = {0, 1, -1, 0, 10, 20};
    CSLTextObject::MapPaintOrigin(&paint, turn);
    EXPECT_EQ(paint.x, 8);
    EXPECT_EQ(paint.y, 21);
    CPdfFontInfo info;
    CSLTextObject::FoldDeviceMatrix(&info, 2, 0.5, 0.25, 3);
    EXPECT_EQ(info.horizontalScale, 2);
    EXPECT_EQ(info.skewX, 0.5);
    EXPECT_EQ(info.verticalScale, 3);
}

// Hostile strings: decoders that stop, huge sizes and odd matrices end
// without a crash, and a glyph always moves the string on.
TEST(PdfTextLayout, OddInputsEndCleanly)
{
    const char* contents[] = {
        "BT /C 10 Tf <00> Tj <0041 00> Tj ET",
        "BT /W 1e300 Tf 1e300 Tc (AAAA) Tj ET",
        "BT /W 10 Tf 0 0 0 0 0 0 Tm (AB) Tj [(A) 1e308 (B)] TJ ET",
        "BT /W -10 Tf [(A) -500 (B)] TJ 1 2 3 \" ET ET ET",
        "BT BT /W 10 Tf (A) Tj ET",
    };
    for (const char* content : contents) {
        for (int32_t mode : {0, 1, 2, 4}) {
            TextDoc doc(content);
            CSLContentStream interpreter;
            CPdfTextRunList list;
            interpreter.SetTextRunList(&list);
            Entries entries;
            EXPECT_TRUE(doc.Run(interpreter, mode, mode == 0 ? &entries : nullptr)) << content;
            for (CSLTextObject* text : entries.Texts()) {
                double box[4];
                text->GetLocalBox(box, nullptr);
            }
        }
    }
}

TEST(PdfTextObjects, DecodeGlyphFillsThePaintRecordAndMovesThePoint)
{
    TextDoc doc("");
    CHULObjectHandle dict;
    doc.doc.doc.GetXRef()->FetchObject(&dict, 6, 0);
    CPDFFont* font = PdfCreateFont(doc.doc.doc.GetXRef(), "W", nullptr, 0, dict, dict, false);
    ASSERT_NE(font, nullptr);
    CSLTextObject text;
    EXPECT_EQ(text.DecodeGlyph(nullptr, reinterpret_cast<const uint8_t*>("A"), 1, nullptr, nullptr), -1);
    text.SetFont(font, 10);
    font->Release();
    text.SetTextMatrix(1, 0, 0, 1, 3, 4);
    CSLState state;
    state.SetCTM(2, 0, 0, 2, 100, 0);
    CPdfPaintInfo paint;
    std::string name;
    const auto* bytes = reinterpret_cast<const uint8_t*>("AB");
    ASSERT_EQ(text.DecodeGlyph(&state, bytes, 2, &paint, &name), 1);
    EXPECT_EQ(paint.code, 65u);
    EXPECT_EQ(paint.unicode[0], U'A');
    EXPECT_EQ(paint.name, "A");
    EXPECT_EQ(name, "Plain");
    EXPECT_EQ(paint.x, 106);  // (3, 4) through the state's matrix
    EXPECT_EQ(paint.y, 8);
    EXPECT_EQ(text.positionX, 8);
    ASSERT_EQ(text.DecodeGlyph(&state, bytes + 1, 1, &paint, &name), 1);
    EXPECT_EQ(paint.x, 116);
    EXPECT_EQ(text.DecodeGlyph(&state, bytes, 0, &paint, &name), 0);
}

// A font with a legacy GBK name that decodes through its CMap keeps its text
// and advances.
TEST(PdfTextLayout, LegacyGbkNamesThatDecodeKeepTheirText)
{
    TextDoc doc("BT /G 24 Tf 50 100 Td <C4E3BAC3CAC0BDE7> Tj ET");
    const auto runs = doc.Runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0]->text, u"\u4f60\u597d\u4e16\u754c");
    std::vector<double> xs;
    for (const CSLGlyphRecord* glyph = runs[0]->glyphs; glyph != nullptr; glyph = glyph->next)
        xs.push_back(glyph->x);
    EXPECT_EQ(xs, (std::vector<double>{50, 74, 98, 122}));
}

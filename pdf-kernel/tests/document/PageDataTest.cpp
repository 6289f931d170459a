// The pixels of the page data's image records and the release of a parse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/PdfDib.h"

namespace {

std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 2 x 2 RGB image (red, green / blue, white) drawn twice, and an inline
// 3 x 1 gray image of 8 bits.
std::string ImagePage()
{
    const std::string rgb("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                         "/Resources << /XObject << /Im0 5 0 R >> >> >>"},
                     {4, Stream("", "q 20 0 0 20 10 10 cm /Im0 Do Q q 10 0 0 10 50 50 cm /Im0 Do Q "
                                    "q 30 0 0 10 10 70 cm BI /W 3 /H 1 /CS /G /BPC 8 ID \x10\x80\xF0 EI Q")},
                     {5, Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8",
                                rgb)}},
                    "/Root 1 0 R");
}

// Page 1 shows long runs in two colours, a clipping run and spaced text;
// page 2 short runs at another size.
std::string TextPages()
{
    const std::string font = "/Font << /F1 6 0 R >>";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Resources << " +
                             font + " >> >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R /Resources << " +
                             font + " >> >>"},
                     {5, Stream("", "BT /F1 12 Tf 10 250 Td (braces { } _ ' \\( \\) of long glyph names) Tj "
                                    "1 0 0 rg [(Kerned)-250(text)] TJ ET q BT 7 Tr /F1 20 Tf 10 200 Td (Clip) Tj ET "
                                    "0 0 1 RG 10 10 100 100 re f Q BT /F1 9 Tf 2 Tc 3 Tw 80 Tz 10 100 Td (a b c) Tj ET")},
                     {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                     {7, Stream("", "BT /F1 30 Tf 50 50 Td (x) Tj (yz) Tj ET")}},
                    "/Root 1 0 R");
}

// Every value of a parse's text records and their state records.
std::string DescribeText(const CHULDataObjs& objects)
{
    std::ostringstream out;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        const HUL_DATA_OBJ* object = objects.GetAt(i);
        if (object->kind != HUL_DATA_TEXT)
            continue;
        const auto& text = *static_cast<const HUL_DATA_TEXT_OBJ*>(object);
        out << i << ": " << text.origin[0] << " " << text.origin[1];
        for (double v : text.box)
            out << " " << v;
        for (double v : text.ctm)
            out << " " << v;
        out << " patterns " << (text.fillPattern != nullptr) << (text.strokePattern != nullptr);
        if (const HUL_DATA_STATE* state = text.state) {
            out << " state " << state->fill[0] << state->fill[2] << state->stroke[2] << " " << state->lineWidth
                << " clip " << (state->clip ? state->clip->kind : 0);
        }
        out << " text " << std::string(text.text.begin(), text.text.end()) << " face "
            << std::string(text.faceName.begin(), text.faceName.end()) << " font " << text.fontObjectNumber;
        for (int32_t v : text.fill)
            out << " " << v;
        for (int32_t v : text.stroke)
            out << " " << v;
        out << " " << text.renderMode << text.vertical << text.bold << " " << text.fontSizeX << " "
            << text.fontSizeY << " " << text.charSpacing << " " << text.wordSpacing << "\n";
        for (const HUL_DATA_GLYPH& glyph : text.glyphs) {
            out << "  " << glyph.code;
            for (uint32_t v : glyph.unicode)
                out << " " << v;
            out << " " << glyph.glyphId << " " << std::string(glyph.name.begin(), glyph.name.end()) << " "
                << glyph.x << " " << glyph.y;
            for (double v : glyph.box)
                out << " " << v;
            out << " " << glyph.wx << " " << glyph.wy << " " << glyph.vx << " " << glyph.vy << "\n";
        }
    }
    return out.str();
}

std::string ParsedText(CDLDoc& doc, int32_t number)
{
    CHULDataObjs objects;
    CDLPage* page = doc.GetPage(number);
    if (page == nullptr || !page->GetPageData(&objects, nullptr, nullptr))
        return "no parse";
    std::string text = DescribeText(objects);
    page->ReleasePageData();
    return text;
}

PdfDibHeader HeaderOf(const std::vector<uint8_t>& bytes)
{
    PdfDibHeader header;
    if (bytes.size() >= sizeof header)
        std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

}  // namespace

TEST(PdfPageData, ImageRecordsCarryTheirPixelsBottomRowFirst)
{
    MemoryDoc doc(ImagePage());
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPage(1);
    CHULDataObjs objects;
    CHULFontResMap fonts;
    CHULImageResMap images;
    ASSERT_TRUE(page->GetPageData(&objects, &fonts, &images));
    ASSERT_EQ(images.GetCount(), 1);  // one record for the image drawn twice
    const HUL_DATA_IMAGEDATA* image = images.Find(5);
    ASSERT_NE(image, nullptr);
    const PdfDibHeader header = HeaderOf(image->header);
    EXPECT_EQ(header.width, 2);
    EXPECT_EQ(header.height, 2);
    ASSERT_EQ(header.bitCount, 24);
    EXPECT_EQ(image->header.size(), sizeof(PdfDibHeader));
    // Rows of 8 bytes (6 padded), the bottom row (blue, white) first, B G R.
    ASSERT_EQ(image->bitsSize, 16u);
    const std::vector<uint8_t> expected = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(image->bits.begin(), image->bits.begin() + 6),
              std::vector<uint8_t>(expected.begin(), expected.begin() + 6));
    EXPECT_EQ(std::vector<uint8_t>(image->bits.begin() + 8, image->bits.begin() + 14),
              std::vector<uint8_t>(expected.begin() + 8, expected.begin() + 14));

    std::vector<const HUL_DATA_IMAGE_OBJ*> records;
    for (int32_t i = 0; i < objects.GetCount(); ++i)
        if (objects.GetAt(i)->kind == HUL_DATA_IMAGE)
            records.push_back(static_cast<const HUL_DATA_IMAGE_OBJ*>(objects.GetAt(i)));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_TRUE(records[0]->bits.empty());  // indirect images keep theirs in the image record
    const HUL_DATA_IMAGE_OBJ& inlined = *records[2];
    EXPECT_EQ(inlined.objectNumber, -1);
    const PdfDibHeader inlineHeader = HeaderOf(inlined.header);
    EXPECT_EQ(inlineHeader.width, 3);
    ASSERT_GT(inlined.header.size(), sizeof(PdfDibHeader));
    ASSERT_EQ(inlined.header.size(), sizeof(PdfDibHeader) + 4 * size_t(DibPaletteCount(&inlineHeader)));
    ASSERT_EQ(inlined.bits.size(), 4u);
    // Each sample through the palette gives its own gray.
    for (int x = 0; x < 3; ++x) {
        const uint8_t* entry = inlined.header.data() + sizeof(PdfDibHeader) + 4 * inlined.bits[size_t(x)];
        EXPECT_EQ(entry[0], (std::vector<int>{0x10, 0x80, 0xF0})[size_t(x)]) << x;
    }
}

TEST(PdfPageData, ReleasedRecordsAreMadeAgainByTheNextParse)
{
    MemoryDoc doc(ImagePage());
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPage(1);
    CHULDataObjs objects;
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    const int32_t count = objects.GetCount();
    EXPECT_GT(count, 0);
    page->ReleasePageData();
    page->ReleasePageData();  // twice is harmless
    CHULImageResMap images;
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, &images));
    EXPECT_EQ(objects.GetCount(), count);
    EXPECT_EQ(images.GetCount(), 1);
}

TEST(PdfPageData, TextRecordsReadTheSameWhenEarlierPagesRecordsAreReused)
{
    const std::string bytes = TextPages();
    MemoryDoc first(bytes), second(bytes), reading(bytes);
    ASSERT_TRUE(first.opened && second.opened && reading.opened);
    const std::string page1 = ParsedText(first.doc, 1);
    const std::string page2 = ParsedText(second.doc, 2);
    ASSERT_NE(page1.find("Kerned"), std::string::npos);
    ASSERT_NE(page2.find("yz"), std::string::npos);
    // One document parses the pages in turn; each parse takes the records
    // the one before released.
    EXPECT_EQ(ParsedText(reading.doc, 1), page1);
    EXPECT_EQ(ParsedText(reading.doc, 2), page2);
    EXPECT_EQ(ParsedText(reading.doc, 1), page1);
    EXPECT_EQ(ParsedText(reading.doc, 2), page2);
}

// A run whose glyphs all fall out (Type 3 codes without a procedure) gives
// its record back: the record the next run takes holds that run's text and
// values alone, on a fresh document and after another page's records.
TEST(PdfPageData, ARunWithoutGlyphsLeavesNothingToTheRunAfterIt)
{
    const std::string glyph = Stream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
    const std::string type3 =
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
        "/CharProcs << /a 9 0 R >> /Encoding << /Type /Encoding /Differences [97 /a /b] >> "
        "/FirstChar 97 /LastChar 98 /Widths [1000 1000] >>";
    const std::string fonts = "/Font << /F1 6 0 R /T3 8 0 R >>";
    const std::string bytes =
        BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Resources << " +
                          fonts + " >> >>"},
                  {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R /Resources << " +
                          fonts + " >> >>"},
                  {5, Stream("", "BT /F1 12 Tf 10 250 Td (a first page of long runs) Tj (and more of them) Tj ET")},
                  {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                  {7, Stream("", "BT /T3 10 Tf 10 10 Td (bbbbbbbbbbbb) Tj (ab) Tj (b) Tj /F1 10 Tf (c) Tj ET")},
                  {8, type3},
                  {9, glyph}},
                 "/Root 1 0 R");
    MemoryDoc fresh(bytes), reading(bytes);
    ASSERT_TRUE(fresh.opened && reading.opened);
    const std::string alone = ParsedText(fresh.doc, 2);
    // Two records: "a" of the Type 3 font, then "c".
    ASSERT_NE(alone.find(" text a face"), std::string::npos) << alone;
    ASSERT_NE(alone.find(" text c face"), std::string::npos) << alone;
    EXPECT_EQ(alone.find(" text b"), std::string::npos) << alone;
    EXPECT_EQ(alone.find("long"), std::string::npos) << alone;
    ASSERT_NE(ParsedText(reading.doc, 1).find("long runs"), std::string::npos);
    EXPECT_EQ(ParsedText(reading.doc, 2), alone);
}

namespace {

// The fill and stroke colours of a parse's path records, forms' own in place.
void PathColours(const CHULDataObjs& objects, std::ostringstream& out)
{
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        const HUL_DATA_OBJ* object = objects.GetAt(i);
        if (object->kind == HUL_DATA_FORM) {
            out << "form [ ";
            PathColours(static_cast<const HUL_DATA_FORM_OBJ*>(object)->objects, out);
            out << "] ";
        } else if (object->kind == HUL_DATA_PATH && object->state != nullptr) {
            const HUL_DATA_STATE& state = *object->state;
            out << state.fill[0] << "," << state.fill[1] << "," << state.fill[2] << "/" << state.stroke[0] << ","
                << state.stroke[1] << "," << state.stroke[2] << " ";
        }
    }
}

}  // namespace

// The device colour operators set the document's device spaces, on the
// page and in a form, on every run; a ColorSpace entry that takes a device
// space's name does not change them.
TEST(PdfPageData, DeviceColourOperatorsSetTheDocumentsDeviceSpaces)
{
    const std::string renamed = "/ColorSpace << /DeviceGray /DeviceRGB /DeviceCMYK /DeviceGray >> ";
    const std::string content = "0.5 g 0.25 G 0 0 10 10 re B /X Do 1 0 0 0 k 0 0 0 1 K 20 20 5 5 re B "
                                "0.5 g 0 0 1 rg 30 30 5 5 re f";
    const std::string formContent = "0.5 g 0.25 G 0 0 10 10 re B 0 1 0 0 k 40 40 5 5 re f";
    // Gray, then CMYK through the document's table, then RGB.
    const char* colours = "127,127,127/63,63,63 form [ 127,127,127/63,63,63 236,0,139/63,63,63 ] "
                          "0,172,239/35,31,32 0,0,255/35,31,32 ";
    struct Case {
        const char* label;
        std::string pageResources;
        std::string formResources;  // empty: the form has no Resources entry
    };
    const Case cases[] = {
        {"no entries", "", ""},
        {"the page's entries", renamed, ""},
        {"a form's own entries", "", "/Resources << " + renamed + ">>"},
        {"a form's resources without colour spaces", renamed, "/Resources << /ProcSet [/PDF] >>"},
    };
    for (const Case& c : cases) {
        const std::string bytes = BuildPdf(
            {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
             {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << " +
                     c.pageResources + "/XObject << /X 5 0 R >> >> >>"},
             {4, Stream("", content)},
             {5, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] " + c.formResources, formContent)}},
            "/Root 1 0 R");
        MemoryDoc doc(bytes);
        ASSERT_TRUE(doc.opened) << c.label;
        CDLPage* page = doc.doc.GetPage(1);
        // Twice: what a run kept ends with it.
        for (int run = 0; run < 2; ++run) {
            CHULDataObjs objects;
            ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr)) << c.label;
            std::ostringstream made;
            PathColours(objects, made);
            EXPECT_EQ(made.str(), colours) << c.label << ", run " << run;
            page->ReleasePageData();
        }
    }
}

// A glyph entry views its font's own name of the code: the names read the
// same while the records live, after other pages of the document (and of
// another document, whose parses take records given back) were parsed.
TEST(PdfPageData, GlyphNamesAreTheirFontsOwnWhileTheRecordsLive)
{
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                             "/Differences [97 /quoteright /a_glyph_name_longer_than_a_short_string /c.alt] >> >>";
    const std::string resources = "/Resources << /Font << /F1 6 0 R >> >>";
    const std::string bytes =
        BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                  {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                  {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R " + resources + " >>"},
                  {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R " + resources + " >>"},
                  {5, Stream("", "BT /F1 12 Tf 10 250 Td (abcd) Tj ET")},
                  {6, font},
                  {7, Stream("", "BT /F1 30 Tf 50 50 Td (cab) Tj (dd) Tj ET")}},
                 "/Root 1 0 R");
    auto names = [](const CHULDataObjs& objects) {
        std::vector<std::u16string> out;
        for (int32_t i = 0; i < objects.GetCount(); ++i)
            if (const HUL_DATA_OBJ* object = objects.GetAt(i); object->kind == HUL_DATA_TEXT)
                for (const HUL_DATA_GLYPH& glyph : static_cast<const HUL_DATA_TEXT_OBJ*>(object)->glyphs)
                    out.emplace_back(glyph.name);
        return out;
    };
    const std::u16string a = u"quoteright", b = u"a_glyph_name_longer_than_a_short_string", c = u"c.alt", d = u"d";
    MemoryDoc doc(bytes), other(bytes);
    ASSERT_TRUE(doc.opened && other.opened);
    CHULDataObjs first, second, elsewhere;
    CDLPage* page1 = doc.doc.GetPage(1);
    CDLPage* page2 = doc.doc.GetPage(2);
    ASSERT_TRUE(page1 && page2);
    ASSERT_TRUE(page1->GetPageData(&first, nullptr, nullptr));
    const std::vector<std::u16string> expected1 = {a, b, c, d};
    EXPECT_EQ(names(first), expected1);
    ASSERT_TRUE(page2->GetPageData(&second, nullptr, nullptr));
    page2->ReleasePageData();
    ASSERT_TRUE(page2->GetPageData(&second, nullptr, nullptr));
    CDLPage* otherPage = other.doc.GetPage(2);
    ASSERT_TRUE(otherPage && otherPage->GetPageData(&elsewhere, nullptr, nullptr));
    const std::vector<std::u16string> expected2 = {c, a, b, d, d};
    EXPECT_EQ(names(first), expected1);
    EXPECT_EQ(names(second), expected2);
    EXPECT_EQ(names(elsewhere), expected2);
    otherPage->ReleasePageData();
    page2->ReleasePageData();
    EXPECT_EQ(names(first), expected1);
    page1->ReleasePageData();
}

// A code's box is kept once per font, in glyph space: each show places it
// at its own size and origin, on the page that asked first and on the next,
// as a document asking for that show alone places it.
TEST(PdfPageData, AKeptGlyphBoxIsPlacedAtEachShowsSize)
{
    const std::string font = "/Font << /F1 6 0 R >>";
    std::string widths;
    for (int code = 66; code < 103; ++code)
        widths += " 500";
    auto pages = [&](const std::string& first, const std::string& second) {
        return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                         {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                         {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 5 0 R /Resources << " +
                                 font + " >> >>"},
                         {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R /Resources << " +
                                 font + " >> >>"},
                         {5, Stream("", first)},
                         {6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 103 "
                             "/Widths [667 " + widths + " 556] /FontDescriptor << /Type /FontDescriptor "
                             "/FontName /Helvetica /Flags 32 /Ascent 718 /Descent -207 >> >>"},
                         {7, Stream("", second)}},
                        "/Root 1 0 R");
    };
    // Each glyph's box less its origin.
    auto boxes = [](CDLDoc& doc, int32_t number) {
        std::vector<std::vector<double>> out;
        CHULDataObjs objects;
        CDLPage* page = doc.GetPage(number);
        if (page == nullptr || !page->GetPageData(&objects, nullptr, nullptr))
            return out;
        for (int32_t i = 0; i < objects.GetCount(); ++i)
            if (const HUL_DATA_OBJ* object = objects.GetAt(i); object->kind == HUL_DATA_TEXT)
                for (const HUL_DATA_GLYPH& g : static_cast<const HUL_DATA_TEXT_OBJ*>(object)->glyphs)
                    out.push_back({g.box[0] - g.x, g.box[1] - g.y, g.box[2] - g.x, g.box[3] - g.y});
        page->ReleasePageData();
        return out;
    };
    const std::string small = "BT /F1 10 Tf 10 250 Td (AgA) Tj ET", large = "BT /F1 25 Tf 40 100 Td (gA) Tj ET",
                      turned = "BT /F1 40 Tf 0 1 -1 0 200 20 Tm (Ag) Tj ET";
    MemoryDoc both(pages(small + " " + large, turned)), alone(pages(large, small)), turnedAlone(pages(turned, large));
    ASSERT_TRUE(both.opened && alone.opened && turnedAlone.opened);
    const auto first = boxes(both.doc, 1), second = boxes(both.doc, 2);
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 2u);
    // A at 10 and at 25, g at 10 and at 25: the same box scaled by the sizes.
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(first[4][k], first[0][k] * 2.5, 1e-9) << k;
        EXPECT_NEAR(first[3][k], first[1][k] * 2.5, 1e-9) << k;
        EXPECT_EQ(first[2][k], first[0][k]) << k;
    }
    EXPECT_NE(first[0], first[1]);
    // As a document whose first ask is that show.
    EXPECT_EQ(boxes(alone.doc, 1), (std::vector<std::vector<double>>{first[3], first[4]}));
    EXPECT_EQ(boxes(turnedAlone.doc, 1), second);
    // Turned a quarter: the box of A at 40 is that at 10, four times, its
    // width and height exchanged.
    EXPECT_NEAR(std::fabs(second[0][2] - second[0][0]), std::fabs(first[0][3] - first[0][1]) * 4, 1e-9);
    EXPECT_NEAR(std::fabs(second[0][3] - second[0][1]), std::fabs(first[0][2] - first[0][0]) * 4, 1e-9);
    EXPECT_GT(std::fabs(first[0][2] - first[0][0]), 0.0);
}

// The document's font-embedding registry as page data parses fill it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "PdfTestSupport.h"
#include "hul/HULKernel.h"

namespace {

std::string Stream(const std::string& data, const std::string& entries = "")
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

constexpr const char* kTrueTypeFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Page 1 shows "BA", then a form drawn twice shows "AC"; page 2 shows "CD"
// and, in a font without a program (no glyph ids, so not registered), "Z".
// F1 embeds the TrueType program given.
std::string TwoPages(const std::string& program)
{
    const std::string font = "/Font << /F1 6 0 R /F2 7 0 R >>";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                         "/Resources << " + font + " /XObject << /Fm 5 0 R >> >> >>"},
                     {4, Stream("BT /F1 12 Tf 10 150 Td (BA) Tj ET q /Fm Do Q q 1 0 0 1 0 50 cm /Fm Do Q")},
                     {5, Stream("BT /F1 12 Tf 10 20 Td (AC) Tj ET",
                                "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << " + font + " >>")},
                     {6, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
                         "/Encoding /WinAnsiEncoding /FontDescriptor 10 0 R >>"},
                     {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
                     {8, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 9 0 R "
                         "/Resources << " + font + " >> >>"},
                     {9, Stream("BT /F1 12 Tf 10 150 Td (CD) Tj /F2 12 Tf (Z) Tj ET")},
                     {10, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                          "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 11 0 R >>"},
                     {11, Stream(program)}},
                    "/Root 1 0 R");
}

// One page showing "AB" in F1, a TrueType font whose FontFile2 is the
// program given, deflated; `otherFile` (when not empty) is a FontFile of the
// same descriptor as well, which the page's font loads first.
std::string OnePageDeflated(const std::string& program, const std::string& otherFile)
{
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(program.size())));
    uLongf size = static_cast<uLongf>(packed.size());
    EXPECT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(program.data()),
                        static_cast<uLong>(program.size()), 9),
              Z_OK);
    const std::string deflated(packed.begin(), packed.begin() + static_cast<long>(size));
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
            "/Resources << /Font << /F1 6 0 R >> >> >>"},
        {4, Stream("BT /F1 12 Tf 10 150 Td (AB) Tj ET")},
        {6, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 /LastChar 126 "
            "/Encoding /WinAnsiEncoding /FontDescriptor 10 0 R >>"},
        {10, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
             "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 11 0 R" +
                 std::string(otherFile.empty() ? "" : " /FontFile 12 0 R") + " >>"},
        {11, Stream(deflated, "/Filter /FlateDecode")}};
    if (!otherFile.empty())
        objects.push_back({12, Stream(otherFile)});
    return BuildPdf(objects, "/Root 1 0 R");
}

std::u32string Characters(const std::vector<HUL_DATA_FONT_GLYPH>& glyphs)
{
    std::u32string out;
    for (const HUL_DATA_FONT_GLYPH& glyph : glyphs)
        out.push_back(glyph.unicode);
    return out;
}

}  // namespace

TEST(PdfFontRegistry, GlyphsOfEveryParsedPageAreListedOncePerFontInFirstUseOrder)
{
    // The font manager gives fonts without a program their installed faces.
    std::ifstream file(kTrueTypeFile, std::ios::binary);
    if (!file)
        GTEST_SKIP() << kTrueTypeFile << " missing (fonts-dejavu-core)";
    const std::string program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(HUL_Initialize(nullptr, nullptr), 0);
    MemoryDoc doc(TwoPages(program));
    ASSERT_TRUE(doc.opened);
    std::vector<HUL_DATA_FONT_GLYPH> glyphs;
    EXPECT_FALSE(doc.doc.GetRegisteredGlyphs(6, &glyphs));  // nothing parsed yet
    CHULDataObjs objects;
    ASSERT_TRUE(doc.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    ASSERT_TRUE(doc.doc.GetRegisteredGlyphs(6, &glyphs));
    EXPECT_EQ(Characters(glyphs), U"BAC");
    // A page parsed again adds nothing; the next page adds its new glyphs.
    ASSERT_TRUE(doc.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    ASSERT_TRUE(doc.doc.GetPage(2)->GetPageData(&objects, nullptr, nullptr));
    ASSERT_TRUE(doc.doc.GetRegisteredGlyphs(6, &glyphs));
    EXPECT_EQ(Characters(glyphs), U"BACD");
    // The program's own glyph ids (DejaVu Sans: A is 36).
    EXPECT_EQ(glyphs[1].glyphId, 36);
    EXPECT_EQ(glyphs[0].glyphId, 37);
    EXPECT_FALSE(doc.doc.GetRegisteredGlyphs(7, &glyphs));

    // The export adds the decoded program and its kind.
    HULEmbedFont font;
    ASSERT_EQ(HUL_GetEmbedFont(&doc.doc, 6, 8 << 20, &font), 1);
    EXPECT_EQ(font.programKind, HUL_FONT_PROGRAM_TRUETYPE);
    EXPECT_EQ(std::string(font.program.begin(), font.program.end()), program);
    EXPECT_EQ(Characters(font.glyphs), U"BACD");
    EXPECT_EQ(HUL_GetEmbedGlyphCount(&doc.doc, 6), 4u);
    // A program beyond the limit is left out; the glyphs stay.
    ASSERT_EQ(HUL_GetEmbedFont(&doc.doc, 6, 1024, &font), 1);
    EXPECT_EQ(font.programKind, 0);
    EXPECT_TRUE(font.program.empty());
    EXPECT_EQ(Characters(font.glyphs), U"BACD");
    // Fonts never shown, and objects that are no font, are not registered.
    EXPECT_EQ(HUL_GetEmbedFont(&doc.doc, 5, 1 << 20, &font), 0);
    EXPECT_TRUE(font.glyphs.empty());
    EXPECT_EQ(HUL_GetEmbedGlyphCount(&doc.doc, 5), 0u);
    EXPECT_EQ(HUL_GetEmbedGlyphCount(nullptr, 6), 0u);
    EXPECT_EQ(HUL_GetEmbedFont(&doc.doc, 0, 1 << 20, &font), 0);
    EXPECT_EQ(HUL_GetEmbedFont(nullptr, 6, 1 << 20, &font), 0);
    // Closing the document forgets the registry.
    doc.doc.Close();
    EXPECT_FALSE(doc.doc.GetRegisteredGlyphs(6, &glyphs));
    HUL_Destroy();
}

// The program the export gives is its chosen stream decoded, the same bytes
// whether a parsed page's font holds that program already (and it is copied)
// or not, and whichever program of the descriptor the page's font loaded.
TEST(PdfFontRegistry, TheExportGivesItsStreamDecodedWhetherOrNotAPageLoadedIt)
{
    std::ifstream trueType(kTrueTypeFile, std::ios::binary);
    std::ifstream type1("/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb", std::ios::binary);
    if (!trueType || !type1)
        GTEST_SKIP() << "DejaVu Sans or cmr10.pfb missing";
    const std::string program((std::istreambuf_iterator<char>(trueType)), std::istreambuf_iterator<char>());
    const std::string other((std::istreambuf_iterator<char>(type1)), std::istreambuf_iterator<char>());
    ASSERT_EQ(HUL_Initialize(nullptr, nullptr), 0);
    for (const std::string& otherFile : {std::string(), other}) {
        SCOPED_TRACE(otherFile.empty() ? "FontFile2 alone" : "FontFile and FontFile2");
        MemoryDoc doc(OnePageDeflated(program, otherFile));
        ASSERT_TRUE(doc.opened);
        std::vector<uint8_t> unparsed;
        ASSERT_EQ(HUL_GetFontProgram(&doc.doc, 6, 8 << 20, &unparsed), HUL_FONT_PROGRAM_TRUETYPE);
        EXPECT_EQ(std::string(unparsed.begin(), unparsed.end()), program);
        CHULDataObjs objects;
        ASSERT_TRUE(doc.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
        HULEmbedFont font;
        ASSERT_EQ(HUL_GetEmbedFont(&doc.doc, 6, 8 << 20, &font), 1);
        EXPECT_EQ(font.programKind, HUL_FONT_PROGRAM_TRUETYPE);
        EXPECT_EQ(std::string(font.program.begin(), font.program.end()), program);
        EXPECT_EQ(Characters(font.glyphs), U"AB");
        // The limit holds for a copied program as for a decoded one.
        std::vector<uint8_t> limited;
        EXPECT_EQ(HUL_GetFontProgram(&doc.doc, 6, static_cast<int64_t>(program.size()) - 1, &limited), 0);
        EXPECT_TRUE(limited.empty());
        EXPECT_EQ(HUL_GetFontProgram(&doc.doc, 6, static_cast<int64_t>(program.size()), &limited),
                  HUL_FONT_PROGRAM_TRUETYPE);
        EXPECT_EQ(limited.size(), program.size());
        doc.doc.Close();
    }
    HUL_Destroy();
}

// The face shared with a caller is the program the parsed page's font holds,
// only when that font loaded the very stream the export names, and it stays
// usable after the document is closed.
TEST(PdfFontRegistry, TheSharedFaceIsTheParsedFontsOwnProgram)
{
    std::ifstream trueType(kTrueTypeFile, std::ios::binary);
    std::ifstream type1("/usr/share/texlive/texmf-dist/fonts/type1/public/amsfonts/cm/cmr10.pfb", std::ios::binary);
    if (!trueType || !type1)
        GTEST_SKIP() << "DejaVu Sans or cmr10.pfb missing";
    const std::string program((std::istreambuf_iterator<char>(trueType)), std::istreambuf_iterator<char>());
    const std::string other((std::istreambuf_iterator<char>(type1)), std::istreambuf_iterator<char>());
    ASSERT_EQ(HUL_Initialize(nullptr, nullptr), 0);
    for (const std::string& otherFile : {std::string(), other}) {
        SCOPED_TRACE(otherFile.empty() ? "FontFile2 alone" : "FontFile and FontFile2");
        MemoryDoc doc(OnePageDeflated(program, otherFile));
        ASSERT_TRUE(doc.opened);
        std::shared_ptr<const IHULFontFace> face;
        // No page parsed yet: no font holds the program.
        EXPECT_EQ(HUL_ShareFontFace(&doc.doc, 6, &face), 0);
        EXPECT_EQ(face, nullptr);
        CHULDataObjs objects;
        ASSERT_TRUE(doc.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
        if (!otherFile.empty()) {
            // The page's font loaded the FontFile; the export names the FontFile2.
            EXPECT_EQ(HUL_ShareFontFace(&doc.doc, 6, &face), 0);
            EXPECT_EQ(face, nullptr);
            doc.doc.Close();
            continue;
        }
        ASSERT_EQ(HUL_ShareFontFace(&doc.doc, 6, &face), 1);
        ASSERT_NE(face, nullptr);
        std::shared_ptr<const IHULFontFace> again;
        ASSERT_EQ(HUL_ShareFontFace(&doc.doc, 6, &again), 1);
        EXPECT_EQ(again.get(), face.get());
        // Objects that are no font with a program, and bad arguments.
        EXPECT_EQ(HUL_ShareFontFace(&doc.doc, 1, &again), 0);
        EXPECT_EQ(again, nullptr);
        EXPECT_EQ(HUL_ShareFontFace(&doc.doc, 0, &again), 0);
        EXPECT_EQ(HUL_ShareFontFace(nullptr, 6, &again), 0);
        EXPECT_EQ(HUL_ShareFontFace(&doc.doc, 6, nullptr), 0);
        doc.doc.Close();
        // The face outlives the document's fonts.
        const auto lock = face->Lock();
        EXPECT_NE(face->Face(), nullptr);
    }
    HUL_Destroy();
}

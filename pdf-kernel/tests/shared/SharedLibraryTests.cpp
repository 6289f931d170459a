// The shared library's exports alone: a document opened and a page drawn by
// the processing document, an annotation added and drawn, with nothing of
// the kernel linked statically.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "hul/HULAnnot.h"
#include "hul/HULDoc.h"
#include "hul/HULKernel.h"

namespace {

// Builds a one-page PDF around this font, saves it to a temporary file, opens it through the HUL_
// functions and checks single pixels of the rendered page. The fixture initialises the library,
// then creates and opens the document, and undoes that in reverse order. Each test attaches the
// open document to a processing document of its own, asks it for the page size, allocates a buffer
// to match and renders into it. The font file must exist on the machine, or SetUp fails.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Stream(const std::string& data)
{
    // The length is the exact byte count, so binary font data with zero bytes passes through
    // whole; the newline before endstream is not part of it.
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A 200 x 100 page with a red square at (10, 10)-(30, 30), a blue one at
// (150, 60)-(190, 90) and black text in an embedded TrueType font from (20, 60).
std::string TwoSquares(const std::string& font)
{
    const std::string content =
        "1 0 0 rg 10 10 20 20 re f 0 0 1 rg 150 60 40 30 re f 0 g BT /F1 24 Tf 20 60 Td (HHHH) Tj ET";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R "
                         "/Resources << /Font << /F1 5 0 R >> >> >>"},
                     {4, Stream(content)},
                     {5, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding "
                         "/FontDescriptor 6 0 R >>"},
                     {6, "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                         "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>"},
                     {7, Stream(font)}},
                    "/Root 1 0 R");
}

class SharedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* folder = std::getenv("TMPDIR");
        m_path = std::string(folder && *folder ? folder : "/tmp") + "/hul-shared-XXXXXX";
        // mkstemp writes the final name over the X characters, so m_path holds the real path
        // afterwards and TearDown can remove it.
        const int fd = ::mkstemp(m_path.data());
        ASSERT_GE(fd, 0);
        std::ifstream in(kFontFile, std::ios::binary);
        const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(font.empty()) << kFontFile;
        const std::string bytes = TwoSquares(font);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        ASSERT_EQ(HUL_Initialize(nullptr, nullptr), 0);
        ASSERT_EQ(HUL_CreateDoc(&m_doc), 0);
        IHULDoc* opener = m_doc;
        const std::u16string path(m_path.begin(), m_path.end());
        ASSERT_TRUE(opener->OpenFile(path.c_str()));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so m_doc can still be null
        // here.
        HUL_DestroyDoc(&m_doc);
        HUL_Destroy();
        std::remove(m_path.c_str());
    }

    std::string m_path;
    CDLDoc* m_doc = nullptr;
};

}  // namespace

TEST_F(SharedLibraryTest, TheProcessingDocumentDrawsAPageThroughTheExports)
{
    IHULProcDoc* proc = nullptr;
    ASSERT_EQ(HUL_CreateProcDoc(&proc), 0);
    ASSERT_NE(proc, nullptr);
    proc->SetDocument(m_doc);
    HULRenderPageRecord record;
    record.dpi = 144;
    // The processing document counts pages from 0, while GetPage in the other test takes 1 for the
    // same page. At 144 dpi a point is two pixels, so 200 x 100 points give 400 x 200.
    ASSERT_TRUE(proc->GetPageSize(0, record.dpi, 1, 1, &record.width, &record.height));
    EXPECT_EQ(record.width, 400);
    EXPECT_EQ(record.height, 200);
    // The grey start value is none of the expected colours, so a pixel that was not painted cannot
    // pass as paper.
    std::vector<uint32_t> pixels(size_t(record.width) * size_t(record.height), 0xFF808080u);
    record.pixels = pixels.data();
    EXPECT_EQ(proc->RenderPages(&record, 1), 1);
    const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(record.width) + size_t(x)]; };
    // Pixels convert to points by halving, with y turned over: (40, 160) is the point (20, 20),
    // inside the red square, and (340, 40) is (170, 80), inside the blue one.
    EXPECT_EQ(at(40, 160), 0xFFFF0000u);   // red, y running down
    EXPECT_EQ(at(340, 40), 0xFF0000FFu);   // blue
    EXPECT_EQ(at(200, 100), 0xFFFFFFFFu);  // paper
    // The text's glyphs: dark pixels between its baseline (y 80 at 144 dpi) and cap height.
    int32_t dark = 0;
    for (int32_t y = 40; y < 80; ++y)
        for (int32_t x = 40; x < 200; ++x)
            dark += (at(x, y) & 0xFFu) < 64 ? 1 : 0;
    EXPECT_GT(dark, 400);
    // Destroying clears the caller's pointer, and creating into a null pointer answers 8 instead
    // of 0.
    EXPECT_EQ(HUL_DestroyProcDoc(&proc), 0);
    EXPECT_EQ(proc, nullptr);
    EXPECT_EQ(HUL_CreateProcDoc(nullptr), 8);
}

TEST_F(SharedLibraryTest, AnAnnotationAddedThroughTheExportsIsDrawnBeforeTheSave)
{
    IHULDoc* doc = m_doc;
    IHULAnnotList* list = nullptr;
    ASSERT_EQ(HUL_GetPageAnnotations(doc->GetPage(1), &list), 1);
    ASSERT_NE(list, nullptr);
    IPdfAnnot* square = list->AddAnnot(PDFANNOT_SQUARE);
    ASSERT_NE(square, nullptr);
    auto* common = static_cast<IHULAnnot*>(square->QueryInterface(PDFANNOT_IID_PUBLIC_ANNOT));
    ASSERT_NE(common, nullptr);
    // Given in page space, where y runs up, so top is the larger number.
    const double rect[4] = {60, 40, 100, 10};  // left, top, right, bottom
    common->SetRect(rect);
    IHULAnnotAppearance* drawing = common->BeginAppearance();
    ASSERT_NE(drawing, nullptr);
    const double green[3] = {0, 1, 0};
    drawing->SetFillColor(green, 3);
    drawing->Rectangle(rect);
    drawing->Fill(true);

    IHULProcDoc* proc = nullptr;
    ASSERT_EQ(HUL_CreateProcDoc(&proc), 0);
    // The processing document works on the same open document object, so it sees the annotation
    // without a save or a second open.
    proc->SetDocument(m_doc);
    HULRenderPageRecord record;
    record.dpi = 72;
    ASSERT_TRUE(proc->GetPageSize(0, record.dpi, 1, 1, &record.width, &record.height));
    std::vector<uint32_t> pixels(size_t(record.width) * size_t(record.height), 0xFF808080u);
    record.pixels = pixels.data();
    EXPECT_EQ(proc->RenderPages(&record, 1), 1);
    const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * size_t(record.width) + size_t(x)]; };
    // At 72 dpi a pixel is a point: (80, 75) is y 25 on the page, inside the 10 to 40 of the
    // annotation, and (110, 75) lies past its right edge at 100.
    EXPECT_EQ(at(80, 75), 0xFF00FF00u);   // the square, y running down
    EXPECT_EQ(at(15, 85), 0xFFFF0000u);   // the page's red square
    EXPECT_EQ(at(110, 75), 0xFFFFFFFFu);  // beside it, paper
    // Removed, it is drawn no more.
    ASSERT_EQ(HUL_RemoveAllPageAnnotations(doc->GetPage(1)), 1);
    // The buffer still holds the first rendering, so white at (80, 75) shows that the page was
    // painted again over the old green.
    EXPECT_EQ(proc->RenderPages(&record, 1), 1);
    EXPECT_EQ(at(80, 75), 0xFFFFFFFFu);
    EXPECT_EQ(HUL_DestroyProcDoc(&proc), 0);
}

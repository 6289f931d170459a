/*
 * Tests how an annotation's appearance is built: the number format, the operator text and
 * resources that drawing calls produce, and the saved page as two renderers show it. The fixture
 * offers two starting points: a square made in memory, for which BeginAppearance makes a live
 * builder, and an annotation parsed from the file, whose existing appearance ignores drawing
 * calls. Operators are collected in call order, so the expected strings follow the calls above
 * them line by line. The save test also needs qpdf, pdftoppm, mutool and python3 on the machine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AnnotTestSupport.h"
#include "annotations/AnnotAppearance.h"
#include "annotations/AnnotList.h"

namespace {

class AppearanceTest : public ::testing::Test {
protected:
    // The first value becomes object 3, the annotation, and the second object 4, its appearance
    // stream. The reference 4 0 R holds only while the stream stays second in this list.
    AppearanceTest() : m_file({"<< /Subtype /Square /Rect [0 0 10 10] /AP << /N 4 0 R >> >>",
                               "<< /Length 8 /BBox [0 0 10 10] /Resources << /ExtGState << /G << /BM /Multiply >> >> >> >>\n"
                               "stream\n0 0 m S \nendstream"})
    {
        // Left, top, right, bottom: 100 wide, 50 high and away from the origin, so that the
        // translation in the Matrix shows.
        const double rect[4] = {100, 300, 200, 250};
        m_annot.SetDocument(m_file.Doc());
        m_annot.SetRect(rect);
    }
    // Declared before m_annot, so the document is destroyed after the annotation that was given a
    // pointer to it.
    ValueFile m_file;
    CPdfSquareCircleAnnot m_annot{PDFANNOT_SQUARE};
};

TEST(AppearanceNumbers, AtMostThreeDecimals)
{
    // Rounding goes to the nearest thousandth: 0.0005 becomes 0.001, and -0.0001 becomes 0 without
    // a minus sign. PDF numbers have no exponent form, so 1e20 is written in digits, held at 1e15.
    const std::pair<double, const char*> cases[] = {{1, "1"},         {0.5, "0.5"},     {2.3456, "2.346"},
                                                   {-12.25, "-12.25"}, {0, "0"},         {-0.0001, "0"},
                                                   {10.25, "10.25"},  {1e20, "1000000000000000"}, {0.0005, "0.001"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(PdfAppearanceNumber(value), text) << value;
}

TEST_F(AppearanceTest, NewAppearanceBoxAndOperatorLines)
{
    CPdfAnnotAppearance* builder = m_annot.BeginAppearance();
    ASSERT_NE(builder, nullptr);
    // A second call returns the builder in use instead of starting a new appearance.
    EXPECT_EQ(m_annot.BeginAppearance(), builder);
    const CHULObjectHandle dict = builder->GetStream().GetStreamDict();
    auto numbers = [](const CHULObjectHandle& array) {
        std::vector<double> out;
        for (int32_t i = 0; i < PdfArrayCount(array); ++i)
            out.push_back(PdfArrayGetAt(array, i).GetNumber());
        return out;
    };
    // The annotation's rectangle has its top before its bottom, while BBox is left, bottom, right,
    // top. The Matrix moves the lower left corner (100, 250) to the origin, so the path operators
    // keep the coordinates they are given.
    EXPECT_EQ(numbers(PdfDictGet(dict, "BBox")), (std::vector<double>{100, 250, 200, 300}));
    EXPECT_EQ(numbers(PdfDictGet(dict, "Matrix")), (std::vector<double>{1, 0, 0, 1, -100, -250}));

    const double dash[2] = {3, 2};
    const double eleven[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double two[2] = {0.5, 0.5};
    const double rgb[3] = {1, 0, 0.25};
    const double rect[4] = {10, 50, 30, 20};
    builder->SetLineWidth(1.5);
    builder->MoveTo(0, 0);
    builder->LineTo(10.25, 3);
    builder->Stroke();
    builder->SetDash(0, dash, 2);
    builder->SetDash(0, nullptr, 0);
    builder->SetDash(0, eleven, 11);  // too many: nothing
    builder->SetFillColor(two, 2);    // two components: nothing
    builder->SetFillColor(rgb, 3);
    // An unknown cap style is written as 0, whereas a bad dash or colour writes no line at all.
    builder->SetLineCap(7);
    builder->SetMiterLimit(4);
    builder->Rectangle(rect);
    builder->Fill(false);
    // Spaces count in this comparison: one stands before the first dash number and one after M.
    // The rectangle 10, 50, 30, 20 becomes x 10, y 20, width 30 - 10 and height 50 - 20.
    // Fill(false) ends in f*, the even-odd rule.
    EXPECT_EQ(builder->GetContent(), "1.5 w\n0 0 m\n10.25 3 l\nS\n[ 3 2] 0 d\n[] 0 d\n1 0 0.25 rg\n0 J\n4 M \n"
                                     "10 20 20 30 re\nf*\n");
    EXPECT_TRUE(builder->ContentChanged());
}

TEST_F(AppearanceTest, GraphicsStatesTextAndGrowth)
{
    CPdfAnnotAppearance* builder = m_annot.BeginAppearance();
    // Each of these three calls adds an ExtGState entry of its own and a gs line that selects it.
    // The opacity of 2 is limited to 1.
    builder->SetBlendMode(1);
    builder->SetOpacity(0.5);
    builder->SetOpacity(2);
    EXPECT_EQ(builder->GetContent(), "/VemraGS_0 gs\n/VemraGS_1 gs\n/VemraGS_2 gs\n");
    const CHULObjectHandle states = PdfDictGet(PdfDictGet(builder->GetStream().GetStreamDict(), "Resources"), "ExtGState");
    EXPECT_EQ(NameOf(PdfDictGet(PdfDictGet(states, "VemraGS_1"), "BM")), "Multiply");  // inherited
    EXPECT_EQ(PdfDictGet(PdfDictGet(states, "VemraGS_2"), "ca").GetNumber(), 1);
    EXPECT_TRUE(builder->HasNonNormalBlend());

    builder->Reset();
    EXPECT_EQ(builder->GetContent(), "");
    builder->BeginText();
    builder->SetFont(true, 12);
    builder->ShowTextAt(u"a(b)\\\u4e2d", 10, 20);
    // The arguments are absolute but Td is relative to the start of the current line, so 15, 18
    // after 10, 20 is written as 5 -2.
    builder->MoveText(15, 18);
    builder->EndText();
    // Parentheses and backslashes are escaped because they have a meaning inside a PDF string.
    // U+4E2D becomes the GBK bytes D6 D0, which the font's encoding must match.
    EXPECT_EQ(builder->GetContent(), "BT \n/Song 12 Tf\n10 20 Td\n(a\\(b\\)\\\\\xD6\xD0) Tj\n5 -2 Td\nET \n");
    const CHULObjectHandle song = PdfDictGet(PdfDictGet(PdfDictGet(builder->GetStream().GetStreamDict(), "Resources"), "Font"), "Song");
    EXPECT_EQ(NameOf(PdfDictGet(song, "Encoding")), "GBK-EUC-H");

    builder->Reset();
    for (int i = 0; i < 60; ++i)
        builder->ClosePath();  // 120 bytes
    // Each ClosePath adds two bytes, "h" and a line feed. The first 120 bytes fit in 256; with 180
    // more the content reaches 300 and the buffer doubles.
    EXPECT_EQ(builder->GetCapacity(), 256u);
    for (int i = 0; i < 90; ++i)
        builder->ClosePath();  // 300 bytes
    EXPECT_EQ(builder->GetCapacity(), 512u);
}

TEST_F(AppearanceTest, AppearanceOfTheFileDrawsNothingAndIsDiscarded)
{
    auto annot = CreateAnnotFromDict(m_file.Doc(), m_file.Value(0), PdfNewArray(m_file.Doc(), 0));
    CPdfAnnotAppearance* builder = annot->GetAppearance();
    ASSERT_NE(builder, nullptr);
    EXPECT_FALSE(builder->IsLive());
    // No blend mode was set here: the answer comes from the Multiply state in the resources of the
    // file's stream.
    EXPECT_TRUE(builder->HasNonNormalBlend());
    // The file's appearance is handed back rather than replaced by a live one, so the drawing
    // calls below leave its content unchanged.
    EXPECT_EQ(annot->BeginAppearance(), builder);
    builder->MoveTo(1, 1);
    builder->Stroke();
    EXPECT_FALSE(builder->ContentChanged());
    annot->DiscardAppearance();
    EXPECT_EQ(annot->GetAppearance(), nullptr);
    // The key leaves the annotation's dictionary at once, without waiting for a save.
    EXPECT_FALSE(PdfDictHasKey(m_file.Value(0), "AP"));
    EXPECT_EQ(annot->GetEditState(), PDFANNOT_STATE_MODIFIED);
    // No removal record: the save leaves out what nothing reaches.
    EXPECT_TRUE(m_file.Doc()->GetChangeList().empty());
}

// A drawn appearance saved with the page renders where the rectangle says.
TEST(AppearanceSave, DrawnAppearanceRendersOnItsRectangle)
{
    MemoryDoc file(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>"},
                             {3, "<< /Type /Page /Parent 2 0 R >>"}},
                            "/Root 1 0 R"));
    ASSERT_TRUE(file.opened);
    CDLPage* page = PdfDocGetPage(&file.doc, 0);
    CPdfAnnot* square = page->GetAnnotations()->AddAnnot(PDFANNOT_SQUARE);
    const double rect[4] = {100, 150, 180, 110};  // left, top, right, bottom
    square->SetRect(rect);
    CPdfAnnotAppearance* builder = square->BeginAppearance();
    const double black[1] = {0};
    builder->SetFillColor(black, 1);
    builder->Rectangle(rect);
    builder->Fill(true);
    const std::string folder = MakeTempFolder("appearance");
    ASSERT_FALSE(folder.empty());
    const std::string out = folder + "/out.pdf";
    // Widening the path byte by byte is right only for ASCII, which the folder name has to
    // respect.
    ASSERT_TRUE(file.doc.SaveToPath(std::u16string(out.begin(), out.end()).c_str()));
    int status = 0;
    const std::string check = RunCommand("qpdf --check '" + out + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    // Grey levels at 72 dpi (y down): inside the rectangle, left of it, above it.
    const std::string probe = "/usr/bin/python3 -c 'import sys,subprocess\n"
                              "for cmd in ([\"pdftoppm\",\"-r\",\"72\",\"-gray\",sys.argv[1]],"
                              "[\"mutool\",\"draw\",\"-q\",\"-r\",\"72\",\"-c\",\"gray\",\"-F\",\"pgm\",\"-o\",\"-\",sys.argv[1]]):\n"
                              "  d=subprocess.run(cmd,capture_output=True,check=True).stdout\n"
                              "  parts=d.split(maxsplit=4); w=int(parts[1]); px=parts[4]\n"
                              "  print([px[y*w+x] for x,y in ((140,70),(90,70),(140,40))])' '" +
                              out + "' 2>&1";
    // At 72 dpi a point is a pixel, so the rectangle covers columns 100 to 180 and rows 200 - 150
    // = 50 to 200 - 110 = 90. The probe at (140, 70) falls inside; (90, 70) and (140, 40) fall
    // outside.
    const std::string levels = RunCommand(probe, &status);
    EXPECT_EQ(status, 0) << levels;
    // One line per renderer, with 0 for the black fill and 255 for the paper.
    EXPECT_EQ(levels, "[0, 255, 255]\n[0, 255, 255]\n");
    std::filesystem::remove_all(folder);
}

}  // namespace

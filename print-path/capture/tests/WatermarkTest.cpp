// The watermark of printed jobs: its matrix, page range, layer, box and
// record, read back from the books.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "PrintWatermark.h"
#include "platform/CodePage.h"
#include "dravo_test/Shell.h"

namespace {

// A line is kept only when the prefix stands at its start, since rfind with position 0 looks at no
// other place. A prefix ending in a number also matches longer numbers: "LAYER 1" would take a
// line of page 10 too, "LAYER 1 " would not.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// Reads count numbers, parted by blanks, from just behind the first occurrence of word, which the
// line must contain. If the numbers run out early, the remaining entries are 0.
std::vector<double> NumbersAfter(const std::string& line, const std::string& word, size_t count)
{
    std::istringstream in(line.substr(line.find(word) + word.size()));
    std::vector<double> out(count);
    for (double& v : out)
        in >> v;
    return out;
}

}  // namespace

TEST(PrintWatermarkMatrix, RotatedImageCentredOnA4)
{
    printcap::WatermarkSettings s;
    s.rotation = 90;
    const auto m = printcap::WatermarkMatrix(s, true, 210, 297, 100, 20);
    // The matrix works in tenths of a millimetre and takes a point (x, y) to (y + 950, 1985 - x).
    // The middle of the 1000 by 200 box, (500, 100), so lands on (1050, 1485), the middle of A4.
    const double expected[6] = {0, -1, 1, 0, 950, 1985};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(m[k], expected[k], 0.001) << k;
    // Text: the baseline term is one line of the font less half the box height.
    printcap::WatermarkSettings text;
    text.hAlign = 0;
    text.vAlign = 2;
    text.fontSize = 36;
    text.boxCy = 10;
    text.hOffset = 1;
    text.vOffset = 2;
    const auto t = printcap::WatermarkMatrix(text, false, 210, 297, 80, 30);
    // An offset of 1 counts as 10 mm. Half of the 80 mm box is taken off and added back, which
    // leaves those 10 mm, or 100 units.
    EXPECT_NEAR(t[4], (-40 + 10 + 40) / 0.1, 1e-9);
    // 36 points are 12.7 mm. Off come half of boxCy (5), the vOffset of 2 (20 mm) and half of the
    // 30 mm box (15), the page height of 297 is added: 269.7 mm, or 2697 units.
    EXPECT_NEAR(t[5], (12.7 - 5 - 20 + 297 - 15) / 0.1, 1e-9);
}

TEST(PrintWatermarkSettings, DefaultsBlanksAndValidity)
{
    const printcap::WatermarkSettings d = printcap::ParseWatermarkSettings("");
    EXPECT_EQ(d.fontSize, 36);
    EXPECT_EQ(d.hAlign, 1);
    EXPECT_EQ(d.opacity, 100);
    EXPECT_EQ(d.pageTo, 999);
    EXPECT_EQ(d.fontName, u"宋体");
    printcap::CWatermark empty;
    // Defaults alone make no watermark: no source text was given, so Valid must be false.
    empty.SetSettings(d);
    EXPECT_FALSE(empty.Valid());
    // nBlank 3 with "A": three spaces, then A.
    printcap::CWatermark blanks;
    blanks.SetSettings(printcap::ParseWatermarkSettings("[WaterMark]\r\nnBlank=3\r\nczSourceText=A\r\n"));
    EXPECT_TRUE(blanks.Valid());
    EXPECT_EQ(blanks.Settings().text, u"   A");
    // A missing file, a missing image: invalid.
    printcap::CWatermark missing;
    EXPECT_EQ(missing.Load("/nonexistent/watermark.ini"), 18177);
    // An empty path gives the same code as a file that does not exist.
    EXPECT_EQ(missing.Load(""), 18177);
    EXPECT_FALSE(missing.Valid());
    printcap::CWatermark image;
    image.SetSettings(printcap::ParseWatermarkSettings("[WaterMark]\r\nnSourceType=1\r\nczImagePath=/nonexistent.jpg\r\n"));
    EXPECT_FALSE(image.Valid());
}

TEST_F(PrintTest, TwoLinesOf36PointsMakeABox254MillimetresHigh)
{
    auto settings = Settings(Path("out/lines.quir"));
    CPrnQUIRDoc* doc = Begin(*settings);
    printcap::WatermarkSettings s;
    // The CR LF pair is one break, so this makes two lines. The font size stays at its default; at
    // 36 points a line is 12.7 mm high, and two give 25.4.
    s.text = u"Draft\r\nCopy";
    printcap::CWatermark watermark;
    watermark.SetSettings(s);
    watermark.Prepare();
    // Build needs the factory, font tables and work folder of an open document, hence the job
    // begun above although no page is printed.
    ASSERT_EQ(watermark.Build(doc->Factory(), doc->FontTables(), doc->WorkFolder(), 2), 0);
    EXPECT_EQ(watermark.LineCount(), 2);
    EXPECT_NEAR(watermark.BoxHeight(), 25.4, 1e-9);
}

// Print runs a whole job and returns the checker's text. The result of the save goes into m_saved
// for the test to assert, because the ASSERT macros work only in functions that return void.
class PrintWatermarkJob : public PrintTest {
protected:
    // A job of `pages` text pages with the watermark file's lines; the
    // checker's output.
    std::string Print(const std::string& name, const std::string& lines, int pages, const std::u16string& tpl = u"QUIR")
    {
        const std::string file = Path(name + ".ini");
        // The section header is added here, so callers pass only the keys, each ended by CR LF.
        WriteFile(file, "[WaterMark]\r\n" + lines);
        const std::string book = Path("out/" + name + ".quir");
        auto settings = Settings(book, tpl);
        printcap::SetFieldText(settings->watermarkFile, kPrintTextUnits, platform::Utf8ToUtf16(file).value_or(u""));
        CPrnQUIRDoc* doc = Begin(*settings);
        FontRecord font = MakeFont(u"DejaVu Sans");
        for (int k = 0; k < pages; ++k) {
            // A4 in tenths of a millimetre, the unit of the placement matrices checked below.
            CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
            page->StartPage();
            TextRecord run = MakeRun(u"page text", page->UseFont(&font), 10, 100, 100);
            page->AddText(&run, nullptr);
            page->EndPage();
        }
        m_saved = doc->FinalSave();
        int status = 0;
        // The checker opens the saved book, so it has to run after FinalSave.
        const std::string out =
            dravo_test::Shell("python3 '" DRAVO_TEST_DATA "/print_watermark.py' --reader '" DRAVO_SOURCE_DIR
                  "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' '" + book + "'",
                  &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // Starts at a value other than the 0 of a good save, so asserting it without a finished job
    // fails.
    int32_t m_saved = -2;
};

TEST_F(PrintWatermarkJob, ARangeFromZeroToZeroStampsPageOneUnderTheContent)
{
    // A range from 0 to 0 must mean the first page alone, not an empty range and not all three
    // pages. No nType is given, and that default puts the watermark below the content.
    const std::string out = Print("range", "nPageRangeType=1\r\nnPageRangeFrom=0\r\nnPageRangeTo=0\r\nczSourceText=Draft\r\n", 3);
    ASSERT_EQ(m_saved, 0);
    // Page 1: the watermark's layer first, then the content; pages 2 and 3: content only.
    const std::vector<std::string> first = LinesStarting(out, "LAYER 1 ");
    // Both layers read Text; the PLACED check below tells the content, with its identity matrix,
    // from the watermark.
    EXPECT_EQ(first, (std::vector<std::string>{"LAYER 1 0 Text", "LAYER 1 1 Text"})) << out;
    // The content's text is placed as printed; the watermark by its matrix.
    EXPECT_EQ(LinesStarting(out, "PLACED 1 Text CTM 1 0 0 1 0 0").size(), 1u) << out;
    EXPECT_EQ(LinesStarting(out, "LAYER 2").size(), 1u) << out;
    EXPECT_EQ(LinesStarting(out, "LAYER 3").size(), 1u) << out;
    // The shared text is public, with the record of a watermark.
    const auto records = LinesStarting(out, "RECORD Text Korrind_QUIR_Converter ");
    // The content is text as well, yet only one record may appear, the watermark's. The ASSERT
    // guards the access to records[0].
    ASSERT_EQ(records.size(), 1u) << out;
    EXPECT_NE(records[0].find(" VemraWaterMark=" + platform::Utf16ToUtf8(printcap::WatermarkDate()).value_or("")),
              std::string::npos)
        << records[0];
}

TEST_F(PrintWatermarkJob, TheRecordCarriesTheRegistrysVersion)
{
    WriteFile(Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version]\nVersion = \"Pro\"\n");
    const char* old = std::getenv("DRAVO_REGISTRY");
    // Copied because the pointer from getenv may not outlive the setenv below. For an unset
    // variable old stays null, which later selects unsetenv.
    const std::string saved = old ? old : "";
    ::setenv("DRAVO_REGISTRY", Path("registry.ini").c_str(), 1);
    const std::string out = Print("version", "czSourceText=Draft\r\n", 1);
    // Restored before the ASSERT, which would leave the test at once and hand this registry on to
    // later tests in the process.
    old ? ::setenv("DRAVO_REGISTRY", saved.c_str(), 1) : ::unsetenv("DRAVO_REGISTRY");
    ASSERT_EQ(m_saved, 0);
    EXPECT_EQ(LinesStarting(out, "RECORD Text Korrind_QUIR_Converter Pro VemraWaterMark=").size(), 1u) << out;
}

TEST_F(PrintWatermarkJob, OtherTypesLieOverTheContentOfEveryPage)
{
    // Without a page range both pages must be stamped; nType=1 puts the watermark above the
    // content.
    const std::string out = Print("over", "nType=1\r\nczSourceText=Copy\r\nnOpacity=50\r\n", 2);
    ASSERT_EQ(m_saved, 0);
    for (int page : {1, 2}) {
        const auto layers = LinesStarting(out, "LAYER " + std::to_string(page) + " ");
        ASSERT_EQ(layers.size(), 2u) << out;
        EXPECT_EQ(layers[1], "LAYER " + std::to_string(page) + " 1 Text") << out;
    }
    // Placed centred on A4 with the box of one 36-point line (12.7 mm).
    const auto placed = LinesStarting(out, "PLACED 1 Text");
    ASSERT_FALSE(placed.empty()) << out;
    // The last text placed on page 1 is the watermark, as it lies on top. The fourth number is the
    // height: 36 / 72 * 25.4 = 12.7 mm, or 127 units.
    const std::vector<double> boundary = NumbersAfter(placed.back(), "BOUNDARY", 4);
    EXPECT_NEAR(boundary[3], 127, 0.01) << placed.back();
}

TEST_F(PrintWatermarkJob, AnImageWatermarkTakesTheSizeOfItsPixels)
{
    // 1000 by 200 pixels at 254 dots an inch: 100 by 20 millimetres.
    int status = 0;
    const std::string png = Path("stamp.png");
    // Needs ImageMagick's convert. The density goes into the file because pixels alone give no
    // size in millimetres.
    dravo_test::Shell("convert -size 1000x200 xc:red -units PixelsPerInch -density 254 '" + png + "'", &status);
    ASSERT_EQ(status, 0);
    const std::string out = Print("image", "nSourceType=1\r\nnRotation=90\r\nczImageSourcePath=" + png + "\r\n", 1);
    ASSERT_EQ(m_saved, 0);
    const auto placed = LinesStarting(out, "PLACED 1 Image");
    ASSERT_EQ(placed.size(), 1u) << out;
    const std::vector<double> m = NumbersAfter(placed[0], "CTM", 6);
    // The same numbers as in the matrix test for a 100 by 20 box, here read back from the saved
    // book.
    const double expected[6] = {0, -1, 1, 0, 950, 1985};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(m[k], expected[k], 0.01) << placed[0];
    EXPECT_EQ(LinesStarting(out, "RECORD Image ").size(), 1u) << out;
}

TEST_F(PrintWatermarkJob, AMissingSettingsFileStampsNothing)
{
    const std::string book = Path("out/none.quir");
    auto settings = Settings(book);
    printcap::SetFieldText(settings->watermarkFile, kPrintTextUnits, u"/nonexistent/watermark.ini");
    CPrnQUIRDoc* doc = Begin(*settings);
    // The document holds a watermark object even when its settings file is missing; it is just not
    // valid, and the job prints and saves as usual.
    ASSERT_NE(doc->Watermark(), nullptr);
    EXPECT_FALSE(doc->Watermark()->Valid());
    CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
    EXPECT_EQ(page->StartPage(), 0);
    page->EndPage();
    EXPECT_EQ(doc->FinalSave(), 0);
}

// PDF books drawn and read back like the outside tools read their sources:
// fixtures of faithful_pdf.py converted through ConvertFileToQUIR, each page
// drawn by the document kernel (zemtool render, the reader's flags) against
// pdftoppm as grey images, the book's text (zemtool text) against pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../CoreTestSupport.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

class PdfFaithfulTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InitQUIRCoreDLL();
        int status = -1;
        const std::string out = CopyScriptFixtures("conversion-core/tests/pdf/faithful_pdf.py", m_folder, &status);
        ASSERT_EQ(status, 0) << out;
    }
    void TearDown() override
    {
        DestroyQUIRCoreDLL();
        CoreTest::TearDown();
    }

    // Converts the fixture into a QUIR book of its own name; 0 when made.
    int Convert(const std::string& name)
    {
        ConvertOptions options;
        options.QUIRFileType = 0;
        options.QUIRVersion = 2;
        return ConvertRecorded(Path(name + ".pdf"), Path(name + ".quir"), &options, 1, -1, 1, nullptr, recorder);
    }

    // Draws page 1 of the book and of the source at dpi into grey PNGs
    // (mine.png, theirs.png); false with the tools' output in *out.
    bool DrawBoth(const std::string& name, int dpi, std::string* out)
    {
        int status = -1;
        *out = RunCommand(std::string(ZEMTOOL) + " render '" + Path(name + ".quir") + "' --page 1 --dpi " +
                              std::to_string(dpi) + " --out '" + Path("mine.png") + "' 2>&1",
                          &status);
        if (status != 0)
            return false;
        *out = RunCommand("pdftoppm -r " + std::to_string(dpi) + " -gray -png -singlefile '" + Path(name + ".pdf") +
                              "' '" + Path("theirs") + "' 2>&1",
                          &status);
        return status == 0;
    }

    // 1 - RMSE of the two grey images (ImageMagick), -1 when it cannot tell.
    double Similarity(const std::string& crop = "")
    {
        int status = -1;
        const std::string out = RunCommand("compare -metric RMSE '" + Path("mine.png") + "'" + crop + " '" +
                                               Path("theirs.png") + "'" + crop + " -colorspace Gray null: 2>&1",
                                           &status);
        const size_t open = out.find('(');
        return open == std::string::npos ? -1 : 1.0 - std::atof(out.c_str() + open + 1);
    }

    // The share of ink (1 - mean grey) of an image in a rectangle "WxH+X+Y".
    double Ink(const std::string& image, const std::string& rect)
    {
        int status = -1;
        const std::string out = RunCommand("convert '" + Path(image) + "' -crop " + rect +
                                               " -colorspace Gray -format '%[fx:mean]' info: 2>&1",
                                           &status);
        return status == 0 ? 1.0 - std::atof(out.c_str()) : -1;
    }

    CallbackRecorder recorder;
};

std::string WithoutWhiteSpace(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

}  // namespace

#ifdef ZEMTOOL
// A regular and a bold subset of one family: each Font of the book draws its
// own program, so the headings are bold at the bold program's advances.
TEST_F(PdfFaithfulTest, BoldAndRegularSubsetsOfOneFamilyDrawTheirOwnGlyphs)
{
    ASSERT_EQ(Convert("bold_family"), 0) << recorder.Listing();
    for (int dpi : {72, 150}) {
        SCOPED_TRACE(dpi);
        std::string out;
        ASSERT_TRUE(DrawBoth("bold_family", dpi, &out)) << out;
        // Text pages differ in edge pixels: mutool draw and pdftoppm are
        // 0.975 and 0.945 alike here at 72 and 150 dpi, as the book is.
        EXPECT_GE(Similarity(), dpi == 72 ? 0.97 : 0.94);
        // The first heading's band (22 points, baseline at 540 of 600): its
        // ink is the bold program's, as pdftoppm draws it (regular glyphs,
        // or bold ones thinned, give about a third less).
        const double scale = dpi / 72.0;
        const std::string band = std::to_string(int(300 * scale)) + "x" + std::to_string(int(26 * scale)) + "+" +
                                 std::to_string(int(45 * scale)) + "+" + std::to_string(int(40 * scale));
        const double mine = Ink("mine.png", band), theirs = Ink("theirs.png", band);
        ASSERT_GT(theirs, 0.05);
        EXPECT_NEAR(mine / theirs, 1.0, 0.08) << mine << " against " << theirs;
        EXPECT_GE(Similarity("[" + band + "]"), 0.9);
    }
}

// Bold fonts that are not embedded are marked bold in the book (Weight -1)
// and drawn from the system's bold face at full weight, not thinned.
TEST_F(PdfFaithfulTest, SystemBoldFontsDrawBold)
{
    ASSERT_EQ(Convert("system_bold"), 0) << recorder.Listing();
    int status = -1;
    const std::string model =
        RunCommand(std::string(ZEMTOOL) + " dump-model '" + Path("system_bold.quir") + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(model.find("/Res/Fonts/Font\t@FontName\ttext\tTimes-Bold\n/Res/Fonts/Font\t@FamilyName\ttext\tTimes\n"
                         "/Res/Fonts/Font\t@Italic\tint\t0\n/Res/Fonts/Font\t@Weight\tint\t-1\n"),
              std::string::npos)
        << model;
    std::string out;
    ASSERT_TRUE(DrawBoth("system_bold", 72, &out)) << out;
    const std::string band = "300x26+45+40";
    const double mine = Ink("mine.png", band), theirs = Ink("theirs.png", band);
    ASSERT_GT(theirs, 0.05);
    EXPECT_NEAR(mine / theirs, 1.0, 0.12) << mine << " against " << theirs;
}

// Rules, colours, states and operators nobody knows inside text objects: the
// book keeps every string of them and draws the page as pdftoppm does.
TEST_F(PdfFaithfulTest, TextObjectsHoldingPathsKeepTheirTextAndDrawing)
{
    ASSERT_EQ(Convert("text_paths"), 0) << recorder.Listing();
    int status = -1;
    const std::string mine = RunCommand(std::string(ZEMTOOL) + " text '" + Path("text_paths.quir") + "'", &status);
    ASSERT_EQ(status, 0) << mine;
    const std::string theirs = RunCommand("pdftotext '" + Path("text_paths.pdf") + "' - 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(WithoutWhiteSpace(mine), "PAGE1" + WithoutWhiteSpace(theirs));
    std::string out;
    ASSERT_TRUE(DrawBoth("text_paths", 72, &out)) << out;
    EXPECT_GE(Similarity(), 0.97);
}
#endif

#ifdef ZEMTOOL
// Damaged cross-reference streams and an R6 file whose /P is written
// unsigned convert whole: the pages qpdf counts in the sound file (and in
// the damaged one, where its own repair reaches them), with the text
// pdftotext reads from the sound file.
TEST_F(PdfFaithfulTest, DamagedStreamTablesAndUnsignedPermissionsConvert)
{
    int status = -1;
    const std::string pages = RunCommand("qpdf --show-npages '" + Path("repair_sound.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << pages;
    const std::string text = RunCommand("pdftotext '" + Path("repair_sound.pdf") + "' - 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(std::atoi(pages.c_str()), 3);
    // "PAGE n" and each page's text (pdftotext ends pages with a form feed).
    std::string expected;
    size_t from = 0;
    for (int page = 1; page <= 3; ++page) {
        const size_t end = text.find('\f', from);
        expected += "PAGE" + std::to_string(page) + WithoutWhiteSpace(text.substr(from, end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    for (const char* name : {"repair_startxref", "repair_rows", "repair_index", "repair_cut", "repair_r6"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Convert(name), 0) << recorder.Listing();
        EXPECT_EQ(recorder.pageEvents.size(), 3u);
        const std::string theirs = RunCommand("qpdf --show-npages '" + Path(std::string(name) + ".pdf") + "' 2>/dev/null",
                                              &status);
        if (status == 0 || status == 3) {
            EXPECT_EQ(std::atoi(theirs.c_str()), 3);
        }
        const std::string mine =
            RunCommand(std::string(ZEMTOOL) + " text '" + Path(std::string(name) + ".quir") + "'", &status);
        ASSERT_EQ(status, 0) << mine;
        EXPECT_EQ(WithoutWhiteSpace(mine), expected);
    }
}
#endif

#ifdef ZEMTOOL
// 1,000 showings of one inline image: one picture in the book, placed at
// each showing.
TEST_F(PdfFaithfulTest, ARepeatedInlineImageIsOnePictureOfTheBook)
{
    ASSERT_EQ(Convert("inline_images"), 0) << recorder.Listing();
    int status = -1;
    const std::string model =
        RunCommand(std::string(ZEMTOOL) + " dump-model '" + Path("inline_images.quir") + "' 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    size_t pictures = 0, placed = 0;
    for (size_t at = model.find("/Res/Images/Image\t@ID"); at != std::string::npos;
         at = model.find("/Res/Images/Image\t@ID", at + 1))
        ++pictures;
    for (size_t at = model.find("/PageObject\t@BaseRef"); at != std::string::npos;
         at = model.find("/PageObject\t@BaseRef", at + 1))
        ++placed;
    EXPECT_EQ(pictures, 1u);
    EXPECT_EQ(placed, 1000u);
}

// Forms that draw themselves, directly or through a chain, are drawn once;
// thirty forms each drawing the next twice end the page with a code and a
// message, not a book of 2^29 squares.
TEST_F(PdfFaithfulTest, SelfDrawingFormsDrawOnceAndFanOutsEndWithACode)
{
    for (const char* name : {"self_form", "self_chain"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Convert(name), 0) << recorder.Listing();
        std::string out;
        ASSERT_TRUE(DrawBoth(name, 72, &out)) << out;
        EXPECT_GE(Similarity(), 0.9);
    }
    EXPECT_NE(Convert("form_fanout"), 0);
    EXPECT_TRUE(recorder.HasError()) << recorder.Listing();
}
#endif

#ifdef ZEMTOOL
// The smoke set's first pages drawn from their books against pdftoppm as
// grey images at 72 and 150 dpi: 0.97, or as alike as mutool draws them
// (less 0.01) where hinted Type 1 text keeps mutool itself below (near 0.91
// on ltnews11).
TEST_F(PdfFaithfulTest, SmokeSetFirstPagesDrawAsTheOutsideReadersDo)
{
    const char* files[] = {"latex/base/ltnews18.pdf", "latex/base/ltnews11.pdf", "latex/base/lppl.pdf",
                           "latex/amsmath/amsldoc.pdf", "generic/ltxcmds/ltxcmds.pdf"};
    int status = -1;
    RunCommand("command -v mutool >/dev/null", &status);
    if (status != 0)
        GTEST_SKIP() << "mutool missing";
    for (const char* file : files) {
        SCOPED_TRACE(file);
        const std::string pdf = std::string("/usr/share/doc/texlive-doc/") + file;
        if (!FileExists(pdf))
            GTEST_SKIP() << pdf << " missing (texlive-latex-base-doc)";
        ConvertOptions options;
        options.QUIRFileType = 0;
        options.QUIRVersion = 2;
        const std::string book = Path("smoke.quir");
        std::remove(book.c_str());
        ASSERT_EQ(ConvertRecorded(pdf, book, &options, 1, 1, 1, nullptr, recorder), 0) << recorder.Listing();
        for (int dpi : {72, 150}) {
            SCOPED_TRACE(dpi);
            const std::string dots = std::to_string(dpi);
            std::string out = RunCommand(std::string(ZEMTOOL) + " render '" + book + "' --page 1 --dpi " + dots +
                                             " --out '" + Path("mine.png") + "' 2>&1",
                                         &status);
            ASSERT_EQ(status, 0) << out;
            out = RunCommand("pdftoppm -r " + dots + " -gray -png -singlefile -f 1 -l 1 '" + pdf + "' '" +
                                 Path("theirs") + "' 2>&1",
                             &status);
            ASSERT_EQ(status, 0) << out;
            const double ours = Similarity();
            out = RunCommand("mutool draw -q -r " + dots + " -c gray -o '" + Path("mine.png") + "' '" + pdf +
                                 "' 1 2>&1",
                             &status);
            ASSERT_EQ(status, 0) << out;
            const double peer = Similarity();
            EXPECT_GE(ours, std::min(peer - 0.01, 0.97)) << "mutool " << peer;
        }
    }
}
#endif

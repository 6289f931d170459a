// The invisible text layer of the TIFF engine through the exported entry:
// DjVu sources rendered into a TIFF with their hidden text, checked against
// djvutxt; damaged DjVu files; real recognition of a rendered line of text;
// the OCR holder over a stand-in library.
#include <dlfcn.h>
#include <sys/stat.h>

#include <sstream>

#include "EngineTestSupport.h"
#include "engines/OcrInterface.h"

using TextLayer = EngineTest;

namespace {

// "x y text" of every text code of the book, in order.
std::vector<std::string> TextCodes(const Book& book)
{
    std::vector<std::string> codes;
    for (const BookPage& page : book.pages)
        for (const BookObject& object : page.objects)
            for (const std::string& code : object.codes)
                codes.push_back(code);
    return codes;
}

struct DjvuWord {
    int32_t xmin, ymin, xmax, ymax;
    std::string text;
};

// The words of a page as djvutxt gives them at word detail.
std::vector<DjvuWord> DjvutxtWords(const std::string& djvu, int page)
{
    std::string tree = RunCommand("djvutxt --detail=word --page=" + std::to_string(page) + " " + Quote(djvu));
    std::vector<DjvuWord> words;
    size_t at = 0;
    while ((at = tree.find("(word ", at)) != std::string::npos) {
        DjvuWord word{};
        std::istringstream in(tree.substr(at + 6));
        in >> word.xmin >> word.ymin >> word.xmax >> word.ymax;
        size_t open = tree.find('"', at), close = tree.find('"', open + 1);
        word.text = tree.substr(open + 1, close - open - 1);
        words.push_back(word);
        at = close;
    }
    return words;
}

}  // namespace

// A bundled DjVu of a bitonal and a photo page, with hidden text on the
// first: two pages of the rendered pixels at the pages' resolution, and the
// hidden words as invisible text at their boxes, as djvutxt reads them.
TEST_F(TextLayer, DjvuWithHiddenText)
{
    for (const char* tool : {"cjb2", "c44", "djvm", "djvused", "djvutxt"})
        if (!HasTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    RunOk("convert -size 300x200 xc:white -fill black -draw 'rectangle 20,20 120,60' -monochrome " +
          Quote("pbm:" + Path("text.pbm")));
    RunOk("cjb2 -dpi 300 " + Quote(Path("text.pbm")) + " " + Quote(Path("p1.djvu")));
    WriteFile(Path("text.sexp"),
              "(page 0 0 300 200 (line 20 140 280 180 (word 20 140 120 180 \"Hello\") (word 140 150 280 180 "
              "\"world\")))\n");
    RunOk("djvused " + Quote(Path("p1.djvu")) + " -e 'select 1; set-txt " + Path("text.sexp") + "' -s");
    RunOk("convert -size 150x100 gradient:yellow-blue " + Quote("ppm:" + Path("photo.ppm")));
    RunOk("c44 -dpi 100 " + Quote(Path("photo.ppm")) + " " + Quote(Path("p2.djvu")));
    RunOk("djvm -c " + Quote(Path("book.djvu")) + " " + Quote(Path("p1.djvu")) + " " + Quote(Path("p2.djvu")));

    ConvertOptions options = LosslessOptions(0, 2);
    RecordingEstimator progress;
    estimateSink = &progress;
    ASSERT_EQ(Convert(Path("book.djvu"), Path("book.quir"), &options), 0);
    // Rendering and page building as two phases, rendering in steps of 0.5.
    EXPECT_EQ(progress.Calls("phases").back(), "phases 2 10 30");
    EXPECT_EQ(progress.Calls("sub").at(0), "sub 2 0.5 0.5");

    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.pages.size(), 2u);
    // The TIFF holds the pages' dpi, counted one less through dots per metre.
    EXPECT_NEAR(book.pages[0].width, 300 / 299.0 * 254.0, 0.01);
    EXPECT_NEAR(book.pages[1].width, 150 / 99.0 * 254.0, 0.01);
    // Page 1: the invisible text first (one text object per word height),
    // then the page image.
    ASSERT_EQ(book.pages[0].objects.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(book.pages[0].objects[i].kind, "Text");
        EXPECT_TRUE(book.pages[0].objects[i].invisible);
        EXPECT_EQ(book.pages[0].objects[i].fontName, "宋体");
    }
    EXPECT_EQ(book.pages[0].objects[2].kind, "Image");
    EXPECT_EQ(DifferentPixels(Path("text.pbm"), book.pages[0].objects[2].file), 0);
    ASSERT_EQ(book.pages[1].objects.size(), 1u);
    EXPECT_EQ(book.pages[1].objects[0].kind, "Image");

    // Each word at x = xmin x scale and y = (page height - ymin) x scale,
    // truncated; scale = 254 / the counted dpi.
    std::vector<std::string> expected;
    for (const DjvuWord& word : DjvutxtWords(Path("book.djvu"), 1)) {
        float scale = float(254.0 / 299);
        expected.push_back(std::to_string(int(word.xmin * scale)) + " " + std::to_string(int((200 - word.ymin) * scale)) +
                           " " + word.text);
    }
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(TextCodes(book), expected);
}

// A DjVu file that cannot be rendered is a failure of its own, with a message.
TEST_F(TextLayer, DamagedDjvu)
{
    WriteFile(Path("bad.djvu"), "AT&TFORM\0\0\0\x10" "DJVUINFO garbage");
    EXPECT_EQ(Convert(Path("bad.djvu"), Path("book.quir")), QUIR_E_RASTER);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    EXPECT_TRUE(HasMessage("图像文件错误。", QUIR_MESSAGE_ERROR));
    EXPECT_TRUE(RunCommand("ls " + Quote(Path("work"))).empty()) << "no temporary TIFF is left";
}

// Real recognition of a rendered line of text (when the recogniser's
// language data is installed): the words arrive as invisible text.
TEST_F(TextLayer, OcrTextLayer)
{
    struct stat info {};
    if (::stat("/usr/share/tesseract-ocr/5/tessdata/eng.traineddata", &info) != 0)
        GTEST_SKIP() << "no English data for the recogniser";
    std::string font = RunCommand("fc-match -f '%{file}' 'DejaVu Sans'");
    ASSERT_FALSE(font.empty());
    RunOk("convert -size 900x120 xc:white -font " + Quote(font) +
          " -pointsize 48 -fill black -annotate +20+80 'HELLO WORLD 42' -units PixelsPerInch -density 300 "
          "-monochrome -compress Group4 " +
          Quote(Path("line.tif")));
    ConvertOptions options = LosslessOptions(0, 2);
    options.OCRTiff = 1;
    ASSERT_EQ(Convert(Path("line.tif"), Path("book.quir"), &options), 0);
    EXPECT_TRUE(HasMessage("开始OCR...", QUIR_MESSAGE_PAGE));
    EXPECT_TRUE(HasMessage("结束OCR...", QUIR_MESSAGE_PAGE));
    Book book = ReadBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.error;
    ASSERT_EQ(book.pages.size(), 1u);
    ASSERT_GE(book.pages[0].objects.size(), 2u);
    EXPECT_EQ(book.pages[0].objects[0].kind, "Text");
    EXPECT_TRUE(book.pages[0].objects[0].invisible);
    EXPECT_EQ(book.pages[0].objects.back().kind, "Image");
    EXPECT_EQ(book.Text(), "HELLOWORLD42");
}

namespace {

class RecordingSink : public IOcrTextSink
{
public:
    int32_t AddTextRun(int32_t size, const char16_t* text, int32_t x, int32_t y, bool sizeChanged) override
    {
        runs.push_back(U8(text) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(size) +
                       (sizeChanged ? " new" : ""));
        return 0;
    }
    std::vector<std::string> runs;
};

class OcrHolder : public testing::Test
{
protected:
    void TearDown() override
    {
        ::unsetenv("FAKE_OCR_RESULT");
        ::unsetenv("FAKE_OCR_FAIL");
    }
    // A packed bitmap; the stand-in library only needs one.
    uint8_t dib[64] = {40};
    RecordingSink sink;
    // Document units per pixel of a 300 dpi page.
    const float scale = float((25.4 / 0.1) / 300);
};

}  // namespace

// "AB", CR LF, "C" with three boxes: A, B and C with their boxes; y is the
// bottom edge; a box 40 pixels high at 300 dpi is 33 units; a new size is
// told as such.
TEST_F(OcrHolder, DeliversEachCharacterWithItsBox)
{
    ::setenv("FAKE_OCR_RESULT", "AB\\nC|10,20,5,40;30,20,5,40;50,20,5,12", 1);
    COCRInterFace ocr;
    ASSERT_EQ(ocr.LoadFrom(QUIRCORE_FAKE_OCR, &sink, 0), 0);
    ASSERT_EQ(ocr.RecognizePage(dib, scale, 0.0f), 0);
    EXPECT_EQ(sink.runs, (std::vector<std::string>{"A 8 50 33 new", "B 25 50 33", "C 42 27 10 new"}));
}

// Mode 0 asks the library for option word 6, any other mode for 0.
TEST_F(OcrHolder, OptionWordFollowsTheMode)
{
    ::setenv("FAKE_OCR_RESULT", "A|0,0,4,4", 1);
    for (auto [mode, word] : {std::pair{0, 6}, std::pair{1, 0}}) {
        COCRInterFace ocr;
        ASSERT_EQ(ocr.LoadFrom(QUIRCORE_FAKE_OCR, &sink, mode), 0);
        ASSERT_EQ(ocr.RecognizePage(dib, scale, 0.0f), 0);
        void* library = ::dlopen(QUIRCORE_FAKE_OCR, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        auto last = reinterpret_cast<int32_t (*)()>(::dlsym(library, "FakeOcrLastOption"));
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last(), word) << "mode " << mode;
        ::dlclose(library);
    }
}

// More records than characters, or the reverse: only the first n are
// delivered; failures give -1 and nothing; a missing library leaves a
// holder that refuses every recognition.
TEST_F(OcrHolder, MismatchesAndFailures)
{
    ::setenv("FAKE_OCR_RESULT", "ABC|0,0,4,4", 1);
    {
        COCRInterFace ocr;
        ASSERT_EQ(ocr.LoadFrom(QUIRCORE_FAKE_OCR, &sink, 0), 0);
        ASSERT_EQ(ocr.RecognizePage(dib, scale, 0.0f), 0);
        EXPECT_EQ(sink.runs.size(), 1u);
        EXPECT_EQ(ocr.RecognizeCharacter(dib, scale, 0.0f), 'A');
    }
    sink.runs.clear();
    for (const char* failure : {"recognize", "rects"}) {
        ::setenv("FAKE_OCR_FAIL", failure, 1);
        COCRInterFace ocr;
        ASSERT_EQ(ocr.LoadFrom(QUIRCORE_FAKE_OCR, &sink, 0), 0);
        EXPECT_EQ(ocr.RecognizePage(dib, scale, 0.0f), -1) << failure;
    }
    EXPECT_TRUE(sink.runs.empty());
    ::setenv("FAKE_OCR_FAIL", "create", 1);
    COCRInterFace failed;
    EXPECT_EQ(failed.LoadFrom(QUIRCORE_FAKE_OCR, &sink, 0), -1);
    EXPECT_EQ(failed.RecognizePage(dib, scale, 0.0f), -1);
    COCRInterFace missing;
    EXPECT_EQ(missing.LoadFrom("/nonexistent/libOcrEngine.so", &sink, 0), -1);
    EXPECT_EQ(missing.RecognizePage(dib, scale, 0.0f), -1);
    EXPECT_EQ(missing.RecognizeCharacter(dib, scale, 0.0f), 0);
}

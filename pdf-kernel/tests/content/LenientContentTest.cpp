// Content that viewers draw although it breaks the rules: paths, colours,
// states, images and shadings inside a text object, operators with too few
// operands and unknown operators. Each case is checked twice: the page data
// (the text of its runs, the painted paths) and the drawing run (glyph masks
// and fills on a recording device).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KeepingSink.h"
#include "PdfTestSupport.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/HULDataObjs.h"
#include "hul/PdfFontTables.h"

namespace {

std::string LenientStream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

std::string LiberationSans()
{
    std::ifstream in("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One page of 200 x 100 with /E (Liberation Sans embedded, WinAnsi), a form
// /X1 that fills a square and a shading /S1.
std::string LenientPdf(const std::string& content)
{
    std::string widths;
    for (int code = 32; code <= 126; ++code)
        widths += " 600";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources "
                         "<< /Font << /E 5 0 R >> /XObject << /X1 8 0 R >> /Shading << /S1 9 0 R >> >> >>"},
                     {4, LenientStream(content)},
                     {5, "<< /Type /Font /Subtype /TrueType /BaseFont /Sans /Encoding /WinAnsiEncoding "
                         "/FirstChar 32 /LastChar 126 /Widths [" + widths + "] /FontDescriptor 6 0 R >>"},
                     {6, "<< /Type /FontDescriptor /FontName /Sans /Flags 32 /Ascent 900 /Descent -200 "
                         "/FontFile2 7 0 R >>"},
                     {7, LenientStream(LiberationSans())},
                     {8, LenientStream("0 0 1 rg 0 0 5 5 re f", " /Type /XObject /Subtype /Form /BBox [0 0 5 5]")},
                     {9, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 50 0] /Function << /FunctionType 2 "
                         "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"}},
                    "/Root 1 0 R");
}

// The text of the page data's runs (one space between runs) and the number of painted paths.
void PageData(const std::string& content, std::string* text, int* paths)
{
    MemoryDoc file(LenientPdf(content));
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    ASSERT_NE(page, nullptr);
    CHULDataObjs objects;
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    text->clear();
    *paths = 0;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        const HUL_DATA_OBJ* object = objects.GetAt(i);
        if (object->kind == HUL_DATA_TEXT) {
            const auto* run = static_cast<const HUL_DATA_TEXT_OBJ*>(object);
            if (!text->empty())
                *text += ' ';
            for (char16_t c : run->text)
                *text += static_cast<char>(c);
        } else if (object->kind == HUL_DATA_PATH) {
            ++*paths;
        }
    }
}

// The device calls of a display run's entries, forms with their content.
std::vector<std::string> Drawing(const std::string& content)
{
    MemoryDoc file(LenientPdf(content));
    EXPECT_TRUE(file.opened);
    CHULObjectHandle stream, page;
    file.doc.GetXRef()->FetchObject(&stream, 4, 0);
    file.doc.GetXRef()->FetchObject(&page, 3, 0);
    const double box[4] = {0, 0, 200, 100};
    CSLState base(0, box);
    base.SetCTM(1, 0, 0, 1, 0, 0);
    CKeepingSink sink;
    CSLContentStream interpreter;
    EXPECT_TRUE(
        interpreter.RunContent(&file.doc, stream, page.DictGetResolvedByName("Resources"), base, RUN_DISPLAY, &sink));
    CRecordingDevice device;
    const double flip[6] = {1, 0, 0, -1, 0, 100};
    DrawDisplayItems(sink.items, &device, &device, flip, nullptr, nullptr, false, false);
    return device.calls;
}

size_t CountCalls(const std::vector<std::string>& calls, const std::string& prefix)
{
    size_t n = 0;
    for (const std::string& call : calls)
        n += call.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace

TEST(PdfLenientContent, TextObjectsStayOpenAcrossDrawingAndBadOperators)
{
    CPdfFontTables tables;
    struct Case {
        const char* content;
        const char* text;   // the page data's runs
        int paths;          // painted paths of the page data
        size_t glyphs;      // glyph masks drawn
        size_t fills;       // filled paths drawn (form squares and rectangles)
    };
    const Case cases[] = {
        // Path construction and painting, colours between the strings.
        {"BT /E 10 Tf 10 50 Td (Ab) Tj 0 0 1 rg 10 45 50 1 re f (Cd) Tj 1 0 0 RG 10 40 m 60 40 l S (Ef) Tj ET",
         "Ab Cd Ef", 2, 6, 1},
        // A path begun before a string and painted after it, and one left
        // unpainted when ET comes.
        {"BT /E 10 Tf 10 50 Td (Ab) Tj 10 45 50 1 re (Cd) Tj f (Ef) Tj ET", "Ab Cd Ef", 1, 6, 1},
        {"BT /E 10 Tf 10 50 Td 10 45 50 1 re (Ab) Tj ET f BT /E 10 Tf 10 20 Td (Cd) Tj ET", "Ab Cd", 1, 4, 1},
        // State operators, a form, an inline image and a shading inside BT.
        {"BT /E 10 Tf 10 50 Td (Ab) Tj q 2 w [1 1] 0 d Q (Cd) Tj ET", "Ab Cd", 0, 4, 0},
        {"BT /E 10 Tf 10 50 Td (Ab) Tj /X1 Do (Cd) Tj ET", "Ab Cd", 0, 4, 1},
        {"BT /E 10 Tf 10 50 Td (Ab) Tj BI /W 1 /H 1 /CS /G /BPC 8 ID \nx EI (Cd) Tj ET", "Ab Cd", 0, 4, 0},
        {"BT /E 10 Tf 10 50 Td (Ab) Tj q 0 0 50 50 re W n /S1 sh Q (Cd) Tj ET", "Ab Cd", 0, 4, 0},
        // Too few operands: the operator and its operands are passed over.
        {"BT /E 10 Tf 10 50 Td (Ab) Tj 5 Td (Cd) Tj 7 Tj ET", "Ab Cd", 0, 4, 0},
        {"BT /E 10 Tf 10 50 Td (Ab) Tj 1 0 rg (Cd) Tj 10 re f ET", "Ab Cd", 0, 4, 0},
        // Unknown operators, with and without operands.
        {"BT /E 10 Tf 10 50 Td (Ab) Tj foo 1 2 bar (Cd) Tj ET", "Ab Cd", 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::string text;
        int paths = -1;
        PageData(c.content, &text, &paths);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(paths, c.paths);
        const std::vector<std::string> calls = Drawing(c.content);
        EXPECT_EQ(CountCalls(calls, "glyph "), c.glyphs);
        EXPECT_EQ(CountCalls(calls, "fill_nz "), c.fills);
    }
}

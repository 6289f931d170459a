// Drawing text objects on a recording device: coverage masks for plain
// fills, outlines for the other render modes, lightened boxes below a
// readable size, nothing in render mode 3, and the clip of render mode 7
// installed by the object that ends the block.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/TextObject.h"
#include "hul/PdfFontTables.h"

namespace {

// The glyph tests need this installed font. Where it is missing, ReadProgram returns an empty
// string and the check at the top of Draw reports it.
const char* const kProgram = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// The length is the byte count of data, so a binary font program with zero bytes passes through
// whole. The line break before endstream is not counted. Text given as extra lands straight after
// the number and has to bring its own leading space.
std::string Stream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

std::string ReadProgram()
{
    std::ifstream in(kProgram, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 600 for every code from 65 to 103.
std::string Widths()
{
    // Yields 39 widths (103 - 65 + 1), which must agree with the /FirstChar and /LastChar that
    // Draw writes. A width of 600 is 0.6 of the font size, so a glyph at size 20 advances by 12.
    std::string widths;
    for (int code = 65; code <= 103; ++code)
        widths += " 600";
    return widths;
}

// Draws the entries of a display run as they come.
struct DrawingSink : ISLGroupSink {
    explicit DrawingSink(bool masks = false) : masks(masks) {}
    // Items are drawn at once, while RunContent is still running, and each item's state is deleted
    // right after its use. Nothing may therefore read item.state once this returns; what remains
    // for the tests is the device's list of calls.
    void AddGroup(const char*, const std::vector<CSLDisplayItem>& items) override
    {
        // Turns the page upside down for the device: y becomes 100 - y, 100 being the page height.
        // A baseline at y 10 is thus drawn at 90.
        const double flip[6] = {1, 0, 0, -1, 0, 100};
        for (const CSLDisplayItem& item : items) {
            item.object->Draw(&device, &device, flip, nullptr, nullptr, item.state, masks, false);
            delete item.state;
        }
    }
    // Matches at position 0 only and keeps the order of drawing. The trailing space in prefixes
    // such as "glyph " stops them from matching longer call names.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& call : device.calls)
            if (call.rfind(prefix, 0) == 0)
                out.push_back(call);
        return out;
    }
    bool masks;
    CRecordingDevice device;
};

// Draws a content with /E, Liberation Sans embedded, on a 200 x 100 page.
std::vector<std::string> Draw(const std::string& content, DrawingSink& sink)
{
    const std::string program = ReadProgram();
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. A
    // failure here is recorded and the drawing still goes on.
    EXPECT_FALSE(program.empty());
    // The page tree is empty because the content is run directly, without a page. Object 3 is the
    // content and object 4 the resources; these lead to font 5, its descriptor 6 and the font
    // program 7.
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                            {3, Stream(content)},
                            {4, "<< /Font << /E 5 0 R >> >>"},
                            {5, "<< /Type /Font /Subtype /TrueType /BaseFont /X /Encoding /WinAnsiEncoding "
                                "/FirstChar 65 /LastChar 103 /Widths [" + Widths() + "] /FontDescriptor 6 0 R >>"},
                            {6, "<< /Type /FontDescriptor /FontName /X /Flags 32 /Ascent 900 /Descent -200 "
                                "/FontFile2 7 0 R >>"},
                            {7, Stream(program)}},
                           "/Root 1 0 R"));
    EXPECT_TRUE(doc.opened);
    CHULObjectHandle content3, resources;
    doc.doc.GetXRef()->FetchObject(&content3, 3, 0);
    doc.doc.GetXRef()->FetchObject(&resources, 4, 0);
    const double box[4] = {0, 0, 200, 100};
    CSLState base(0, box);
    base.SetCTM(1, 0, 0, 1, 0, 0);
    base.baseMatrix[4] = base.baseMatrix[5] = 0;
    CSLContentStream interpreter;
    EXPECT_TRUE(interpreter.RunContent(&doc.doc, content3, resources, base, RUN_DISPLAY, &sink));
    return sink.device.calls;
}

}  // namespace

TEST(PdfTextDraw, RenderModesChooseMasksOutlinesBoxesOrNothing)
{
    CPdfFontTables tables;
    // The counts stand in the order in which the loop compares them: calls starting with "glyph ",
    // "fill_nz ", "stroke ", "fill_rect " and "clip_".
    struct Case {
        const char* content;
        size_t masks, fills, strokes, boxes, clips;
    };
    // Two shown letters give two calls of the kind their mode asks for, and mode 2 gives two fills
    // and two strokes. Clips do not follow the letter count: the three letters of the mode 7 row,
    // shown by two Tj, end in a single clip.
    const Case cases[] = {
        {"BT /E 20 Tf 10 10 Td (Ag) Tj ET", 2, 0, 0, 0, 0},
        {"BT /E 20 Tf 1 Tr 10 10 Td (Ag) Tj ET", 0, 0, 2, 0, 0},
        {"BT /E 20 Tf 2 Tr 10 10 Td (Ag) Tj ET", 0, 2, 2, 0, 0},
        {"BT /E 20 Tf 3 Tr 10 10 Td (Ag) Tj ET", 0, 0, 0, 0, 0},
        {"BT /E 20 Tf 7 Tr 10 10 Td (Ag) Tj (b) Tj ET", 0, 0, 0, 0, 1},
        {"BT /E 20 Tf 4 Tr 10 10 Td (A) Tj ET", 0, 1, 0, 0, 1},
        // 1.5 points: below a readable size, boxes in the lightened colour.
        {"1 0 0 rg BT /E 1.5 Tf 10 10 Td (Ag) Tj ET", 0, 0, 0, 2, 0},
        // Mode 3 still moves the point: the next object starts after it.
        {"BT /E 20 Tf 3 Tr (AAAA) Tj 0 Tr (A) Tj ET", 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A new sink for each case, as the device's calls pile up over its lifetime.
        DrawingSink sink;
        Draw(c.content, sink);
        EXPECT_EQ(sink.Calls("glyph ").size(), c.masks) << c.content;
        EXPECT_EQ(sink.Calls("fill_nz ").size(), c.fills) << c.content;
        EXPECT_EQ(sink.Calls("stroke ").size(), c.strokes) << c.content;
        EXPECT_EQ(sink.Calls("fill_rect ").size(), c.boxes) << c.content;
        EXPECT_EQ(sink.Calls("clip_").size(), c.clips) << c.content;
    }
    DrawingSink small;
    Draw("1 0 0 rg BT /E 1.5 Tf 10 10 Td (A) Tj ET", small);
    ASSERT_EQ(small.Calls("fill_rect ").size(), 1u);
    // The 19 characters cover the call name, the eight colour digits and the space after them.
    // Pure red comes out as ffff3232: the two channels that were 0 are raised to hex 32, while red
    // stays at ff.
    EXPECT_EQ(small.Calls("fill_rect ")[0].substr(0, 19), "fill_rect ffff3232 ");
    // A glyph after four hidden ones sits four advances (0.6 x 20) on.
    DrawingSink moved;
    Draw("BT /E 20 Tf 3 Tr (AAAA) Tj 0 Tr (A) Tj ET", moved);
    ASSERT_EQ(moved.Calls("glyph ").size(), 1u);
    const std::string mask = moved.Calls("glyph ")[0];
    // Skips the four characters of " at " and reads the x that follows; stoi stops at the first
    // character that is not part of the number.
    const int x = std::stoi(mask.substr(mask.find(" at ") + 4));
    // Without a Td the text starts at x 0, so the visible A belongs at 48. The tolerance of 2
    // leaves room for the gap between origin and mask and for whole pixels.
    EXPECT_NEAR(x, 4 * 0.6 * 20, 2) << mask;
}

TEST(PdfTextDraw, MaskDrawingStencilsBlackAndOutlinesColour)
{
    CPdfFontTables tables;
    // The content sets no colour, so the text has PDF's initial fill colour, black. With masks on,
    // its two letters must arrive as dib_at calls and not as glyph calls as well.
    DrawingSink black(true);
    Draw("BT /E 20 Tf 10 10 Td (Ag) Tj ET", black);
    ASSERT_EQ(black.Calls("dib_at ").size(), 2u);
    EXPECT_NE(black.Calls("dib_at ")[0].find("rop 00b8074a ink 00000000"), std::string::npos) << black.Calls("dib_at ")[0];
    EXPECT_TRUE(black.Calls("glyph ").empty());
    DrawingSink red(true);
    Draw("1 0 0 rg BT /E 20 Tf 10 10 Td (Ag) Tj ET", red);
    EXPECT_TRUE(red.Calls("dib_at ").empty());
    // The prefix takes in the first two digits after the call name, so a fill counts only if those
    // are ff.
    EXPECT_EQ(red.Calls("fill_nz ff").size(), 2u);
}

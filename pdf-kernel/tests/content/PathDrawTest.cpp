// Paths of a drawing run drawn on a device: the calls in order, with the
// replayed segments, paints, clips and the saves and restores of q and Q.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "KeepingSink.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/Path.h"
#include "content/PathBuilder.h"

namespace {

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Runs the content on a 200 x 100 page in the drawing mode and draws every
// entry with the page's space (y up from the top edge) flipped into device
// pixels (y down).
std::vector<std::string> DrawContent(const std::string& content)
{
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                            {3, Stream(content)},
                            {4, "<< >>"}},
                           "/Root 1 0 R"));
    EXPECT_TRUE(doc.opened);
    CHULObjectHandle stream, resources;
    doc.doc.GetXRef()->FetchObject(&stream, 3, 0);
    doc.doc.GetXRef()->FetchObject(&resources, 4, 0);
    const double box[4] = {0, 0, 200, 100};
    CSLState base(0, box);
    base.SetCTM(1, 0, 0, 1, 0, 0);
    CKeepingSink sink;
    CSLContentStream interpreter;
    EXPECT_TRUE(interpreter.RunContent(&doc.doc, stream, resources, base, 0, &sink));
    CRecordingDevice device;
    const double flip[6] = {1, 0, 0, -1, 0, 0};
    for (const CSLDisplayItem& item : sink.items)
        static_cast<CSLGraphicObject*>(item.object)
            ->Draw(&device, &device, flip, nullptr, nullptr, item.state, false, false);
    return device.calls;
}

using Calls = std::vector<std::string>;

TEST(PdfPathDraw, PaintsClipsAndSavesReachTheDeviceInOrder)
{
    struct Case {
        const char* content;
        Calls calls;
    };
    const std::vector<Case> cases = {
        {"1 0 0 rg 10 10 m 50 10 l 50 50 l h f", {"fill_nz ffff0000 m 10 90 l 50 90 l 50 50 h"}},
        {"10 10 20 30 re f*", {"fill_eo ff000000 m 10 90 l 30 90 l 30 60 l 10 60 l 10 90 h"}},
        {"q 2 w 0 0 1 RG 10 10 m 20 20 30 30 40 10 c S Q",
         {"save", "stroke ff0000ff w 2 m 10 90 c 20 80 30 70 40 90", "restore 1"}},
        {"10 10 m 20 20 30 30 v S", {"stroke ff000000 w 1 m 10 90 c 10 90 20 80 30 70"}},
        {"10 10 m 20 20 30 30 y S", {"stroke ff000000 w 1 m 10 90 c 20 80 30 70 30 70"}},
        {"0 1 0 rg 10 10 m 20 20 l 30 10 l b*",
         {"fill_eo ff00ff00 m 10 90 l 20 80 l 30 90 h", "stroke ff000000 w 1 m 10 90 l 20 80 l 30 90 h"}},
        {"10 10 m 20 20 l s", {"stroke ff000000 w 1 m 10 90 l 20 80 h"}},
        {"10 10 m 20 20 l 30 10 l B", {"fill_nz ff000000 m 10 90 l 20 80 l 30 90",
                                       "stroke ff000000 w 1 m 10 90 l 20 80 l 30 90"}},
        // A clip without paint, then a fill inside it.
        {"q 10 10 50 50 re W n 0 0 100 100 re f Q",
         {"save", "clip_nz m 10 90 l 60 90 l 60 40 l 10 40 l 10 90 h",
          "fill_nz ff000000 m 0 100 l 100 100 l 100 0 l 0 0 l 0 100 h", "restore 1"}},
        {"10 10 m 50 50 l 10 50 l W* f", {"fill_nz ff000000 m 10 90 l 50 50 l 10 50",
                                          "clip_eo m 10 90 l 50 50 l 10 50"}},
        // A turned rectangle keeps its shape.
        {"0 1 -1 0 100 0 cm 10 10 20 30 re f", {"fill_nz ff000000 m 90 90 l 90 70 l 60 70 l 60 90 l 90 90 h"}},
        // Dashes come in device units; the pen keeps the width and the matrix's scale.
        {"[4 2] 0 d 2 0 0 2 0 0 cm 10 10 m 20 10 l S", {"stroke ff000000 w 2 d 8 d 4 m 20 80 l 40 80"}},
        // Segments without a current path, and n, paint nothing.
        {"10 10 l S 10 10 m 20 20 l n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DrawContent(c.content), c.calls) << c.content;
}

// Rectangle segments: corner and lengths, the corner moved to the top on a
// device whose y axis runs down; a negative size keeps the mapped corner.
TEST(PdfPathBuilder, RectanglesBecomeDeviceRectangles)
{
    struct Case {
        double matrix[6];
        bool yDown;
        double rect[4];
        const char* text;
    };
    const std::vector<Case> cases = {
        {{1, 0, 0, -1, 0, 100}, true, {10, 10, 20, 30}, " re 10 60 20 30 l 5 95"},
        {{1, 0, 0, 1, 0, 0}, false, {10, 10, 20, 30}, " re 10 10 20 30 l 5 5"},
        {{2, 0, 0, -2, 0, 100}, true, {10, 10, -5, -5}, " re 20 70 10 10 l 10 90"},
        {{0, 1, -1, 0, 100, 0}, true, {10, 10, 20, 30}, " m 90 10 l 90 30 l 60 30 l 60 10 h l 95 5"},
    };
    for (const Case& c : cases) {
        CRecordingPath path;
        CSLPathBuilder builder(&path, c.matrix, c.yDown);
        builder.Feed(5, 0);
        for (double value : c.rect)
            builder.Feed(5, value);
        builder.Feed(1, 0);
        builder.Feed(1, 5);
        builder.Feed(1, 5);
        EXPECT_EQ(path.text, c.text) << c.text;
    }
}

TEST(PdfPathBuilder, UnknownOpcodesStopTheReplay)
{
    CRecordingPath path;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    CSLPathBuilder builder(&path, identity, false);
    const std::vector<std::pair<int32_t, double>> items = {{0, 0}, {0, 1}, {0, 2}, {6, 0}, {9, 0},
                                                           {1, 0}, {1, 5}, {1, 5}};
    for (const auto& [opcode, value] : items)
        builder.Feed(opcode, value);
    EXPECT_EQ(path.text, " m 1 2 h");
}

}  // namespace

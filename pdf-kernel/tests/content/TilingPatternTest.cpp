// Tiling patterns: the dictionary, cell sizes, tile ranges and drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "RenderTestSupport.h"
#include "content/GraphicsState.h"
#include "content/StateMarker.h"
#include "writer/TilingPattern.h"

namespace {

// A pattern read from object 3 of a small document.
struct PatternDoc {
    explicit PatternDoc(const std::string& dict, bool stream = true)
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, stream ? "<< " + dict + " /Length 0 >>\nstream\n\nendstream" : "<< " + dict + " >>"}},
                       "/Root 1 0 R"))
    {
        CHULObjectHandle value;
        doc.doc.GetXRef()->FetchObject(&value, 3, 0);
        pattern = std::make_unique<CPdfTilingPattern>(value, CHULObjectHandle());
        read = pattern->ReadDictionary();
    }
    MemoryDoc doc;
    std::unique_ptr<CPdfTilingPattern> pattern;
    bool read = false;
};

}  // namespace

TEST(PdfTilingPattern, DictionariesAndTheirDefaults)
{
    struct Case {
        std::string dict;
        bool stream;
        bool read;
        std::vector<double> bbox;
        double xStep;
        std::vector<double> matrix;
    };
    const std::vector<double> unit = {0, 0, 1, 1}, id = {1, 0, 0, 1, 0, 0};
    const std::vector<Case> cases = {
        {"/PatternType 1 /BBox [0 0 10 20] /XStep 12 /YStep 24 /Matrix [2 0 0 2 5 5]", true, true, {0, 0, 10, 20}, 12,
         {2, 0, 0, 2, 5, 5}},
        {"/PatternType 1 /BBox [0 0 10] /Matrix [1 2 3]", true, true, unit, 1, id},
        {"/PatternType 1 /BBox [0 /x 4 4] /XStep 2.5", true, true, {0, 0, 4, 4}, 2.5, id},
        {"/PatternType 1.0", true, false, unit, 1, id},
        {"/PatternType 2", true, false, unit, 1, id},
        {"/PatternType 1", false, false, unit, 1, id},       // a dictionary, not a stream
        {"/PatternType 1 /XStep 0", true, false, unit, 0, id},  // a zero step tiles nothing
        {"/PatternType 1 /YStep 0.0", true, false, unit, 1, id},
    };
    for (const Case& c : cases) {
        PatternDoc doc(c.dict, c.stream);
        EXPECT_EQ(doc.read, c.read) << c.dict;
        if (!c.read)
            continue;
        EXPECT_EQ(std::vector<double>(doc.pattern->bbox, doc.pattern->bbox + 4), c.bbox) << c.dict;
        EXPECT_EQ(doc.pattern->xStep, c.xStep) << c.dict;
        EXPECT_EQ(std::vector<double>(doc.pattern->matrix, doc.pattern->matrix + 6), c.matrix) << c.dict;
    }
}

TEST(PdfTilingPattern, CellsFollowTheSmallerOfBoxAndStep)
{
    PatternDoc doc("/PatternType 1 /BBox [0 0 10 10] /XStep 0.5 /YStep 20");
    ASSERT_TRUE(doc.read);
    int32_t w = 0, h = 0;
    doc.pattern->CellSize(2, 2, false, &w, &h);
    EXPECT_EQ(w, 1);   // the step, 0.5 x 2
    EXPECT_EQ(h, 20);  // the box, 10 x 2
    PatternDoc wide("/PatternType 1 /BBox [0 0 13 4] /XStep 13 /YStep 4");
    wide.pattern->CellSize(1, 1, true, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4);
}

TEST(PdfTilingPattern, TileRangesAreBounded)
{
    PatternDoc doc("/PatternType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10");
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    const double area[4] = {-5, 0, 25, 19};
    ASSERT_TRUE(doc.pattern->TileRange(area, &c0, &c1, &r0, &r1));
    EXPECT_EQ(std::vector<int64_t>({c0, c1, r0, r1}), std::vector<int64_t>({-1, 2, 0, 1}));
    // A tiny step over a large area would ask for billions of tiles.
    PatternDoc tiny("/PatternType 1 /BBox [0 0 1 1] /XStep 0.001 /YStep 0.001");
    const double large[4] = {0, 0, 1000, 1000};
    EXPECT_FALSE(tiny.pattern->TileRange(large, &c0, &c1, &r0, &r1));
    const double huge[4] = {-1e300, -1e300, 1e300, 1e300};
    EXPECT_FALSE(doc.pattern->TileRange(huge, &c0, &c1, &r0, &r1));
}

TEST(PdfTilingPattern, DrawsByCellOrByArea)
{
    PatternDoc doc("/PatternType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10");
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    PdfPageBuffer page(*device, 64, 64);
    CSLState state;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double big[4] = {0, 0, 60, 60};
    doc.pattern->Draw(device.get(), page.context, identity, big, nullptr, &state, false, false);  // no cells: nothing
    auto* marker = new CPdfStateMarker;
    marker->AddRef();
    doc.pattern->SetCells({{marker, nullptr, 2}});
    doc.pattern->Draw(device.get(), page.context, identity, big, nullptr, &state, false, false);
    EXPECT_EQ(std::vector<double>(doc.pattern->placement, doc.pattern->placement + 6),
              (std::vector<double>{1, 0, 0, 1, 0, 0}));
    const double small[4] = {3, 3, 6, 5};  // smaller than a cell: tile by tile
    doc.pattern->Draw(device.get(), page.context, identity, small, nullptr, &state, true, false);
    EXPECT_EQ(std::vector<double>(doc.pattern->placement, doc.pattern->placement + 6),
              (std::vector<double>{1, 0, 0, 1, 3, 3}));
    doc.pattern->Draw(nullptr, page.context, identity, small, nullptr, &state, true, false);
}

// Tiling patterns: the dictionary, cell sizes, tile ranges and drawing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "RenderTestSupport.h"
#include "content/ContentContext.h"
#include "content/GraphicsState.h"
#include "content/StateMarker.h"
#include "writer/TilingPattern.h"

namespace {

// A pattern read from object 3 of a small document.
struct PatternDoc {
    // With `stream` false, object 3 holds the same entries as a bare dictionary, which gives the
    // tests a pattern object without a cell stream. The result of ReadDictionary is kept in `read`
    // rather than asserted, because some cases expect a refusal.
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
    // Declared before `pattern`, so it is destroyed after it: the pattern is built from a handle
    // fetched out of this document.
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
    // What a missing or unusable entry falls back to: the unit box, a step of 1 and the identity
    // matrix. An array of the wrong length is dropped whole, so [0 0 10] gives the unit box, while
    // a wrong element in a full array counts as 0, so [0 /x 4 4] gives {0, 0, 4, 4}.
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
        // Rows that expect a refusal stop here, so the box, step and matrix written in them are
        // placeholders that are not compared.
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
    // Each axis is chosen separately: x takes the step because 0.5 is below the box width of 10, y
    // takes the box because 10 is below the step of 20. The scale is applied after that choice.
    doc.pattern->CellSize(2, 2, false, &w, &h);
    EXPECT_EQ(w, 1);   // the step, 0.5 x 2
    EXPECT_EQ(h, 20);  // the box, 10 x 2
    PatternDoc wide("/PatternType 1 /BBox [0 0 13 4] /XStep 13 /YStep 4");
    // With the flag true a size may grow beyond box times scale: 13 becomes 16, while 4 stays 4.
    wide.pattern->CellSize(1, 1, true, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 4);
}

TEST(PdfTilingPattern, TileRangesAreBounded)
{
    PatternDoc doc("/PatternType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10");
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    const double area[4] = {-5, 0, 25, 19};
    // Both ends of a range are inclusive tile indices. With a step of 10, x from -5 to 25 touches
    // columns -1 to 2, and y from 0 to 19 touches rows 0 and 1. The column left of the origin
    // shows that negative values round down, not towards zero.
    ASSERT_TRUE(doc.pattern->TileRange(area, &c0, &c1, &r0, &r1));
    EXPECT_EQ(std::vector<int64_t>({c0, c1, r0, r1}), std::vector<int64_t>({-1, 2, 0, 1}));
    // A tiny step over a large area would ask for billions of tiles.
    PatternDoc tiny("/PatternType 1 /BBox [0 0 1 1] /XStep 0.001 /YStep 0.001");
    const double large[4] = {0, 0, 1000, 1000};
    // 1000 / 0.001 is a million columns by a million rows, so the call has to refuse by count
    // although each index would fit its type.
    EXPECT_FALSE(tiny.pattern->TileRange(large, &c0, &c1, &r0, &r1));
    const double huge[4] = {-1e300, -1e300, 1e300, 1e300};
    // Here the step is ordinary but 1e300 / 10 lies far outside int64_t, and converting such a
    // double is undefined in C++, so the range must be refused before any conversion.
    EXPECT_FALSE(doc.pattern->TileRange(huge, &c0, &c1, &r0, &r1));
}

TEST(PdfTilingPattern, DrawsByCellOrByArea)
{
    PatternDoc doc("/PatternType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10");
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    // Takes the device by reference and is declared after it, so it goes away first.
    PdfPageBuffer page(*device, 64, 64);
    CSLState state;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    const double big[4] = {0, 0, 60, 60};
    doc.pattern->Draw(device.get(), page.context, identity, big, nullptr, &state, false, false);  // no cells: nothing
    auto* marker = new CPdfStateMarker;
    marker->AddRef();
    // One entry is enough to take Draw past its empty-list case; the marker stands in for real
    // cell content.
    doc.pattern->SetCells({{marker, nullptr, 2}});
    doc.pattern->Draw(device.get(), page.context, identity, big, nullptr, &state, false, false);
    EXPECT_EQ(std::vector<double>(doc.pattern->placement, doc.pattern->placement + 6),
              (std::vector<double>{1, 0, 0, 1, 0, 0}));
    const double small[4] = {3, 3, 6, 5};  // smaller than a cell: tile by tile
    // The area is 3 by 2 against a cell of 10 by 10. The placement read back afterwards is the
    // identity moved to the area's corner (3, 3), where the large area left it at the identity.
    doc.pattern->Draw(device.get(), page.context, identity, small, nullptr, &state, true, false);
    EXPECT_EQ(std::vector<double>(doc.pattern->placement, doc.pattern->placement + 6),
              (std::vector<double>{1, 0, 0, 1, 3, 3}));
    // Without a device the call only has to return; no result is checked.
    doc.pattern->Draw(nullptr, page.context, identity, small, nullptr, &state, true, false);
}

namespace {

// /Length is taken from the cell text itself, so the line break before endstream is not counted.
std::string PatternStream(const std::string& entries, const std::string& cell)
{
    return "<< /PatternType 1 /PaintType 1 " + entries + " /Length " + std::to_string(cell.size()) +
           " >>\nstream\n" + cell + "\nendstream";
}

// A page content in object 3 with patterns in its resources (object 4):
// /P0 a tiling pattern, /P1 a shading pattern, /P2 a zero step, /P3 a cell
// that selects itself, /P4 a dictionary.
struct PatternPage {
    // The pattern streams have no /Resources of their own, so the /P3 inside object 8 can only be
    // found through the page's resources in object 4.
    explicit PatternPage(const std::string& content)
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                "\nendstream"},
                        {4, "<< /Pattern << /P0 5 0 R /P1 6 0 R /P2 7 0 R /P3 8 0 R /P4 << /PatternType 1 >> >> >>"},
                        {5, PatternStream("/BBox [0 0 10 10] /XStep 10 /YStep 10",
                                          "1 0 0 rg 0 0 5 5 re f 0 0 1 rg 5 5 5 5 re f")},
                        {6, "<< /PatternType 2 /Shading << /ShadingType 2 >> >>"},
                        {7, PatternStream("/BBox [0 0 10 10] /XStep 0 /YStep 10", "0 0 5 5 re f")},
                        {8, PatternStream("/BBox [0 0 10 10] /XStep 10 /YStep 10",
                                          "/Pattern cs /P3 scn 0 0 5 5 re f")}},
                       "/Root 1 0 R"))
    {
        // `this->` is needed because the constructor's parameter has the same name and hides the
        // member.
        doc.doc.GetXRef()->FetchObject(&this->content, 3, 0);
        doc.doc.GetXRef()->FetchObject(&resources, 4, 0);
    }
    // No sink is passed, so tests look at the state the interpreter holds after the run.
    void Run(CSLContentStream& interpreter)
    {
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        interpreter.RunContent(&doc.doc, content, resources, base, RUN_DISPLAY, nullptr);
    }
    MemoryDoc doc;
    CHULObjectHandle content;
    CHULObjectHandle resources;
};

}  // namespace

TEST(PdfTilingPattern, LookedUpByNameOncePerContext)
{
    PatternPage page("");
    CPdfNameTable* names = page.doc.doc.GetNameTable();
    CPdfContentContext context(&page.doc.doc, page.resources, nullptr, page.doc.doc.GetObjectCache(), 0);
    CSLGraphicObject* first = context.GetPattern(names->Intern("P0"));
    CSLGraphicObject* again = context.GetPattern(names->Intern("P0"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(first->GetKind(), GRAPHIC_TILING_PATTERN);
    EXPECT_EQ(first->RefCount(), 3);  // the context's and two callers'
    // Each successful lookup hands the caller a reference, so two lookups need two releases, even
    // though both returned the same object.
    first->Release();
    again->Release();
    // Shading patterns are not made yet; zero steps, dictionaries and missing names give none.
    for (const char* name : {"P1", "P2", "P4", "Nope"})
        EXPECT_EQ(context.GetPattern(names->Intern(name)), nullptr) << name;
    EXPECT_EQ(context.GetPattern(nullptr), nullptr);
    // Found through a nested context.
    CPdfContentContext inner(&page.doc.doc, CHULObjectHandle(), &context, page.doc.doc.GetObjectCache(), 0);
    // The inner context has an empty resources handle, so P0 can only come from the outer one
    // passed as its parent.
    CSLGraphicObject* nested = inner.GetPattern(names->Intern("P0"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetKind(), GRAPHIC_TILING_PATTERN);
    nested->Release();
}

TEST(PdfTilingPattern, SelectingAPatternBuildsItsCellOnce)
{
    PatternPage page("/Pattern cs /P0 scn /Pattern CS /P0 SCN");
    // Declared after the page, so the interpreter and the state it holds are destroyed while the
    // document still exists.
    CSLContentStream interpreter;
    page.Run(interpreter);
    CSLState* state = interpreter.GetState();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->fillPattern, nullptr);
    // scn and SCN select separately for fill and stroke; equal pointers show that both got the one
    // object cached for the name.
    EXPECT_EQ(state->fillPattern, state->strokePattern);
    auto* pattern = static_cast<CPdfTilingPattern*>(state->fillPattern);
    EXPECT_TRUE(pattern->HasCells());

    // The cell's two fills are drawn into the tile at device scale.
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    PdfPageBuffer buffer(*device, 40, 40);
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    // Under the identity matrix the tile takes the size of the 10 by 10 cell, not of the 40 by 40
    // buffer.
    IHULRenderBitmap* tile = pattern->GetPatternImage(device.get(), buffer.context, identity, state);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->GetWidth(), 10);
    EXPECT_EQ(tile->GetHeight(), 10);

    // A name that is not a usable pattern leaves the pattern as it was; a
    // cell that selects itself stops at the nesting limit.
    PatternPage others("/Pattern cs /P0 scn /P1 scn /Nope scn /P3 scn");
    CSLContentStream second;
    others.Run(second);
    ASSERT_NE(second.GetState(), nullptr);
    ASSERT_NE(second.GetState()->fillPattern, nullptr);
    // /P3 is selected last and is a tiling pattern too, so this asks for a pattern with cells
    // without saying which one.
    EXPECT_TRUE(static_cast<CPdfTilingPattern*>(second.GetState()->fillPattern)->HasCells());
}

// Tiling patterns and shadings in the graphic (3) and data (4) runs: the
// pattern-cell records a collector keeps, the area paths that point to
// them, and the collector's pattern and glyph-group bookkeeping.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "writer/ContentResourceRef.h"

namespace {

std::string StreamObject(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page content (object 3) over resources (object 4): /P0 a tiling pattern
// of the given cell, /P1 a second one, /Sh0 an axial shading, /Fm a form
// that fills with /P0.
struct PatternDataPage {
    PatternDataPage(const std::string& content, const std::string& cell,
                    const std::string& entries = "/BBox [0 0 10 10] /XStep 10 /YStep 10")
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, StreamObject("", content)},
                        {4, "<< /Pattern << /P0 5 0 R /P1 6 0 R >> /Shading << /Sh0 7 0 R >>"
                            " /XObject << /Fm 8 0 R >> >>"},
                        {5, StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 " + entries, cell)},
                        {6, StreamObject("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 "
                                         "/YStep 4",
                                         "0 0 1 rg 0 0 2 2 re f")},
                        {7, "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function << "
                            "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>"},
                        {8, StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources 4 0 R",
                                         "/Pattern cs /P0 scn 0 0 20 20 re f")}},
                       "/Root 1 0 R"))
    {
        doc.doc.GetXRef()->FetchObject(&this->content, 3, 0);
        doc.doc.GetXRef()->FetchObject(&resources, 4, 0);
    }
    bool Run(int32_t mode)
    {
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        interpreter.SetGraphicList(&list);
        interpreter.SetContentResources(&collector);
        const bool ok = interpreter.RunContent(&doc.doc, content, resources, base, mode, nullptr);
        interpreter.SetGraphicList(nullptr);
        interpreter.SetContentResources(nullptr);
        return ok;
    }
    std::vector<const HUL_DATA_OBJ*> Records(int32_t kind) const
    {
        std::vector<const HUL_DATA_OBJ*> out;
        for (const HUL_DATA_OBJ* record : collector.GetDataObjects())
            if (record->kind == kind)
                out.push_back(record);
        return out;
    }

    MemoryDoc doc;
    CHULObjectHandle content;
    CHULObjectHandle resources;
    CSLContentStream interpreter;
    CPdfContentResourceRef list;
    CPdfContentResources collector;
};

void ExpectBox(const double* box, std::vector<double> expected, const std::string& label)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], expected[i], 1e-9) << label << " #" << i;
}

}  // namespace

// What a cell holds, in pattern space (the cell's own records), and the
// cell values and matrix its record carries.
TEST(PatternData, CellsByCellPath)
{
    struct Case {
        const char* name;
        std::string cell;
        std::string entries;
        std::vector<int32_t> paints;              // paint role of each cell record
        std::vector<std::vector<double>> boxes;   // their boxes
        std::vector<double> values;               // width, height, XStep, YStep
        std::vector<double> matrix;
    };
    const std::vector<Case> cases = {
        {"one fill", "1 0 0 rg 0 0 3 10 re f", "/BBox [0 0 10 10] /XStep 12 /YStep 10", {3}, {{0, 0, 3, 10}},
         {10, 10, 12, 10}, {1, 0, 0, 1, 0, 0}},
        {"fill and stroke", "0 0 5 5 re f 0 0 1 RG 0 0 m 10 10 l S", "/BBox [0 0 10 10] /XStep 10 /YStep 10",
         {3, 2}, {{0, 0, 5, 5}, {0, 0, 10, 10}}, {10, 10, 10, 10}, {1, 0, 0, 1, 0, 0}},
        {"moved and scaled", "2 2 4 4 re f", "/BBox [8 8 0 0] /XStep 8 /YStep -8 /Matrix [2 0 0 2 3 4]", {3},
         {{2, 2, 6, 6}}, {8, 8, 8, -8}, {2, 0, 0, 2, 3, 4}},
        {"matrix inside the cell", "q 2 0 0 1 1 1 cm 0 0 1 1 re f Q", "/BBox [0 0 4 4] /XStep 4 /YStep 4", {3},
         {{1, 1, 3, 2}}, {4, 4, 4, 4}, {1, 0, 0, 1, 0, 0}},
        {"empty cell", "", "/BBox [0 0 4 4] /XStep 4 /YStep 4", {}, {}, {0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PatternDataPage page("/Pattern cs /P0 scn 10 10 50 30 re f", c.cell, c.entries);
        ASSERT_TRUE(page.Run(RUN_DATA_OBJECTS)) << c.name;
        const auto paths = page.Records(HUL_DATA_PATH);
        ASSERT_EQ(paths.size(), 1u) << c.name;
        const HUL_DATA_OBJ* record = paths[0]->fillPattern;
        ASSERT_NE(record, nullptr) << c.name;
        ASSERT_EQ(record->kind, HUL_DATA_PATTERN) << c.name;
        const auto* pattern = static_cast<const HUL_DATA_PATTERN_OBJ*>(record);
        ASSERT_EQ(pattern->objects.GetCount(), static_cast<int32_t>(c.paints.size())) << c.name;
        for (size_t i = 0; i < c.paints.size(); ++i) {
            const auto* cellPath = static_cast<const HUL_DATA_PATH_OBJ*>(pattern->objects.GetAt(int32_t(i)));
            ASSERT_EQ(cellPath->kind, HUL_DATA_PATH) << c.name;
            EXPECT_EQ(cellPath->paintRole, c.paints[i]) << c.name;
            ExpectBox(cellPath->box, c.boxes[i], c.name);
        }
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(pattern->cell[i], c.values[i], 1e-9) << c.name << " cell #" << i;
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(pattern->matrix[i], c.matrix[i], 1e-9) << c.name << " matrix #" << i;
        // The cell's records have state records of their own.
        if (!c.paints.empty()) {
            EXPECT_NE(pattern->objects.GetAt(0)->state, paths[0]->state) << c.name;
        }
    }
}

// Which painted areas point to a cell: device boxes (y up from the page's
// top edge) and the fill and stroke pattern of each path record.
TEST(PatternData, CellsByAreaPath)
{
    struct Area {
        std::vector<double> box;
        const char* fill;    // "P0", "P1" or "" for none
        const char* stroke;
    };
    struct Case {
        const char* name;
        std::string content;
        std::vector<Area> areas;
    };
    const std::vector<Case> cases = {
        {"fill", "/Pattern cs /P0 scn 10 10 50 30 re f", {{{10, -90, 60, -60}, "P0", ""}}},
        {"two areas, one cell", "/Pattern cs /P0 scn 10 10 50 30 re f 100 20 10 10 re f",
         {{{10, -90, 60, -60}, "P0", ""}, {{100, -80, 110, -70}, "P0", ""}}},
        {"a colour ends the pattern", "/Pattern cs /P0 scn 10 10 5 5 re f 0 g 20 20 5 5 re f",
         {{{10, -90, 15, -85}, "P0", ""}, {{20, -80, 25, -75}, "", ""}}},
        {"a pattern space without a pattern", "/Pattern cs 10 10 5 5 re f", {{{10, -90, 15, -85}, "", ""}}},
        {"stroke", "/Pattern CS /P1 SCN 4 w 10 50 m 60 50 l S", {{{10, -50, 60, -50}, "", "P1"}}},
        {"both, then another fill cell",
         "/Pattern cs /P0 scn /Pattern CS /P1 SCN 10 10 20 20 re B /P1 scn 50 10 10 10 re f",
         {{{10, -90, 30, -70}, "P0", "P1"}, {{50, -90, 60, -80}, "P1", ""}}},
        {"back to a cell collected before", "/Pattern cs /P0 scn /P1 scn /P0 scn 10 10 5 5 re f",
         {{{10, -90, 15, -85}, "P0", ""}}},
        {"restored state", "q /Pattern cs /P0 scn 10 10 5 5 re f Q 20 20 5 5 re f",
         {{{10, -90, 15, -85}, "P0", ""}, {{20, -80, 25, -75}, "", ""}}},
    };
    for (const Case& c : cases) {
        PatternDataPage page(c.content, "1 0 0 rg 0 0 5 5 re f");
        ASSERT_TRUE(page.Run(RUN_DATA_OBJECTS)) << c.name;
        std::map<std::string, const HUL_DATA_OBJ*> byName;
        for (const auto& [name, record] : page.collector.GetPatternRecords())
            byName[name] = record;
        const auto paths = page.Records(HUL_DATA_PATH);
        ASSERT_EQ(paths.size(), c.areas.size()) << c.name;
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string label = std::string(c.name) + " area " + std::to_string(i);
            ExpectBox(paths[i]->box, c.areas[i].box, label);
            const std::string fill = c.areas[i].fill, stroke = c.areas[i].stroke;
            EXPECT_EQ(paths[i]->fillPattern, fill.empty() ? nullptr : byName.at(fill)) << label;
            EXPECT_EQ(paths[i]->strokePattern, stroke.empty() ? nullptr : byName.at(stroke)) << label;
        }
    }
}

// A form's content is collected with its own collector, so its pattern
// cell is collected there again; the page's record stays its own.
TEST(PatternData, FormsCollectTheirOwnCells)
{
    PatternDataPage page("/Pattern cs /P0 scn 10 10 5 5 re f /Fm Do", "0 0 5 5 re f");
    ASSERT_TRUE(page.Run(RUN_DATA_OBJECTS));
    const auto forms = page.Records(HUL_DATA_FORM);
    ASSERT_EQ(forms.size(), 1u);
    const auto* form = static_cast<const HUL_DATA_FORM_OBJ*>(forms[0]);
    ASSERT_EQ(form->objects.GetCount(), 1);
    const HUL_DATA_OBJ* inner = form->objects.GetAt(0)->fillPattern;
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, page.Records(HUL_DATA_PATH)[0]->fillPattern);
    EXPECT_EQ(static_cast<const HUL_DATA_PATTERN_OBJ*>(inner)->objects.GetCount(), 1);
}

// The graphic run records segments in the graphic list and, with a
// collector attached, the shadings it paints and the patterns it selects;
// sh emits the shading for drawing as well.
TEST(PatternData, GraphicRunsRecordShadingsAndPatterns)
{
    PatternDataPage page("10 10 m 20 20 l S /Sh0 sh /Pattern cs /P0 scn 0 0 5 5 re f", "0 0 1 1 re f");
    ASSERT_TRUE(page.Run(RUN_GRAPHIC_OPS));
    const auto axial = page.Records(HUL_DATA_AXIAL);
    ASSERT_EQ(axial.size(), 1u);
    EXPECT_EQ(static_cast<const HUL_DATA_AXIAL_OBJ*>(axial[0])->end[0], 100);
    EXPECT_TRUE(page.Records(HUL_DATA_PATH).empty());  // paths are graphic-list records here
    const auto patterns = page.collector.GetPatternRecords();
    ASSERT_EQ(patterns.size(), 1u);
    EXPECT_EQ(patterns[0].first, "P0");
    EXPECT_EQ(static_cast<const HUL_DATA_PATTERN_OBJ*>(patterns[0].second)->objects.GetCount(), 1);
    int32_t infos = 0;
    for (const PdfGraInfoNode* node = page.list.FirstInfo(); node != nullptr; node = node->next)
        ++infos;
    EXPECT_EQ(infos, 5);  // m l stroke re fill: the cell's records stay in its own run
    // The shading is emitted for drawing in a nested run's entries only; a
    // page run without groups keeps none.
    EXPECT_EQ(page.interpreter.GetEntryCount(), 0);
}

// The collector's own rules: an empty cell gives a record with no values
// and no named record; a form and a pattern of one name stay apart; glyph
// groups by font and code are collected once.
TEST(PatternData, CollectorBookkeeping)
{
    const double page[4] = {0, 0, 200, 100};
    CSLState state(0, page);
    CPdfContentResources collector;

    CPdfContentResources::PatternRequest empty;
    empty.name = "P0";
    empty.nested = std::make_unique<CPdfContentResources>();
    collector.SetFillPattern(std::move(empty));
    ASSERT_NE(collector.GetFillPattern(), nullptr);
    EXPECT_EQ(static_cast<const HUL_DATA_PATTERN_OBJ*>(collector.GetFillPattern())->objects.GetCount(), 0);
    EXPECT_TRUE(collector.GetPatternRecords().empty());
    CPdfContentResources::PatternRequest again;
    again.name = "P0";
    collector.SetFillPattern(std::move(again));
    EXPECT_EQ(collector.GetFillPattern(), nullptr);
    collector.ClearPattern(false);
    EXPECT_EQ(collector.GetStrokePattern(), nullptr);

    // A cell with one record under the name of a form collected before.
    PdfPaintedPath painted;
    painted.lines = __HULLINE::CreateHULLine(HUL_GRAOP_RECT);
    painted.paintKind = 3;
    CPdfContentResources::FormRequest form;
    form.name = "X";
    form.nested = std::make_unique<CPdfContentResources>();
    form.nested->AddPath(&painted, 0, &state);
    collector.AddForm(std::move(form), &state);
    CPdfContentResources::PatternRequest cell;
    cell.name = "X";
    cell.nested = std::make_unique<CPdfContentResources>();
    cell.nested->AddPath(&painted, 0, &state);
    cell.nested->AddPath(&painted, 0, &state);
    collector.SetStrokePattern(std::move(cell));
    EXPECT_TRUE(collector.HasNamedEntry("X", HUL_DATA_FORM));
    EXPECT_TRUE(collector.HasNamedEntry("X", HUL_DATA_PATTERN));
    const auto* formRecord = static_cast<const HUL_DATA_FORM_OBJ*>(collector.GetDataObjects().at(0));
    EXPECT_EQ(formRecord->objects.GetCount(), 1);
    EXPECT_EQ(static_cast<const HUL_DATA_PATTERN_OBJ*>(collector.GetStrokePattern())->objects.GetCount(), 2);

    // Glyph groups: a second request for one procedure and code shares the
    // first collection; without a procedure number nothing is shared.
    for (int32_t i = 0; i < 4; ++i) {
        CPdfContentResources::ShadingGroupRequest group;
        group.objectNumber = 12;
        group.source = i < 3 ? 30 : 0;
        group.key = i < 2 ? 65 : 66;
        group.value = 10;
        group.nested = std::make_unique<CPdfContentResources>();
        for (int32_t n = 0; n <= i; ++n)
            group.nested->AddPath(&painted, 0, &state);
        collector.AddShadingGroup(std::move(group), &state);
    }
    std::vector<const HUL_DATA_SHADING_GROUP_OBJ*> groups;
    for (const HUL_DATA_OBJ* record : collector.GetDataObjects())
        if (record->kind == HUL_DATA_SHADING_GROUP)
            groups.push_back(static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(record));
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0]->objects.GetCount(), 1);
    EXPECT_EQ(groups[1]->objects.GetCount(), 1);
    EXPECT_EQ(groups[1]->objects.GetAt(0), groups[0]->objects.GetAt(0));
    EXPECT_EQ(groups[2]->objects.GetCount(), 3);
    EXPECT_EQ(groups[2]->key, 66);
    EXPECT_EQ(groups[3]->objects.GetCount(), 4);
    EXPECT_EQ(collector.FindShadingGroup(0, 66), nullptr);
    EXPECT_NE(collector.FindShadingGroup(30, 66), nullptr);
    __HULLINE::DestroyHULLineList(painted.lines);
}

// The page graphic list and the graphic and data runs that fill it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "writer/ContentResourceRef.h"
#include "writer/TextRunList.h"

namespace {

// Runs one page content in a mode with a graphic list.
struct GraphicRun {
    GraphicRun(const std::string& content, int32_t mode, const double ctm[6] = nullptr)
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                "\nendstream"}},
                       "/Root 1 0 R"))
    {
        CHULObjectHandle stream;
        doc.doc.GetXRef()->FetchObject(&stream, 3, 0);
        CSLState base;
        if (ctm)
            std::copy_n(ctm, 6, base.baseMatrix);
        interpreter.SetGraphicList(&list);
        ok = interpreter.RunContent(&doc.doc, stream, CHULObjectHandle(), base, mode, nullptr);
    }
    std::vector<int32_t> InfoKinds() const
    {
        std::vector<int32_t> kinds;
        for (const PdfGraInfoNode* node = list.FirstInfo(); node; node = node->next)
            kinds.push_back(node->info->kind);
        return kinds;
    }
    std::vector<const PdfPaintedPath*> Paths() const
    {
        std::vector<const PdfPaintedPath*> paths;
        for (const PdfPaintedPath* path = list.FirstPath(); path; path = path->next)
            paths.push_back(path);
        return paths;
    }
    MemoryDoc doc;
    CPdfContentResourceRef list;
    CSLContentStream interpreter;
    bool ok = false;
};

std::vector<int32_t> LineKinds(const __HULLINE* line)
{
    std::vector<int32_t> kinds;
    for (; line; line = line->next)
        kinds.push_back(line->kind);
    return kinds;
}

}  // namespace

TEST(PdfGraphicList, PaintRecordsMergeIntoTheLastPath)
{
    CPdfContentResourceRef list;
    PathPaintRecord fill;
    fill.role = 3;
    fill.fillColor = 0x0000FF;
    list.ApplyPaint(&fill);  // no path yet: nothing
    EXPECT_EQ(list.FirstPath(), nullptr);
    int marker = 0;
    list.AttachObject(&marker);  // an empty list gets a path without lines
    ASSERT_NE(list.FirstPath(), nullptr);
    EXPECT_EQ(list.FirstPath()->lines, nullptr);
    EXPECT_EQ(list.FirstPath()->attached, &marker);

    __HULLINE* lines = __HULLINE::CreateHULLine(HUL_GRAOP_MOVE);
    lines->next = __HULLINE::CreateHULLine(HUL_GRAOP_LINE);
    lines->next->next = __HULLINE::CreateHULLine(HUL_GRAOP_CLOSE);
    list.AddPath(lines);
    list.AttachClip(lines);
    __HULLINE::DestroyHULLineList(lines);
    PdfPaintedPath* path = list.LastPath();
    EXPECT_EQ(LineKinds(path->lines), (std::vector<int32_t>{0, 1, 6}));
    EXPECT_EQ(LineKinds(path->clip), (std::vector<int32_t>{0, 1, 6}));
    list.ApplyPaint(&fill);
    PathPaintRecord second = fill;
    second.fillColor = 0x00FF00;
    list.ApplyPaint(&second);  // a second fill is ignored
    PathPaintRecord stroke;
    stroke.role = 2;
    stroke.width = 3;
    stroke.dash[0] = 4;
    list.ApplyPaint(&stroke);
    EXPECT_EQ(path->paintKind, 4);
    EXPECT_EQ(path->fillColor, 0x0000FFu);
    EXPECT_EQ(path->lineWidth, 3);
    EXPECT_EQ(path->dash[0], 4);
    list.AddGraphicInfo(__HULGRAINFO::CreateHULGraInfo(HUL_GRAOP_STROKE));
    ASSERT_NE(list.FirstInfo(), nullptr);
    EXPECT_EQ(list.FirstInfo()->next, nullptr);
    list.Clear();
    EXPECT_EQ(list.FirstPath(), nullptr);
    EXPECT_EQ(list.FirstInfo(), nullptr);
    EXPECT_EQ(__HULGRAINFO::CreateHULGraInfo(12), nullptr);
}

TEST(PdfGraphicList, GraphicRunsRecordOperationsInOrder)
{
    struct Case {
        const char* content;
        std::vector<int32_t> kinds;
    };
    const std::vector<Case> cases = {
        {"10 10 m 20 10 l S", {0, 1, 9}},
        {"0 0 m 5 5 l b*", {0, 1, 6, 11, 9}},
        {"0 0 m 5 5 l b", {0, 1, 6, 10, 9}},
        {"0 0 4 4 re B", {5, 10, 9}},
        {"0 0 m n", {0, 7}},
        {"n 5 5 l S", {7}},  // nothing to end or extend, only the marker of n
    };
    for (const Case& c : cases) {
        GraphicRun run(c.content, RUN_GRAPHIC_OPS);
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(run.InfoKinds(), c.kinds) << c.content;
    }
    GraphicRun dashed("[3] 0 d 2 w 1 0 0 RG 0 0 m 1 1 l S", RUN_GRAPHIC_OPS);
    const __HULGRAINFO* stroke = dashed.list.FirstInfo()->next->next->info;
    ASSERT_EQ(stroke->kind, HUL_GRAOP_STROKE);
    EXPECT_EQ(stroke->style->lineWidth, 2);
    EXPECT_EQ(stroke->style->color, 0xFFu);
    EXPECT_EQ(std::vector<double>(stroke->dash, stroke->dash + 3), (std::vector<double>{3, 3, -1}));
}

TEST(PdfGraphicList, DataRunsRecordOnePathPerPainting)
{
    const double scale[6] = {2, 0, 0, 2, 0, 0};
    GraphicRun line("10 10 m 20 10 l S", RUN_DATA_OBJECTS, scale);
    ASSERT_EQ(line.Paths().size(), 1u);
    const PdfPaintedPath* path = line.Paths()[0];
    EXPECT_EQ(LineKinds(path->lines), (std::vector<int32_t>{0, 1, 7}));
    EXPECT_EQ(path->lines->points[0], 20);
    EXPECT_EQ(path->paintKind, 2);
    EXPECT_EQ(path->lineWidth, 2);
    EXPECT_EQ(std::vector<double>(path->dash, path->dash + 3), (std::vector<double>{-2, -2, -2}));

    GraphicRun rect("10 10 50 20 re f", RUN_DATA_OBJECTS, scale);
    EXPECT_EQ(LineKinds(rect.Paths().at(0)->lines), (std::vector<int32_t>{5, 7}));
    const double turned[6] = {0, 1, -1, 0, 0, 0};
    GraphicRun rotated("10 10 50 20 re f*", RUN_DATA_OBJECTS, turned);
    EXPECT_EQ(LineKinds(rotated.Paths().at(0)->lines), (std::vector<int32_t>{0, 1, 1, 1, 6, 8}));
    EXPECT_EQ(rotated.Paths().at(0)->fillRule, 0);

    GraphicRun dash("[3] 0 d 0 0 m 1 1 l S", RUN_DATA_OBJECTS);
    EXPECT_EQ(std::vector<double>(dash.Paths().at(0)->dash, dash.Paths().at(0)->dash + 3),
              (std::vector<double>{3, 3, 0}));  // d made [3] a dash and a gap
    GraphicRun pattern("/Pattern cs 0 0 m 1 1 l 1 0 l f", RUN_DATA_OBJECTS);
    EXPECT_EQ(pattern.Paths().at(0)->fillColor, 0u);
    // Clips reach later paths as copies; n records nothing.
    GraphicRun clipped("q 0 0 5 5 re W n 0 0 1 1 re f Q 0 0 2 2 re f", RUN_DATA_OBJECTS);
    ASSERT_EQ(clipped.Paths().size(), 2u);
    EXPECT_EQ(LineKinds(clipped.Paths()[0]->clip), (std::vector<int32_t>{5, 7}));
    EXPECT_EQ(clipped.Paths()[1]->clip, nullptr);
    GraphicRun orphan("5 5 l S", RUN_DATA_OBJECTS);
    EXPECT_TRUE(orphan.Paths().empty());
}

TEST(PdfTextRunList, CopiesEveryFieldGlyphsAndClip)
{
    CPdfTextRunList list;
    EXPECT_EQ(list.First(), nullptr);
    CSLGlyphRecord second;
    second.glyphId = 2;
    second.name = u"b";
    CSLGlyphRecord first;
    first.glyphId = 1;
    first.unicode[0] = 'a';
    first.next = &second;
    CSLTextRunRecord run;
    run.text = u"ab";
    run.baseName = "Helvetica";
    run.fill[0] = 10;
    run.stroke[0] = 200, run.stroke[1] = 100, run.stroke[2] = 50;  // stroked text keeps its colour
    run.renderMode = 1;
    run.glyphs = &first;
    __HULLINE* clip = __HULLINE::CreateHULLine(HUL_GRAOP_RECT);
    clip->next = __HULLINE::CreateHULLine(HUL_GRAOP_CLOSE);
    clip->next->next = __HULLINE::CreateHULLine(HUL_GRAOP_NONZERO);
    list.Append(run, clip);
    CSLTextRunRecord bare;
    list.Append(bare, nullptr);
    __HULLINE::DestroyHULLineList(clip);

    const CSLTextRunRecord* copy = list.First();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text, u"ab");
    EXPECT_EQ(copy->baseName, "Helvetica");
    EXPECT_EQ(std::vector<int32_t>(copy->stroke, copy->stroke + 3), (std::vector<int32_t>{200, 100, 50}));
    EXPECT_EQ(copy->fill[0], 10);
    ASSERT_NE(copy->glyphs, nullptr);
    EXPECT_NE(copy->glyphs, &first);
    EXPECT_EQ(copy->glyphs->unicode[0], 'a');
    ASSERT_NE(copy->glyphs->next, nullptr);
    EXPECT_EQ(copy->glyphs->next->name, u"b");
    EXPECT_EQ(copy->glyphs->next->next, nullptr);
    EXPECT_EQ(LineKinds(copy->clip), (std::vector<int32_t>{5, 6, 7}));
    ASSERT_NE(copy->next, nullptr);
    EXPECT_EQ(copy->next->glyphs, nullptr);
    EXPECT_EQ(copy->next->clip, nullptr);
    EXPECT_EQ(copy->next->box[0], 9999);
    list.Clear();
    EXPECT_EQ(list.First(), nullptr);
}

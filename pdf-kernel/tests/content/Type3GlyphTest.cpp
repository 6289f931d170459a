// Type 3 strings in drawing runs: each glyph procedure runs once per
// procedure and code, its items are placed by the font matrix, the text
// matrix, the size and the glyph origin, and procedures that show their own
// glyphs stop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "KeepingSink.h"
#include "RecordingDevice.h"
#include "PdfTestSupport.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/DocObjectCache.h"
#include "content/FormObject.h"
#include "content/GraphicsState.h"
#include "content/TextObject.h"
#include "hul/Document.h"
#include "writer/ContentResourceRef.h"

namespace {

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Glyph procedures: 'a' one square (object 10), 'b' two squares around a
// cm (11), 'c' the form Fx of the page's resources (12), 'd' shows 'd'
// (13), 'e' the form Fy (14).
const char* const kFontEntries =
    "/Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
    "/CharProcs << /sq 10 0 R /pair 11 0 R /form 12 0 R /self 13 0 R /other 14 0 R >> "
    "/Encoding << /Differences [97 /sq /pair /form /self /other] >> /FirstChar 97 /LastChar 101 "
    "/Widths [1000 1000 1000 1000 1000] ";

// A drawing run of content (object 3) on a page with the font (5) and the
// forms Fx (6) and Fy (7).
struct Type3Run {
    explicit Type3Run(const std::string& content, const std::string& fontResources = "/Resources << >>",
                      const std::string& formContent = "0 0 9 9 re f", const std::string& otherForm = "")
        : doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                        {3, Stream(content)},
                        {4, "<< /Font << /T3 5 0 R >> /XObject << /Fx 6 0 R /Fy 7 0 R >> >>"},
                        {5, std::string("<< ") + kFontEntries + fontResources + " >>"},
                        {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Length " +
                                std::to_string(formContent.size()) + " >>\nstream\n" + formContent + "\nendstream"},
                        {7, "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /Length " +
                                std::to_string(otherForm.size()) + " >>\nstream\n" + otherForm + "\nendstream"},
                        {10, Stream("1000 0 0 0 800 800 d1 100 100 600 600 re f")},
                        {11, Stream("1000 0 d0 0 0 300 300 re f 1 0 0 1 400 400 cm 0 0 300 300 re f")},
                        {12, Stream("1000 0 d0 /Fx Do")},
                        {13, Stream("1000 0 d0 0 0 10 10 re f BT /T3 1 Tf (d) Tj ET")},
                        {14, Stream("1000 0 d0 /Fy Do")}},
                       "/Root 1 0 R"))
    {
        doc.doc.GetXRef()->FetchObject(&stream, 3, 0);
        doc.doc.GetXRef()->FetchObject(&dict, 4, 0);
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        base.SetCTM(1, 0, 0, 1, 0, 0);
        ran = interpreter.RunContent(&doc.doc, stream, dict, base, RUN_DISPLAY, &sink);
    }
    // The glyph items of every text object, in order.
    std::vector<CSLDisplayItem> GlyphItems() const
    {
        std::vector<CSLDisplayItem> out;
        for (const CSLDisplayItem& item : sink.items)
            if (item.object->GetKind() == GRAPHIC_TEXT) {
                const auto& items = static_cast<CSLTextObject*>(item.object)->GlyphItems();
                out.insert(out.end(), items.begin(), items.end());
            }
        return out;
    }
    size_t StoredRuns(int32_t proc, char code) const
    {
        const auto* found = doc.doc.GetObjectCache()->FindGlyphObjects(proc, static_cast<uint8_t>(code));
        return found != nullptr ? found->size() : 0;
    }

    MemoryDoc doc;
    CHULObjectHandle stream, dict;
    CKeepingSink sink;
    CSLContentStream interpreter;
    bool ran = false;
};

// The page's user space starts at the top of the 100-high box.
constexpr double kPageTop = 100;

// want: the CTM of the item on a page whose user space starts at the bottom.
void ExpectCTM(const CSLState* state, const std::vector<double>& want, const char* what)
{
    ASSERT_NE(state, nullptr) << what;
    for (int i = 0; i < 6; ++i) {
        const double expected = want[static_cast<size_t>(i)] - (i == 5 ? kPageTop : 0);
        EXPECT_NEAR(state->ctm[i], expected, 1e-9) << what << " ctm[" << i << "]";
    }
}

}  // namespace

TEST(PdfType3Glyphs, SameGlyphRunsOnceAndIsPlacedEachTime)
{
    Type3Run run("BT /T3 20 Tf 10 30 Td (aa) Tj (a) Tj ET BT /T3 20 Tf 0 0 Td (a) Tj ET");
    ASSERT_TRUE(run.ran);
    // One square stored: later occurrences come from the store.
    EXPECT_EQ(run.StoredRuns(10, 'a'), 1u);
    const auto items = run.GlyphItems();
    ASSERT_EQ(items.size(), 4u);
    ExpectCTM(items[0].state, {0.02, 0, 0, 0.02, 10, 30}, "first");
    ExpectCTM(items[1].state, {0.02, 0, 0, 0.02, 30, 30}, "second, one width on");
    ExpectCTM(items[2].state, {0.02, 0, 0, 0.02, 50, 30}, "next string");
    ExpectCTM(items[3].state, {0.02, 0, 0, 0.02, 0, 0}, "next text object");
    EXPECT_EQ(items[0].object, items[3].object);
    EXPECT_TRUE(items[0].state->glyphFlag);
}

TEST(PdfType3Glyphs, PlacementCases)
{
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<double>> ctms;  // of the glyph items in order
    };
    const std::vector<Case> cases = {
        {"matrix change between two paths", "BT /T3 10 Tf (b) Tj ET",
         {{0.01, 0, 0, 0.01, 0, 0}, {0.01, 0, 0, 0.01, 4, 4}}},
        {"adjustment moves every glyph of the string", "BT /T3 10 Tf [-500 (aa)] TJ ET",
         {{0.01, 0, 0, 0.01, 5, 0}, {0.01, 0, 0, 0.01, 15, 0}}},
        {"adjustment between strings", "BT /T3 10 Tf [(a) 1000 (a)] TJ ET",
         {{0.01, 0, 0, 0.01, 0, 0}, {0.01, 0, 0, 0.01, 0, 0}}},
        {"text matrix and CTM", "2 0 0 2 1 1 cm BT /T3 10 Tf 0 1 -1 0 5 0 Tm (a) Tj ET",
         {{0, 0.02, -0.02, 0, 11, 1}}},
        {"rise and horizontal scaling move the origin only", "BT /T3 10 Tf 50 Tz 3 Ts (aa) Tj ET",
         {{0.01, 0, 0, 0.01, 0, 3}, {0.01, 0, 0, 0.01, 5, 3}}},
        {"code without a procedure", "BT /T3 10 Tf (xa) Tj ET", {{0.01, 0, 0, 0.01, 0, 0}}},
        {"invisible text still runs", "BT /T3 10 Tf 3 Tr (a) Tj ET", {{0.01, 0, 0, 0.01, 0, 0}}},
    };
    for (const Case& c : cases) {
        Type3Run run(c.content);
        ASSERT_TRUE(run.ran) << c.name;
        const auto items = run.GlyphItems();
        ASSERT_EQ(items.size(), c.ctms.size()) << c.name;
        for (size_t i = 0; i < items.size(); ++i)
            ExpectCTM(items[i].state, c.ctms[i], c.name);
    }
}

TEST(PdfType3Glyphs, FontWithoutResourcesUsesTheShowingContent)
{
    for (const std::string& fontResources : {std::string(), std::string("/Resources 7")}) {
        Type3Run run("BT /T3 10 Tf (cc) Tj ET", fontResources);
        ASSERT_TRUE(run.ran);
        const auto items = run.GlyphItems();
        ASSERT_EQ(items.size(), 2u) << fontResources;
        EXPECT_EQ(items[0].object->GetKind(), GRAPHIC_FORM);
        EXPECT_NE(items[0].object->Owner(), nullptr) << "the form can still run its content";
        EXPECT_EQ(run.StoredRuns(12, 'c'), 1u);
    }
}

TEST(PdfType3Glyphs, ProcedureShowingItsOwnGlyphStops)
{
    Type3Run run("BT /T3 10 Tf (dd) Tj ET", "/Resources << /Font << /T3 5 0 R >> >>");
    ASSERT_TRUE(run.ran);
    // The outer run keeps what it drew (the square first, the refused inner
    // show draws nothing); the second 'd' takes the same from the store.
    const auto items = run.GlyphItems();
    const size_t stored = run.StoredRuns(13, 'd');
    ASSERT_GE(stored, 1u);
    EXPECT_EQ(items.size(), 2 * stored);
    for (const CSLDisplayItem& item : items)
        if (item.object->GetKind() == GRAPHIC_TEXT) {
            EXPECT_TRUE(static_cast<CSLTextObject*>(item.object)->GlyphItems().empty());
        }
    ExpectCTM(items[0].state, {0.01, 0, 0, 0.01, 0, 0}, "outer square");
}

TEST(PdfType3Glyphs, FormOfAGlyphShowingThatGlyphDoesNotKeepItself)
{
    Type3Run run("BT /T3 10 Tf (c) Tj ET", "", "BT /T3 10 Tf (c) Tj ET 0 0 9 9 re f");
    ASSERT_TRUE(run.ran);
    const auto items = run.GlyphItems();
    ASSERT_EQ(items.size(), 1u);
    ASSERT_EQ(items[0].object->GetKind(), GRAPHIC_FORM);
    CRecordingDevice device;
    const double flip[6] = {1, 0, 0, -1, 0, 0};
    DrawDisplayItems(run.sink.items, &device, &device, flip, nullptr, nullptr, false, false);
    // The form's text, shown while the form ran, leaves the form out.
    auto* form = static_cast<CSLForm*>(items[0].object);
    const auto* content = form->GetContentOf(items[0].state);
    ASSERT_NE(content, nullptr);
    bool sawText = false;
    for (const CSLDisplayItem& item : *content)
        if (item.object->GetKind() == GRAPHIC_TEXT) {
            sawText = true;
            for (const CSLDisplayItem& glyph : static_cast<CSLTextObject*>(item.object)->GlyphItems())
                EXPECT_NE(glyph.object, form);
        }
    EXPECT_TRUE(sawText);
}

TEST(PdfType3Glyphs, GlyphFormsShowingEachOtherStopDrawing)
{
    // Fx shows 'e' (drawing Fy), Fy shows 'c' (drawing Fx): each draw runs
    // the forms again for new states, so only a depth limit ends it.
    Type3Run run("BT /T3 10 Tf (c) Tj ET", "", "BT /T3 10 Tf (e) Tj ET", "BT /T3 10 Tf (c) Tj ET");
    ASSERT_TRUE(run.ran);
    CRecordingDevice device;
    const double flip[6] = {1, 0, 0, -1, 0, 0};
    DrawDisplayItems(run.sink.items, &device, &device, flip, nullptr, nullptr, false, false);
    SUCCEED();
}

// A data run collects each procedure once per code and places it for every
// glyph shown: glyph groups (kind 9) with the glyph matrix, the placed box
// and the shared records; the text records stay one per string.
TEST(PdfType3Glyphs, DataRunsCollectGlyphGroups)
{
    Type3Run run("BT /T3 20 Tf 10 30 Td (aba) Tj ET BT /T3 20 Tf 0 0 Td (a) Tj ET");
    ASSERT_TRUE(run.ran);
    CPdfContentResourceRef list;
    CPdfContentResources collector;
    CSLContentStream data;
    data.SetGraphicList(&list);
    data.SetContentResources(&collector);
    const double box[4] = {0, 0, 200, 100};
    CSLState base(0, box);
    ASSERT_TRUE(data.RunContent(&run.doc.doc, run.stream, run.dict, base, RUN_DATA_OBJECTS, nullptr));
    std::vector<const HUL_DATA_SHADING_GROUP_OBJ*> groups;
    int32_t texts = 0;
    for (const HUL_DATA_OBJ* record : collector.GetDataObjects()) {
        if (record->kind == HUL_DATA_SHADING_GROUP)
            groups.push_back(static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(record));
        texts += record->kind == HUL_DATA_TEXT ? 1 : 0;
    }
    EXPECT_EQ(texts, 2);
    ASSERT_EQ(groups.size(), 4u);
    const std::vector<int32_t> codes = {'a', 'b', 'a', 'a'};
    const std::vector<double> originX = {10, 30, 50, 0};
    const std::vector<double> originY = {-70, -70, -70, -100};
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i]->key, codes[i]) << i;
        EXPECT_EQ(groups[i]->objectNumber, 5) << i;
        EXPECT_DOUBLE_EQ(groups[i]->value, 20) << i;
        ASSERT_TRUE(groups[i]->hasMatrix);
        EXPECT_NEAR(groups[i]->matrix[0], 0.02, 1e-12) << i;
        EXPECT_NEAR(groups[i]->matrix[4], originX[i], 1e-9) << i;
        EXPECT_NEAR(groups[i]->matrix[5], originY[i], 1e-9) << i;
    }
    // 'a' ran once: its square (100..700 in glyph space) placed at each origin.
    EXPECT_EQ(groups[0]->objects.GetAt(0), groups[2]->objects.GetAt(0));
    EXPECT_EQ(groups[0]->objects.GetAt(0), groups[3]->objects.GetAt(0));
    ASSERT_EQ(groups[0]->objects.GetCount(), 1);
    const double placed[4] = {12, -68, 24, -56};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(groups[0]->box[i], placed[i], 1e-9) << i;
    // 'b' holds its two squares, the second under the procedure's cm.
    ASSERT_EQ(groups[1]->objects.GetCount(), 2);
    EXPECT_DOUBLE_EQ(groups[1]->objects.GetAt(1)->ctm[4] - groups[1]->objects.GetAt(0)->ctm[4], 400);
}

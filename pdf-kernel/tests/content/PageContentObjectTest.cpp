// The page's content object: a drawing run kept as the page's display list,
// flattened with each form's content between the form's two entries, for
// each placement of the form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"
#include "render/PdfDisplayList.h"

namespace {

std::string Stream(const std::string& dict, const std::string& data)
{
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Page 1 draws /Outer twice (moved, then scaled); /Outer fills a square and
// draws /Inner, which fills one more. Page 2's content is not a stream.
std::string FormPages()
{
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 50 50]";
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /XObject << /Outer 6 0 R >> >> >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 9 /Resources << >> >>"},
                     {5, Stream("", "q 1 0 0 1 10 20 cm /Outer Do Q q 2 0 0 2 100 0 cm /Outer Do Q 0 0 5 5 re f")},
                     {6, Stream(form + " /Resources << /XObject << /Inner 7 0 R >> >>",
                                "0 0 10 10 re f q 1 0 0 1 20 0 cm /Inner Do Q")},
                     {7, Stream(form, "1 0 0 rg 0 0 4 4 re f")}},
                    "/Root 1 0 R");
}

// Kind and CTM translation of each flattened entry (-1 without a state).
struct Flat {
    int32_t kind;
    double e, f;
};

std::vector<Flat> Flattened(CPdfDisplayList* list)
{
    std::vector<Flat> out;
    for (int32_t i = 0; i < list->GetObjectCount(); ++i) {
        const PdfGroupEntry entry = list->GetObjectAt(i);
        if (entry.object == nullptr || entry.object->GetKind() == GRAPHIC_SAVE_MARKER)
            continue;
        out.push_back({entry.object->GetKind(), entry.state ? entry.state->ctm[4] : -1,
                       entry.state ? entry.state->ctm[5] : -1});
    }
    return out;
}

}  // namespace

TEST(PdfPageContentObject, FormsExpandForEachPlacement)
{
    MemoryDoc doc(FormPages());
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPage(1);
    ASSERT_NE(page, nullptr);
    CPdfDisplayList* content = page->GetContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(page->GetContent(), content);  // made once, kept by the page
    ASSERT_FALSE(content->Groups().empty());

    // Device space runs y up from the page's top edge (the base matrix moves by -100).
    const std::vector<Flat> expected = {
        {GRAPHIC_FORM, 10, -80},   // Outer at (10, 20)
        {GRAPHIC_PATH, 10, -80},   //   its square
        {GRAPHIC_FORM, 30, -80},   //   Inner moved by 20
        {GRAPHIC_PATH, 30, -80},   //     its square
        {GRAPHIC_FORM, 30, -80},
        {GRAPHIC_FORM, 10, -80},
        {GRAPHIC_FORM, 100, -100},  // Outer scaled by 2 at (100, 0)
        {GRAPHIC_PATH, 100, -100},
        {GRAPHIC_FORM, 140, -100},  // Inner's 20 doubled
        {GRAPHIC_PATH, 140, -100},
        {GRAPHIC_FORM, 140, -100},
        {GRAPHIC_FORM, 100, -100},
        {GRAPHIC_PATH, 0, -100},
    };
    const std::vector<Flat> flat = Flattened(content);
    ASSERT_EQ(flat.size(), expected.size());
    for (size_t i = 0; i < flat.size(); ++i) {
        EXPECT_EQ(flat[i].kind, expected[i].kind) << i;
        EXPECT_DOUBLE_EQ(flat[i].e, expected[i].e) << i;
        EXPECT_DOUBLE_EQ(flat[i].f, expected[i].f) << i;
    }
}

TEST(PdfPageContentObject, UnreadableContentGivesNone)
{
    MemoryDoc doc(FormPages());
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPage(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetContent(), nullptr);
    EXPECT_EQ(page->GetContent(), nullptr);
}

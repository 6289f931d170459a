#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "annotations/AnnotAppearance.h"
#include "annotations/AnnotList.h"
#include "hul/HULDataObjs.h"
#include "hul/PdfStream.h"
#include "object/PdfValueHelpers.h"

namespace {

// A page (300 x 800) with a square drawn by its appearance (BBox off the
// origin), a hidden one and a widget whose appearance states AS picks.
std::string RunFile()
{
    return BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 800] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R 7 0 R] >>"},
         {5, "<< /Type /Annot /Subtype /Square /Rect [200 300 250 400] /AP << /N 8 0 R >> >>"},
         {6, "<< /Type /Annot /Subtype /Square /F 2 /Rect [0 0 50 50] /AP << /N 8 0 R >> >>"},
         {7, "<< /Type /Annot /Subtype /Widget /Rect [10 10 20 20] /AS /On /AP << /N << /On 8 0 R >> >> >>"},
         {8, "<< /BBox [10 10 110 60] /Length 23 >>\nstream\n1 0 0 rg 10 10 100 50 re f\nendstream"}},
        "/Root 1 0 R");
}

// The box of the first path record of each annotation's range, in user space.
std::vector<std::vector<double>> Boxes(CDLPage* page, const CHULDataObjs& objects)
{
    std::vector<std::vector<double>> boxes;
    for (const CDLPageAnnotContent& group : page->GetAnnotContent()) {
        for (int32_t i = group.first; i < group.first + group.count; ++i) {
            const HUL_DATA_OBJ* record = objects.GetAt(i);
            if (record && record->kind == HUL_DATA_PATH) {
                boxes.push_back({record->box[0], record->box[1] + 800, record->box[2], record->box[3] + 800});
                break;
            }
        }
    }
    return boxes;
}

TEST(AppearanceRun, PageDataShowsTheListAsEditedOnceThePageHasIt)
{
    MemoryDoc file(RunFile());
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    CHULDataObjs objects;
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    // The entries: the square placed on its Rect, the widget's On state; the hidden one not.
    EXPECT_EQ(Boxes(page, objects), (std::vector<std::vector<double>>{{200, 300, 250, 400}, {10, 10, 20, 20}}));
    ASSERT_EQ(page->GetAnnotContent().size(), 2u);
    EXPECT_NE(page->GetAnnotContent()[0].annotation, nullptr);

    // With the list: the square moved, a new circle drawn; the same rule places them.
    CPdfAnnotList* list = page->GetAnnotations();
    ASSERT_NE(list, nullptr);
    const double moved[4] = {100, 500, 200, 450};
    list->GetAnnot(0)->SetRect(moved);
    CPdfAnnot* circle = list->AddAnnot(PDFANNOT_CIRCLE);
    ASSERT_NE(circle, nullptr);
    const double rect[4] = {20, 700, 60, 660};
    circle->SetRect(rect);
    CPdfAnnotAppearance* drawing = circle->BeginAppearance();
    ASSERT_NE(drawing, nullptr);
    const double blue[3] = {0, 0, 1};
    drawing->SetFillColor(blue, 3);
    drawing->Rectangle(rect);
    drawing->Fill(true);
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    EXPECT_EQ(Boxes(page, objects), (std::vector<std::vector<double>>{{100, 450, 200, 500}, {10, 10, 20, 20},
                                                                      {20, 660, 60, 700}}));
    const auto& groups = page->GetAnnotContent();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[2].listAnnotation, circle);
    EXPECT_EQ(groups[2].kind, PDFANNOT_CIRCLE);
    EXPECT_EQ(groups[0].annotation, nullptr);
    const auto* path = static_cast<const HUL_DATA_PATH_OBJ*>(objects.GetAt(groups[2].first));
    ASSERT_NE(path->state, nullptr);
    EXPECT_EQ(path->state->fill[2], 255);

    // A removed appearance no longer shows.
    circle->DiscardAppearance();
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    EXPECT_EQ(page->GetAnnotContent().size(), 2u);
}

TEST(AppearanceRun, InterpretIntoRefusesWhatHasNoPlacement)
{
    MemoryDoc file(RunFile());
    ASSERT_TRUE(file.opened);
    CPdfAnnotList* list = file.doc.GetPage(1)->GetAnnotations();
    ASSERT_NE(list, nullptr);
    // A flat rectangle places nothing; a file appearance runs without a builder that draws.
    CPdfAnnot* flat = list->AddAnnot(PDFANNOT_SQUARE);
    const double line[4] = {10, 20, 10, 20};
    flat->SetRect(line);
    ASSERT_NE(flat->BeginAppearance(), nullptr);
    CHULDataObjs objects;
    ASSERT_TRUE(file.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    for (const CDLPageAnnotContent& group : file.doc.GetPage(1)->GetAnnotContent())
        EXPECT_NE(group.listAnnotation, flat);
    EXPECT_EQ(file.doc.GetPage(1)->GetAnnotContent().size(), 2u);
    EXPECT_FALSE(list->GetAnnot(0)->GetAppearance()->IsLive());
}

TEST(AppearanceRun, StreamsMadeInMemoryReadPlainOrDeflated)
{
    MemoryDoc file(RunFile());
    ASSERT_TRUE(file.opened);
    CHULObjectHandle dict = PdfNewDictionary(&file.doc, false, 0);
    PdfDictSetValue(dict, "Filter", PdfMakeName(&file.doc, "FlateDecode"));
    const std::string text = "0 0 10 10 re f\n";
    const CHULObjectHandle stream = PdfCreateStreamObject(&file.doc, text.data(), static_cast<int32_t>(text.size()), 0, dict);
    auto read = [&stream]() {
        CPdfStreamRef data(stream.GetStream(), false);
        std::string out;
        if (!data || !data->Rewind())
            return std::string("none");
        char buffer[64];
        int64_t got = 0;
        while (data->Read(buffer, sizeof(buffer), &got) && got > 0)
            out.append(buffer, static_cast<size_t>(got));
        return out;
    };
    EXPECT_EQ(read(), text);  // not yet deflated: read as it is
    ASSERT_TRUE(stream.GetMemoryStream()->Compress());
    EXPECT_EQ(read(), text);  // deflated: through the filter
}

TEST(AppearanceRun, RemovingAnAnnotationKeepsTheAppearanceOthersShare)
{
    // 5, 6 (hidden) and the widget's On state draw with one stream (8).
    MemoryDoc file(RunFile());
    ASSERT_TRUE(file.opened);
    CPdfAnnotList* list = file.doc.GetPage(1)->GetAnnotations();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->RemoveAnnot(1), 2);
    CHULMemoryFileOP out;
    ASSERT_TRUE(file.doc.SaveTo(&out));
    MemoryDoc saved(std::string(out.Data().begin(), out.Data().end()));
    ASSERT_TRUE(saved.opened);
    CHULDataObjs objects;
    CDLPage* page = saved.doc.GetPage(1);
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    EXPECT_EQ(Boxes(page, objects), (std::vector<std::vector<double>>{{200, 300, 250, 400}, {10, 10, 20, 20}}));
    // Removing them all leaves the stream to nothing: it is not written.
    saved.doc.GetPage(1)->RemoveAllAnnotations();
    CHULMemoryFileOP empty;
    ASSERT_TRUE(saved.doc.SaveTo(&empty));
    const std::string bytes(empty.Data().begin(), empty.Data().end());
    EXPECT_EQ(bytes.find("/BBox"), std::string::npos);
}

}  // namespace

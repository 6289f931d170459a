/*
 * Checks what the read interfaces of a page's annotations return after the matching setter
 * interfaces have been used. The fixture opens a small PDF from memory, gets the list of page 1
 * through HUL_GetPageAnnotations and keeps two views of it, one that adds and removes and one that
 * counts and looks up. Tests move from one interface of an annotation to another with
 * QueryInterface, change it through one and read it through the other. The fixture is built anew
 * for each test, so edits do not carry over. The last test also saves the document and opens the
 * result as a second one, to see which edits reach the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PdfTestSupport.h"
#include "annotations/AnnotInterfaces.h"
#include "annotations/AnnotList.h"
#include "hul/HULAnnot.h"
#include "hul/HULKernel.h"

namespace {

// One page: a note (4) with its popup (5), an ink annotation of three
// strokes (6), a file attachment (7), a link 15 wide (8), an unknown
// Subtype (9); the second page has no Annots.
std::string InterfaceFile()
{
    return BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 11 0 R] /Count 2 /MediaBox [0 0 300 300] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Annots 10 0 R >>"},
         {4, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Popup 5 0 R /Contents (note) /CA 0.5 >>"},
         {5, "<< /Type /Annot /Subtype /Popup /Rect [40 40 140 90] /Parent 4 0 R >>"},
         {6, "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[1 1 2 2] [3 3 4 4] [5 5 6 6]] >>"},
         {7, "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 10 10] /FS << /F (a.txt) >> >>"},
         {8, "<< /Type /Annot /Subtype /Link /Rect [0 0 15 40] >>"},
         {9, "<< /Type /Annot /Subtype /Widget /Rect [0 0 5 5] >>"},
         {10, "[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]"},
         {11, "<< /Type /Page /Parent 2 0 R >>"}},
        "/Root 1 0 R");
}

// The cast is not checked against id: a wrong pair of T and id compiles and gives a pointer of the
// wrong type, so the two must be changed together. A null object gives null, which lets calls be
// chained from a lookup that may fail. With void as T a test only asks whether the id is answered
// at all.
template <class T>
T* Query(IPdfAnnotUnknown* object, int32_t id)
{
    return object ? static_cast<T*>(object->QueryInterface(id)) : nullptr;
}

class InterfacesTest : public ::testing::Test {
protected:
    // The file is opened here but checked in SetUp, since GoogleTest's ASSERT macros return from
    // the function and cannot be used in a constructor.
    InterfacesTest() : m_file(InterfaceFile()) {}
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use m_read
        // without checking it again.
        ASSERT_TRUE(m_file.opened);
        // GetPage counts from 1: page 1 is object 3, whose Annots is the indirect array 10. A
        // return of 1 means the list was delivered, 0 that it was not.
        ASSERT_EQ(HUL_GetPageAnnotations(m_file.doc.GetPage(1), &m_list), 1);
        m_read = Query<IPdfAnnotList>(m_list, PDFANNOT_IID_LIST);
        ASSERT_NE(m_read, nullptr);
        // The list keeps the order of the Annots array, so index i is object i + 4: index 2 is the
        // ink annotation 6, index 4 the link 8. The tests use these bare indices, so a new
        // annotation belongs at the end of the array, and this count changes with it.
        ASSERT_EQ(m_read->GetCount(), 6);
    }
    // An index past the end gives null, which Public passes on as a null interface.
    IPdfAnnot* Annot(int32_t index) { return m_read->GetAnnot(index); }
    template <class T>
    T* Public(int32_t index, int32_t id)
    {
        return Query<T>(Annot(index), id);
    }
    // The edit state is read from the implementation class, so the cast relies on the listed
    // annotation being a CPdfAnnot. The index must be in range, because the result is used without
    // a null check.
    int32_t State(int32_t index) { return static_cast<CPdfAnnot*>(Annot(index))->GetEditState(); }
    MemoryDoc m_file;
    // Two interfaces of one list: m_list adds and removes, m_read counts and looks up, and a
    // change through the first shows at once in the second.
    IHULAnnotList* m_list = nullptr;
    IPdfAnnotList* m_read = nullptr;
};

TEST_F(InterfacesTest, InterfacesReachOneAnotherAndKindsWithoutSettersHaveNone)
{
    // The chain goes common, markup, text, and each query starts from the interface got just
    // before rather than from the annotation. That way it also shows that a setter interface can
    // lead on to the others.
    auto* common = Public<IHULAnnot>(0, PDFANNOT_IID_PUBLIC_ANNOT);
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(Query<IPdfAnnot>(common, PDFANNOT_IID_ANNOT), Annot(0));
    auto* markup = Query<IHULMarkupAnnot>(common, PDFANNOT_IID_PUBLIC_MARKUP);
    ASSERT_NE(markup, nullptr);
    auto* text = Query<IHULTextAnnot>(markup, PDFANNOT_IID_PUBLIC_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Query<IHULAnnot>(text, PDFANNOT_IID_PUBLIC_ANNOT), common);  // made once
    // The note has setters, but an id that belongs to another kind still gives null.
    EXPECT_EQ(Query<void>(text, PDFANNOT_IID_PUBLIC_INK), nullptr);
    auto* readText = Query<IPdfTextAnnot>(text, PDFANNOT_IID_TEXT);
    ASSERT_NE(readText, nullptr);
    // Object 4 has no Open entry, and the getter then answers false.
    EXPECT_FALSE(readText->GetOpen());
    auto* readMarkup = Query<IPdfMarkupAnnot>(common, PDFANNOT_IID_MARKUP);
    ASSERT_NE(readMarkup, nullptr);
    // The Popup reference to object 5 leads to the entry already listed at index 1, not to a
    // second object made for the same dictionary. The check on GetParent below follows the tie the
    // other way.
    EXPECT_EQ(readMarkup->GetPopup(), Annot(1));
    EXPECT_DOUBLE_EQ(readMarkup->GetOpacity(), 0.5);
    auto* popup = Public<IPdfPopupAnnot>(1, PDFANNOT_IID_POPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetParent(), Annot(0));
    // A file attachment reads but cannot be changed.
    EXPECT_EQ(Annot(3)->GetKind(), PDFANNOT_FILEATTACHMENT);
    // Both setter ids are refused for this kind, while its read interface is answered just below.
    EXPECT_EQ(Public<void>(3, PDFANNOT_IID_PUBLIC_ANNOT), nullptr);
    EXPECT_EQ(Public<void>(3, PDFANNOT_IID_PUBLIC_MARKUP), nullptr);
    auto* file = Public<IPdfFileAttachmentAnnot>(3, PDFANNOT_IID_FILEATTACHMENT);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::u16string(file->GetFileName()), u"a.txt");
    // FS names the file but has no embedded stream, so there is a name to read and no data, and
    // the size is 0.
    EXPECT_FALSE(file->HasEmbeddedFile());
    const uint8_t* data = nullptr;
    EXPECT_EQ(file->GetFileData(&data), 0u);
    // Kind 0: the common setters only.
    EXPECT_EQ(Annot(5)->GetKind(), PDFANNOT_UNKNOWN);
    // Object 9 is a Widget, a Subtype the list keeps under PDFANNOT_UNKNOWN instead of leaving it
    // out.
    EXPECT_NE(Public<void>(5, PDFANNOT_IID_PUBLIC_ANNOT), nullptr);
    // The loop relies on the ids from PUBLIC_MARKUP to PUBLIC_LINE being consecutive numbers. An
    // id placed outside that range would not be tried here.
    for (int32_t id = PDFANNOT_IID_PUBLIC_MARKUP; id <= PDFANNOT_IID_PUBLIC_LINE; ++id)
        EXPECT_EQ(Public<void>(5, id), nullptr) << id;
    // The lists reach one another.
    EXPECT_EQ(Query<IHULAnnotList>(m_read, PDFANNOT_IID_PUBLIC_LIST), m_list);
    EXPECT_EQ(m_read->IndexOf(Annot(4)), 4);
    EXPECT_EQ(m_read->IndexOf(nullptr), -1);
    EXPECT_EQ(m_read->GetAnnot(6), nullptr);
}

TEST_F(InterfacesTest, CommonAndMarkupSettersStoreAndMark)
{
    auto* common = Public<IHULAnnot>(0, PDFANNOT_IID_PUBLIC_ANNOT);
    auto* markup = Public<IHULMarkupAnnot>(0, PDFANNOT_IID_PUBLIC_MARKUP);
    auto* readMarkup = Public<IPdfMarkupAnnot>(0, PDFANNOT_IID_MARKUP);
    ASSERT_TRUE(common && markup && readMarkup);
    // Checked before any setter runs, so that the later MODIFIED can only come from an accepted
    // change.
    EXPECT_EQ(State(0), PDFANNOT_STATE_READ);
    markup->SetOpacity(1.5);  // ignored, not marked
    EXPECT_DOUBLE_EQ(readMarkup->GetOpacity(), 0.5);
    EXPECT_EQ(State(0), PDFANNOT_STATE_READ);
    // Null takes the text away, and the getter then gives null rather than an empty string. It
    // counts as a change, unlike the opacity of 1.5 above.
    common->SetContents(nullptr);
    EXPECT_EQ(Annot(0)->GetContents(), nullptr);
    EXPECT_EQ(State(0), PDFANNOT_STATE_MODIFIED);

    // A negative width is stored as 0. The state is already MODIFIED from here on, so the checks
    // below look only at the stored values.
    common->SetBorderWidth(-3);
    EXPECT_EQ(Annot(0)->GetBorderWidth(), 0);
    const double colour[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
    // The count comes first and decides how much of the array is read: three of the five numbers
    // here.
    common->SetColor(3, colour);
    const double* stored = nullptr;
    ASSERT_EQ(Annot(0)->GetColor(&stored), 3u);
    common->SetColor(5, colour);  // changes nothing
    EXPECT_EQ(Annot(0)->GetColor(&stored), 3u);
    // Count 0 is a valid call that removes the colour, while 5 above was refused and left the
    // three components in place. The getter then also sets the caller's pointer to null.
    common->SetColor(0, nullptr);
    EXPECT_EQ(Annot(0)->GetColor(&stored), 0u);
    EXPECT_EQ(stored, nullptr);
    const double dash[2] = {3, 2};
    // The values come before the count here, the reverse of SetColor.
    common->SetDashArray(dash, 2);
    ASSERT_EQ(Annot(0)->GetDashArray(&stored), 2u);
    EXPECT_EQ(stored[1], 2);
    // Setters take left, top, right, bottom with the top as the larger y, whereas Rect in the PDF
    // source above is written with the lower corner first.
    const double rect[4] = {1, 50, 40, 2};
    common->SetRect(rect);
    double got[4];
    Annot(0)->GetRect(got);
    EXPECT_EQ(got[1], 50);
    common->SetName(u"name");
    EXPECT_EQ(std::u16string(Annot(0)->GetName()), u"name");

    markup->SetTitle(u"Ann");
    EXPECT_EQ(std::u16string(readMarkup->GetTitle()), u"Ann");
    markup->SetOpacity(0.25);
    EXPECT_DOUBLE_EQ(readMarkup->GetOpacity(), 0.25);
    // The target is the ink annotation of the same list. Only a nonzero reply type is asked for,
    // not a particular value.
    markup->SetInReplyTo(true, Annot(2));
    EXPECT_EQ(readMarkup->GetInReplyTo(), Annot(2));
    EXPECT_NE(readMarkup->GetReplyType(), 0);
    // The note had popup 5 from the file; passing null unties it without removing the popup from
    // the list.
    markup->SetPopup(nullptr);
    EXPECT_EQ(readMarkup->GetPopup(), nullptr);
}

TEST_F(InterfacesTest, TiesTakeAnnotationsOfTheSameListOnly)
{
    IHULAnnotList* other = nullptr;
    // Page 2 has no Annots, yet the call succeeds and gives an empty list that annotations can be
    // added to.
    ASSERT_EQ(HUL_GetPageAnnotations(m_file.doc.GetPage(2), &other), 1);
    IPdfAnnot* foreign = other->AddAnnot(PDFANNOT_POPUP);
    ASSERT_NE(foreign, nullptr);
    auto* markup = Public<IHULMarkupAnnot>(0, PDFANNOT_IID_PUBLIC_MARKUP);
    auto* readMarkup = Public<IPdfMarkupAnnot>(0, PDFANNOT_IID_MARKUP);
    // The note starts out tied to popup 5, so null afterwards shows two things: the popup of page
    // 2 was not taken, and the earlier tie did not survive the refused call.
    markup->SetPopup(foreign);
    EXPECT_EQ(readMarkup->GetPopup(), nullptr);
    markup->SetInReplyTo(false, Annot(0));  // itself
    EXPECT_EQ(readMarkup->GetInReplyTo(), nullptr);
    auto* popup = Query<IHULPopupAnnot>(foreign, PDFANNOT_IID_PUBLIC_POPUP);
    ASSERT_NE(popup, nullptr);
    // The same rule from the popup's side: a popup in the list of page 2 cannot take a parent from
    // page 1.
    popup->SetParent(Annot(0));
    EXPECT_EQ(Query<IPdfPopupAnnot>(foreign, PDFANNOT_IID_POPUP)->GetParent(), nullptr);
}

TEST_F(InterfacesTest, KindSettersFollowTheirRules)
{
    // Text states: Marked for 6 and 7, Review otherwise; unset clears both.
    auto* text = Public<IHULTextAnnot>(0, PDFANNOT_IID_PUBLIC_TEXT);
    auto* readText = Public<IPdfTextAnnot>(0, PDFANNOT_IID_TEXT);
    ASSERT_TRUE(text && readText);
    struct StateCase {
        int32_t state;
        bool set;
        int32_t wantState;
        int32_t wantModel;
    };
    // The cases run in order on one annotation, so each starts from what the one before left. {3,
    // false} finds state 3 with model 1 and must bring both back to 0; the last case asks for
    // state 0 with set true and ends with the same two zeros.
    for (const StateCase& c : {StateCase{6, true, 6, 2}, StateCase{7, true, 7, 2}, StateCase{3, true, 3, 1},
                               StateCase{3, false, 0, 0}, StateCase{0, true, 0, 0}}) {
        text->SetState(c.state, c.set);
        EXPECT_EQ(readText->GetState(), c.wantState) << c.state << c.set;
        EXPECT_EQ(readText->GetStateModel(), c.wantModel) << c.state << c.set;
    }

    // Ink strokes: insert clamps to the last stroke, remove and move.
    auto* ink = Public<IHULInkAnnot>(2, PDFANNOT_IID_PUBLIC_INK);
    auto* readInk = Public<IPdfInkAnnot>(2, PDFANNOT_IID_INK);
    ASSERT_TRUE(ink && readInk);
    ASSERT_EQ(readInk->GetStrokeCount(), 3u);
    const double points[6] = {9, 9, 8, 8, 7, 7};
    // The count is in points, so 3 reads six numbers. Index 7 is beyond the three strokes and is
    // held to the last index, 2, and the new stroke goes in before the one already there. By their
    // first numbers the strokes are then 1, 3, 9, 5.
    ink->InsertStroke(7, points, 3);
    ASSERT_EQ(readInk->GetStrokeCount(), 4u);
    const double* stroke = nullptr;
    EXPECT_EQ(readInk->GetStroke(2, &stroke), 3u);
    EXPECT_EQ(stroke[0], 9);
    EXPECT_EQ(readInk->GetStroke(3, &stroke), 2u);
    EXPECT_EQ(stroke[0], 5);
    // The order becomes 9, 1, 3, 5, so the stroke of three points is now at index 0.
    ink->MoveStroke(2, 0);
    EXPECT_EQ(readInk->GetStroke(0, &stroke), 3u);
    ink->MoveStroke(0, 4);  // past the end: nothing
    EXPECT_EQ(readInk->GetStroke(0, &stroke), 3u);
    // Of the four strokes the last one, starting with 5, goes. What stays is 9, 1, 3, and index 2
    // therefore starts with 3. Insert and remove hold a large index to the last stroke, while
    // MoveStroke ignores the call.
    ink->RemoveStroke(99);  // clamped to the last
    EXPECT_EQ(readInk->GetStrokeCount(), 3u);
    EXPECT_EQ(readInk->GetStroke(2, &stroke), 2u);
    EXPECT_EQ(stroke[0], 3);
    // An index past the end gives 0 points and also resets the pointer, so no earlier stroke stays
    // in it.
    EXPECT_EQ(readInk->GetStroke(3, &stroke), 0u);
    EXPECT_EQ(stroke, nullptr);
    // Kind edits reach the save of a read annotation.
    EXPECT_EQ(State(2), PDFANNOT_STATE_MODIFIED);

    // Rectangle differences on a link 15 wide (through a new Square).
    IPdfAnnot* square = m_list->AddAnnot(PDFANNOT_SQUARE);
    ASSERT_NE(square, nullptr);
    const double rect[4] = {0, 40, 15, 0};
    Query<IHULAnnot>(square, PDFANNOT_IID_PUBLIC_ANNOT)->SetRect(rect);
    auto* squareSetters = Query<IHULSquareCircleAnnot>(square, PDFANNOT_IID_PUBLIC_SQUARECIRCLE);
    auto* squareRead = Query<IPdfSquareCircleAnnot>(square, PDFANNOT_IID_SQUARECIRCLE);
    ASSERT_TRUE(squareSetters && squareRead);
    // Left and right together may not exceed the width: 10 + 10 is more than 15 and is refused,
    // while 5 + 10 = 15 below just fits, as 20 + 20 does in the height of 40. A negative
    // difference is refused as well.
    EXPECT_FALSE(squareSetters->SetRectDifferences(10, 0, 10, 0));
    EXPECT_FALSE(squareSetters->SetRectDifferences(-1, 0, 0, 0));
    EXPECT_TRUE(squareSetters->SetRectDifferences(5, 20, 10, 20));
    double diff[4];
    squareRead->GetRectDifferences(diff);
    EXPECT_EQ(diff[2], 10);
    // The intensity of 5 is stored as 2, not refused.
    squareSetters->SetBorderEffect(true, 5);
    EXPECT_TRUE(squareRead->GetCloudy());
    EXPECT_EQ(squareRead->GetCloudIntensity(), 2);

    // Watermark offsets clamp to 0..1.
    IPdfAnnot* watermark = m_list->AddAnnot(PDFANNOT_WATERMARK);
    auto* mark = Query<IHULWatermarkAnnot>(watermark, PDFANNOT_IID_PUBLIC_WATERMARK);
    auto* markRead = Query<IPdfWatermarkAnnot>(watermark, PDFANNOT_IID_WATERMARK);
    ASSERT_TRUE(mark && markRead);
    for (const auto& [value, want] : {std::pair{1.5, 1.0}, std::pair{0.25, 0.25}, std::pair{-1.0, 0.0}}) {
        mark->SetH(value);
        EXPECT_EQ(markRead->GetH(), want) << value;
    }
    // There is no matrix until one is set, so a reader has to check for null. Index 5 is the last
    // of the six numbers.
    EXPECT_EQ(markRead->GetMatrix(), nullptr);
    mark->SetMatrix(1, 0, 0, 1, 5, 6);
    ASSERT_NE(markRead->GetMatrix(), nullptr);
    EXPECT_EQ(markRead->GetMatrix()[5], 6);

    // Link quads outside the rectangle clear them; text-markup quads ignore an empty list.
    auto* link = Public<IHULLinkAnnot>(4, PDFANNOT_IID_PUBLIC_LINK);
    auto* linkRead = Public<IPdfLinkAnnot>(4, PDFANNOT_IID_LINK);
    ASSERT_TRUE(link && linkRead);
    // A quad is eight numbers, and corners lying on the edge of the rectangle still count as
    // inside.
    const double inside[8] = {0, 0, 15, 0, 15, 40, 0, 40};
    const double outside[16] = {0, 0, 15, 0, 15, 40, 0, 40, 0, 0, 16, 0, 16, 40, 0, 40};
    const double* quads = nullptr;
    EXPECT_TRUE(link->SetQuadPoints(1, inside));
    EXPECT_EQ(linkRead->GetQuadPoints(&quads), 1u);
    // The first of the two quads is the valid one from before; the second reaches x = 16 on a link
    // that ends at 15. One bad quad refuses the whole call and also drops the quad stored earlier.
    EXPECT_FALSE(link->SetQuadPoints(2, outside));
    EXPECT_EQ(linkRead->GetQuadPoints(&quads), 0u);
    IPdfAnnot* highlight = m_list->AddAnnot(PDFANNOT_HIGHLIGHT);
    Query<IHULAnnot>(highlight, PDFANNOT_IID_PUBLIC_ANNOT)->SetRect(rect);
    auto* markupQuads = Query<IHULTextMarkupAnnot>(highlight, PDFANNOT_IID_PUBLIC_TEXTMARKUP);
    auto* markupRead = Query<IPdfTextMarkupAnnot>(highlight, PDFANNOT_IID_TEXTMARKUP);
    markupQuads->SetQuadPoints(1, inside);
    // Count 0 leaves the stored quad alone here, unlike the vertices further down, where 0 clears
    // them.
    markupQuads->SetQuadPoints(0, nullptr);
    EXPECT_EQ(markupRead->GetQuadPoints(&quads), 1u);

    // Line points are made on first use; line endings by side.
    IPdfAnnot* line = m_list->AddAnnot(PDFANNOT_LINE);
    auto* lineSetters = Query<IHULLineAnnot>(line, PDFANNOT_IID_PUBLIC_LINE);
    auto* lineRead = Query<IPdfLineAnnot>(line, PDFANNOT_IID_LINE);
    ASSERT_TRUE(lineSetters && lineRead);
    EXPECT_EQ(lineRead->GetPoints(), nullptr);
    lineSetters->SetPoints(1, 2, 3, 4);
    EXPECT_EQ(lineRead->GetPoints()[3], 4);
    // The flag chooses the end of the line, and the other end keeps its default of 0.
    lineSetters->SetLineEnding(2, true);
    EXPECT_EQ(lineRead->GetLineEnding(true), 2);
    EXPECT_EQ(lineRead->GetLineEnding(false), 0);

    // Polygon vertices: count 0 leaves none.
    IPdfAnnot* polygon = m_list->AddAnnot(PDFANNOT_POLYLINE);
    auto* polygonSetters = Query<IHULPolygonAnnot>(polygon, PDFANNOT_IID_PUBLIC_POLYGON);
    auto* polygonRead = Query<IPdfPolygonAnnot>(polygon, PDFANNOT_IID_POLYGON);
    const double vertices[6] = {1, 1, 2, 2, 3, 3};
    // The count is in vertices, so 3 reads six numbers, and got[4] is the x of the third one.
    polygonSetters->SetVertices(vertices, 3);
    const double* got = nullptr;
    EXPECT_EQ(polygonRead->GetVertices(&got), 3u);
    EXPECT_EQ(got[4], 3);
    polygonSetters->SetVertices(vertices, 0);
    EXPECT_EQ(polygonRead->GetVertices(&got), 0u);
    EXPECT_EQ(Annot(6)->GetKind(), PDFANNOT_SQUARE);  // the additions are listed in order
}

TEST_F(InterfacesTest, AddRemoveAndSaveThroughThePublicList)
{
    // A refused kind gives null and adds nothing, as the unchanged count of 6 shows.
    EXPECT_EQ(m_list->AddAnnot(PDFANNOT_FILEATTACHMENT), nullptr);
    EXPECT_EQ(m_list->AddAnnot(22), nullptr);
    EXPECT_EQ(m_list->AddAnnot(PDFANNOT_UNKNOWN), nullptr);
    EXPECT_EQ(m_read->GetCount(), 6);
    IPdfAnnot* stamp = m_list->AddAnnot(PDFANNOT_STAMP);
    ASSERT_NE(stamp, nullptr);
    auto* common = Query<IHULAnnot>(stamp, PDFANNOT_IID_PUBLIC_ANNOT);
    const double rect[4] = {100, 200, 200, 150};
    common->SetRect(rect);
    common->SetContents(u"stamped");
    Query<IHULStampAnnot>(stamp, PDFANNOT_IID_PUBLIC_STAMP)->SetIcon(1);
    // The drawing is there from BeginAppearance on: GetAppearance hands back the same object while
    // it is still being drawn.
    IHULAnnotAppearance* drawing = common->BeginAppearance();
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(common->GetAppearance(), drawing);
    const double red[3] = {1, 0, 0};
    // Filling uses the colour and the path in force at that moment, so both have to be set before
    // Fill.
    drawing->SetFillColor(red, 3);
    drawing->Rectangle(rect);
    drawing->Fill(true);
    // The result is the number of annotations left: six from the file and the stamp make 7, less
    // one is 6. Valid indices now end at 5, which is why removing index 6 below gives -1.
    EXPECT_EQ(m_list->RemoveAnnot(1), 6);  // the popup: the note's tie goes
    EXPECT_EQ(Public<IPdfMarkupAnnot>(0, PDFANNOT_IID_MARKUP)->GetPopup(), nullptr);
    EXPECT_EQ(m_list->RemoveAnnot(6), -1);

    const std::string path = MakeTempFolder("annot-interfaces") + "/out.pdf";
    // The path is widened byte by byte to UTF-16, which is right for ASCII paths only.
    ASSERT_TRUE(m_file.doc.SaveToPath(std::u16string(path.begin(), path.end()).c_str()));
    CDLDoc saved;
    ASSERT_TRUE(saved.OpenFile(std::u16string(path.begin(), path.end()).c_str()));
    IHULAnnotList* savedList = nullptr;
    ASSERT_EQ(HUL_GetPageAnnotations(saved.GetPage(1), &savedList), 1);
    auto* savedRead = Query<IPdfAnnotList>(savedList, PDFANNOT_IID_LIST);
    // Five annotations from the file and the stamp, which was added last and so is at index 5.
    ASSERT_EQ(savedRead->GetCount(), 6);
    IPdfAnnot* savedStamp = savedRead->GetAnnot(5);
    EXPECT_EQ(savedStamp->GetKind(), PDFANNOT_STAMP);
    EXPECT_EQ(std::u16string(savedStamp->GetContents()), u"stamped");
    EXPECT_EQ(Query<IPdfStampAnnot>(savedStamp, PDFANNOT_IID_STAMP)->GetIcon(), 1);
    EXPECT_NE(Query<IHULAnnot>(savedStamp, PDFANNOT_IID_PUBLIC_ANNOT)->GetAppearance(), nullptr);
    EXPECT_EQ(Query<IPdfMarkupAnnot>(savedRead->GetAnnot(0), PDFANNOT_IID_MARKUP)->GetPopup(), nullptr);

    // Removing all keeps the list and its interfaces; the next save has none.
    ASSERT_EQ(HUL_RemoveAllPageAnnotations(saved.GetPage(1)), 1);
    EXPECT_EQ(savedRead->GetCount(), 0);
    IHULAnnotList* again = nullptr;
    ASSERT_EQ(HUL_GetPageAnnotations(saved.GetPage(1), &again), 1);
    // The list object outlives the removal, so interfaces got before it stay usable and a new
    // request returns the same pointer.
    EXPECT_EQ(again, savedList);
    IHULAnnotList* fresh = nullptr;
    // Page 2 tries the same with an annotation that was added but never saved.
    ASSERT_EQ(HUL_GetPageAnnotations(saved.GetPage(2), &fresh), 1);
    fresh->AddAnnot(PDFANNOT_TEXT);
    ASSERT_EQ(HUL_RemoveAllPageAnnotations(saved.GetPage(2)), 1);
    EXPECT_EQ(Query<IPdfAnnotList>(fresh, PDFANNOT_IID_LIST)->GetCount(), 0);  // still usable
    // On a null page the call fails and also clears the caller's pointer, which held the list of
    // page 2 until now.
    EXPECT_EQ(HUL_GetPageAnnotations(nullptr, &fresh), 0);
    EXPECT_EQ(fresh, nullptr);
    EXPECT_EQ(HUL_RemoveAllPageAnnotations(nullptr), 0);
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PdfTestSupport.h"
#include "annotations/AnnotList.h"
#include "object/PdfValueHelpers.h"

namespace {

// A page whose Annots are a note (4) with its popup (5), a reply to the note
// (6), an annotation without Subtype (7), a hidden square (8) and a widget (9).
std::string ListFile()
{
    return BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Annots 10 0 R >>"},
         {4, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Popup 5 0 R /Contents (note) >>"},
         {5, "<< /Type /Annot /Subtype /Popup /Rect [40 40 140 90] /Parent 4 0 R >>"},
         {6, "<< /Type /Annot /Subtype /Text /Rect [10 40 30 60] /IRT 4 0 R /RT /R /Contents (reply) >>"},
         {7, "<< /Type /Annot /Rect [0 0 1 1] >>"},
         {8, "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /F 2 >>"},
         {9, "<< /Type /Annot /Subtype /Widget /Rect [0 0 5 5] /FT /Btn >>"},
         {10, "[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 99 0 R]"}},
        "/Root 1 0 R");
}

class AnnotListTest : public ::testing::Test {
protected:
    AnnotListTest() : m_file(ListFile()) {}
    CDLDoc* Doc() { return &m_file.doc; }
    CHULObjectHandle Annots() { return Doc()->GetXRef()->Fetch(10, 0); }
    size_t Changes() { return Doc()->GetChangeList().size(); }
    MemoryDoc m_file;
};

TEST_F(AnnotListTest, ReadsEveryDictionaryAndTiesPopupsRepliesAndParents)
{
    ASSERT_TRUE(m_file.opened);
    CPdfAnnotList list(Doc(), Annots(), PDFANNOT_STATE_READ);
    ASSERT_EQ(list.GetCount(), 5);  // no Subtype and the missing object are skipped; hidden and unknown kept
    auto* note = static_cast<CPdfMarkupAnnot*>(list.GetAnnot(0));
    auto* popup = static_cast<CPdfPopupAnnot*>(list.GetAnnot(1));
    auto* reply = static_cast<CPdfMarkupAnnot*>(list.GetAnnot(2));
    EXPECT_EQ(note->GetPopup(), popup);
    EXPECT_EQ(popup->parent, note);
    EXPECT_EQ(reply->GetInReplyTo(), note);
    EXPECT_EQ(list.GetAnnot(3)->GetFlags(), 2);
    EXPECT_EQ(list.GetAnnot(4)->GetKind(), PDFANNOT_UNKNOWN);
    EXPECT_EQ(list.GetAnnot(5), nullptr);
    EXPECT_EQ(list.IndexOf(reply), 2);
    EXPECT_EQ(list.QueryInterface(PDFANNOT_IID_LIST), static_cast<IPdfAnnotList*>(&list));
    EXPECT_EQ(list.QueryInterface(PDFANNOT_IID_OBJECT), &list);
    EXPECT_FALSE(list.Commit());  // nothing changed: no records
    EXPECT_EQ(Changes(), 0u);
}

TEST_F(AnnotListTest, RemovingClearsEveryTieToTheAnnotation)
{
    CPdfAnnotList list(Doc(), Annots(), PDFANNOT_STATE_READ);
    auto* popup = static_cast<CPdfPopupAnnot*>(list.GetAnnot(1));
    auto* reply = static_cast<CPdfMarkupAnnot*>(list.GetAnnot(2));
    EXPECT_EQ(list.RemoveAnnot(0), 4);  // the note
    EXPECT_EQ(popup->parent, nullptr);
    EXPECT_EQ(reply->GetInReplyTo(), nullptr);
    EXPECT_EQ(reply->GetEditState(), PDFANNOT_STATE_MODIFIED);
    ASSERT_EQ(Changes(), 1u);
    EXPECT_EQ(Doc()->GetChangeList()[0]->change, 3);
    EXPECT_EQ(Doc()->GetChangeList()[0]->dict.GetObjNum(), 4);
    EXPECT_EQ(PdfArrayCount(Annots()), 6);
    EXPECT_EQ(list.GetEditState(), PDFANNOT_STATE_MODIFIED);
    // The commit writes the holders without the ties and records the array.
    EXPECT_FALSE(list.Commit());
    EXPECT_FALSE(PdfDictHasKey(Doc()->GetXRef()->Fetch(6, 0), "IRT"));
    EXPECT_FALSE(PdfDictHasKey(Doc()->GetXRef()->Fetch(5, 0), "Parent"));
    EXPECT_EQ(Doc()->GetChangeList().back()->dict.GetObjNum(), 10);
    EXPECT_EQ(Doc()->GetChangeList().back()->change, 1);
}

// Ties are written as references: a note and its popup naming each other by
// their bodies would hold each other for good (the sanitizer's leak check).
TEST_F(AnnotListTest, TiesAreWrittenAsReferences)
{
    CPdfAnnotList list(Doc(), Annots(), PDFANNOT_STATE_READ);
    CPdfAnnot* fresh = list.AddAnnot(PDFANNOT_POPUP);
    static_cast<CPdfPopupAnnot*>(fresh)->parent = list.GetAnnot(0);
    static_cast<CPdfMarkupAnnot*>(list.GetAnnot(0))->SetPopup(fresh);
    list.GetAnnot(0)->MarkModified();
    list.GetAnnot(1)->MarkModified();
    list.Commit();
    const CHULObjectHandle popup = list.GetAnnot(0)->GetDictionary().DictGetByName("Popup");
    ASSERT_EQ(popup.GetType(), PDFOBJ_REFERENCE);
    EXPECT_EQ(popup.GetRefObjNum(), fresh->GetDictionary().GetObjNum());  // numbered before the writers ran
    EXPECT_GT(popup.GetRefObjNum(), 0);
    EXPECT_EQ(fresh->GetDictionary().DictGetByName("Parent").GetRefObjNum(), 4);
    EXPECT_EQ(list.GetAnnot(1)->GetDictionary().DictGetByName("Parent").GetRefObjNum(), 4);
}

TEST_F(AnnotListTest, AddRefusesReadOnlyKindsAndNumbersFromTheDocument)
{
    CPdfAnnotList list(Doc(), Annots(), PDFANNOT_STATE_READ);
    for (int32_t kind : {0, 13, 14, 15, 16, 22, -1})
        EXPECT_EQ(list.AddAnnot(kind), nullptr) << kind;
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetEditState(), PDFANNOT_STATE_READ);
    CPdfAnnot* first = list.AddAnnot(PDFANNOT_SQUARE);
    CPdfAnnot* second = list.AddAnnot(PDFANNOT_HIGHLIGHT);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetEditState(), PDFANNOT_STATE_NEW);
    EXPECT_EQ(list.GetEditState(), PDFANNOT_STATE_MODIFIED);
    // Temporary numbers of this document, apart from one another.
    EXPECT_LT(first->GetDictionary().GetObjNum(), 0);
    EXPECT_EQ(second->GetDictionary().GetObjNum(), first->GetDictionary().GetObjNum() - 1);
    EXPECT_EQ(PdfArrayCount(Annots()), 9);

    // Removing one not yet committed leaves no record.
    EXPECT_EQ(list.RemoveAnnot(list.IndexOf(second)), 6);
    EXPECT_EQ(Changes(), 0u);
    EXPECT_EQ(list.RemoveAnnot(6), -1);
    EXPECT_EQ(list.RemoveAnnot(-1), -1);

    const double rect[4] = {10, 100, 50, 20};
    first->SetRect(rect);
    list.Commit();
    EXPECT_GE(first->GetDictionary().GetObjNum(), 11);  // past the file's numbers
    EXPECT_EQ(first->GetDictionary().GetGenNum(), 0);
    bool sawNew = false;
    for (const auto& record : Doc()->GetChangeList())
        sawNew |= record->change == 2 && record->dict.IsSame(first->GetDictionary());
    EXPECT_TRUE(sawNew);
}

TEST_F(AnnotListTest, RemoveAllRecordsEveryReadAnnotation)
{
    CPdfAnnotList list(Doc(), Annots(), PDFANNOT_STATE_READ);
    list.AddAnnot(PDFANNOT_INK);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(PdfArrayCount(Annots()), 0);
    EXPECT_EQ(Changes(), 5u);  // the five read ones; the new one leaves none
    for (const auto& record : Doc()->GetChangeList())
        EXPECT_EQ(record->change, 3);
    EXPECT_EQ(list.GetEditState(), PDFANNOT_STATE_MODIFIED);
}

TEST_F(AnnotListTest, NewDirectListCommitAsksThePageToWriteItsDictionary)
{
    CHULObjectHandle array = PdfNewArray(Doc(), 0);
    CPdfAnnotList list(Doc(), array, PDFANNOT_STATE_NEW);
    EXPECT_EQ(list.GetCount(), 0);
    ASSERT_NE(list.AddAnnot(PDFANNOT_TEXT), nullptr);
    EXPECT_TRUE(list.Commit());
    ASSERT_EQ(Changes(), 1u);  // the annotation's; none for the direct array
    EXPECT_EQ(Doc()->GetChangeList()[0]->change, 2);
    EXPECT_EQ(PdfArrayCount(array), 1);
}

// Edits saved with the document: qpdf's check is clean and pikepdf reads the
// page's annotations as edited, the removed one and its object gone, the
// hidden and the unknown ones kept.
TEST_F(AnnotListTest, SavedListReadsBackInPikepdf)
{
    CPdfAnnotList list(Doc(), Annots(), PDFANNOT_STATE_READ);
    list.GetAnnot(2)->SetContents(u"edited");
    list.GetAnnot(2)->MarkModified();
    ASSERT_EQ(list.RemoveAnnot(1), 4);  // the popup: the note loses its Popup
    CPdfAnnot* added = list.AddAnnot(PDFANNOT_CIRCLE);
    const double rect[4] = {50, 250, 150, 200};
    added->SetRect(rect);
    const double red[3] = {1, 0, 0};
    added->SetColor(red, 3);
    list.Commit();
    const std::string folder = MakeTempFolder("annotlist");
    ASSERT_FALSE(folder.empty());
    const std::string out = folder + "/out.pdf";
    ASSERT_TRUE(Doc()->SaveToPath(std::u16string(out.begin(), out.end()).c_str()));
    int status = 0;
    const std::string check = RunCommand("qpdf --check '" + out + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    const std::string read = RunCommand(
        "/usr/bin/python3 -c 'import pikepdf,sys\n"
        "p=pikepdf.open(sys.argv[1])\n"
        "print(sum(1 for o in p.objects if isinstance(o,pikepdf.Dictionary) and o.get(\"/Subtype\")==\"/Popup\"))\n"
        "for a in p.pages[0].Annots:\n"
        "  if not isinstance(a,pikepdf.Dictionary): print(repr(a)); continue\n"
        "  print(a.get(\"/Subtype\",\"-\"), str(a.get(\"/Contents\",\"-\")), \"/Popup\" in a, \"/IRT\" in a,"
        " [float(x) for x in a.Rect], a.get(\"/F\",0))' '" + out + "' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << read;
    EXPECT_EQ(read,
              "0\n"
              "/Text note False False [10.0, 10.0, 30.0, 30.0] 0\n"
              "/Text edited False True [10.0, 40.0, 30.0, 60.0] 0\n"
              "- - False False [0.0, 0.0, 1.0, 1.0] 0\n"
              "/Square - False False [100.0, 100.0, 200.0, 200.0] 2\n"
              "/Widget - False False [0.0, 0.0, 5.0, 5.0] 0\n"
              "None\n"  // the reference to a missing object
              "/Circle - False False [50.0, 200.0, 150.0, 250.0] 0\n");
    std::filesystem::remove_all(folder);
}

}  // namespace

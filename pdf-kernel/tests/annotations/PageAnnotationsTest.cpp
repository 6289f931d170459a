/*
 * Follows annotation edits from a page's list into the saved file. The fixture opens a two-page
 * PDF from memory and saves it into a temporary folder; qpdf and pikepdf then read the result, so
 * the saved file is judged by tools other than the kernel. Next to the file contents the tests
 * watch the edit states and the document's change list, which must not grow when the same edits
 * are saved again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PdfTestSupport.h"
#include "annotations/AnnotList.h"
#include "object/PdfValueHelpers.h"

namespace {

// Page 1 holds its Annots as a direct array; page 2 has none.
std::string PagesFile()
{
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Annots [5 0 R 6 0 R] >>"},
                     {4, "<< /Type /Page /Parent 2 0 R >>"},
                     {5, "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (a) >>"},
                     {6, "<< /Type /Annot /Subtype /Link /Rect [40 40 60 60] >>"}},
                    "/Root 1 0 R");
}

class PageAnnotationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_file.opened);
        m_folder = MakeTempFolder("pageannots");
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    // Pages count from 0 here: Page(0) is object 3, the one with the two annotations.
    CDLPage* Page(int32_t index) { return PdfDocGetPage(&m_file.doc, index); }
    std::string Save(const char* name)
    {
        const std::string out = m_folder + "/" + name;
        EXPECT_TRUE(m_file.doc.SaveToPath(std::u16string(out.begin(), out.end()).c_str()));
        return out;
    }
    // Subtype and Contents of each page's annotations, as pikepdf reads them.
    static std::string Read(const std::string& path)
    {
        // Python runs only if qpdf accepts the file, and its errors are sent into the text as
        // well. A failure gets a prefix that no expected text has, so the comparison fails and
        // shows the reason. The last line printed is the number of objects in the file. The path
        // stands in single quotes and must not contain one.
        int status = 0;
        std::string text = RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1 && /usr/bin/python3 -c 'import pikepdf,sys\n"
                                      "p=pikepdf.open(sys.argv[1])\n"
                                      "for n,pg in enumerate(p.pages):\n"
                                      "  for a in pg.get(\"/Annots\",[]): print(n, a.Subtype, str(a.get(\"/Contents\",\"-\")))\n"
                                      "print(len(p.objects))' '" + path + "' 2>&1",
                                      &status);
        return status == 0 ? text : "failed: " + text;
    }
    MemoryDoc m_file{PagesFile()};
    std::string m_folder;
};

TEST_F(PageAnnotationsTest, EditsOfBothPagesSaveOnceEach)
{
    CPdfAnnotList* first = Page(0)->GetAnnotations();
    ASSERT_NE(first, nullptr);
    // The list is made once per page, so edits made through either pointer meet in the same
    // object.
    EXPECT_EQ(first, Page(0)->GetAnnotations());
    EXPECT_EQ(first->GetEditState(), PDFANNOT_STATE_READ);
    ASSERT_EQ(first->GetCount(), 2);
    first->GetAnnot(0)->SetContents(u"edited");
    first->GetAnnot(0)->MarkModified();
    EXPECT_EQ(first->RemoveAnnot(1), 1);

    CPdfAnnotList* second = Page(1)->GetAnnotations();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetEditState(), PDFANNOT_STATE_NEW);
    // A new annotation is saved without a call to MarkModified, unlike the edited note above.
    CPdfAnnot* square = second->AddAnnot(PDFANNOT_SQUARE);
    const double rect[4] = {10, 100, 50, 20};
    square->SetRect(rect);
    square->SetContents(u"new");

    const std::string once = Read(Save("once.pdf"));
    // The file had six objects. The link goes, the square and the Info dictionary come: 6 - 1 + 2
    // = 7.
    EXPECT_EQ(once, "0 /Text edited\n1 /Square new\n7\n");  // the link's object is gone (7: with the Info the save adds)
    const size_t records = m_file.doc.GetChangeList().size();
    // A second save must not record the square again or give it a new object number, so both
    // values are taken between the two saves.
    const int32_t number = square->GetDictionary().GetObjNum();
    EXPECT_EQ(Read(Save("twice.pdf")), once);
    EXPECT_EQ(m_file.doc.GetChangeList().size(), records);
    EXPECT_EQ(square->GetDictionary().GetObjNum(), number);
}

TEST_F(PageAnnotationsTest, RemoveAllAnnotations)
{
    Page(0)->RemoveAllAnnotations();
    Page(1)->RemoveAllAnnotations();  // a new list: nothing to record
    CPdfAnnotList* first = Page(0)->GetAnnotations();
    EXPECT_EQ(first->GetCount(), 0);
    EXPECT_EQ(first->GetEditState(), PDFANNOT_STATE_REMOVED);
    // Both records come from page 1, which had two annotations.
    EXPECT_EQ(m_file.doc.GetChangeList().size(), 2u);
    EXPECT_EQ(Read(Save("none.pdf")), "5\n");  // catalog, pages, two pages, Info
}

TEST_F(PageAnnotationsTest, ChangeRecordsOfTheTwoArgumentForm)
{
    // The change list keeps this very object, not a copy, and owns it from the call on, so the
    // test must not delete it.
    auto* record = new CPdfAnnotEntry();
    record->change = 1;
    Page(0)->AddAnnotEntry(&m_file.doc, record);
    ASSERT_EQ(m_file.doc.GetChangeList().size(), 1u);
    EXPECT_EQ(m_file.doc.GetChangeList()[0].get(), record);
    Page(0)->AddAnnotEntry(nullptr, new CPdfAnnotEntry());  // freed, not leaked
}

}  // namespace

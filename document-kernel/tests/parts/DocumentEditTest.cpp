// The document's editing interface: saving in place (main header, root part
// when new object IDs were handed out, the package's commit), cancelling,
// read-only revisions, and the operations still to come changing nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TestBooks.h"
#include "model/QuirDocModel.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirFile.h"

namespace {

const char kEditMain[] =
    R"(<__main Version="1.1" PhysicalModel="XDA" SubsetType="QUIR_Full">)"
    R"(<DocBody><DocInfo><DocID>0123456789ABCDEF0123456789ABCDEF</DocID><Title>Before</Title></DocInfo>)"
    R"(<DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>)";

std::string EditDocument(const char* outline)
{
    return std::string(R"(<Document><CommonData><MaxUnitID>40</MaxUnitID>)"
                       R"(<PageArea><PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>)"
                       R"(<ContentBox>0 0 210 297</ContentBox>)"
                       R"(</PageArea></CommonData><Pages><PageSet Count="2"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
                       R"(<Page ID="12" BaseLoc="Page_2/Content.xml"/></PageSet></Pages>)") +
           outline + "</Document>";
}

// Counts the calls; cancels at the page given (0: never).
class CountingProgress final : public IQuirSaveProgress {
public:
    explicit CountingProgress(int32_t cancelAt) : m_cancelAt(cancelAt) {}
    void BeginDocument(int32_t, int32_t) override {}
    void EndDocument(int32_t, int32_t) override {}
    void BeginPage(int32_t, int32_t page) override { lastPage = page; }
    void EndPage(int32_t, int32_t) override {}
    void BeginCommit() override { ++commits; }
    void EndCommit() override {}
    bool IsCancelled() override { return lastPage == m_cancelAt; }
    int32_t lastPage = 0;
    int commits = 0;

private:
    int32_t m_cancelAt;
};

class DocumentEditTest : public TestBookFolder {
protected:
    std::u16string Book(const char* outline = "")
    {
        return MakeBook({{u"/__main.xml", kEditMain}, {u"/Doc_0/Document.xml", EditDocument(outline)}});
    }

    std::string RootOf(const std::u16string& book)
    {
        CQuirFile file(u"/nonexistent", nullptr);
        EXPECT_EQ(file.Open(book.c_str(), 0), 0);
        uint8_t* bytes = nullptr;
        int64_t length = 0;
        if (file.GetContext()->ReadItem(QuirKeyInfo(), u"/Doc_0/Document.xml", &bytes, &length) != 0)
            return std::string();
        std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
        delete[] bytes;
        return text;
    }

    std::u16string TitleOf(const std::u16string& book)
    {
        CQuirFile file(u"/nonexistent", nullptr);
        EXPECT_EQ(file.Open(book.c_str(), 0), 0);
        const char16_t* title = file.GetDocumentEntry(0) ? file.GetDocumentEntry(0)->GetTitle() : nullptr;
        return title ? title : u"";
    }
};

TEST_F(DocumentEditTest, SavesTheTitleInPlaceAndCancelsBeforeCommitting)
{
    const std::u16string book = Book();
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->CastTo(108), edit);
        EXPECT_EQ(edit->CastTo(31), document);
        EXPECT_EQ(document->CastTo(108), edit) << "one editing object per document";

        auto* info = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
        ASSERT_EQ(info->SetTitle(u"Cancelled"), 0);
        CountingProgress cancel(1);
        EXPECT_EQ(edit->SaveWithProgressOnly(0, &cancel), 11);
        EXPECT_EQ(cancel.commits, 0);
        file.ReleaseDocument(document);
    }
    EXPECT_EQ(TitleOf(book), u"Before") << "a cancelled save commits nothing";
    {
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        auto* info = static_cast<IQuirDocInfoEdit*>(file.GetDocumentEntry(0)->CastTo(109));
        ASSERT_EQ(info->SetTitle(u"After \u6807\u9898"), 0);
        CountingProgress progress(0);
        EXPECT_EQ(edit->SaveWithProgressOnly(0, &progress), 0);
        EXPECT_EQ(progress.lastPage, 2);
        EXPECT_EQ(progress.commits, 1);
        EXPECT_FALSE(file.IsHeaderModified());
        file.ReleaseDocument(document);
    }
    EXPECT_EQ(TitleOf(book), u"After \u6807\u9898");
    EXPECT_EQ(RootOf(book), EditDocument("")) << "an unchanged root part is not rewritten";
}

TEST_F(DocumentEditTest, NewObjectIDsRewriteTheRootPart)
{
    for (const char* outline : {"", R"(<Outlines><OutlineElem Title="Start"/></Outlines>)"}) {
        const std::u16string book = Book(outline);
        {
            CQuirFile file(u"/nonexistent", nullptr);
            ASSERT_EQ(file.Open(book.c_str(), 0), 0);
            IQuirDocument* document = nullptr;
            ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
            const int32_t id = static_cast<CQuirDocument*>(document)->GetFileContext()->NewObjectID();
            EXPECT_GT(id, 40);
            auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
            EXPECT_EQ(edit->Save(0), 0) << outline;
            file.ReleaseDocument(document);
        }
        const std::string root = RootOf(book);
        EXPECT_NE(root.find("<MaxUnitID>41</MaxUnitID>"), std::string::npos) << root;
        if (*outline != '\0')
            EXPECT_NE(root.find(R"(<OutlineElem Title="Start")"), std::string::npos) << "the outline is written";
        WriteFile(Path("root.xml"), root);
        EXPECT_EQ(std::system(("xmllint --noout '" + Path("root.xml") + "'").c_str()), 0) << root;
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(book.c_str(), 0), 0);
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        EXPECT_EQ(document->PageCount(), 2);
        EXPECT_EQ(document->GetPageID(2), 12);
        file.ReleaseDocument(document);
    }
}

TEST_F(DocumentEditTest, ReadOnlyRevisionsAndPendingOperationsChangeNothing)
{
    const std::u16string book = MakeBook({{u"/__main.xml", kEditMain}, {u"/Doc_0/Document.xml", EditDocument("")}}, 2);
    CQuirFile file(u"/nonexistent", nullptr);
    ASSERT_EQ(file.Open(book.c_str(), 1), 0);
    IQuirDocument* document = nullptr;
    ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    EXPECT_NE(edit->Save(0), 0) << "an earlier revision is read-only";
    EXPECT_EQ(edit->RemovePages(1, 1), 7);
    EXPECT_EQ(edit->RemovePage(2), 7);
    EXPECT_EQ(edit->SetSegmentKey(1, u"key"), 7);
    bool saved = true;
    EXPECT_EQ(edit->SignDocument(1, nullptr, &saved, nullptr), 5) << "no key";
    EXPECT_FALSE(saved);
    EXPECT_EQ(edit->GetOrCreateOutlines(), nullptr);
    EXPECT_EQ(document->PageCount(), 2);
    file.ReleaseDocument(document);
}

}  // namespace

// The document's save steps through save and reopen: a renewed DocID, the
// extension data stored again when every part is rewritten, and the part
// names handed out forgotten after the save.
#include <gtest/gtest.h>

#include <string>

#include "BookMaker.h"
#include "ExampleBooks.h"
#include "OnePageBook.h"
#include "serializers/PartNaming.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"

namespace {

BookItems PlainBook()
{
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", kSecuredTestDocument},
            {u"/Doc_0/Page_1/Content.xml", "<Page/>"}};
}

// Null text and text that fails to convert both come back as an empty string, so a test needing a
// real value has to check the content or length as well.
std::string Utf8(const char16_t* text) { return text ? platform::Utf16ToUtf8(text).value_or("") : ""; }

class DocumentSaveStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_book = std::make_unique<OpenBook>(PlainBook());
        m_document = static_cast<CQuirDocument*>(m_book->Document());
        ASSERT_NE(m_document, nullptr);
        // The id and the interface type belong together: static_cast checks nothing at run time,
        // so another id here would give a pointer of the wrong type.
        m_edit = static_cast<IQuirDocumentEdit*>(m_document->CastTo(108));
        ASSERT_NE(m_edit, nullptr);
    }
    // The saved book's first document; the file stays open in m_saved.
    CQuirDocument* Reopened()
    {
        // Drops the file of an earlier call first; a document returned by that call must not be
        // used any more.
        m_saved.reset();
        return OpenSavedDocument(m_saved, SavedBook{16, 0x101, m_book->Folder() + "/book.quir"});
    }
    void TearDown() override
    {
        if (m_saved)
            m_saved->Close();
    }

    std::unique_ptr<OpenBook> m_book;
    // Borrowed from m_book, like m_edit: neither is deleted here, and both are usable only while
    // that book is open.
    CQuirDocument* m_document = nullptr;
    IQuirDocumentEdit* m_edit = nullptr;
    // Declared after m_book and so destroyed before it, as the file it holds lies in that book's
    // folder.
    std::unique_ptr<CQuirFile> m_saved;
};

}  // namespace

TEST_F(DocumentSaveStepsTest, RenewedDocIdIsStoredWithTheMainHeader)
{
    // Copied into a string before the renewal, so the old value can still be compared afterwards.
    const std::string before = Utf8(m_document->GetDocumentInfo()->GetDocID());
    ASSERT_EQ(before, "0123456789ABCDEF0123456789ABCDEF");
    ASSERT_EQ(m_document->RenewDocID(), 0);
    const std::string renewed = Utf8(m_document->GetDocumentInfo()->GetDocID());
    EXPECT_NE(renewed, before);
    ASSERT_EQ(m_edit->Save(0), 0);

    CQuirDocument* saved = Reopened();
    ASSERT_NE(saved, nullptr);
    const std::string stored = Utf8(saved->GetDocumentInfo()->GetDocID());
    EXPECT_EQ(stored, renewed);
    // The renewed id keeps the form of the old one, 32 upper-case hexadecimal digits; a hyphen or
    // a lower-case letter would fail the next check.
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

TEST_F(DocumentSaveStepsTest, ExtensionDataIsStoredAgainWhenEveryPartIsRewritten)
{
    // Nothing to store without extensions.
    EXPECT_EQ(m_document->SaveExtensionData(), 0);
    QuirExtPart record{};
    record.partId = u"Notes";
    record.name = u"Notes";
    const char bytes[] = "kept across saves";
    record.data.data = reinterpret_cast<uint8_t*>(const_cast<char*>(bytes));
    // The terminating zero is left out: sizeof gives 18 and the stored size is 17.
    record.data.size = int32_t(sizeof bytes - 1);
    ASSERT_EQ(m_edit->SetExtensionPart(&record), 0);
    // This first save puts the data into the package, so that the rewrite below has a stored item
    // to read.
    ASSERT_EQ(m_edit->Save(0), 0);

    // Every part rewritten: the data item is read and stored again.
    m_document->GetFileContext()->SetRewriteAll(true);
    EXPECT_EQ(m_document->SaveExtensionData(), 0);
    // Cleared again so that the second save runs without the forced rewrite and has to keep what
    // SaveExtensionData stored.
    m_document->GetFileContext()->SetRewriteAll(false);
    ASSERT_EQ(m_edit->Save(0), 0);

    CQuirDocument* saved = Reopened();
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->GetExtPartCount(), 1);
    QuirExtPartInfo info{};
    ASSERT_EQ(saved->GetExtPart(0, &info), 0);
    // Built with the explicit size, as the data was stored without a terminating zero; the
    // comparison must come before FreeExtPartInfo.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info.data.data), size_t(info.data.size)), bytes);
    saved->FreeExtPartInfo(&info);
}

TEST_F(DocumentSaveStepsTest, SaveForgetsThePartNamesHandedOut)
{
    CQuirPartNameRegistry* namer = m_document->GetFileContext()->GetPartNamer();
    ASSERT_NE(namer, nullptr);
    // Only the name is reserved and no item is ever written under it, so after the save nothing in
    // the package keeps it taken.
    ASSERT_EQ(namer->Register(u"/Doc_0/Unsaved.xml"), 0);
    EXPECT_TRUE(namer->IsTaken(u"/Doc_0/Unsaved.xml"));
    ASSERT_EQ(m_edit->Save(0), 0);
    EXPECT_FALSE(namer->IsTaken(u"/Doc_0/Unsaved.xml"));
    // Items of the package stay taken.
    EXPECT_TRUE(namer->IsTaken(u"/Doc_0/Document.xml"));
    EXPECT_EQ(m_document->ReleasePendingObjects(), 0);
}

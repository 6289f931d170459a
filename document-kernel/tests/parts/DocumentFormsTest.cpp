// The document's forms container: handed out when the book has forms, made
// for a book without, filled and saved, then read back from the saved book
// (the forms part and the root part checked with xmllint).
#include <gtest/gtest.h>

#include <string>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ExampleBooks.h"
#include "OnePageBook.h"
#include "model/QuirControls.h"
#include "parts/Forms.h"
#include "zem/QuirDocument.h"

namespace {

BookItems BookWithoutForms()
{
    std::string document = OnePageDocument("0.1", "0 0 100 80");
    document.insert(document.find("</PageArea>"), "<ContentBox>0 0 100 80</ContentBox>");
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", document},
            {u"/Doc_0/Page_1/Content.xml", "<Page/>"}};
}

IQuirForms* FormsFace(IQuirObject* forms)
{
    return forms ? static_cast<IQuirForms*>(forms->CastTo(QUIR_FORMS_INTERFACE)) : nullptr;
}

}  // namespace

TEST(DocumentFormsTest, BookWithoutFormsGetsOneAndSavesIt)
{
    OpenBook book(BookWithoutForms());
    IQuirDocument* document = book.Document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetForms(), nullptr);
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    ASSERT_NE(edit, nullptr);
    // Removing forms the book does not have changes nothing.
    edit->RemoveForms();

    IQuirObject* made = edit->GetOrCreateForms();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(edit->GetOrCreateForms(), made);
    EXPECT_EQ(document->GetForms(), made);
    IQuirForms* forms = FormsFace(made);
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->GetFormCount(), 0);
    EXPECT_EQ(forms->GetForm(0), nullptr);
    EXPECT_EQ(forms->CastTo(7), nullptr);
    auto* container = static_cast<CQuirForms*>(forms->CastTo(0));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(static_cast<CQuirDocument*>(document)->GetFileContext()->GetForms(), container);
    EXPECT_EQ(container->GetPartPath(), CWideString(u"/Doc_0/Forms.xml"));

    ASSERT_NE(container->AddForm(CWideString(u"Tax")), nullptr);
    ASSERT_EQ(container->SetCurrentFieldValue(CWideString(u"Tax:year"), CWideString(u"2026")), 0);
    ASSERT_NE(forms->FindForm(u"Tax"), nullptr);
    EXPECT_EQ(forms->GetForm(0), forms->FindForm(u"Tax"));
    const char16_t* text = nullptr;
    EXPECT_EQ(forms->GetFieldValue(u"Tax:year", &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"2026");
    EXPECT_EQ(forms->GetFieldValue(nullptr, &text), 5);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(edit->Save(0), 0);

    const std::string path = book.Folder() + "/book.quir";
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(/Document/Forms)"), "/Doc_0/Forms.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form/@Name)"), "Tax");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Tax_Data.xml", "string(//year)"), "2026");

    std::unique_ptr<CQuirFile> file;
    CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x101, path});
    ASSERT_NE(saved, nullptr);
    IQuirForms* read = FormsFace(saved->GetForms());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetFormCount(), 1);
    ASSERT_EQ(read->GetFieldValue(u"Tax:year", &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"2026");
    file->Close();
}

TEST(DocumentFormsTest, EmptyContainerAndRemovedFormsLeaveTheRootWithoutForms)
{
    OpenBook book(BookWithoutForms());
    ASSERT_NE(book.Document(), nullptr);
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->GetOrCreateForms(), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    const std::string path = book.Folder() + "/book.quir";
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "count(/Document/Forms)"), "0");

    auto* container = static_cast<CQuirForms*>(FormsFace(edit->GetOrCreateForms())->CastTo(0));
    ASSERT_NE(container->AddForm(CWideString(u"A")), nullptr);
    edit->RemoveForms();
    EXPECT_EQ(book.Document()->GetForms(), nullptr);
    EXPECT_EQ(static_cast<CQuirDocument*>(book.Document())->GetFileContext()->GetForms(), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "count(/Document/Forms)"), "0");
}

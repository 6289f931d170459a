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
#include "model/QuirWriters.h"
#include "parts/Forms.h"
#include "zem/QuirDocument.h"

namespace {

// Three items make the whole book: the main part, a root part and one page with empty content. The
// root gets no forms entry here, so a test starts with GetForms() returning null and sees the
// container being made.
BookItems BookWithoutForms()
{
    std::string document = OnePageDocument("0.1", "0 0 100 80");
    // The box goes in just before the closing PageArea tag. OnePageDocument must therefore supply
    // that tag: with no match, find gives npos and insert throws.
    document.insert(document.find("</PageArea>"), "<ContentBox>0 0 100 80</ContentBox>");
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", document},
            {u"/Doc_0/Page_1/Content.xml", "<Page/>"}};
}

// Takes the plain object that GetForms and GetOrCreateForms return to its forms interface. A null
// object gives null, so a caller checks one result for both a missing container and a refused
// cast.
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
    // The ID passed to CastTo and the type in the static_cast must be changed together, as the
    // cast itself checks nothing at run time. Here 108 goes with IQuirDocumentEdit.
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    ASSERT_NE(edit, nullptr);
    // Removing forms the book does not have changes nothing.
    edit->RemoveForms();

    IQuirObject* made = edit->GetOrCreateForms();
    ASSERT_NE(made, nullptr);
    // Asking again hands back the same container. A second one would split the edits, and the save
    // could miss some of them.
    EXPECT_EQ(edit->GetOrCreateForms(), made);
    EXPECT_EQ(document->GetForms(), made);
    IQuirForms* forms = FormsFace(made);
    ASSERT_NE(forms, nullptr);
    EXPECT_EQ(forms->GetFormCount(), 0);
    EXPECT_EQ(forms->GetForm(0), nullptr);
    EXPECT_EQ(forms->CastTo(7), nullptr);
    // ID 0 gives the concrete class, which the checks below need for the part path and the
    // CWideString methods.
    auto* container = static_cast<CQuirForms*>(forms->CastTo(0));
    ASSERT_NE(container, nullptr);
    // Document and file context share one container, so making or removing forms has to keep both
    // in step.
    EXPECT_EQ(static_cast<CQuirDocument*>(document)->GetFileContext()->GetForms(), container);
    // The part path is settled when the container is made, before any save.
    EXPECT_EQ(container->GetPartPath(), CWideString(u"/Doc_0/Forms.xml"));

    ASSERT_NE(container->AddForm(CWideString(u"Tax")), nullptr);
    // The name is the form, a colon and the field. Tax has just been added without data, so this
    // call also has to make the field; it is stored as a year element in the form's own data part.
    ASSERT_EQ(container->SetCurrentFieldValue(CWideString(u"Tax:year"), CWideString(u"2026")), 0);
    ASSERT_NE(forms->FindForm(u"Tax"), nullptr);
    EXPECT_EQ(forms->GetForm(0), forms->FindForm(u"Tax"));
    const char16_t* text = nullptr;
    EXPECT_EQ(forms->GetFieldValue(u"Tax:year", &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"2026");
    // A null name gives 5 and also clears the out pointer, so the "2026" from the call before
    // cannot be mistaken for an answer.
    EXPECT_EQ(forms->GetFieldValue(nullptr, &text), 5);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(edit->Save(0), 0);

    const std::string path = book.Folder() + "/book.quir";
    // The root names the forms part by its full path. The values are not in that part: Forms.xml
    // lists the form names, and each form's data has a part named after it, here Tax_Data.xml.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "string(/Document/Forms)"), "/Doc_0/Forms.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form/@Name)"), "Tax");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Tax_Data.xml", "string(//year)"), "2026");

    // OpenSavedDocument fills this holder, and the file is closed after the last look at the
    // document and at the text read from it.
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
    // The container is made but given no form. Saving must then leave the root without a Forms
    // element, so merely asking for the container does not mark the book as having forms.
    ASSERT_NE(edit->GetOrCreateForms(), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    const std::string path = book.Folder() + "/book.quir";
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "count(/Document/Forms)"), "0");

    // The container is fetched again after the save and gets a form, so the removal below acts on
    // one that has something to store.
    auto* container = static_cast<CQuirForms*>(FormsFace(edit->GetOrCreateForms())->CastTo(0));
    ASSERT_NE(container->AddForm(CWideString(u"A")), nullptr);
    edit->RemoveForms();
    EXPECT_EQ(book.Document()->GetForms(), nullptr);
    // Removal has to clear the file context's pointer as well as the document's, since both held
    // the container.
    EXPECT_EQ(static_cast<CQuirDocument*>(book.Document())->GetFileContext()->GetForms(), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Document.xml", "count(/Document/Forms)"), "0");
}

// The container's editing face and each form's: forms added, given values
// and data, renamed and removed, then saved; refused requests change nothing.
TEST(DocumentFormsTest, FormsAreEditedThroughTheirInterfaces)
{
    OpenBook book(BookWithoutForms());
    ASSERT_NE(book.Document(), nullptr);
    auto* edit = static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108));
    ASSERT_NE(edit, nullptr);
    IQuirForms* forms = FormsFace(edit->GetOrCreateForms());
    ASSERT_NE(forms, nullptr);
    auto* editor = static_cast<IQuirFormsWriter*>(forms->CastTo(115));
    ASSERT_NE(editor, nullptr);
    // Casting the writer back gives the very pointer it came from. Both are faces of one
    // container, so what the editor changes shows through forms without fetching it again.
    EXPECT_EQ(static_cast<IQuirForms*>(editor->CastTo(QUIR_FORMS_INTERFACE)), forms);

    IQuirForm* tax = editor->AddForm(u"Tax");
    ASSERT_NE(tax, nullptr);
    IQuirForm* note = editor->AddForm(u"Note");
    ASSERT_NE(note, nullptr);
    // This form is there to be removed before the save, which must then leave no part behind for
    // it.
    IQuirForm* gone = editor->AddForm(u"Gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(editor->AddForm(u"Tax"), nullptr);
    // A form's name becomes part of a stored part's name, as in /Doc_0/Tax_Data.xml, where a slash
    // would read as another folder. A name in use and a null name are refused with null as well.
    EXPECT_EQ(editor->AddForm(u"a/b"), nullptr);
    EXPECT_EQ(editor->AddForm(nullptr), nullptr);
    ASSERT_EQ(editor->SetFormValue(u"Tax:year", u"2026"), 0);
    // A name with no field and a name whose form does not exist both give 1, while an empty name
    // gives 5.
    EXPECT_EQ(editor->SetFormValue(u"Tax", u"x"), 1);
    EXPECT_EQ(editor->SetFormValue(u"Nobody:year", u"x"), 1);
    EXPECT_EQ(editor->SetFormValue(u"", u"x"), 5);

    auto* noteEditor = static_cast<IQuirFormWriter*>(note->CastTo(113));
    ASSERT_NE(noteEditor, nullptr);
    const std::string data = "<FormData><text>hi</text></FormData>";
    const std::string defaults = "<FormData><text>?</text></FormData>";
    const auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
    ASSERT_EQ(noteEditor->LoadFormData(bytes(data), int64_t(data.size())), 0);
    ASSERT_EQ(noteEditor->LoadDefaultFormData(bytes(defaults), int64_t(defaults.size())), 0);
    // Buffers that do not parse leave the data as it was.
    EXPECT_EQ(noteEditor->LoadFormData(bytes(data), 5), 1);
    // Seven bytes cut the text to "<FormDa", an unfinished tag that cannot parse. The null buffer
    // on the next line is refused although its length is not zero.
    EXPECT_EQ(noteEditor->LoadDefaultFormData(bytes(defaults), 7), 1);
    EXPECT_EQ(noteEditor->LoadFormData(nullptr, 3), 1);
    // A name another form holds has a code of its own, 1146; a name with a backslash gives the
    // general 1.
    EXPECT_EQ(noteEditor->SetName(u"Tax"), 1146);
    EXPECT_EQ(noteEditor->SetName(u"x\\y"), 1);
    ASSERT_EQ(noteEditor->SetName(u"Memo"), 0);
    EXPECT_EQ(forms->FindForm(u"Note"), nullptr);
    // Renaming keeps the form object: the pointer taken when it was added as Note is now found as
    // Memo.
    EXPECT_EQ(forms->FindForm(u"Memo"), note);

    // Three forms have indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(editor->RemoveForm(3), 1);
    EXPECT_EQ(editor->RemoveFormByName(u"Nobody"), 1);
    ASSERT_EQ(editor->RemoveFormByName(u"Gone"), 0);
    EXPECT_EQ(forms->GetFormCount(), 2);
    ASSERT_EQ(edit->Save(0), 0);

    const std::string path = book.Folder() + "/book.quir";
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "count(/Forms/Form)"), "2");
    // XPath counts from 1. The renamed form keeps its second place after Tax, and removing the
    // third does not move it.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Forms.xml", "string(/Forms/Form[2]/@Name)"), "Memo");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Tax_Data.xml", "string(//year)"), "2026");
    // The data parts still carry the name the form had when its data was loaded; the rename
    // changes the Name in Forms.xml but not these paths.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Note_Data.xml", "string(//text)"), "hi");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Note_DefaultData.xml", "string(//text)"), "?");
    // BookItemXPath answers "unreadable" for a part it cannot read, which is how the test sees
    // that nothing was stored for the removed form.
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/Gone_DefaultData.xml", "count(/*)"), "unreadable");

    std::unique_ptr<CQuirFile> file;
    CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x101, path});
    ASSERT_NE(saved, nullptr);
    IQuirForms* read = FormsFace(saved->GetForms());
    ASSERT_NE(read, nullptr);
    const char16_t* text = nullptr;
    // The field is found under the new form name although its part is still called Note_Data.xml.
    // The value is the loaded "hi", not the "?" of the default data.
    ASSERT_EQ(read->GetFieldValue(u"Memo:text", &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"hi");
    file->Close();
}

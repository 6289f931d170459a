// The document's outline, actions and structure root through the editing
// interface: made for a book without them, dropped from a book with them,
// saved in place and checked in the stored parts (xmllint) and on reopening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "BookItemXPath.h"
#include "BookMaker.h"
#include "ExampleBooks.h"
#include "OnePageBook.h"
#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "model/QuirWriters.h"
#include "parts/DocumentObject.h"
#include "zem/QuirDocument.h"
#include "zem/QuirIds.h"

namespace {

// A one-page QUIR_Full book of `version`; `extra` goes at the end of the
// root part.
BookItems HolderBook(const char* version, const std::string& extra = {})
{
    std::string main = kSecuredTestMain;
    main.replace(main.find("1.1"), 3, version);
    std::string document = OnePageDocument("0.1", "0 0 100 80");
    document.insert(document.find("</PageArea>"), "<ContentBox>0 0 100 80</ContentBox>");
    document.insert(document.rfind("</Document>"), extra);
    return {{u"/__main.xml", main}, {u"/Doc_0/Document.xml", document}, {u"/Doc_0/Page_1/Content.xml", "<Page/>"}};
}

constexpr char kOutlineAndActions[] =
    R"(<Outlines><OutlineElem Title="One"/></Outlines>)"
    R"(<Actions><Action Event="DO"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action></Actions>)";

IQuirDocumentEdit* EditOf(OpenBook& book)
{
    return book.Document() ? static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108)) : nullptr;
}

std::string RootXPath(OpenBook& book, const std::string& xpath)
{
    return BookItemXPath(book.Folder() + "/book.quir", "/Doc_0/Document.xml", xpath);
}

// The independent package reader finds the saved book sound.
bool ReaderFindsSound(OpenBook& book)
{
    return std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + book.Folder() +
                        "/book.quir' >/dev/null")
                           .c_str()) == 0;
}

// The holders the saved book has when opened again ("outline", "actions").
std::string HoldersOnReopening(OpenBook& book)
{
    std::unique_ptr<CQuirFile> file;
    CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x101, book.Folder() + "/book.quir"});
    if (!saved)
        return "unreadable";
    std::string found = saved->GetOutlines() ? "outline" : "";
    if (saved->GetActions())
        found += found.empty() ? "actions" : " actions";
    file->Close();
    return found;
}

}  // namespace

TEST(DocumentHoldersTest, OutlineAndActionsAreMadeFilledAndSaved)
{
    OpenBook book(HolderBook("1.1"));
    IQuirDocumentEdit* edit = EditOf(book);
    ASSERT_NE(edit, nullptr);
    auto* document = static_cast<CQuirDocument*>(book.Document());
    EXPECT_EQ(document->GetOutlines(), nullptr);
    EXPECT_EQ(document->GetActions(), nullptr);
    // Dropping what the book lacks changes nothing.
    edit->RemoveOutlines();
    edit->RemoveActions();

    IQuirObject* outlines = edit->GetOrCreateOutlines();
    ASSERT_NE(outlines, nullptr);
    EXPECT_EQ(edit->GetOrCreateOutlines(), outlines);
    EXPECT_EQ(document->GetOutlines(), outlines);
    IQuirObject* actions = edit->GetOrCreateActions();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(edit->GetOrCreateActions(), actions);
    EXPECT_EQ(document->GetActions(), actions);

    // Filled through their writers before the save.
    auto* outlineWriter = static_cast<IQuirOutlineElemWriter*>(outlines->CastTo(QUIR_ID_OUTLINE_ELEM_WRITER));
    ASSERT_NE(outlineWriter, nullptr);
    outlineWriter->AppendChild()->SetTitle(u"Chapter");
    auto* actionsWriter = static_cast<IQuirActionsWriter*>(actions->CastTo(QUIR_ID_ACTIONS_WRITER));
    ASSERT_NE(actionsWriter, nullptr);
    IQuirActionWriter* action = actionsWriter->AddAction();
    ASSERT_NE(action, nullptr);
    action->SetEvent(9);
    action->NewURI()->SetURI(u"http://example.org/");
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "string(/Document/Outlines/OutlineElem/@Title)"), "Chapter");
    EXPECT_EQ(RootXPath(book, "string(/Document/Actions/Action/@Event)"), "DO");
    EXPECT_EQ(RootXPath(book, "string(/Document/Actions/Action/URI/@URI)"), "http://example.org/");
    EXPECT_TRUE(ReaderFindsSound(book));
    EXPECT_EQ(HoldersOnReopening(book), "outline actions");

    // Edited again through the same writers after the save: the next save
    // writes them too.
    outlineWriter->AppendChild()->SetTitle(u"Appendix");
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "string(/Document/Outlines/OutlineElem[2]/@Title)"), "Appendix");
    EXPECT_TRUE(ReaderFindsSound(book));
}

TEST(DocumentHoldersTest, RemovedOutlineAndActionsLeaveTheRoot)
{
    OpenBook book(HolderBook("1.1", kOutlineAndActions));
    IQuirDocumentEdit* edit = EditOf(book);
    ASSERT_NE(edit, nullptr);
    IQuirDocument* document = book.Document();
    IQuirObject* outlines = document->GetOutlines();
    ASSERT_NE(outlines, nullptr);
    EXPECT_EQ(edit->GetOrCreateOutlines(), outlines);
    IQuirObject* actions = document->GetActions();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(edit->GetOrCreateActions(), actions);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "string(/Document/Outlines/OutlineElem/@Title)"), "One");
    EXPECT_EQ(RootXPath(book, "count(/Document/Actions/Action)"), "1");

    edit->RemoveOutlines();
    edit->RemoveActions();
    EXPECT_EQ(document->GetOutlines(), nullptr);
    EXPECT_EQ(document->GetActions(), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "count(/Document/Outlines)"), "0");
    EXPECT_EQ(RootXPath(book, "count(/Document/Actions)"), "0");
    EXPECT_TRUE(ReaderFindsSound(book));

    EXPECT_EQ(HoldersOnReopening(book), "");
}

TEST(DocumentHoldersTest, StructureRootIsNamedSavedAndRemoved)
{
    OpenBook book(HolderBook("1.1"));
    IQuirDocumentEdit* edit = EditOf(book);
    ASSERT_NE(edit, nullptr);
    auto* document = static_cast<CQuirDocument*>(book.Document());
    EXPECT_EQ(document->GetStructureRoot(), nullptr);
    edit->RemoveStructureRoot();

    IQuirObject* root = edit->GetOrCreateStructureRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(edit->GetOrCreateStructureRoot(), root);
    EXPECT_EQ(document->GetStructureRoot(), root);
    EXPECT_EQ(document->GetStructureRootPath(), CWideString(u"/Doc_0/StructureRoot.xml"));
    ASSERT_EQ(edit->Save(0), 0);
    const std::string path = book.Folder() + "/book.quir";
    EXPECT_EQ(RootXPath(book, "string(/Document/StructureRoot)"), "StructureRoot.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/StructureRoot.xml", "count(/StructureRoot)"), "1");
    EXPECT_TRUE(ReaderFindsSound(book));
    {
        std::unique_ptr<CQuirFile> file;
        CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x101, path});
        ASSERT_NE(saved, nullptr);
        EXPECT_NE(saved->GetStructureRoot(), nullptr);
        file->Close();
    }

    edit->RemoveStructureRoot();
    EXPECT_EQ(document->GetStructureRoot(), nullptr);
    EXPECT_TRUE(document->GetStructureRootPath().IsEmpty());
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "count(/Document/StructureRoot)"), "0");
}

// A 1.0 book names no structure part: nothing is made and the root part
// stays as it was.
TEST(DocumentHoldersTest, StructureRootIsRefusedBelowVersionOneOne)
{
    OpenBook book(HolderBook("1.0"));
    IQuirDocumentEdit* edit = EditOf(book);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetOrCreateStructureRoot(), nullptr);
    EXPECT_TRUE(static_cast<CQuirDocument*>(book.Document())->GetStructureRootPath().IsEmpty());
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "count(/Document/StructureRoot)"), "0");
    EXPECT_EQ(BookItemXPath(book.Folder() + "/book.quir", "/Doc_0/StructureRoot.xml", "count(/StructureRoot)"), "unreadable");
}

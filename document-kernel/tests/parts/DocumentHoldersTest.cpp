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
    // Overwrites the first "1.1" in the main part, three characters long, so "1.0" and "1.2" fit
    // in its place. The text must contain it, or replace throws.
    main.replace(main.find("1.1"), 3, version);
    std::string document = OnePageDocument("0.1", "0 0 100 80");
    document.insert(document.find("</PageArea>"), "<ContentBox>0 0 100 80</ContentBox>");
    // Searching from the end finds the root's own closing tag, which makes `extra` the last
    // children of Document. The default empty text changes nothing.
    document.insert(document.rfind("</Document>"), extra);
    return {{u"/__main.xml", main}, {u"/Doc_0/Document.xml", document}, {u"/Doc_0/Page_1/Content.xml", "<Page/>"}};
}

// The two raw strings join into one text: an outline with the single entry "One", and one action
// on event DO that goes to page 1.
constexpr char kOutlineAndActions[] =
    R"(<Outlines><OutlineElem Title="One"/></Outlines>)"
    R"(<Actions><Action Event="DO"><Goto><Dest PageNum="1" Type="Fit"/></Goto></Action></Actions>)";

// Gives null when the book did not open, so each test needs one check before it edits.
IQuirDocumentEdit* EditOf(OpenBook& book)
{
    return book.Document() ? static_cast<IQuirDocumentEdit*>(book.Document()->CastTo(108)) : nullptr;
}

// Reads the root part from the file on disk, not from the open document, so it shows the state of
// the last save.
std::string RootXPath(OpenBook& book, const std::string& xpath)
{
    return BookItemXPath(book.Folder() + "/book.quir", "/Doc_0/Document.xml", xpath);
}

// The independent package reader finds the saved book sound.
bool ReaderFindsSound(OpenBook& book)
{
    // The reader's exit status is the answer: system() returns 0 when the command ran and ended
    // with 0. The quotes keep a folder path with spaces in one piece, and the reader's normal
    // output is dropped.
    return std::system(("/usr/bin/python3 '" + kPackageTools + "/xda_reader.py' '" + book.Folder() +
                        "/book.quir' >/dev/null")
                           .c_str()) == 0;
}

// The holders the saved book has when opened again ("outline", "actions").
std::string HoldersOnReopening(OpenBook& book)
{
    std::unique_ptr<CQuirFile> file;
    CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x101, book.Folder() + "/book.quir"});
    // A book that does not open gets a word of its own, so it cannot pass for one that opened with
    // neither holder, which gives an empty string.
    if (!saved)
        return "unreadable";
    std::string found = saved->GetOutlines() ? "outline" : "";
    // The outline comes first and the space is added when there was one, so a book with both gives
    // exactly "outline actions".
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
    // A second request returns the holder already made, and the document's plain getter then
    // returns that same object.
    EXPECT_EQ(edit->GetOrCreateOutlines(), outlines);
    EXPECT_EQ(document->GetOutlines(), outlines);
    IQuirObject* actions = edit->GetOrCreateActions();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(edit->GetOrCreateActions(), actions);
    EXPECT_EQ(document->GetActions(), actions);

    // Filled through their writers before the save.
    auto* outlineWriter = static_cast<IQuirOutlineElemWriter*>(outlines->CastTo(QUIR_ID_OUTLINE_ELEM_WRITER));
    ASSERT_NE(outlineWriter, nullptr);
    // The outline object itself takes children through the element writer, so this entry lands
    // directly under Outlines in the root part.
    outlineWriter->AppendChild()->SetTitle(u"Chapter");
    auto* actionsWriter = static_cast<IQuirActionsWriter*>(actions->CastTo(QUIR_ID_ACTIONS_WRITER));
    ASSERT_NE(actionsWriter, nullptr);
    IQuirActionWriter* action = actionsWriter->AddAction();
    ASSERT_NE(action, nullptr);
    // The event is set as a number and stored as text: 9 is written as "DO", as the check after
    // the save shows.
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
    // The new entry is the second, so the first save neither dropped "Chapter" nor cut the writer
    // off from the document.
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
    // For a book that has an outline, GetOrCreateOutlines must hand out the one that was read. A
    // fresh empty one would lose "One" at the next save.
    EXPECT_EQ(edit->GetOrCreateOutlines(), outlines);
    IQuirObject* actions = document->GetActions();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(edit->GetOrCreateActions(), actions);
    // A save with nothing edited must carry both holders over, which also shows that the later
    // absence comes from the removal.
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "string(/Document/Outlines/OutlineElem/@Title)"), "One");
    EXPECT_EQ(RootXPath(book, "count(/Document/Actions/Action)"), "1");

    edit->RemoveOutlines();
    edit->RemoveActions();
    // Removal takes effect in the open document at once, while the stored root part loses the
    // elements at the next save.
    EXPECT_EQ(document->GetOutlines(), nullptr);
    EXPECT_EQ(document->GetActions(), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "count(/Document/Outlines)"), "0");
    EXPECT_EQ(RootXPath(book, "count(/Document/Actions)"), "0");
    EXPECT_TRUE(ReaderFindsSound(book));

    // The empty answer means the book opened and had neither holder; a book that failed to open
    // would give "unreadable".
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
    // The path is set as soon as the root is made. Unlike the outline and the actions, which sit
    // inside Document.xml, the structure has a part of its own that the root part names.
    EXPECT_EQ(document->GetStructureRootPath(), CWideString(u"/Doc_0/StructureRoot.xml"));
    ASSERT_EQ(edit->Save(0), 0);
    const std::string path = book.Folder() + "/book.quir";
    // The root part stores the name relative to its own folder, while GetStructureRootPath gives
    // the full path, so the two texts differ for the same part.
    EXPECT_EQ(RootXPath(book, "string(/Document/StructureRoot)"), "StructureRoot.xml");
    EXPECT_EQ(BookItemXPath(path, "/Doc_0/StructureRoot.xml", "count(/StructureRoot)"), "1");
    EXPECT_TRUE(ReaderFindsSound(book));
    {
        // The reopened copy lives in its own block and is closed before the first document saves
        // to the same file again.
        std::unique_ptr<CQuirFile> file;
        CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x101, path});
        ASSERT_NE(saved, nullptr);
        EXPECT_NE(saved->GetStructureRoot(), nullptr);
        file->Close();
    }

    edit->RemoveStructureRoot();
    EXPECT_EQ(document->GetStructureRoot(), nullptr);
    // The path must go along with the object, as the save below has to leave out the root's
    // reference.
    EXPECT_TRUE(document->GetStructureRootPath().IsEmpty());
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "count(/Document/StructureRoot)"), "0");
}

// The structure root's editing interface: stories made, moved and removed,
// a style table made beside the part with styles of new IDs, all saved in
// place; a style edited after the save is saved again; a table left without
// styles is neither stored nor named.
TEST(DocumentHoldersTest, StructureStoriesAndStyleTableAreEditedAndSaved)
{
    OpenBook book(HolderBook("1.2"));
    IQuirDocumentEdit* edit = EditOf(book);
    ASSERT_NE(edit, nullptr);
    IQuirObject* made = edit->GetOrCreateStructureRoot();
    ASSERT_NE(made, nullptr);
    auto* root = static_cast<IQuirStructureRootWriter*>(made->CastTo(145));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->CastTo(146), nullptr);  // no table handed out yet
    // With no stories at all, moving and removing give 1. Once there are stories, a request that
    // does not fit gives 5 instead.
    EXPECT_EQ(root->MoveStory(0, 1), 1);
    EXPECT_EQ(root->RemoveStory(0), 1);

    IQuirStoryWriter* story = root->InsertStory(0);
    ASSERT_NE(story, nullptr);
    story->SetStoryName(u"main");
    // A story holds sections, a section paragraphs, a paragraph fragments and a fragment pieces;
    // each level is made through the writer of the one above.
    IQuirParagraphWriter* paragraph = story->InsertSection(0)->InsertParagraph(0);
    ASSERT_NE(paragraph, nullptr);
    IQuirParagraphFragmentWriter* fragment = paragraph->InsertFragment(0);
    ASSERT_NE(fragment, nullptr);
    fragment->SetPageID(11);
    auto* piece = static_cast<IQuirPieceWriter*>(fragment->InsertPiece(0)->CastTo(131));
    ASSERT_NE(piece, nullptr);
    const int32_t blocks[] = {30};
    ASSERT_EQ(piece->AppendReferenceBlocks(blocks, 1), 0);
    // Index 9 is far past the single story, and the new one is simply put at the end, at index 1.
    IQuirStoryWriter* other = root->InsertStory(9);
    ASSERT_NE(other, nullptr);
    other->SetStoryName(u"other");
    // Moving a story to the place it already has is refused with 5. The next call turns main,
    // other into other, main, so index 2 is out of range and removing index 0 leaves "main".
    EXPECT_EQ(root->MoveStory(1, 1), 5);
    EXPECT_EQ(root->MoveStory(1, 0), 0);
    EXPECT_EQ(root->RemoveStory(2), 5);
    EXPECT_EQ(root->RemoveStory(0), 0);  // "other" goes

    IQuirStyleTableWriter* styles = root->GetOrCreateStyleTable();
    ASSERT_NE(styles, nullptr);
    // ID 146 gives the style table once it has been made; earlier the same cast gave null, so
    // asking this way does not make one.
    EXPECT_EQ(root->CastTo(146), styles);
    EXPECT_EQ(root->GetOrCreateStyleTable(), styles);
    IQuirPieceStyle* body = styles->AppendStyle();
    ASSERT_NE(body, nullptr);
    // The style's ID is read through its resource object interface. The paragraph and the later
    // lookups use this number, not the style's place in the table.
    const int32_t id = static_cast<IQuirResourceObject*>(body->CastTo(21))->GetID();
    EXPECT_GT(id, 90);  // past the book's MaxUnitID
    auto* setter = static_cast<IQuirPieceStyleWriter*>(body->CastTo(132));
    ASSERT_NE(setter, nullptr);
    setter->SetName(u"body");
    // The new style goes in front and moves body from 0 to 1. With two styles, index 2 is refused
    // with 5, and removing index 0 brings body back to 0.
    ASSERT_NE(styles->InsertStyle(0), nullptr);
    EXPECT_EQ(styles->GetStyle(1), body);
    EXPECT_EQ(styles->RemoveStyle(2), 5);
    EXPECT_EQ(styles->RemoveStyle(0), 0);
    EXPECT_EQ(styles->GetStyle(0), body);
    // FindStyle looks up by ID and GetStyle by place, so FindStyle(0) finds nothing although there
    // is a style at index 0.
    EXPECT_EQ(styles->FindStyle(id), body);
    EXPECT_EQ(styles->FindStyle(0), nullptr);
    // The paragraph refers to its style by ID, which must match the ID stored in the style table
    // part.
    paragraph->SetStyleID(id);
    ASSERT_EQ(edit->Save(0), 0);

    const std::string path = book.Folder() + "/book.quir";
    // Both helpers read the file anew at each call, so the same lambdas also serve the checks
    // after the later saves.
    const auto structure = [&](const std::string& xpath) {
        return BookItemXPath(path, "/Doc_0/StructureRoot.xml", xpath);
    };
    const auto table = [&](const std::string& xpath) { return BookItemXPath(path, "/Doc_0/StyleTable.xml", xpath); };
    EXPECT_EQ(structure("string(/StructureRoot/Styles)"), "StyleTable.xml");
    EXPECT_EQ(structure("count(/StructureRoot/Story)"), "1");
    EXPECT_EQ(structure("string(/StructureRoot/Story/@Name)"), "main");
    EXPECT_EQ(structure("string(//Paragraph/@StyleID)"), std::to_string(id));
    EXPECT_EQ(structure("string(//Fragment/@PageID)"), "11");
    // One style is stored: the one inserted in front was removed before the save.
    EXPECT_EQ(table("count(/StyleTable/PieceStyle)"), "1");
    EXPECT_EQ(table("string(/StyleTable/PieceStyle/@ID)"), std::to_string(id));
    EXPECT_EQ(table("string(/StyleTable/PieceStyle/@Name)"), "body");
    EXPECT_TRUE(ReaderFindsSound(book));

    // Edited after the save: stored again by the next one.
    setter->SetName(u"text");
    ASSERT_EQ(edit->Save(0), 0);
    // The setter was fetched before the first save and still changes the live style, so the table
    // part has to be written again even though it was already stored.
    EXPECT_EQ(table("string(/StyleTable/PieceStyle/@Name)"), "text");
    {
        std::unique_ptr<CQuirFile> file;
        CQuirDocument* saved = OpenSavedDocument(file, SavedBook{16, 0x102, path});
        ASSERT_NE(saved, nullptr);
        auto* reread = static_cast<IQuirStructureRootWriter*>(saved->GetStructureRoot()->CastTo(145));
        ASSERT_NE(reread, nullptr);
        // On the reopened book this must return the stored table rather than a new empty one,
        // which finding the style by its old ID confirms.
        IQuirStyleTableWriter* readStyles = reread->GetOrCreateStyleTable();
        ASSERT_NE(readStyles, nullptr);
        ASSERT_NE(readStyles->FindStyle(id), nullptr);
        EXPECT_EQ(std::u16string(readStyles->FindStyle(id)->GetName()), u"text");
        file->Close();
    }

    EXPECT_EQ(styles->ClearStyles(), 0);
    // Clearing a table that is already empty gives 5, so the caller can tell that nothing was
    // removed.
    EXPECT_EQ(styles->ClearStyles(), 5);
    ASSERT_EQ(edit->Save(0), 0);
    // The table object still exists at this point but has no styles, and the save leaves its name
    // out of the structure part.
    EXPECT_EQ(structure("count(/StructureRoot/Styles)"), "0");
    root->RemoveStyleTable();
    // After the removal the cast gives null again, as before the table was made. The story does
    // not depend on the table and stays through the last save.
    EXPECT_EQ(root->CastTo(146), nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(structure("count(/StructureRoot/Story)"), "1");
}

// A 1.0 book names no structure part: nothing is made and the root part
// stays as it was.
TEST(DocumentHoldersTest, StructureRootIsRefusedBelowVersionOneOne)
{
    OpenBook book(HolderBook("1.0"));
    IQuirDocumentEdit* edit = EditOf(book);
    ASSERT_NE(edit, nullptr);
    // The refusal is a null result with no path set, and the document stays usable: the save below
    // still succeeds.
    EXPECT_EQ(edit->GetOrCreateStructureRoot(), nullptr);
    EXPECT_TRUE(static_cast<CQuirDocument*>(book.Document())->GetStructureRootPath().IsEmpty());
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_EQ(RootXPath(book, "count(/Document/StructureRoot)"), "0");
    // "unreadable" here means that the book holds no such part, so the refused request left
    // nothing behind in the file either.
    EXPECT_EQ(BookItemXPath(book.Folder() + "/book.quir", "/Doc_0/StructureRoot.xml", "count(/StructureRoot)"), "unreadable");
}

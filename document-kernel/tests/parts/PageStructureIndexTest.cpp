// The structure index of every page of the example's subset M books against
// an independent reading of their XML (structure_oracle.py): the pieces on
// the page in story order and the page objects each references. Edits of the
// structure make the indexes rebuild; hostile arguments give codes.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "BookMaker.h"
#include "ExampleBooks.h"
#include "StructureOracle.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "model/QuirStructure.h"
#include "model/QuirWriters.h"
#include "parts/StructureParts.h"
#include "zem/QuirDocument.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/Page.h"
#include "parts/PageAccessScope.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace {

// Page ID -> the member IDs of each piece on the page, in story order.
using OracleMembers = std::map<int32_t, std::vector<std::vector<int32_t>>>;

// Parses the reader's output: a "PAGE id" line opens a page, and a "MEMBERS id list" line adds one
// piece to it. "MEMBERS 12 51,52", for instance, appends {51, 52} to the entry of page 12. The
// page IDs are appended to pages in output order, and the callers take entry i as page number i +
// 1. The vector is not cleared here, so it has to come in empty.
OracleMembers ReadMembers(const std::string& book, std::vector<int32_t>& pages)
{
    OracleMembers members;
    for (const std::string& line : RunStructureOracle(book)) {
        std::istringstream fields(line);
        std::string tag, list;
        int32_t page = 0;
        fields >> tag >> page;
        if (tag == "PAGE") {
            pages.push_back(page);
            // Creates an empty entry, so a page without pieces is still in the map. The lookup
            // with at() in the first test would throw otherwise.
            members[page];
        } else if (tag == "MEMBERS") {
            fields >> list;
            std::vector<int32_t> ids;
            // A "-" marks a piece without members. The empty stream yields no items, but the empty
            // list is still pushed below, so the pieces after it keep their place in story order.
            std::istringstream items(list == "-" ? "" : list);
            for (std::string id; std::getline(items, id, ',');)
                ids.push_back(std::stoi(id));
            members[page].push_back(ids);
        }
    }
    return members;
}

// Copies the IDs out of the array GetMembers hands over and gives the array back with FreeArray,
// so callers own plain numbers. The code of GetMembers goes to result and is not judged here,
// because some tests expect a code other than 0.
std::vector<int32_t> MemberIDs(CQuirPageStructureIndex& index, CQuirPiece* piece, int32_t* result)
{
    IQuirObject** objects = nullptr;
    // Starting below zero keeps the loop from running if the call leaves the count untouched.
    int32_t count = -1;
    *result = index.GetMembers(static_cast<IQuirObject*>(piece), &objects, &count);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(dynamic_cast<CQuirPageObject*>(objects[i])->ID);
    index.FreeArray(objects);
    return ids;
}

// The books are made once for the whole suite, since every test can start from the same files.
// Tests that save work on a copy in the same folder, so the shared books stay as they were made
// and the order of the tests does not matter.
class PageStructureIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirindex", error);
        books = MakeExampleBooks(folder);
    }
    // The folder also holds the edited copies, so removing it whole clears them too.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    // Sets file and document together; document is null when opening fails. Calling it again after
    // a save replaces both, so scopes, indexes and pieces taken from the earlier document must not
    // be used afterwards.
    bool Open(const SavedBook& book)
    {
        if (!(document = OpenSavedDocument(file, book)))
            return false;
        return true;
    }

    // Page numbers start at 1. Code 155 answers the interface pointer, so the cast goes to that
    // interface first and only then down to the class. The result is null when the scope gives no
    // page or the page gives no index. Callers keep the scope alive for as long as they use the
    // index.
    CQuirPageStructureIndex* IndexOf(CQuirPageAccessScope& scope, int32_t page)
    {
        IQuirPage* view = scope.GetPage(page, nullptr);
        auto* index = view ? static_cast<IQuirPageStructureIndex*>(view->CastTo(155)) : nullptr;
        return static_cast<CQuirPageStructureIndex*>(index);
    }

    // The first piece owning a record of a page's index, with that index;
    // null when no page has one or an index is missing.
    CQuirPiece* FirstOwningPiece(CQuirPageAccessScope& scope, CQuirPageStructureIndex*& index)
    {
        // The search stops at the first owned record, which leaves index on the page of the
        // returned piece. The tests rely on this, as they edit the piece and then refresh that
        // same index.
        for (int32_t page = 1; page <= document->PageCount(); ++page) {
            if (!(index = IndexOf(scope, page)))
                return nullptr;
            for (const auto& record : index->GetOrder())
                if (record.owner)
                    return record.owner;
        }
        return nullptr;
    }

    // Saves the open book in place, opens it again and compares every page's
    // index with the independent reader, and page 1 with its drawing.
    void SaveAndCheck(const SavedBook& book, const QuirRect& area, const std::vector<uint32_t>& drawn)
    {
        // The ASSERT macros return from the enclosing function, so this helper has to be void, and
        // a failure here ends the helper rather than the calling test.
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->Save(0), 0);
        // Without opening the book again, the comparison would use the indexes already in memory
        // and would not show whether the save wrote the regrouped blocks and references.
        ASSERT_TRUE(Open(book));
        std::vector<int32_t> pages;
        OracleMembers oracle = ReadMembers(book.path, pages);
        // Checked before the loop because the loop pairs pages[i] with page number i + 1.
        ASSERT_EQ(static_cast<int32_t>(pages.size()), document->PageCount());
        CQuirPageAccessScope scope(document);
        for (size_t i = 0; i < pages.size(); ++i) {
            CQuirPageStructureIndex* index = IndexOf(scope, static_cast<int32_t>(i + 1));
            ASSERT_NE(index, nullptr);
            EXPECT_EQ(IndexMembersOf(*index), oracle[pages[i]]) << "page " << i + 1;
        }
        // Membership changes split and regroup blocks but must leave the drawing order alone, so
        // the page has to give the same pixels as before the edits.
        std::vector<uint32_t> again;
        EXPECT_EQ(DrawPage(document, 1, again, area), 0);
        EXPECT_EQ(again, drawn);
    }
    // The members of every piece on the page, in story order.
    static std::vector<std::vector<int32_t>> IndexMembersOf(CQuirPageStructureIndex& index)
    {
        std::vector<std::vector<int32_t>> members;
        // GetBlocks gives the pieces in story order, so entry i here can be compared directly with
        // entry i of the independent reader.
        for (CQuirPiece* piece : index.GetBlocks()) {
            int32_t result = -1;
            members.push_back(MemberIDs(index, piece, &result));
            // The condition covers the whole "empty and no block list" test: code 1 is expected
            // only when both hold. A piece with a block list that yields no objects must still
            // answer 0.
            EXPECT_EQ(result, members.back().empty() && !piece->ReferenceBlockList ? 1 : 0);
        }
        return members;
    }

    // Returns copies, so a test may change the path of its book without touching the shared list.
    // The result is empty when no matching book was made, and the tests then skip themselves.
    std::vector<SavedBook> StructuredBooks() const
    {
        std::vector<SavedBook> chosen;
        for (const SavedBook& book : books)
            if (book.subset == 8 && book.version >= 0x101)
                chosen.push_back(book);
        return chosen;
    }

    // Static, unlike file and document below: gtest builds a new fixture object for each test, so
    // every test starts without an open document but finds the same books.
    static inline std::string folder;
    static inline std::vector<SavedBook> books;
    std::unique_ptr<CQuirFile> file;
    CQuirDocument* document = nullptr;
};

TEST_F(PageStructureIndexTest, EveryPageAnswersThePiecesAndObjectsTheXmlPutsOnIt)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    for (const SavedBook& book : StructuredBooks()) {
        ASSERT_TRUE(Open(book)) << book.path;
        std::vector<int32_t> pageIds;
        const OracleMembers oracle = ReadMembers(book.path, pageIds);
        ASSERT_EQ(static_cast<int32_t>(pageIds.size()), document->PageCount()) << book.path;
        ASSERT_NE(document->GetStructureRoot(), nullptr);
        // The root handed out through the interface and the model the tests edit directly must be
        // the same object, or edits of one would not show in the other.
        EXPECT_EQ(document->GetStructureRoot()->CastTo(0), document->GetStructureModel());
        CQuirPageAccessScope scope(document);
        // Counts the pieces compared over the whole book, so a book whose pages are all empty on
        // both sides cannot pass unnoticed.
        size_t pieces = 0;
        for (int32_t page = 1; page <= document->PageCount(); ++page) {
            CQuirPageStructureIndex* index = IndexOf(scope, page);
            ASSERT_NE(index, nullptr);
            ASSERT_EQ(index->Refresh(), 0);
            EXPECT_TRUE(index->IsValid());
            EXPECT_EQ(index->CastTo(155), static_cast<IQuirPageStructureIndex*>(index));
            // Code 52 leads from the index back to its page, and must give the very page the scope
            // gives.
            EXPECT_EQ(index->CastTo(52), scope.GetPage(page, nullptr));
            const auto& expected = oracle.at(pageIds[static_cast<size_t>(page - 1)]);
            ASSERT_EQ(index->GetBlocks().size(), expected.size()) << book.path << " page " << page;
            // Holds one owner for each object, the one from its last record. If an object stood in
            // the order twice, first with owner A and then with owner B, the map would keep B and
            // the comparison further down would fail on the first record.
            std::map<const CQuirPageObject*, const CQuirPiece*> owners;
            for (const auto& record : index->GetOrder())
                owners[record.object] = record.owner;
            // Pieces are compared by position and not only by content, so two pieces in the wrong
            // story order fail even if their members are right.
            for (size_t i = 0; i < expected.size(); ++i) {
                int32_t result = -1;
                CQuirPiece* piece = index->GetBlocks()[i];
                EXPECT_EQ(MemberIDs(*index, piece, &result), expected[i]) << book.path << " page " << page;
                EXPECT_EQ(result, 0);
                // Each member is in the drawing order, owned by this piece
                // or by an earlier one referencing it too.
                for (const auto& record : index->GetOrder())
                    if (record.owner == piece) {
                        EXPECT_NE(std::find(expected[i].begin(), expected[i].end(), record.object->ID),
                                  expected[i].end());
                    }
            }
            for (const auto& record : index->GetOrder())
                EXPECT_EQ(owners.at(record.object), record.owner);
            pieces += expected.size();
            // Fails only if the order has records while no block ID is in use. A page with an
            // empty order may have no used IDs.
            EXPECT_FALSE(index->GetUsedBlockIDs().empty() && !index->GetOrder().empty());
        }
        EXPECT_GT(pieces, 0u) << book.path;
    }
}

// Edits the model directly instead of through the editing interfaces, marks the structure as
// changed by hand and expects the next refresh to drop the piece's ownership.
TEST_F(PageStructureIndexTest, StructureEditsRebuildTheIndexes)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(StructuredBooks().front()));
    CQuirPageAccessScope scope(document);
    CQuirPageStructureIndex* index = nullptr;
    CQuirPiece* piece = FirstOwningPiece(scope, index);
    ASSERT_NE(piece, nullptr);
    EXPECT_FALSE(document->IsStructureChanged());
    // A piece can reference its objects through blocks or through an object list. Both are
    // cleared, since either one left behind could still give it members.
    piece->ClearReferenceBlockList();
    piece->RemoveReferenceObjList();
    document->MarkStructureChanged();
    EXPECT_TRUE(document->IsStructureChanged());
    ASSERT_EQ(index->Refresh(), 0);
    // The objects may now belong to another piece or to none; the only thing required is that this
    // piece owns none of them.
    for (const auto& record : index->GetOrder())
        EXPECT_NE(record.owner, piece);
    int32_t result = -1;
    EXPECT_TRUE(MemberIDs(*index, piece, &result).empty());
    EXPECT_EQ(result, 1);  // no reference list
}

// Pieces removed and inserted through the fragments' editing interfaces
// reach the page's index: it rebuilds before its next use, so no record
// keeps the removed piece and the new one owns what it references.
TEST_F(PageStructureIndexTest, PiecesEditedThroughTheInterfacesReachTheIndex)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(StructuredBooks().front()));
    CQuirPageAccessScope scope(document);
    CQuirPageStructureIndex* index = nullptr;
    CQuirPiece* piece = FirstOwningPiece(scope, index);
    ASSERT_NE(piece, nullptr);
    auto* fragment = dynamic_cast<CQuirParagraphFragment*>(piece->GetParent());
    ASSERT_NE(fragment, nullptr);
    // The position is remembered so that the new piece can go exactly where the old one stood,
    // which keeps its place in story order.
    size_t at = 0;
    while (at < fragment->Items.size() && fragment->Items[at].get() != piece)
        ++at;
    ASSERT_LT(at, fragment->Items.size());
    // Collected before the removal, because the piece cannot be asked afterwards. Only the objects
    // it owns are taken, not those it references but an earlier piece owns.
    std::vector<int32_t> members;
    for (const auto& record : index->GetOrder())
        if (record.owner == piece)
            members.push_back(record.object->ID);
    ASSERT_FALSE(members.empty());
    // Only the address is kept, to be compared with the owners later. The piece itself must not be
    // touched after RemoveChild.
    const auto* removed = reinterpret_cast<const void*>(piece);
    auto* editor = static_cast<IQuirParagraphFragmentWriter*>(fragment->CastTo(116));
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->RemoveChild(static_cast<int32_t>(at)), 0);  // the piece is destroyed
    ASSERT_EQ(index->Refresh(), 0);
    // Runs before the new piece is inserted. A new piece could be allocated at the same address,
    // and the comparison would then mean nothing.
    for (const auto& record : index->GetOrder())
        EXPECT_NE(reinterpret_cast<const void*>(record.owner), removed);

    // A new piece over the same objects owns them after the rebuild.
    IQuirPiece* added = editor->InsertPiece(static_cast<int32_t>(at));
    ASSERT_NE(added, nullptr);
    auto* pieceEditor = static_cast<IQuirPieceWriter*>(added->CastTo(131));
    ASSERT_NE(pieceEditor, nullptr);
    IQuirReferenceObjListWriter* list = pieceEditor->GetOrCreateReferenceObjList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Append(0, members.data(), static_cast<int32_t>(members.size())), 0);
    ASSERT_EQ(index->Refresh(), 0);
    // Collected from the same drawing order as members was, so the equality below checks the
    // sequence as well as the set of objects.
    std::vector<int32_t> owned;
    for (const auto& record : index->GetOrder())
        if (record.owner == static_cast<CQuirPiece*>(added))
            owned.push_back(record.object->ID);
    EXPECT_EQ(owned, members);
}

// Makes its edits through the writer interfaces, saves in place and reads the result back twice:
// with the document's own loader and with the independent reader.
TEST_F(PageStructureIndexTest, EditsThroughTheInterfacesAreSavedInPlace)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    SavedBook book = StructuredBooks().front();
    const std::string copy = folder + "/edited.quir";
    // Save writes to the file the document was opened from, and the original book is shared by the
    // whole suite, so the edits go to a copy.
    std::filesystem::copy_file(book.path, copy, std::filesystem::copy_options::overwrite_existing);
    book.path = copy;
    ASSERT_TRUE(Open(book));
    CQuirStructureRoot* root = document->GetStructureModel();
    ASSERT_TRUE(root && !root->Story.empty() && !root->Story[0]->Section.empty());
    std::vector<CQuirParagraph*> paragraphs;
    CollectParagraphs(*root->Story[0], paragraphs);
    ASSERT_FALSE(paragraphs.empty());
    EXPECT_FALSE(document->IsStructureChanged());
    auto* paragraph = static_cast<IQuirParagraphWriter*>(paragraphs[0]->CastTo(128));
    ASSERT_NE(paragraph, nullptr);
    paragraph->SetParagraphName(u"edited");
    // A position past the end appends, which is why the fragment is looked up with back() after
    // reading the book again.
    IQuirParagraphFragmentWriter* fragment = paragraph->InsertFragment(INT_MAX);
    ASSERT_NE(fragment, nullptr);
    fragment->SetPageID(document->GetPageID(1));
    auto* marker = static_cast<IQuirMarkerWriter*>(fragment->InsertMarker(0)->CastTo(123));
    ASSERT_NE(marker, nullptr);
    marker->SetMarkerType(3);
    marker->SetMarkerValue(1);
    // No MarkStructureChanged call is needed on this path: the writer interfaces set the flag
    // themselves, and the save below clears it.
    EXPECT_TRUE(document->IsStructureChanged());
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_FALSE(document->IsStructureChanged());

    ASSERT_TRUE(Open(book));
    // Loads the structure into a root of its own, separate from the model the document holds.
    CQuirStructureRoot reread;
    ASSERT_EQ(LoadStructureRoot(*document, reread), 0);
    std::vector<CQuirParagraph*> again;
    CollectParagraphs(*reread.Story[0], again);
    // Adding a fragment must not add a paragraph. Only the size of the earlier list is used,
    // because its pointers belong to the document that was open before the save.
    ASSERT_EQ(again.size(), paragraphs.size());
    EXPECT_EQ(std::u16string(again[0]->GetName()), u"edited");
    ASSERT_FALSE(again[0]->Fragment.empty());
    const CQuirParagraphFragment& added = *again[0]->Fragment.back();
    EXPECT_EQ(added.PageID, document->GetPageID(1));
    // The marker is the only thing that was put into the new fragment, so exactly one item must
    // come back.
    ASSERT_EQ(added.Items.size(), 1u);
    EXPECT_EQ(added.Items[0]->GetChildKind(), 1);
    // The saved book still reads in the independent reader.
    std::vector<int32_t> pages;
    ReadMembers(book.path, pages);
    EXPECT_EQ(static_cast<int32_t>(pages.size()), document->PageCount());
}

namespace {

// Builds the pointer array the index methods take. The storage is held, so the result is valid
// only until held is changed or destroyed, and each new call with the same vector replaces the
// earlier list.
IQuirObject** Objects(std::initializer_list<IQuirObject*> list, std::vector<IQuirObject*>& held)
{
    held.assign(list);
    return held.data();
}

// Gives false both for an unmodified page and for a page without an editor interface, so a false
// result alone does not prove that the page can be edited.
bool PageModified(IQuirPage* page)
{
    auto* editor = static_cast<IQuirPageEditor*>(page->CastTo(127));
    return editor && dynamic_cast<CQuirWriterAdapter*>(editor)->IsModified();
}

}  // namespace

// Pieces on page 1 over the objects of its second layer's block (A) and its
// first layer's object (B, by a reference list); membership changes regroup
// the page, are saved in place and read back by the independent reader.
TEST_F(PageStructureIndexTest, MembershipChangesAreRegroupedAndSaved)
{
    SavedBook book;
    // If several books match, the last one is used; if none does, the path stays empty and the
    // test skips.
    for (const SavedBook& candidate : StructuredBooks())
        if (candidate.version == 0x102)
            book = candidate;
    if (book.path.empty())
        GTEST_SKIP() << "the example program is not built";
    const std::string copy = folder + "/regrouped.quir";
    std::filesystem::copy_file(book.path, copy, std::filesystem::copy_options::overwrite_existing);
    book.path = copy;
    ASSERT_TRUE(Open(book));
    // Taken before any edit. Both saves below are compared with this one drawing, so changes
    // cannot add up unseen from one save to the next.
    std::vector<uint32_t> drawn;
    const QuirRect area{0, 0, 210, 297};
    ASSERT_EQ(DrawPage(document, 1, drawn, area), 0);
    const int32_t pageId = document->GetPageID(1);
    std::vector<int32_t> body, first;  // object IDs of layer 2's block, of layer 1
    {
        // This block ends the scope before SaveAndCheck opens the book again. Only the object IDs
        // in body and first are carried over; pieces and pages are fetched anew.
        CQuirPageAccessScope scope(document);
        auto* page = static_cast<CQuirPage*>(scope.GetPage(1, nullptr));
        // The part must be loaded before its content is read, so the order of these conditions
        // matters. The layers are counted from 0 below, which makes Layer[1] the second layer.
        ASSERT_TRUE(page && page->EnsureLoaded(2) == 0 && page->GetPart()->Content->Layer.size() == 3);
        for (const auto& object : page->GetPart()->Content->Layer[1]->PageBlock[0]->PageObject)
            body.push_back(object->ID);
        first.push_back(page->GetPart()->Content->Layer[0]->PageBlock[0]->PageObject[0]->ID);
        // The later steps address body[0] to body[3], so the block must have exactly these four
        // objects.
        ASSERT_EQ(body.size(), 4u);
        const int32_t block = page->GetPart()->Content->Layer[1]->PageBlock[0]->ID;

        std::vector<CQuirParagraph*> paragraphs;
        CollectParagraphs(*document->GetStructureModel()->Story[0], paragraphs);
        ASSERT_FALSE(paragraphs.empty());
        auto* paragraph = static_cast<IQuirParagraphWriter*>(paragraphs[0]->CastTo(128));
        IQuirParagraphFragmentWriter* fragment = paragraph->InsertFragment(INT_MAX);
        ASSERT_NE(fragment, nullptr);
        fragment->SetPageID(pageId);
        auto* a = dynamic_cast<CQuirPiece*>(fragment->InsertPiece(INT_MAX));
        auto* b = dynamic_cast<CQuirPiece*>(fragment->InsertPiece(INT_MAX));
        ASSERT_TRUE(a && b);
        // A references a whole block and B single objects, so the refresh below has to deal with
        // both forms.
        ASSERT_EQ(a->AppendReferenceBlocks(&block, 1), 0);
        CQuirReferenceObjList* list = b->GetOrCreateReferenceObjList();
        list->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
        list->ReferenceObj.back()->RefIDList = first;

        CQuirPageStructureIndex* index = IndexOf(scope, 1);
        ASSERT_NE(index, nullptr);
        ASSERT_EQ(index->Refresh(), 0);
        // The book already has one piece on this page, which comes first. A and B were appended
        // after it and therefore stand at 1 and 2.
        ASSERT_EQ(index->GetBlocks().size(), 3u);
        ASSERT_EQ(index->GetBlocks()[1], a);
        EXPECT_EQ(IndexMembersOf(*index)[1], body);
        // B's reference list became a block list; A's block kept its objects
        // and so its reflow flag.
        EXPECT_EQ(b->ReferenceObjList, nullptr);
        ASSERT_NE(b->ReferenceBlockList, nullptr);
        EXPECT_EQ(page->GetPart()->Content->Layer[1]->PageBlock[0]->Flag, 1);

        // Taking the second object out of A leaves A two runs around it.
        std::vector<IQuirObject*> held;
        EXPECT_EQ(index->RemoveMembers(a, Objects({page->GetObjectByID(body[1])}, held), 1), 0);
        EXPECT_EQ(IndexMembersOf(*index)[1], (std::vector<int32_t>{body[0], body[2], body[3]}));
        // The four objects now fall into the runs {0}, {1} and {2, 3}. A keeps the first and the
        // third run, so it references two blocks, while the layer holds three.
        ASSERT_NE(a->ReferenceBlockList, nullptr);
        EXPECT_EQ(a->ReferenceBlockList->size(), 2u);
        EXPECT_EQ(page->GetPart()->Content->Layer[1]->PageBlock.size(), 3u);
        // Splitting a block changes the page, and the new block references change the structure.
        // Both must be marked, or a save could write one without the other.
        EXPECT_TRUE(PageModified(page));
        EXPECT_TRUE(document->IsStructureChanged());
        // Objects no piece owns, of other pages, or null are skipped.
        CQuirPageObject stranger;
        // The list holds a null, an object that is on no page and a piece, which is not a page
        // object. The call still answers 0, and B keeps just the members it had.
        EXPECT_EQ(index->AddMembers(b,
                                    Objects({nullptr, static_cast<IQuirObject*>(&stranger), static_cast<IQuirObject*>(a)},
                                            held),
                                    3),
                  0);
        EXPECT_EQ(IndexMembersOf(*index)[2], first);
    }
    SaveAndCheck(book, area, drawn);
    {
        // Read back: a page grouped as the index groups it changes nothing.
        CQuirPageAccessScope scope(document);
        CQuirPageStructureIndex* index = IndexOf(scope, 1);
        ASSERT_NE(index, nullptr);
        ASSERT_EQ(index->GetBlocks().size(), 3u);
        EXPECT_EQ(IndexMembersOf(*index)[1], (std::vector<int32_t>{body[0], body[2], body[3]}));
        EXPECT_EQ(IndexMembersOf(*index)[2], first);
        IQuirPage* page = scope.GetPage(1, nullptr);
        EXPECT_EQ(index->Refresh(), 0);
        EXPECT_FALSE(PageModified(page));
        CQuirPiece* a = index->GetBlocks()[1];
        CQuirPiece* b = index->GetBlocks()[2];
        // B takes two of A's objects, then A loses the last one.
        std::vector<IQuirObject*> held;
        // SetMembers replaces what B had, so the object of the first layer drops out. An object
        // moves to the piece that takes it: A had {0, 2, 3} and is left with {3}. Object 1 has
        // belonged to neither since the earlier removal.
        EXPECT_EQ(index->SetMembers(b, Objects({page->GetObjectByID(body[0]), page->GetObjectByID(body[2])}, held), 2),
                  0);
        EXPECT_EQ(IndexMembersOf(*index)[1], (std::vector<int32_t>{body[3]}));
        EXPECT_EQ(index->ClearMembers(a), 0);
        // Clearing takes the list away altogether instead of leaving an empty one, so A counts as
        // a piece without references.
        EXPECT_EQ(a->ReferenceBlockList, nullptr);
        EXPECT_EQ(IndexMembersOf(*index)[2], (std::vector<int32_t>{body[0], body[2]}));
        for (const auto& record : index->GetOrder())
            EXPECT_NE(record.owner, a);
    }
    SaveAndCheck(book, area, drawn);
    std::vector<int32_t> pages;
    OracleMembers oracle = ReadMembers(book.path, pages);
    // A piece left without references is not written.
    ASSERT_EQ(oracle[pageId].size(), 2u);
    EXPECT_EQ(oracle[pageId].back(), (std::vector<int32_t>{body[0], body[2]}));
}

// Code 5 stands for arguments that cannot be used, and code 1 for a usable call that finds nothing
// to act on.
TEST_F(PageStructureIndexTest, HostileArgumentsGiveCodes)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(StructuredBooks().front()));
    CQuirPageAccessScope scope(document);
    CQuirPageStructureIndex* index = IndexOf(scope, 1);
    ASSERT_NE(index, nullptr);
    IQuirObject** objects = nullptr;
    int32_t count = 0;
    EXPECT_EQ(index->GetMembers(nullptr, &objects, &count), 5);
    CQuirPiece piece;
    EXPECT_EQ(index->GetMembers(static_cast<IQuirObject*>(&piece), nullptr, &count), 5);
    EXPECT_EQ(index->GetMembers(static_cast<IQuirObject*>(&piece), &objects, nullptr), 5);
    // All arguments are valid here, but the new piece has no reference list of either kind, hence
    // 1 and not 5.
    EXPECT_EQ(index->GetMembers(static_cast<IQuirObject*>(&piece), &objects, &count), 1);

    // A piece whose references name nothing on the page, or hostile IDs.
    CQuirPiece stranger;
    const int32_t hostile[] = {0, -1, INT_MIN, INT_MAX, 999999};
    // The IDs are accepted as they are when appended; they are only looked up when the members are
    // asked for. Having a list, the piece then answers 0 with no members, unlike the empty piece
    // above.
    ASSERT_EQ(stranger.AppendReferenceBlocks(hostile, 5), 0);
    int32_t result = -1;
    EXPECT_TRUE(MemberIDs(*index, &stranger, &result).empty());
    EXPECT_EQ(result, 0);
    CQuirReferenceObjList* list = stranger.GetOrCreateReferenceObjList();
    ASSERT_NE(list, nullptr);
    list->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
    // The same IDs again, this time as object references, so both ways of looking up members meet
    // them.
    list->ReferenceObj.back()->RefIDList.assign(std::begin(hostile), std::end(hostile));
    EXPECT_TRUE(MemberIDs(*index, &stranger, &result).empty());
    EXPECT_EQ(result, 0);

    IQuirObject* one[] = {static_cast<IQuirObject*>(&stranger)};
    struct Case {
        IQuirObject* block;
        IQuirObject** objects;
        int32_t count;
        int32_t expected;
    };
    // The stranger lies on no fragment of the page: its references would
    // name blocks of a page its fragment does not.
    const Case cases[] = {{nullptr, one, 1, 5}, {one[0], nullptr, 1, 5}, {one[0], one, 0, 5}, {one[0], one, -3, 5},
                          {one[0], one, 1, 5}};
    // The first four cases fail on a null pointer or on a count below 1, the last one only because
    // of where the piece lies. The three methods must agree on each of them.
    for (const Case& c : cases) {
        EXPECT_EQ(index->SetMembers(c.block, c.objects, c.count), c.expected);
        EXPECT_EQ(index->AddMembers(c.block, c.objects, c.count), c.expected);
        EXPECT_EQ(index->RemoveMembers(c.block, c.objects, c.count), c.expected);
    }
    EXPECT_EQ(index->ClearMembers(nullptr), 5);
    EXPECT_EQ(index->ClearMembers(one[0]), 5);

    // Blocks listed by the structure editing: once each.
    EXPECT_EQ(index->AddBlock(nullptr), 5);
    // The steps build on each other: removing an unlisted block gives 1, the first add 0, a second
    // add 1, and the removal 0. The last removal also takes the local piece out of the index
    // before the piece is destroyed.
    EXPECT_EQ(index->RemoveBlock(one[0]), 1);
    EXPECT_EQ(index->AddBlock(one[0]), 0);
    EXPECT_EQ(index->AddBlock(one[0]), 1);
    EXPECT_EQ(index->RemoveBlock(one[0]), 0);
    EXPECT_EQ(index->RemoveBlock(nullptr), 5);
}

// A page of such a book still hands out an index object, but one that is not valid. Callers
// therefore have to look at the codes or at IsValid, as a non-null pointer says nothing about the
// structure.
TEST_F(PageStructureIndexTest, BooksWithoutStructureHaveNoValidIndex)
{
    for (const SavedBook& book : books) {
        if (book.subset != 1)
            continue;
        ASSERT_TRUE(Open(book)) << book.path;
        EXPECT_EQ(document->GetStructureRoot(), nullptr);
        CQuirPageAccessScope scope(document);
        CQuirPageStructureIndex* index = IndexOf(scope, 1);
        ASSERT_NE(index, nullptr);
        EXPECT_FALSE(index->IsValid());
        EXPECT_EQ(index->Refresh(), 1);
        EXPECT_TRUE(index->GetOrder().empty());
        CQuirPiece piece;
        IQuirObject* one[] = {static_cast<IQuirObject*>(&piece)};
        // Well-formed arguments give 1 here and not 5, since it is the structure that is absent.
        EXPECT_EQ(index->AddMembers(one[0], one, 1), 1);
        // One such book is enough. The skip after the loop is reached only when the list holds
        // none.
        return;
    }
    GTEST_SKIP() << "the example program is not built";
}

}  // namespace

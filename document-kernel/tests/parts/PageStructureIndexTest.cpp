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

#include "ExampleBooks.h"
#include "StructureOracle.h"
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
            members[page];
        } else if (tag == "MEMBERS") {
            fields >> list;
            std::vector<int32_t> ids;
            std::istringstream items(list == "-" ? "" : list);
            for (std::string id; std::getline(items, id, ',');)
                ids.push_back(std::stoi(id));
            members[page].push_back(ids);
        }
    }
    return members;
}

std::vector<int32_t> MemberIDs(CQuirPageStructureIndex& index, CQuirPiece* piece, int32_t* result)
{
    IQuirObject** objects = nullptr;
    int32_t count = -1;
    *result = index.GetMembers(static_cast<IQuirObject*>(piece), &objects, &count);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(dynamic_cast<CQuirPageObject*>(objects[i])->ID);
    index.FreeArray(objects);
    return ids;
}

class PageStructureIndexTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirindex", error);
        books = MakeExampleBooks(folder);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    bool Open(const SavedBook& book)
    {
        if (!(document = OpenSavedDocument(file, book)))
            return false;
        return true;
    }

    CQuirPageStructureIndex* IndexOf(CQuirPageAccessScope& scope, int32_t page)
    {
        IQuirPage* view = scope.GetPage(page, nullptr);
        auto* index = view ? static_cast<IQuirPageStructureIndex*>(view->CastTo(155)) : nullptr;
        return static_cast<CQuirPageStructureIndex*>(index);
    }

    std::vector<SavedBook> StructuredBooks() const
    {
        std::vector<SavedBook> chosen;
        for (const SavedBook& book : books)
            if (book.subset == 8 && book.version >= 0x101)
                chosen.push_back(book);
        return chosen;
    }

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
        EXPECT_EQ(document->GetStructureRoot()->CastTo(0), document->GetStructureModel());
        CQuirPageAccessScope scope(document);
        size_t pieces = 0;
        for (int32_t page = 1; page <= document->PageCount(); ++page) {
            CQuirPageStructureIndex* index = IndexOf(scope, page);
            ASSERT_NE(index, nullptr);
            ASSERT_EQ(index->Refresh(), 0);
            EXPECT_TRUE(index->IsValid());
            EXPECT_EQ(index->CastTo(155), static_cast<IQuirPageStructureIndex*>(index));
            EXPECT_EQ(index->CastTo(52), scope.GetPage(page, nullptr));
            const auto& expected = oracle.at(pageIds[static_cast<size_t>(page - 1)]);
            ASSERT_EQ(index->GetBlocks().size(), expected.size()) << book.path << " page " << page;
            std::map<const CQuirPageObject*, const CQuirPiece*> owners;
            for (const auto& record : index->GetOrder())
                owners[record.object] = record.owner;
            for (size_t i = 0; i < expected.size(); ++i) {
                int32_t result = -1;
                CQuirPiece* piece = index->GetBlocks()[i];
                EXPECT_EQ(MemberIDs(*index, piece, &result), expected[i]) << book.path << " page " << page;
                EXPECT_EQ(result, 0);
                // Each member is in the drawing order, owned by this piece
                // or by an earlier one referencing it too.
                for (const auto& record : index->GetOrder())
                    if (record.owner == piece)
                        EXPECT_NE(std::find(expected[i].begin(), expected[i].end(), record.object->ID),
                                  expected[i].end());
            }
            for (const auto& record : index->GetOrder())
                EXPECT_EQ(owners.at(record.object), record.owner);
            pieces += expected.size();
            EXPECT_FALSE(index->GetUsedBlockIDs().empty() && !index->GetOrder().empty());
        }
        EXPECT_GT(pieces, 0u) << book.path;
    }
}

TEST_F(PageStructureIndexTest, StructureEditsRebuildTheIndexes)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(StructuredBooks().front()));
    CQuirPageAccessScope scope(document);
    CQuirPageStructureIndex* index = nullptr;
    CQuirPiece* piece = nullptr;
    for (int32_t page = 1; page <= document->PageCount() && !piece; ++page) {
        index = IndexOf(scope, page);
        ASSERT_NE(index, nullptr);
        for (const auto& record : index->GetOrder())
            if (record.owner && !piece)
                piece = record.owner;
    }
    ASSERT_NE(piece, nullptr);
    EXPECT_FALSE(document->IsStructureChanged());
    piece->ClearReferenceBlockList();
    piece->RemoveReferenceObjList();
    document->MarkStructureChanged();
    EXPECT_TRUE(document->IsStructureChanged());
    ASSERT_EQ(index->Refresh(), 0);
    for (const auto& record : index->GetOrder())
        EXPECT_NE(record.owner, piece);
    int32_t result = -1;
    EXPECT_TRUE(MemberIDs(*index, piece, &result).empty());
    EXPECT_EQ(result, 1);  // no reference list
}

TEST_F(PageStructureIndexTest, EditsThroughTheInterfacesAreSavedInPlace)
{
    if (StructuredBooks().empty())
        GTEST_SKIP() << "the example program is not built";
    SavedBook book = StructuredBooks().front();
    const std::string copy = folder + "/edited.quir";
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
    IQuirParagraphFragmentWriter* fragment = paragraph->InsertFragment(INT_MAX);
    ASSERT_NE(fragment, nullptr);
    fragment->SetPageID(document->GetPageID(1));
    auto* marker = static_cast<IQuirMarkerWriter*>(fragment->InsertMarker(0)->CastTo(123));
    ASSERT_NE(marker, nullptr);
    marker->SetMarkerType(3);
    marker->SetMarkerValue(1);
    EXPECT_TRUE(document->IsStructureChanged());
    auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Save(0), 0);
    EXPECT_FALSE(document->IsStructureChanged());

    ASSERT_TRUE(Open(book));
    CQuirStructureRoot reread;
    ASSERT_EQ(LoadStructureRoot(*document, reread), 0);
    std::vector<CQuirParagraph*> again;
    CollectParagraphs(*reread.Story[0], again);
    ASSERT_EQ(again.size(), paragraphs.size());
    EXPECT_EQ(std::u16string(again[0]->GetName()), u"edited");
    ASSERT_FALSE(again[0]->Fragment.empty());
    const CQuirParagraphFragment& added = *again[0]->Fragment.back();
    EXPECT_EQ(added.PageID, document->GetPageID(1));
    ASSERT_EQ(added.Items.size(), 1u);
    EXPECT_EQ(added.Items[0]->GetChildKind(), 1);
    // The saved book still reads in the independent reader.
    std::vector<int32_t> pages;
    ReadMembers(book.path, pages);
    EXPECT_EQ(static_cast<int32_t>(pages.size()), document->PageCount());
}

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
    EXPECT_EQ(index->GetMembers(static_cast<IQuirObject*>(&piece), &objects, &count), 1);

    // A piece whose references name nothing on the page, or hostile IDs.
    CQuirPiece stranger;
    const int32_t hostile[] = {0, -1, INT_MIN, INT_MAX, 999999};
    ASSERT_EQ(stranger.AppendReferenceBlocks(hostile, 5), 0);
    int32_t result = -1;
    EXPECT_TRUE(MemberIDs(*index, &stranger, &result).empty());
    EXPECT_EQ(result, 0);
    CQuirReferenceObjList* list = stranger.GetOrCreateReferenceObjList();
    ASSERT_NE(list, nullptr);
    list->ReferenceObj.push_back(std::make_unique<CQuirReferenceObj>());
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
    const Case cases[] = {{nullptr, one, 1, 5}, {one[0], nullptr, 1, 5}, {one[0], one, 0, 5}, {one[0], one, -3, 5},
                          {one[0], one, 1, 7}};
    for (const Case& c : cases) {
        EXPECT_EQ(index->SetMembers(c.block, c.objects, c.count), c.expected);
        EXPECT_EQ(index->AddMembers(c.block, c.objects, c.count), c.expected);
        EXPECT_EQ(index->RemoveMembers(c.block, c.objects, c.count), c.expected);
    }
    EXPECT_EQ(index->ClearMembers(nullptr), 5);

    // Blocks listed by the structure editing: once each.
    EXPECT_EQ(index->AddBlock(nullptr), 5);
    EXPECT_EQ(index->RemoveBlock(one[0]), 1);
    EXPECT_EQ(index->AddBlock(one[0]), 0);
    EXPECT_EQ(index->AddBlock(one[0]), 1);
    EXPECT_EQ(index->RemoveBlock(one[0]), 0);
    EXPECT_EQ(index->RemoveBlock(nullptr), 5);
}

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
        EXPECT_EQ(index->AddMembers(one[0], one, 1), 1);
        return;
    }
    GTEST_SKIP() << "the example program is not built";
}

}  // namespace

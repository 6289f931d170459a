// Item access, href links, the metadata record, spine parsing and the outline
// over a book model filled by hand or loaded from the test books.
#include "EpubTestSupport.h"

#include "kernel/JOVBook.h"
#include "kernel/KernelCodes.h"
#include "outline/Outline.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PageDocument.h"
#include "xml/NCXParser.h"

#include "../fuzz/StoredArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace epubtest;

namespace {

// Copies by the stored length, so the result does not depend on where a terminator stands. The
// page parser below uses these strings as map keys, and the tests compare against them.
std::u16string Key(const CWideString& text)
{
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

// The returned pointer is the manifest's own item, so a test can compare it with the target a link
// resolves to. Position 0 stands for an item outside the spine, because AddSpineEntry counts from
// 1.
ManifestItem* AddItem(EKBookModel& book, const char16_t* href, int32_t spinePosition = 0)
{
    ManifestItem* item = book.manifest.Add(CWideString(href));
    item->spinePosition = spinePosition;
    return item;
}

// Adds the item and its spine entry together. The position comes from the spine's size before the
// push, plus one: the first entry gets 1, the second 2. Pushing first would shift each position by
// one.
SpineEntry* AddSpineEntry(EKBookModel& book, const char16_t* href)
{
    ManifestItem* item = AddItem(book, href, static_cast<int32_t>(book.spine.size()) + 1);
    SpineEntry* entry = book.manifest.SpineEntryOf(item);
    book.spine.push_back(entry);
    return entry;
}

// A stand-in page parser: each page queues the entries of its frames.
class FramesParser : public IEKPageParser {
public:
    // The order matters. The page is recorded first, so the tests can count calls even for pages
    // that fail, and its frames are queued before the failure check, so a failing page still hands
    // on its frames. A document is attached on success alone.
    int32_t ParsePage(COCFContainer*, EKBookModel* book, SpineEntry* entry) override
    {
        parsed.push_back(Key(entry->item->href));
        if (parsed.size() > 1000)
            return 9999;  // a runaway recursion would end here rather than overflow
        // Indexing the map adds an empty list for a page without frames, so such a page queues
        // nothing. A frame named here must already be in the manifest, since its entry is looked
        // up by name.
        for (const std::u16string& frame : frames[Key(entry->item->href)])
            book->parseQueue.push_back(book->manifest.SpineEntryOf(book->manifest.Find(frame)));
        // With `failing` left at its default no page name matches, so a test that does not set it
        // sees success for its pages.
        if (failing == Key(entry->item->href))
            return 7210;
        entry->document = new EKPageDocument;
        return 0;
    }
    std::map<std::u16string, std::vector<std::u16string>> frames;
    std::vector<std::u16string> parsed;
    std::u16string failing;
};

// The book owns the parser through pageParser; the raw pointer beside it is a view that lets a
// test set up frames and read what was parsed. It stays valid as long as the book keeps this
// parser.
struct ModelFixture {
    ModelFixture() : book(u"none.epub", u"/work")
    {
        parser = new FramesParser;
        book.pageParser.reset(parser);
    }
    EKBookModel book;
    FramesParser* parser;
};

// Covers a cycle of two pages and a page that frames itself. Parsing a queues b and parsing b
// queues a again, yet the expected list holds three names, so the repeats have to be dropped by
// the spine walk and not by the page parser, which has no such check.
TEST(SpineParseTest, FramesThatNameEachOtherParseOnce)
{
    ModelFixture f;
    SpineEntry* a = AddSpineEntry(f.book, u"a.xhtml");
    SpineEntry* b = AddSpineEntry(f.book, u"b.xhtml");
    SpineEntry* self = AddSpineEntry(f.book, u"self.xhtml");
    f.parser->frames[u"a.xhtml"] = {u"b.xhtml"};
    f.parser->frames[u"b.xhtml"] = {u"a.xhtml"};
    f.parser->frames[u"self.xhtml"] = {u"self.xhtml"};
    ParsePendingSpineItems(&f.book);
    EXPECT_EQ(f.parser->parsed, (std::vector<std::u16string>{u"a.xhtml", u"b.xhtml", u"self.xhtml"}));
    for (SpineEntry* entry : {a, b, self})
        EXPECT_EQ(entry->state, 0);
    // Entries that were queued again but not parsed must be taken off the queue too, or they would
    // be left over here.
    EXPECT_TRUE(f.book.parseQueue.empty());
}

TEST(SpineParseTest, LongFrameChainsAreBounded)
{
    ModelFixture f;
    // 200 pages, each framing the next, stay well below the limit of 1000 calls in FramesParser,
    // so its error code cannot hide a fault in the walk.
    const int count = 200;
    std::vector<std::u16string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"_" +
                        std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
    for (int i = 0; i < count; ++i) {
        AddSpineEntry(f.book, names[i].c_str());
        if (i + 1 < count)
            f.parser->frames[names[i]] = {names[i + 1]};
    }
    ParsePendingSpineItems(&f.book);
    EXPECT_EQ(f.parser->parsed.size(), static_cast<std::size_t>(count));
    for (SpineEntry* entry : f.book.spine)
        EXPECT_EQ(entry->state, 0);
}

// A parser's own code is stored in the entry unchanged, and an entry without an item gets its code
// without reaching the parser. The second walk must leave a failed entry alone, which is why the
// count of parsed pages is still 1.
TEST(SpineParseTest, FailedEntriesKeepTheirCode)
{
    ModelFixture f;
    SpineEntry* bad = AddSpineEntry(f.book, u"bad.xhtml");
    f.parser->failing = u"bad.xhtml";
    // This entry belongs to the test and not to the manifest, so it has no item. The spine holds
    // plain pointers and takes no ownership of it.
    auto orphan = std::make_unique<SpineEntry>();
    f.book.spine.push_back(orphan.get());
    ParsePendingSpineItems(&f.book);
    EXPECT_EQ(bad->state, 7210);
    EXPECT_EQ(orphan->state, EK_E_NO_SPINE_ITEM);
    ParsePendingSpineItems(&f.book);
    EXPECT_EQ(f.parser->parsed.size(), 1u);
    // The orphan is destroyed before the fixture, being declared after it, so it is taken out of
    // the spine first; otherwise the book would be left holding a dangling pointer.
    f.book.spine.pop_back();
}

// One link object is used three times on purpose: a call has to overwrite both results. "#top"
// must clear the target left by the first call, and the plain path must clear the fragment "top"
// left by the second.
TEST(ItemAccessTest, ResolveHrefLink)
{
    EKBookModel book(u"none.epub", u"/work");
    ManifestItem* chapter = AddItem(book, u"chapter2.xhtml");
    HrefLink link;
    link.href = u"chapter2.xhtml#sec3";
    ResolveHrefLink(&link, &book);
    EXPECT_EQ(link.target, chapter);
    EXPECT_EQ(Key(link.fragment), u"sec3");
    link.href = u"#top";
    ResolveHrefLink(&link, &book);
    EXPECT_EQ(link.target, nullptr);
    EXPECT_EQ(Key(link.fragment), u"top");
    link.href = u"chapter2.xhtml";
    ResolveHrefLink(&link, &book);
    EXPECT_EQ(link.target, chapter);
    EXPECT_TRUE(link.fragment.IsEmpty());
}

TEST(ItemAccessTest, BuildBookMetadata)
{
    EKBookModel book(u"none.epub", u"/work");
    // Twenty slots end at index 19, one short of the builder version at index 20. The call then
    // reports null but still leaves a record in the book, with a null title.
    book.metadataTable.resize(20);
    EXPECT_EQ(BuildBookMetadata(&book), nullptr);
    ASSERT_NE(book.metadata, nullptr);
    EXPECT_EQ(book.metadata->title, nullptr);
    book.metadataTable.resize(kMetadataKinds);
    book.metadataTable[1] = std::make_unique<CWideString>(u"T");
    book.metadataTable[20] = std::make_unique<CWideString>(u"v2");
    BookMetadata* metadata = BuildBookMetadata(&book);
    ASSERT_NE(metadata, nullptr);
    // This compares addresses, not text: the record points into the table's string, so the table
    // entry must outlive the record.
    EXPECT_EQ(metadata->title, book.metadataTable[1]->GetText());
    EXPECT_EQ(std::u16string(metadata->builderVersion), u"v2");
    EXPECT_EQ(metadata->reserved8, nullptr);
}

// The navigation is one flat list in which `end` is the index just past a point's subtree. The
// three points land at 0, 2 and 4 with ends 2, 4 and 6, so the next sibling starts where the last
// one ends, and a child at 1 also has end 2.
TEST(OutlineTest, NextChildWalksOneLevel)
{
    EKBookModel book(u"none.epub", u"/work");
    for (const char16_t* label : {u"one", u"two", u"three"}) {
        // Taken before the resize, so it is the index of the new point. Indexing is also needed
        // because the resize may move the elements.
        const auto at = static_cast<uint32_t>(book.navigation.size());
        book.navigation.resize(at + 2);  // the point and its one child
        book.navigation[at].label = label;
        book.navigation[at].end = at + 2;
        book.navigation[at + 1].end = at + 2;
    }
    CEKOutline outline(&book);
    outline.BuildOutline();
    IEPKOutlineElem* first = outline.FirstChild();
    ASSERT_NE(first, nullptr);
    IEPKOutlineElem* second = outline.NextChild(first);
    IEPKOutlineElem* third = outline.NextChild(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(std::u16string(third->GetTitle()), u"three");
    EXPECT_EQ(outline.NextChild(third), nullptr);
    EXPECT_EQ(outline.NextChild(first), second);  // out of turn
    EXPECT_EQ(outline.NextChild(nullptr), nullptr);
    IEPKOutlineElem* child = first->FirstChild();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(outline.NextChild(child), nullptr);  // an element of another level
    // A point without a link still has a target object, with position 0 and a null fragment.
    EXPECT_EQ(child->GetTarget()->spinePosition, 0);
    EXPECT_EQ(child->GetTarget()->fragment, nullptr);
    EXPECT_FALSE(child->IsResolved());

    // The book still has its six points; this outline has no first child because BuildOutline was
    // not called on it.
    CEKOutline empty(&book);
    EXPECT_EQ(empty.FirstChild(), nullptr);
}

// The nav points of an NCX as one list in document order: levels by `end`,
// labels and links kept; points left open where the file breaks off go with
// their children. The outline walks the same tree.
TEST(NavPointsTest, NestedPointsInDocumentOrder)
{
    // This half stops with "Two" still open. The first case closes it after adding a child; the
    // second breaks off inside that child's label, so both "Two" and the child are dropped and
    // four points remain.
    const std::string head =
        "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
        "<navPoint playOrder=\"1\"><navLabel><text>One</text></navLabel><content src=\"a.xhtml#x\"/>"
        "<navPoint playOrder=\"2\"><navLabel><text>One.1</text></navLabel><content src=\"a.xhtml#y\"/>"
        "<navPoint playOrder=\"3\"><navLabel><text>One.1.1</text></navLabel></navPoint></navPoint>"
        "<navPoint playOrder=\"4\"><navLabel><text>One.2</text></navLabel></navPoint></navPoint>"
        "<navPoint playOrder=\"5\"><navLabel><text>Two</text></navLabel><content src=\"b.xhtml\"/>";
    const std::string rest = "<navPoint><navLabel><text>Two.1</text></navLabel></navPoint></navPoint></navMap></ncx>";
    struct Case {
        std::string ncx;
        std::vector<std::u16string> labels;
        std::vector<uint32_t> ends;
    };
    const Case cases[] = {
        {head + rest, {u"One", u"One.1", u"One.1.1", u"One.2", u"Two", u"Two.1"}, {4, 3, 3, 4, 6, 6}},
        {head + "<navPoint><navLabel><text>Two", {u"One", u"One.1", u"One.1.1", u"One.2"}, {4, 3, 3, 4}},
    };
    for (const Case& c : cases) {
        EKBookModel book(u"none.epub", u"/work");
        std::string archive;
        storedzip::AppendEntry(archive, "OEBPS/toc.ncx", c.ncx);
        ASSERT_EQ(book.container->ReadDirectory(storedzip::ArchiveStream(archive)), 0);
        // Added before the read, because the links are matched against the manifest there. The
        // source "a.xhtml#x" finds this item through the folder of the NCX.
        ManifestItem* a = AddItem(book, u"OEBPS/a.xhtml", 1);
        CEKNCXParser parser;
        parser.ReadNavMap(&book, book.container.get(), u"OEBPS/toc.ncx");
        ASSERT_EQ(book.navigation.size(), c.labels.size());
        for (std::size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(std::u16string(book.navigation[i].label.GetText()), c.labels[i]) << i;
            EXPECT_EQ(book.navigation[i].end, c.ends[i]) << i;
            // The sequence is counted from 1 in document order and does not come from playOrder:
            // Two.1 has no playOrder and still gets 6.
            EXPECT_EQ(book.navigation[i].sequence, static_cast<int32_t>(i + 1));
        }
        EXPECT_EQ(book.navigation[0].playOrder, 1);
        EXPECT_EQ(book.navigation[0].link.target, a);
        EXPECT_EQ(std::u16string(book.navigation[1].link.fragment.GetText()), u"y");
        EXPECT_EQ(book.navigation[2].link.target, nullptr);

        CEKOutline outline(&book);
        outline.BuildOutline();
        IEPKOutlineElem* one = outline.FirstChild();
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(std::u16string(one->GetTitle()), u"One");
        EXPECT_EQ(one->GetTarget()->spinePosition, 1);
        IEPKOutlineElem* one1 = one->FirstChild();
        ASSERT_NE(one1, nullptr);
        EXPECT_EQ(std::u16string(one1->FirstChild()->GetTitle()), u"One.1.1");
        IEPKOutlineElem* one2 = one->NextChild(one1);
        ASSERT_NE(one2, nullptr);
        EXPECT_EQ(std::u16string(one2->GetTitle()), u"One.2");
        EXPECT_EQ(one2->FirstChild(), nullptr);
        IEPKOutlineElem* two = outline.NextChild(one);
        // Whether "Two" exists depends on the case: six labels mean the whole file, four the cut
        // one. The checks on its child run only when it is there.
        EXPECT_EQ(two != nullptr, c.labels.size() == 6);
        if (two) {
            EXPECT_EQ(std::u16string(two->FirstChild()->GetTitle()), u"Two.1");
            EXPECT_EQ(outline.NextChild(two), nullptr);
        }
    }
}

// The kernel scope is a member, so it is open before SetUp and closes after the test body. A skip
// in SetUp keeps the body from running without its books.
class LoadedBookTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (BooksFolder().empty())
            GTEST_SKIP() << "python3 could not write the test books";
    }
    KernelScope kernel;
};

// Items are names inside the archive; the bombs are refused or cut at their declared size.
TEST_F(LoadedBookTest, LoadItemLimits)
{
    EKBookModel book(U16(Book("bombs.zip")).c_str(), u"/work");
    ASSERT_EQ(book.container->Open(book.epubPath.GetText()), 0);
    EXPECT_EQ(LoadItem(&book, u"huge.bin"), nullptr);  // declares 300 MiB
    EKItemData* liar = LoadItem(&book, u"liar.bin");
    ASSERT_NE(liar, nullptr);
    // The declared size sets the limit, so the data stops at 1000 bytes whatever the entry unpacks
    // to.
    EXPECT_EQ(liar->size, 1000u);
    EXPECT_EQ(std::u16string(liar->type), u"bin");
    FreeItemData(liar);
    EXPECT_EQ(LoadItem(&book, u"missing"), nullptr);
    EXPECT_EQ(LoadItem(&book, u""), nullptr);
    EXPECT_EQ(LoadItem(&book, nullptr), nullptr);
}

TEST_F(LoadedBookTest, ExtensionsAreCut)
{
    BookPtr book = OpenBook(Book("valid_book.epub"));
    ASSERT_EQ(book->Load(nullptr, nullptr), 0);
    EKItemData* data = book->LoadItem(u"mimetype");
    ASSERT_NE(data, nullptr);
    // A name without a dot gives an empty type and not an error.
    EXPECT_EQ(data->type[0], 0);
    // The text is built from pointer and size, so no terminator is needed after the item's bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data->data), data->size), "application/epub+zip");
    book->FreeItemData(&data);

    book->FreeItemData(&data);  // null is ignored

    BookPtr quirks = OpenBook(Book("quirks.epub"));
    ASSERT_EQ(quirks->Load(nullptr, nullptr), 0);
    data = quirks->LoadItem(u"OEBPS/data.xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::u16string(data->type), std::u16string(31, u'x'));  // cut to the field
    quirks->FreeItemData(&data);
}

// The outline is asked for after Load and Open. Its first element leads into the spine at position
// 1 with a fragment; the second has position 0, the same value a point without a link reports, and
// is still listed.
TEST_F(LoadedBookTest, GuideOutlineWithoutNcx)
{
    BookPtr book = OpenBook(Book("no_ncx.epub"));
    ASSERT_EQ(book->Load(nullptr, nullptr), 0);
    ASSERT_EQ(book->Open(0), 0);
    IEPKOutline* outline = book->GetOutline();
    ASSERT_NE(outline, nullptr);
    IEPKOutlineElem* first = outline->FirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(U8(first->GetTitle()), "Begin");
    EXPECT_EQ(first->GetTarget()->spinePosition, 1);
    EXPECT_EQ(U8(first->GetTarget()->fragment), "start");
    IEPKOutlineElem* second = outline->NextChild(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetTarget()->spinePosition, 0);
    EXPECT_EQ(outline->NextChild(second), nullptr);
}

}  // namespace

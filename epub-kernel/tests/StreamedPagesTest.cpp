// Long books stream: each spine document is parsed just before its layout and
// let go once its pages are in the page spill, and pages come back from the
// spill one at a time. A streamed book is the book kept in memory item for
// item: every page's items field by field (doubles to the bit), the link and
// outline targets, the structure records with their styles, the fonts and
// images the items name. Ids come from one counter that parsing and layout
// share, and streaming interleaves the two, so ids are compared by the order
// in which the description first meets them.
#include "../fuzz/StoredArchive.h"
#include "../tools/PageHost.h"
#include "EpubTestSupport.h"

#include "jov/IJOVResource.h"
#include "kernel/JOVBook.h"
#include "kernel/PageSpill.h"
#include "layout/LayoutProcessor.h"
#include "package/BookModel.h"
#include "page/JOVPage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

// Paginates a book twice, once with its pages kept in memory and once streamed, and compares the
// two as text. Paged takes a book from its file to finished pages, Describer writes it out with
// ids replaced by their order of first mention, and WriteBook packs a test's XHTML into a small
// stored archive. One Describer shares one id table over everything it writes, so each book gets a
// fresh one. The last test leaves books aside and drives the spill directly with a page made by
// hand.
constexpr double kWidth = 120, kHeight = 160, kEdge = 10;

// The constructor stops at the first step that fails and leaves paginated false, so tests assert
// on that flag before they look at pages.
struct Paged {
    Paged(const std::string& path, CJOVBook::StreamMode mode, const char16_t* workingFolder = nullptr)
        : book(JOV_CreateFile(U16(path).c_str(), workingFolder))
    {
        if (!book)
            return;
        Book().SetStreamMode(mode);
        // Edges of 10 leave an area of 100 by 140 on the page of 120 by 160, which keeps lines and
        // pages short, so that a few dozen paragraphs give many page breaks to compare.
        const double margins[4] = {kEdge, kEdge, kEdge, kEdge};
        const double rect[4] = {0, 0, kWidth, kHeight};
        if (book->Load(nullptr, &host) != 0)
            return;
        book->SetMargins(margins);
        book->SetPageRect(rect);
        book->SetBaseFontSize(10);
        paginated = book->Open(96) == 0 && book->Paginate() == 0;
    }
    // The cast is unchecked: book must not be null, which is why the constructor tests it before
    // coming here.
    CJOVBook& Book() { return *static_cast<CJOVBook*>(book.get()); }

    // Declared before the book and so destroyed after it, since Load was given its address.
    CPageHost host;
    BookPtr book;
    bool paginated = false;
};

// Writes the bit pattern, not a rounded decimal, so two values agree only when they are the same
// to the last bit: 1.0 gives 3ff0000000000000, and 0.0 and -0.0 differ. A float is widened exactly
// first, so 10.5f gives 4025000000000000.
std::string Hex(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// A negative length means the text runs to its terminating zero; otherwise exactly that many units
// are copied. Null gives "(none)" and empty text gives nothing, so the two stay apart in a
// comparison.
std::string Text(const char16_t* text, int32_t length = -1)
{
    if (!text)
        return "(none)";
    std::u16string copy = length < 0 ? std::u16string(text) : std::u16string(text, static_cast<std::size_t>(length));
    return U8(copy.c_str());
}

// The size and a running sum stand for the bytes, which keeps the description short. Each step
// multiplies after the xor, so the order of the bytes counts too, and overflow simply wraps in the
// unsigned type. Present data of size 0 gives "0:" and the starting value, unlike missing data.
std::string BytesSum(const EKItemData* data)
{
    if (!data || !data->data)
        return "(none)";
    uint64_t sum = 1469598103934665603ull;
    for (uint32_t i = 0; i < data->size; ++i)
        sum = (sum ^ data->data[i]) * 1099511628211ull;
    return std::to_string(data->size) + ":" + std::to_string(sum);
}

// The whole paginated book as text, ids by order of first mention.
class Describer {
public:
    // Items alone need no book.
    explicit Describer(IJOVBook* book) : m_book(book), m_resource(book ? book->GetResource() : nullptr) {}

    // emplace leaves an id that is already in the map alone, and the new number is worked out
    // before the insertion. Ids 40, 17, 40 therefore become #1, #2, #1. Zero stays #0 and takes no
    // number. Items, fonts and records share the one table, so a link between them shows as the
    // same number.
    std::string Id(int64_t id)
    {
        if (id == 0)
            return "#0";
        return "#" + std::to_string(m_ids.emplace(id, static_cast<int>(m_ids.size()) + 1).first->second);
    }
    std::string Target(const EKLinkTarget* target)
    {
        if (!target)
            return "-";
        return std::to_string(target->spinePosition) + " " + Text(target->fragment) + " " +
               std::to_string(target->page) + " " + Hex(target->x) + " " + Hex(target->y);
    }
    // Describes a font by its content, so two books that number the same font differently still
    // agree. When the lookup finds nothing, or there is no resource table as in the spill test,
    // the id by order of mention is what remains. Image works the same way.
    std::string Font(uint32_t id)
    {
        int32_t kind = 1;
        const auto* node = m_resource ? static_cast<const __EKFONTNODE*>(m_resource->Find(int32_t(id), &kind)) : nullptr;
        if (!node)
            return "font " + Id(id) + " -";
        std::string text = "font " + Text(node->familyName) + " " + std::to_string(node->genericFamily) + " " +
                           std::to_string(node->style) + " " + std::to_string(node->weight) + " " +
                           std::to_string(node->hasFiles) + " " + Text(node->faceName);
        if (node->fontDataId == 0)
            return text + " " + Text(node->path);  // a system file; a book's face goes to a file of its own name
        // The kind goes in by address and is set before each lookup: 1 for the font node, 2 for
        // its data, 0 for an image. The untyped result is cast to match, so the kind and the cast
        // must be changed together.
        kind = 2;
        const auto* data = static_cast<const __EKFONTDATA*>(m_resource->Find(node->fontDataId, &kind));
        return text + " data " + BytesSum(data ? data->data : nullptr);
    }
    std::string Image(uint32_t id)
    {
        int32_t kind = 0;
        const auto* image = m_resource ? static_cast<const __EKIMAGEDATA*>(m_resource->Find(int32_t(id), &kind)) : nullptr;
        return "image " + (image ? BytesSum(image->data) : Id(id));
    }
    std::string Item(const EKPageItem* item)
    {
        if (!item)
            return "null\n";
        std::string text = std::to_string(item->kind) + " s" + Id(item->structureId) + " link " +
                           Target(item->internalLink) + " href " + Text(item->externalLink);
        // An item without a payload still has its structure id and links written, and the casts
        // below are reached only with a payload present. A kind that none of the branches knows
        // gets the common part alone.
        if (!item->payload)
            return text + " no payload\n";
        if (item->kind == EK_ITEM_TEXT) {
            const auto& run = *static_cast<const EKTextRun*>(item->payload);
            text += " text " + Id(run.id) + " " + Font(run.fontId) + " " + Hex(run.fontSize) + " " +
                    std::to_string(run.charset) + " " + std::to_string(run.colorKind);
            for (int32_t c : run.color)
                text += " " + std::to_string(c);
            // Characters are read by glyph count, not up to a zero. A run with characters and a
            // count of 0 gives "[]", while a run without characters gives "[(none)]" whatever its
            // count.
            text += " [" + Text(run.characters, run.characters ? run.glyphCount : -1) + "]";
            for (int32_t k = 0; run.origins && k < run.glyphCount; ++k)
                text += " " + Hex(run.origins[k][0]) + "," + Hex(run.origins[k][1]);
        } else if (item->kind == EK_ITEM_IMAGE) {
            const auto& box = *static_cast<const EKImageBox*>(item->payload);
            text += " box " + Id(box.id) + " " + Hex(box.x) + " " + Hex(box.y) + " " + Hex(box.width) + " " +
                    Hex(box.height) + " " + Image(box.imageId);
        } else if (item->kind == EK_ITEM_PATH) {
            const auto& shape = *static_cast<const EKPathShape*>(item->payload);
            text += " path " + Id(shape.id) + " " + std::to_string(shape.stroke) + " " + std::to_string(shape.fill) +
                    " " + std::to_string(shape.fillRule) + " " + std::to_string(shape.dashStyle) + " " +
                    Hex(shape.lineWidth);
            for (int k = 0; k < 5; ++k)
                text += " " + std::to_string(shape.strokeColor[k]) + "/" + std::to_string(shape.fillColor[k]);
            // A shape may state a point count and have no array, as the spill test's bare shape
            // does with 4, so the pointer is checked before the first read.
            for (int32_t k = 0; shape.points && k < shape.pointCount; ++k)
                text += " " + std::to_string(shape.points[k].op) + ":" + Hex(shape.points[k].x) + "," +
                        Hex(shape.points[k].y);
        }
        return text + "\n";
    }
    std::string Page(int32_t n)
    {
        IJOVPage* page = m_book->GetPage(n);
        // A page that cannot be had becomes a line of text, so it shows up as a difference between
        // the two books instead of ending the test run.
        if (!page)
            return "page " + std::to_string(n) + " unreadable\n";
        std::string text = "page " + std::to_string(n) + "\n";
        // First puts the cursor before the first item and Next steps onto it, so Current is read
        // only after Next has returned true.
        page->First();
        while (page->Next())
            text += Item(page->Current());
        return text;
    }
    // Writes the style's values in place of its id, so a difference in the table's contents shows
    // even where the ids agree.
    std::string Style(int32_t id, IJOVStyleTable* styles)
    {
        const __EKSTYLE* style = styles ? styles->Find(id) : nullptr;
        if (!style)
            return "-";
        std::string text = std::to_string(style->textAlign) + " " + Hex(style->firstLineIndent) + " " +
                           Hex(style->lineHeight) + " " + Text(style->fontFamily) + " " + Hex(style->fontSize) + " " +
                           std::to_string(style->fontStyle) + " " + std::to_string(style->fontWeight) + " " +
                           Hex(style->width) + " " + Hex(style->height);
        for (int32_t c : style->color)
            text += " " + std::to_string(c);
        for (int k = 0; k < 4; ++k)
            text += " " + Hex(style->margins[k]) + "/" + Hex(style->paddings[k]);
        return text;
    }
    // Walks depth first, a child before its own children, with one space of indent for each level.
    // The caller writes the top elements itself and starts here at depth 1. Siblings are asked of
    // the parent, not of the child.
    void Outline(IEPKOutlineElem* element, int depth, std::string& text)
    {
        for (IEPKOutlineElem* child = element->FirstChild(); child; child = element->NextChild(child)) {
            text += std::string(static_cast<std::size_t>(depth), ' ') + Text(child->GetTitle()) + " " +
                    Target(child->GetTarget()) + "\n";
            Outline(child, depth + 1, text);
        }
    }
    // Pages first, so that the ids are named in the order the pages hold them.
    std::string Book(const std::vector<const EKLinkTarget*>& links)
    {
        std::string text = "pages " + std::to_string(m_book->CountPages()) + "\n";
        for (int32_t n = 1; n <= m_book->CountPages(); ++n) {
            text += Page(n);
            // The page's text has already been copied out, so the page can go before the next is
            // asked for. In a streamed book this makes the walk go through the spill page by page.
            m_book->ReleasePage(n);
        }
        // The bound is fixed and goes past the end of short spines on purpose of comparison: the
        // crafted book has 6 positions, so from 7 to 64 the two books must also agree on the
        // answer for a position that does not exist.
        for (int32_t position = 1; position <= 64; ++position)
            text += std::to_string(m_book->GetSpineItemFirstPage(position)) + " ";
        EKItemData* cover = nullptr;
        int32_t coverPage = 0;
        m_book->GetCover(&cover, &coverPage);
        text += "\ncover " + BytesSum(cover) + " " + std::to_string(coverPage) + "\n";
        // The cover's bytes were handed out by the book and go back to it, after the sum has been
        // taken.
        m_book->FreeItemData(&cover);
        for (const EKLinkTarget* target : links)
            text += "target " + Target(target) + "\n";
        if (IEPKOutline* outline = m_book->GetOutline())
            for (IEPKOutlineElem* element = outline->FirstChild(); element; element = outline->NextChild(element)) {
                text += Text(element->GetTitle()) + " " + Target(element->GetTarget()) + "\n";
                Outline(element, 1, text);
            }
        IJOVStructureDoc* structure = m_book->GetStructureDoc();
        if (!structure)
            return text + "no structure\n";
        IJOVStyleTable* styles = structure->GetStyleTable();
        for (structure->First(); structure->Next();) {
            const __EKPIECE* record = structure->Current();
            text += "record " + Id(record->id) + " " + Style(record->styleId, styles) + " " +
                    std::to_string(record->elementFlags) + " " + std::to_string(record->page) + " " +
                    std::to_string(record->newElement) + " " + std::to_string(record->breakMark);
            // These ids go through the same table as the pages' items. An id already met on a page
            // keeps its number here, so a record that names the wrong item changes the text.
            for (int32_t k = 0; k < record->itemIdCount; ++k)
                text += " " + Id(record->itemIds[k]);
            text += "\n";
        }
        return text;
    }

private:
    IJOVBook* m_book;
    IJOVResource* m_resource;
    std::map<int64_t, int> m_ids;
};

std::string Describe(Paged& paged)
{
    // The Describer is a temporary, so each book starts with an empty id table and its first id is
    // #1.
    return Describer(paged.book.get()).Book(paged.Book().LinkTargets());
}

// A stored book of the pages (p1.xhtml ...), the spine naming them in `order`
// (1-based; every page once when empty), with a PNG and a sheet.
std::string WriteBook(const std::string& name, const std::vector<std::string>& pages, std::vector<int> order = {})
{
    const char* png =
        "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x02\0\0\0\0\0\0\0";  // a header is all the host reads
    std::string manifest = "<item id=\"img\" href=\"a.png\" media-type=\"image/png\"/>"
                           "<item id=\"css\" href=\"s.css\" media-type=\"text/css\"/>";
    for (std::size_t i = 1; i <= pages.size(); ++i)
        manifest += "<item id=\"p" + std::to_string(i) + "\" href=\"p" + std::to_string(i) +
                    ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    if (order.empty())
        for (std::size_t i = 1; i <= pages.size(); ++i)
            order.push_back(static_cast<int>(i));
    std::string spine;
    // An item may be named more than once here while the manifest lists it once, which is how a
    // spine comes to repeat a document.
    for (int i : order)
        spine += "<itemref idref=\"p" + std::to_string(i) + "\"/>";
    std::string archive;
    // The EPUB container format wants this entry first in the archive and uncompressed.
    storedzip::AppendEntry(archive, "mimetype", "application/epub+zip");
    storedzip::AppendEntry(archive, "META-INF/container.xml",
                           "<?xml version=\"1.0\"?><container version=\"1.0\" "
                           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                           "full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                           "</rootfiles></container>");
    storedzip::AppendEntry(archive, "OEBPS/content.opf",
                           "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title>"
                           "</metadata><manifest>" +
                               manifest + "</manifest><spine>" + spine + "</spine></package>");
    // The length is given because the bytes hold zeros; a string made from the pointer alone would
    // end at the first of them.
    storedzip::AppendEntry(archive, "OEBPS/a.png", std::string(png, 33));
    // Backgrounds, borders and colours give the layout more to do than plain text. The p.b rule
    // meets the class that Paragraphs puts on some of its paragraphs.
    storedzip::AppendEntry(archive, "OEBPS/s.css",
                           "body { background-color: #eeeeff } p.b { border: 1px solid red; padding: 2px }"
                           " li { color: #336699 } td { border: 1px dotted black }");
    // The index counts from 0 and the names from 1, so pages[0] becomes p1.xhtml, as the manifest
    // above has it.
    for (std::size_t i = 0; i < pages.size(); ++i)
        storedzip::AppendEntry(archive, "OEBPS/p" + std::to_string(i + 1) + ".xhtml",
                               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html "
                               "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title><link rel=\"stylesheet\" "
                               "href=\"s.css\"/></head><body>" +
                                   pages[i] + "</body></html>");
    const std::string path = Book(name);
    // The stream is a temporary and closes at the end of this statement, so the archive is
    // complete on disk before its path is returned.
    std::ofstream(path, std::ios::binary) << archive;
    return path;
}

// Ids are the stem and the index, so 30 paragraphs of stem "a" run from a0 to a29. Indexes 0, 5,
// 10 and so on get the class with the border.
std::string Paragraphs(int count, const std::string& stem)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<p" + std::string(i % 5 == 0 ? " class=\"b\"" : "") + " id=\"" + stem + std::to_string(i) + "\">" +
                stem + " paragraph " + std::to_string(i) +
                " runs on with words enough to fill a line or two of the small page, and then some more.</p>";
    return text;
}

// Links forward and back, across items and inside one, images, a list, a
// table, an empty item with the body's background (its page is the item
// before's last page), an item named twice by the spine.
std::string CraftedBook()
{
    // The anchors in the links must stay inside the paragraph counts: a3 and a20 lie among the 30
    // of stem "a", c7 and c39 among the 40 of stem "c", where c39 is the last. Lowering a count
    // would leave a link without its target.
    const std::vector<std::string> pages = {
        "<h1>One</h1><p><a href=\"p3.xhtml#c7\">forward</a> <a href=\"p2.xhtml\">next</a> "
        "<a href=\"#a3\">here</a> <a href=\"http://example.com/x\">out</a></p>" +
            Paragraphs(30, "a") + "<p><img src=\"a.png\" alt=\"\"/></p>",
        "",
        "<h1>Three</h1><ul><li>first</li><li>second <a href=\"p1.xhtml#a20\">back</a></li></ul>"
        "<table><tr><td>cell one</td><td>cell two</td></tr></table>" +
            Paragraphs(40, "c"),
        "<h1>Four</h1>" + Paragraphs(12, "d") + "<p><a href=\"p3.xhtml#c39\">late</a></p>",
    };
    // Positions 2 and 5 are the empty document, 4 and 6 the last one. The streamed book thus meets
    // documents again after it has gone past them once.
    return WriteBook("streamed_crafted.epub", pages, {1, 2, 3, 4, 2, 4});
}

class StreamedPagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so the tests may take the folder for
        // granted.
        if (BooksFolder().empty())
            GTEST_SKIP() << "python3 could not write the test books";
    }
    // The book kept in memory and the book streamed describe alike.
    void ExpectStreamedAsKept(const std::string& path)
    {
        // The helper runs for many books, and this adds the path to each failure inside it.
        SCOPED_TRACE(path);
        Paged kept(path, CJOVBook::kStreamNever);
        Paged streamed(path, CJOVBook::kStreamAlways);
        // A fatal failure returns from this helper only, so the caller goes on with its remaining
        // books.
        ASSERT_TRUE(kept.paginated);
        ASSERT_TRUE(streamed.paginated);
        // Makes sure the two modes really took effect; otherwise the comparison could pass by
        // setting two kept books side by side.
        EXPECT_FALSE(kept.Book().Streaming());
        EXPECT_TRUE(streamed.Book().Streaming());
        const std::string expected = Describe(kept);
        const std::string actual = Describe(streamed);
        EXPECT_EQ(actual, expected);
        // Pages come back from the spill as often as asked.
        for (int32_t n : {1, streamed.book->CountPages()}) {
            // Each reading has its own id table, so both count from #1.
            Describer first(streamed.book.get()), again(streamed.book.get());
            const std::string page = first.Page(n);
            // Released between the two readings, so the second text comes from a page asked for
            // anew.
            streamed.book->ReleasePage(n);
            EXPECT_EQ(again.Page(n), page);
        }
        // The documents laid out are let go, the kept book's stay.
        std::size_t keptDocuments = 0, streamedDocuments = 0;
        // An entry may be null, so it is checked before its document. The count above zero for the
        // kept book shows that the counting would notice a document. The streamed count is taken
        // after the description, so reading pages back has not left a document behind either.
        for (const SpineEntry* entry : kept.Book().Model()->spine)
            keptDocuments += entry && entry->document ? 1 : 0;
        for (const SpineEntry* entry : streamed.Book().Model()->spine)
            streamedDocuments += entry && entry->document ? 1 : 0;
        EXPECT_GT(keptDocuments, 0u);
        EXPECT_EQ(streamedDocuments, 0u);
    }
    KernelScope kernel;
};

}  // namespace

TEST_F(StreamedPagesTest, StreamedBooksAreTheBooksKeptInMemory)
{
    ExpectStreamedAsKept(CraftedBook());
    // Books missing from the folder are passed over. The crafted book is written by the test
    // itself, so at least one comparison takes place.
    for (const char* name : {"valid_book", "quirks", "gbk", "big5", "decorated", "tables", "floats", "tables_floats"})
        if (std::filesystem::exists(Book(std::string(name) + ".epub")))
            ExpectStreamedAsKept(Book(std::string(name) + ".epub"));
    for (const std::string& book : PandocBooks())
        ExpectStreamedAsKept(book);
    if (const std::string ebooklib = EbooklibBook(); !ebooklib.empty())
        ExpectStreamedAsKept(ebooklib);
}

TEST_F(StreamedPagesTest, TheDefaultStreamsOnlyLongBooks)
{
    const std::string small = CraftedBook();
    Paged automatic(small, CJOVBook::kStreamAuto);
    ASSERT_TRUE(automatic.paginated);
    EXPECT_FALSE(automatic.Book().Streaming());
    // Kept pages stay where they are when released.
    IJOVPage* page = automatic.book->GetPage(1);
    automatic.book->ReleasePage(1);
    EXPECT_EQ(automatic.book->GetPage(1), page);

    // Spine documents that declare more than the streaming size.
    std::vector<std::string> pages;
    // Each document carries half the streaming size in a comment, with its markup and paragraphs
    // on top, so the two together pass the limit. A comment adds size without adding anything to
    // lay out, and a fill of x cannot form the "--" that XML forbids inside it.
    const std::string padding = "<!--" + std::string(CJOVBook::kStreamingBytes / 2, 'x') + "-->";
    pages.push_back(padding + Paragraphs(3, "l"));
    pages.push_back(padding + Paragraphs(3, "m"));
    const std::string large = WriteBook("streamed_large.epub", pages);
    Paged streamed(large, CJOVBook::kStreamAuto);
    ASSERT_TRUE(streamed.paginated);
    EXPECT_TRUE(streamed.Book().Streaming());
    Paged kept(large, CJOVBook::kStreamNever);
    ASSERT_TRUE(kept.paginated);
    EXPECT_EQ(Describe(streamed), Describe(kept));
}

// Without room for the spill (the working folder is a file), every page stays
// in memory, so do the documents, and the book is the same.
TEST_F(StreamedPagesTest, ABookWhoseSpillCannotBeMadeKeepsItsPagesInMemory)
{
    const std::string path = CraftedBook();
    const std::string file = Book("streamed_not_a_folder");
    std::ofstream(file) << "x";
    // Streaming is asked for outright, so the kept pages checked below come from the missing spill
    // and not from the book's size. The converted path is a temporary that lives until the
    // constructor has returned.
    Paged streamed(path, CJOVBook::kStreamAlways, U16(file).c_str());
    ASSERT_TRUE(streamed.paginated);
    Paged kept(path, CJOVBook::kStreamNever);
    ASSERT_TRUE(kept.paginated);
    IJOVPage* page = streamed.book->GetPage(1);
    streamed.book->ReleasePage(1);
    // The same address after a release shows that the page was neither dropped nor built again.
    EXPECT_EQ(streamed.book->GetPage(1), page);
    std::size_t documents = 0;
    for (const SpineEntry* entry : streamed.Book().Model()->spine)
        documents += entry && entry->document ? 1 : 0;
    EXPECT_GT(documents, 0u);
    EXPECT_EQ(Describe(streamed), Describe(kept));
    std::remove(file.c_str());
}

// The spill's own round trip over the cases the layout never makes together:
// a null item, runs without characters or origins, the added hyphen, glyphs on
// several lines, a path without points, an item without a payload, links by
// number; and the file leaves no name behind.
TEST_F(StreamedPagesTest, TheSpillGivesBackWhatItWasGiven)
{
    const std::string folder = Book("spill_folder");
    std::filesystem::create_directories(folder);
    // The second target has no fragment, so a null text inside a link's target is met as well.
    EKLinkTarget targets[2] = {{1, u"x", 3, 1.5, 2.5}, {2, nullptr, 4, 0, 0}};
    const char16_t text[] = u"abc";
    // Builds a text run on the heap. y2 is the height of the third glyph alone, so with three
    // glyphs 0.1 keeps the run on one line and 0.2 moves the last glyph to another.
    const auto run = [](const char16_t* characters, int32_t count, bool origins, double y2) {
        auto* made = new EKTextRun{};
        made->id = 7;
        made->fontSize = 10.5f;
        made->color[1] = 255;
        made->characters = characters;
        made->glyphCount = count;
        made->capacity = count + 5;
        if (origins) {
            // The array has five places more than there are glyphs, to match the capacity, and
            // they stay unset. Only the first glyphCount entries may be read. With a count of 0
            // the array exists but holds no glyph.
            made->origins = new double[static_cast<std::size_t>(count + 5)][2];
            for (int32_t k = 0; k < count; ++k) {
                // Gives 1/3, 1/4 and 1/5. Neither a third nor a fifth is exact in binary, so a
                // store that rounded or narrowed the doubles would show in the comparison.
                made->origins[k][0] = 1.0 / (k + 3);
                made->origins[k][1] = k == 2 ? y2 : 0.1;
            }
        }
        return made;
    };
    CJOVPage page;
    // The null item comes first, so the text runs begin at index 1; the checks on single items
    // further down count from there.
    page.AddItem(nullptr);
    page.AddItem(new EKPageItem{EK_ITEM_TEXT, run(text, 3, true, 0.1), &targets[1], nullptr, 5});
    page.AddItem(new EKPageItem{EK_ITEM_TEXT, run(text, 3, true, 0.2), nullptr, u"http://h/", 0});
    page.AddItem(new EKPageItem{EK_ITEM_TEXT, run(kAddedHyphen, 1, true, 0), &targets[0], nullptr, 0});
    page.AddItem(new EKPageItem{EK_ITEM_TEXT, run(nullptr, 0, false, 0), nullptr, u"", 0});
    page.AddItem(new EKPageItem{EK_ITEM_TEXT, run(text, 0, true, 0), nullptr, nullptr, 0});
    page.AddItem(new EKPageItem{EK_ITEM_IMAGE, new EKImageBox{9, 1, 2, 3, 4, 11}, nullptr, nullptr, 3});
    auto* shape = new EKPathShape{};
    shape->pointCount = 2;
    shape->points = new EKPathPoint[2]{{EK_PATH_MOVE, 1, 2}, {EK_PATH_LINE, 3, 4}};
    shape->fillColor[0] = 2;
    page.AddItem(new EKPageItem{EK_ITEM_PATH, shape, nullptr, nullptr, 0});
    auto* bare = new EKPathShape{};
    bare->pointCount = 4;  // and no points
    page.AddItem(new EKPageItem{EK_ITEM_PATH, bare, nullptr, nullptr, 0});
    page.AddItem(new EKPageItem{EK_ITEM_IMAGE, nullptr, nullptr, nullptr, 0});
    page.AddItem(new EKPageItem{17, nullptr, nullptr, nullptr, 0});

    // Links are stored by number, and the two lambdas are each other's reverse: targets[1] goes
    // out as 1 and comes back as the same address. No link goes out as -1, which is outside 0 to 1
    // and comes back as null.
    const auto number = [&](const EKLinkTarget* target) {
        return target == &targets[0] ? 0 : target == &targets[1] ? 1 : -1;
    };
    const auto target = [&](int32_t n) { return n >= 0 && n < 2 ? &targets[n] : nullptr; };
    EKPageSpill spill(folder);
    EXPECT_FALSE(spill.Holds(1));
    // Written out of order, page 2 before page 1, so pages must be found by number and not by the
    // order of writing.
    ASSERT_TRUE(spill.Write(2, page, number));
    // A page without items is still a page: it is held and read back with a count of 0, whereas
    // page 3, never written, gives null.
    ASSERT_TRUE(spill.Write(1, CJOVPage(), number));
    EXPECT_TRUE(spill.Holds(1) && spill.Holds(2));
    EXPECT_FALSE(spill.Holds(3));
    // The folder is empty already, yet the reads below succeed, so the stored pages do not depend
    // on a file name in it.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(spill.Read(3, target), nullptr);
    const std::unique_ptr<CJOVPage> empty = spill.Read(1, target);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->CountItems(), 0);
    const std::unique_ptr<CJOVPage> back = spill.Read(2, target);
    ASSERT_NE(back, nullptr);
    // Texts are the page's own copies; the added hyphen stays the layout's.
    Describer describer(nullptr);
    std::string expected, actual;
    for (const EKPageItem* item : page.Items())
        expected += describer.Item(item);
    Describer other(nullptr);
    for (const EKPageItem* item : back->Items())
        actual += other.Item(item);
    EXPECT_EQ(actual, expected);
    // Kept in a local so that the iterators below belong to one container that lives as long as
    // they do.
    const auto items = back->Items();
    // Index 1 is the first text run, whose characters must be a copy. Two further on, index 3, is
    // the hyphen run: its link must be the very target it was given, and its characters the shared
    // constant, compared by address.
    auto it = std::next(items.begin());
    const auto* copied = static_cast<const EKTextRun*>((*it)->payload);
    EXPECT_NE(copied->characters, text);
    EXPECT_EQ((*std::next(it, 2))->internalLink, &targets[0]);
    EXPECT_EQ(static_cast<const EKTextRun*>((*std::next(it, 2))->payload)->characters, kAddedHyphen);
    // A forgotten page answers like one that was never written.
    spill.Forget(2);
    EXPECT_FALSE(spill.Holds(2));
    EXPECT_EQ(spill.Read(2, target), nullptr);

    // The parent folder does not exist either, so the spill cannot be made. Write must report this
    // by returning false, and the page must not count as held.
    EKPageSpill nowhere(Book("spill_folder/missing/below"));
    EXPECT_FALSE(nowhere.Write(1, *back, number));
    EXPECT_FALSE(nowhere.Holds(1));
    std::filesystem::remove_all(folder);
}

// Pagination through the whole road: a recording host (fontconfig fonts,
// image sizes from headers) drives JOV_Initialize, JOV_CreateFile, Load, the
// settings, Open and Paginate, then reads the pages. Every character of the
// text pieces reaches the pages once and in order, every item lies inside its
// page, outline entries and link targets resolve within their spine items.
#include "../fuzz/StoredArchive.h"
#include "../tools/PageHost.h"
#include "EpubTestSupport.h"

#include "jov/IJOVResource.h"
#include "kernel/JOVBook.h"
#include "layout/LayoutProcessor.h"
#include "package/BookModel.h"
#include "package/PageDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

constexpr double kPageWidth = 120, kPageHeight = 160, kMargin = 10;

const char* const kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

std::string Page(const std::string& body, const std::string& head = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
           "<title>t</title>" +
           head + "</head><body>" + body + "</body></html>";
}

// A stored book of the pages (named p1.xhtml ...) and extra files below OEBPS/, written once into the books folder.
std::string WriteBook(const std::string& name, const std::vector<std::string>& pages,
                      const std::vector<std::pair<std::string, std::string>>& extra = {})
{
    std::string manifest, spine;
    std::string archive;
    storedzip::AppendEntry(archive, "mimetype", "application/epub+zip");
    storedzip::AppendEntry(archive, "META-INF/container.xml", kContainer);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string id = "p" + std::to_string(i + 1);
        manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    for (std::size_t i = 0; i < extra.size(); ++i) {
        const std::string& file = extra[i].first;
        const bool png = file.size() > 4 && file.substr(file.size() - 4) == ".png";
        manifest += "<item id=\"x" + std::to_string(i) + "\" href=\"" + file + "\" media-type=\"" +
                    (png ? "image/png" : "text/css") + "\"/>";
    }
    const std::string opf =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>T</dc:title></metadata><manifest>" +
        manifest + "</manifest><spine>" + spine + "</spine></package>";
    storedzip::AppendEntry(archive, "OEBPS/content.opf", opf);
    for (std::size_t i = 0; i < pages.size(); ++i)
        storedzip::AppendEntry(archive, "OEBPS/p" + std::to_string(i + 1) + ".xhtml", pages[i]);
    for (const auto& [file, bytes] : extra)
        storedzip::AppendEntry(archive, "OEBPS/" + file, bytes);
    const std::string path = Book(name);
    std::ofstream(path, std::ios::binary) << archive;
    return path;
}

// A book opened and paginated by a recording host.
struct Paginated {
    explicit Paginated(const std::string& path, int32_t hyphenation = 0)
    {
        book = OpenBook(path);
        if (!book)
            return;
        // The checks read the documents after pagination and compare run
        // characters with their texts: nothing streams (StreamedPagesTest).
        Book().SetStreamMode(CJOVBook::kStreamNever);
        load = book->Load(nullptr, &host);
        const double margins[4] = {kMargin, kMargin, kMargin, kMargin};
        const double rect[4] = {0, 0, kPageWidth, kPageHeight};
        book->SetMargins(margins);
        book->SetPageRect(rect);
        book->SetBaseFontSize(10);
        open = load == 0 ? book->Open(96) : -1;
        if (open == 0 && hyphenation)
            book->GetStructureDoc()->SetHyphenation(hyphenation);
        paginate = open == 0 ? book->Paginate() : -1;
    }
    CJOVBook& Book() { return *static_cast<CJOVBook*>(book.get()); }
    std::vector<const EKPageItem*> Items(int32_t page)
    {
        std::vector<const EKPageItem*> items;
        IJOVPage* p = book->GetPage(page);
        p->First();
        while (p->Next())
            items.push_back(p->Current());
        return items;
    }
    std::vector<const EKTextRun*> Runs(int32_t first, int32_t last)
    {
        std::vector<const EKTextRun*> runs;
        for (int32_t n = first; n <= last; ++n)
            for (const EKPageItem* item : Items(n))
                if (item->kind == EK_ITEM_TEXT)
                    runs.push_back(static_cast<const EKTextRun*>(item->payload));
        return runs;
    }
    const SpineLayoutRecord* Record(int32_t spinePosition) { return Book().Layout()->Record(spinePosition); }

    CPageHost host;
    BookPtr book;
    int32_t load = -1, open = -1, paginate = -1;
};

std::u16string WithoutSpaces(std::u16string text)
{
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0 || c == 0x3000; }),
               text.end());
    return text;
}

bool Inside(double x, double y)
{
    constexpr double slack = 0.5;
    return x >= -slack && x <= kPageWidth + slack && y >= -slack && y <= kPageHeight + slack;
}

void ExpectItemsInside(Paginated& paged)
{
    for (int32_t n = 1; n <= paged.book->CountPages(); ++n) {
        for (const EKPageItem* item : paged.Items(n)) {
            if (item->kind == EK_ITEM_TEXT) {
                const auto* run = static_cast<const EKTextRun*>(item->payload);
                for (int32_t k = 0; k < run->glyphCount; ++k)
                    ASSERT_TRUE(Inside(run->origins[k][0], run->origins[k][1]))
                        << "page " << n << " glyph at " << run->origins[k][0] << "," << run->origins[k][1];
            } else if (item->kind == EK_ITEM_IMAGE) {
                const auto* box = static_cast<const EKImageBox*>(item->payload);
                ASSERT_TRUE(Inside(box->x, box->y) && Inside(box->x + box->width, box->y + box->height))
                    << "page " << n << " image " << box->x << "," << box->y << " " << box->width << "x" << box->height;
            } else if (item->kind == EK_ITEM_PATH) {
                const auto* shape = static_cast<const EKPathShape*>(item->payload);
                for (int32_t k = 0; k < shape->pointCount; ++k)
                    if (shape->points[k].op == EK_PATH_MOVE || shape->points[k].op == EK_PATH_LINE) {
                        ASSERT_TRUE(Inside(shape->points[k].x, shape->points[k].y)) << "page " << n;
                    }
            }
        }
    }
}

// Every character of the text pieces of each spine item, white space aside,
// once and in order in the text runs of the item's pages.
void ExpectTextInOrder(Paginated& paged, const std::string& name)
{
    const std::vector<SpineEntry*>& spine = paged.Book().Model()->spine;
    for (std::size_t i = 1; i <= spine.size(); ++i) {
        const EKPageDocument* document = spine[i - 1] ? spine[i - 1]->document : nullptr;
        if (!document)
            continue;
        std::u16string expected;
        bool ruby = false;
        std::vector<int32_t> tableParts;  // tags of the open tables and table parts
        for (const auto& piece : document->pieces) {
            // Ruby, row-spanning cells and nested tables are laid out out of document order.
            ruby = ruby || piece->kind == EK_PIECE_RUBY || piece->kind == EK_PIECE_TABLE;
            if (piece->kind == EK_PIECE_TABLE || piece->kind == EK_PIECE_TABLE_PART)
                tableParts.push_back(piece->tag);
            if ((piece->kind == EK_PIECE_TABLE + 1 || piece->kind == EK_PIECE_TABLE_PART + 1) && !tableParts.empty())
                tableParts.pop_back();
            // Inside a table only the cells' text is laid out (a caption's is not).
            constexpr int32_t kTd = 81, kTh = 84;
            if (!tableParts.empty() && tableParts.back() != kTd && tableParts.back() != kTh)
                continue;
            // List items carry their markers' text.
            if (piece->kind != EK_PIECE_TEXT && piece->kind != EK_PIECE_LIST_ITEM)
                continue;
            const auto* content = dynamic_cast<const EKRunContent*>(piece->payload.get());
            if (content)
                expected += content->transformed.empty() ? std::u16string(content->text.GetText()) : content->transformed;
        }
        expected = WithoutSpaces(expected);
        const SpineLayoutRecord* record = paged.Record(static_cast<int32_t>(i));
        ASSERT_NE(record, nullptr);
        const int32_t first = paged.book->GetSpineItemFirstPage(static_cast<int32_t>(i));
        if (!expected.empty()) {
            ASSERT_GT(first, 0) << name << " spine " << i << " has text but no page";
            ASSERT_GE(record->lastPage, first) << name << " spine " << i;
        }
        std::u16string actual;
        if (first > 0)
            for (const EKTextRun* run : paged.Runs(first, record->lastPage))
                if (run->characters && run->characters != kAddedHyphen)
                    actual.append(run->characters, static_cast<std::size_t>(run->glyphCount));
        actual = WithoutSpaces(actual);
        if (ruby) {
            std::sort(expected.begin(), expected.end());
            std::sort(actual.begin(), actual.end());
        }
        if (actual != expected) {
            std::size_t at = 0;
            while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
                ++at;
            ADD_FAILURE() << name << " spine " << i << " differs at " << at << " of " << expected.size() << "\npages:  "
                          << U8(actual.substr(at > 30 ? at - 30 : 0, 80).c_str())
                          << "\npieces: " << U8(expected.substr(at > 30 ? at - 30 : 0, 80).c_str());
        }
    }
}

// Outline entries and link targets land on a page of their own spine item.
void ExpectTargetsResolved(Paginated& paged, const std::string& name)
{
    const int32_t pages = paged.book->CountPages();
    const auto within = [&](const EKLinkTarget* target) {
        const SpineLayoutRecord* record = paged.Record(target->spinePosition);
        const int32_t first = paged.book->GetSpineItemFirstPage(target->spinePosition);
        if (!record || first == 0)
            return;  // an item without a page document
        EXPECT_GE(target->page, first) << name;
        EXPECT_LE(target->page, std::max(first, record->lastPage)) << name;
        EXPECT_LE(target->page, pages) << name;
        EXPECT_TRUE(Inside(target->x, target->y)) << name;
    };
    std::vector<IEPKOutlineElem*> stack;
    IEPKOutline* outline = paged.book->GetOutline();
    for (IEPKOutlineElem* e = outline ? outline->FirstChild() : nullptr; e; e = outline->NextChild(e))
        stack.push_back(e);
    while (!stack.empty()) {
        IEPKOutlineElem* e = stack.back();
        stack.pop_back();
        if (e->GetTarget() && e->GetTarget()->spinePosition > 0)
            within(e->GetTarget());
        for (IEPKOutlineElem* c = e->FirstChild(); c; c = e->NextChild(c))
            stack.push_back(c);
    }
    for (const EKLinkTarget* target : paged.Book().LinkTargets())
        within(target);
}

const EKPathShape* Shape(const EKPageItem* item)
{
    return item->kind == EK_ITEM_PATH ? static_cast<const EKPathShape*>(item->payload) : nullptr;
}

// The invariants of decorated layout on every page: no glyph on an image;
// the glyphs of one line of a run between the same vertical border lines
// (cells keep to their columns); each list marker before its item's first
// line; a border figure closed exactly when it comes back to its start.
void ExpectDecorationInvariants(Paginated& paged, const std::string& name)
{
    // The marker texts: the characters of the list-item pieces.
    std::vector<std::pair<const char16_t*, const char16_t*>> markerTexts;
    for (const SpineEntry* entry : paged.Book().Model()->spine)
        if (entry && entry->document)
            for (const auto& piece : entry->document->pieces)
                if (const auto* content = dynamic_cast<const EKRunContent*>(piece->payload.get());
                    content && piece->kind == EK_PIECE_LIST_ITEM) {
                    markerTexts.emplace_back(content->text.GetText(),
                                             content->text.GetText() + content->text.GetLength());
                    if (!content->transformed.empty())
                        markerTexts.emplace_back(content->transformed.data(),
                                                 content->transformed.data() + content->transformed.size());
                }
    const auto isMarker = [&](const EKTextRun* run) {
        return std::any_of(markerTexts.begin(), markerTexts.end(), [&](const auto& range) {
            return run->characters >= range.first && run->characters < range.second;
        });
    };
    for (int32_t n = 1; n <= paged.book->CountPages(); ++n) {
        struct Line {
            double x, top, bottom;
        };
        std::vector<Line> vertical;
        std::vector<const EKImageBox*> images;
        std::vector<const EKTextRun*> runs;
        for (const EKPageItem* item : paged.Items(n)) {
            if (item->kind == EK_ITEM_IMAGE)
                images.push_back(static_cast<const EKImageBox*>(item->payload));
            if (item->kind == EK_ITEM_TEXT)
                runs.push_back(static_cast<const EKTextRun*>(item->payload));
            const EKPathShape* shape = Shape(item);
            if (!shape || shape->id != 0 || !shape->stroke || shape->fill)
                continue;
            const EKPathPoint* start = nullptr;
            for (int32_t k = 0; k < shape->pointCount; ++k) {
                const EKPathPoint& p = shape->points[k];
                if (p.op == EK_PATH_MOVE)
                    start = &p;
                if (p.op == EK_PATH_LINE && k > 0 && std::fabs(p.x - shape->points[k - 1].x) < 1e-9)
                    vertical.push_back(Line{p.x, std::min(p.y, shape->points[k - 1].y),
                                            std::max(p.y, shape->points[k - 1].y)});
                if (p.op == EK_PATH_CLOSE && start && k > 0) {
                    const EKPathPoint& last = shape->points[k - 1];
                    const bool back = std::fabs(last.x - start->x) < 1e-9 && std::fabs(last.y - start->y) < 1e-9;
                    EXPECT_EQ(p.x == 1, back) << name << " page " << n << " figure ending at point " << k;
                }
            }
        }
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const EKTextRun* run = runs[r];
            std::map<double, std::pair<double, double>> columnOfLine;  // baseline -> nearest borders
            // A border is drawn across its box's edge, a wide one over the first glyph: lines
            // up to 1 mm right of a line's start count as its left side.
            std::map<double, double> lineStart;
            for (int32_t k = 0; k < run->glyphCount; ++k) {
                const auto [at, added] = lineStart.emplace(run->origins[k][1], run->origins[k][0]);
                at->second = std::min(at->second, run->origins[k][0]);
            }
            for (int32_t k = 0; k < run->glyphCount; ++k) {
                const double x = run->origins[k][0], y = run->origins[k][1];
                for (const EKImageBox* box : images)
                    EXPECT_FALSE(x > box->x + 0.01 && x < box->x + box->width - 0.01 && y > box->y + 0.01 &&
                                 y < box->y + box->height - 0.01)
                        << name << " page " << n << ": glyph at " << x << "," << y << " on the image at " << box->x
                        << "," << box->y;
                double left = -1, right = 1e9;
                for (const Line& v : vertical)
                    if (v.top <= y && y <= v.bottom) {
                        if (v.x <= x + 0.01 || v.x <= lineStart[y] + 1.0)
                            left = std::max(left, v.x);
                        else
                            right = std::min(right, v.x);
                    }
                const auto [at, added] = columnOfLine.emplace(y, std::make_pair(left, right));
                EXPECT_TRUE(added || at->second == std::make_pair(left, right))
                    << name << " page " << n << ": glyph at " << x << "," << y << " crosses a border: between "
                    << left << " and " << right << ", its line's first between " << at->second.first << " and "
                    << at->second.second;
            }
            // A marker, then its item's first line: to its right, on its baseline (a bullet's
            // smaller font sits a little higher).
            if (run->glyphCount > 0 && isMarker(run) && r + 1 < runs.size() && runs[r + 1]->glyphCount > 0) {
                const EKTextRun* item = runs[r + 1];
                if (isMarker(item) && std::fabs(item->origins[0][1] - run->origins[0][1]) > 1.5)
                    continue;  // an item without text of its own
                EXPECT_GT(item->origins[0][0], run->origins[0][0]) << name << " page " << n;
                EXPECT_NEAR(item->origins[0][1], run->origins[0][1], 1.5) << name << " page " << n;
            }
        }
    }
}

void ExpectBookPaginates(const std::string& path)
{
    Paginated paged(path);
    ASSERT_NE(paged.book, nullptr) << path;
    ASSERT_EQ(paged.load, 0) << path;
    ASSERT_EQ(paged.open, 0) << path;
    ASSERT_EQ(paged.paginate, 0) << path;
    EXPECT_EQ(paged.host.notifiedPages.size(), static_cast<std::size_t>(paged.book->CountPages())) << path;
    ExpectItemsInside(paged);
    ExpectTextInOrder(paged, path);
    ExpectTargetsResolved(paged, path);
    ExpectDecorationInvariants(paged, path);
}

class PaginationTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (BooksFolder().empty())
            GTEST_SKIP() << "python3 could not write the test books";
    }
    KernelScope kernel;
};

}  // namespace

TEST_F(PaginationTest, HandWrittenBooks)
{
    for (const char* name : {"valid_book", "quirks", "stored", "gbk", "big5", "gb18030", "utf8_gbk", "decorated", "tables", "floats"})
        ExpectBookPaginates(Book(std::string(name) + ".epub"));
}

TEST_F(PaginationTest, PandocAndEbooklibBooks)
{
    const std::vector<std::string> pandoc = PandocBooks();
    for (const std::string& book : pandoc)
        ExpectBookPaginates(book);
    // Lists, tables with cell borders and floats, as Markdown through pandoc.
    for (const char* version : {"epub2", "epub3"})
        if (!pandoc.empty())
            ExpectBookPaginates(Book(std::string("pandoc_decorated_") + version + ".epub"));
    const std::string ebooklib = EbooklibBook();
    if (!ebooklib.empty())
        ExpectBookPaginates(ebooklib);
    if (pandoc.empty() && ebooklib.empty())
        GTEST_SKIP() << "neither pandoc nor python3-ebooklib is installed";
}

// The Debian books take seconds each: they run as their own CTest entry
// (jov_paginate_debian, which sets DRAVO_PAGINATE_DEBIAN), beside the others.
TEST_F(PaginationTest, DebianBooks)
{
    if (!std::getenv("DRAVO_PAGINATE_DEBIAN"))
        GTEST_SKIP() << "run by the CTest entry jov_paginate_debian";
    const std::vector<std::string> books = DebianBooks();
    if (books.empty())
        GTEST_SKIP() << "live-manual-epub and ubuntu-packaging-guide-epub are not installed";
    for (const std::string& book : books)
        ExpectBookPaginates(book);
}

TEST_F(PaginationTest, PagesTextRunsImagesAndStructure)
{
    const std::string path =
        WriteBook("layout_rich.epub",
                  {Page("<h1 id=\"top\">Title</h1><p>One <a href=\"p2.xhtml#end\">link</a> and "
                        "<b>bold</b>.</p><p><img src=\"pic.png\" alt=\"x\"/></p><p>漢字 text</p>"),
                   Page("<p>Second</p><p id=\"end\">End</p>")},
                  {{"pic.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x60\0\0\0\x30", 24)}});
    Paginated paged(path);
    ASSERT_EQ(paged.paginate, 0);
    ASSERT_EQ(paged.book->CountPages(), 2);
    EXPECT_EQ(paged.book->GetSpineItemFirstPage(2), 2);
    EXPECT_EQ(paged.host.notifiedPages.size(), 2u);
    EXPECT_GT(paged.host.fontCalls, 0);
    EXPECT_EQ(paged.host.imageCalls, 1);
    bool image = false, chinese = false, linked = false;
    IJOVStructureDoc* structure = paged.book->GetStructureDoc();
    for (const EKPageItem* item : paged.Items(1)) {
        if (item->kind == EK_ITEM_PATH)
            continue;  // the link's underline: decorations belong to no element
        EXPECT_NE(item->structureId, 0u);
        const __EKPIECE* record = structure->Find(static_cast<int32_t>(item->structureId));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->page, 1);
        if (item->kind == EK_ITEM_IMAGE) {
            const auto* box = static_cast<const EKImageBox*>(item->payload);
            EXPECT_NEAR(box->width, 96 * 25.4 / 96, 0.01);  // 96 x 48 pixels at 96 dpi
            EXPECT_NEAR(box->height, 48 * 25.4 / 96, 0.01);
            EXPECT_NE(box->imageId, 0u);
            image = true;
        }
        if (item->kind != EK_ITEM_TEXT)
            continue;
        const auto* run = static_cast<const EKTextRun*>(item->payload);
        int32_t kind = 1;
        EXPECT_NE(paged.book->GetResource()->Find(static_cast<int32_t>(run->fontId), &kind), nullptr);
        EXPECT_EQ(run->colorKind, 2u);
        if (run->charset == 134) {
            chinese = true;
            EXPECT_EQ(std::u16string(run->characters, 2), u"漢字");
        }
        if (item->internalLink) {
            linked = true;
            EXPECT_EQ(item->internalLink->spinePosition, 2);
            EXPECT_EQ(item->internalLink->page, 2);
            EXPECT_GT(item->internalLink->y, kMargin);  // the second paragraph
        }
    }
    EXPECT_TRUE(image);
    EXPECT_TRUE(chinese);
    EXPECT_TRUE(linked);
    // The heading starts a new element; its run's size is the heading's.
    structure->First();
    ASSERT_TRUE(structure->Next());
    EXPECT_EQ(structure->Current()->newElement, 1);
    EXPECT_EQ(structure->Current()->itemIdCount, 1);
}

TEST_F(PaginationTest, LongParagraphGetsPageStartsAndAnchors)
{
    std::string words;
    for (int i = 0; i < 400; ++i)
        words += "word" + std::to_string(i) + " ";
    Paginated paged(WriteBook("layout_long.epub", {Page("<p>" + words + "</p><p id=\"after\">after</p>")}));
    ASSERT_EQ(paged.paginate, 0);
    ASSERT_GE(paged.book->CountPages(), 2);
    const SpineLayoutRecord* record = paged.Record(1);
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->pageStarts.count(2));
    const auto [piece, offset] = record->pageStarts.at(2);
    EXPECT_GT(offset, 0);  // page 2 begins inside the paragraph
    const auto anchor = record->anchors.find({piece, offset});
    ASSERT_NE(anchor, record->anchors.end());
    EXPECT_EQ(anchor->second.page, 2);
    EXPECT_NEAR(anchor->second.y, kMargin, 0.01);
    ExpectTextInOrder(paged, "long");
    ExpectItemsInside(paged);
    // The piece of the paragraph is found at its first page.
    const AnchorPosition start = paged.Book().Layout()->FindAnchorPosition(piece, 1);
    EXPECT_EQ(start.page, 1);
}

TEST_F(PaginationTest, NoEmptyTrailingPage)
{
    Paginated paged(WriteBook("layout_break_after.epub",
                              {Page("<p style=\"page-break-after: always\">one</p>"), Page("<p>two</p>")}));
    ASSERT_EQ(paged.paginate, 0);
    EXPECT_EQ(paged.book->CountPages(), 2);
    EXPECT_EQ(paged.Record(1)->lastPage, 1);
    EXPECT_EQ(paged.book->GetSpineItemFirstPage(2), 2);
}

TEST_F(PaginationTest, ForcedBreakMarksTheNextStructureRecord)
{
    Paginated paged(WriteBook("layout_break_before.epub",
                              {Page("<p style=\"page-break-before: always\">first</p>"
                                    "<p style=\"page-break-before: always\">second</p>")}));
    ASSERT_EQ(paged.paginate, 0);
    EXPECT_EQ(paged.book->CountPages(), 2);  // the first block of the page makes no empty page
    IJOVStructureDoc* structure = paged.book->GetStructureDoc();
    std::vector<int32_t> marks;
    structure->First();
    while (structure->Next())
        marks.push_back(structure->Current()->breakMark);
    EXPECT_EQ(marks, (std::vector<int32_t>{0, 2}));
}

TEST_F(PaginationTest, LineTallerThanThePageIsPlacedOnce)
{
    Paginated paged(WriteBook("layout_huge_font.epub", {Page("<p style=\"font-size: 3000px; margin: 0\">AB</p><p>after</p>")}));
    ASSERT_EQ(paged.paginate, 0);
    EXPECT_LE(paged.book->CountPages(), 4);
    std::u16string text;
    for (const EKTextRun* run : paged.Runs(1, paged.book->CountPages()))
        if (run->characters)
            text.append(run->characters, static_cast<std::size_t>(run->glyphCount));
    EXPECT_EQ(text, u"ABafter");
}

TEST_F(PaginationTest, HyphenatedWordEndsItsLineWithAHyphenRun)
{
    JOV_Destroy();  // the kernel again with the layout library's own resources
    ASSERT_EQ(JOV_Initialize(nullptr), 0);
    std::string words;
    for (int i = 0; i < 30; ++i)
        words += "internationalization characteristically ";
    Paginated paged(WriteBook("layout_hyphens.epub", {Page("<p>" + words + "</p>")}), 2);
    ASSERT_EQ(paged.paginate, 0);
    int hyphens = 0;
    for (const EKTextRun* run : paged.Runs(1, paged.book->CountPages()))
        if (run->characters == kAddedHyphen && run->glyphCount == 1)
            ++hyphens;
    EXPECT_GT(hyphens, 0);
    ExpectTextInOrder(paged, "hyphens");
}

TEST_F(PaginationTest, EmptySpineItemKeepsItsPlace)
{
    Paginated paged(WriteBook("layout_empty_item.epub", {Page("<p>one</p>"), Page(""), Page("<p>three</p>")}));
    ASSERT_EQ(paged.paginate, 0);
    EXPECT_EQ(paged.Record(2)->lastPage, paged.Record(1)->lastPage + 1);
    EXPECT_EQ(paged.book->GetSpineItemFirstPage(3), paged.Record(2)->lastPage + 1);
    ExpectTextInOrder(paged, "empty item");
}

TEST_F(PaginationTest, HugeCssSpacesSkipAtMostAPageEach)
{
    Paginated paged(WriteBook(
        "layout_huge_spaces.epub",
        {Page("<p style=\"margin-top: 100000000px\">x</p><p style=\"padding-bottom: 1e300px\">y</p>"
              "<div style=\"height: 1e300px\">z</div><p style=\"margin-top: -1e9px\">w</p>"
              "<hr style=\"margin: 1e12px 0\"/><p>v</p>")}));
    ASSERT_EQ(paged.paginate, 0);
    EXPECT_LE(paged.book->CountPages(), 12);
    ExpectItemsInside(paged);
    ExpectTextInOrder(paged, "huge spaces");
}

namespace {

// The operators of a path: "m", "l", and "c0" or "c1" for a close record.
std::string Figures(const EKPathShape& shape)
{
    std::string ops;
    for (int32_t k = 0; k < shape.pointCount; ++k) {
        const EKPathPoint& p = shape.points[k];
        ops += ops.empty() ? "" : " ";
        ops += p.op == EK_PATH_MOVE ? "m" : p.op == EK_PATH_LINE ? "l" : p.op == EK_PATH_CLOSE ? (p.x == 1 ? "c1" : "c0") : "?";
    }
    return ops;
}

std::u16string RunText(const EKTextRun& run)
{
    return run.characters ? std::u16string(run.characters, static_cast<std::size_t>(run.glyphCount)) : std::u16string();
}

}  // namespace

TEST_F(PaginationTest, ListMarkersStandBeforeTheirItems)
{
    Paginated paged(Book("decorated.epub"));
    ASSERT_EQ(paged.paginate, 0);
    const std::vector<const EKTextRun*> runs = paged.Runs(1, paged.book->CountPages());
    std::map<std::u16string, std::u16string> markerOf;  // item text -> marker text
    for (std::size_t k = 0; k + 1 < runs.size(); ++k) {
        const EKTextRun& marker = *runs[k];
        const EKTextRun& item = *runs[k + 1];
        const std::u16string text = RunText(marker);
        if (text.size() != 5 || (text[3] != u'.' && text[2] != u'\u2022' && text != u"     "))
            continue;
        markerOf[RunText(item)] = text;
        // Outside markers sit left of the item's first glyph, inside ones
        // open its line; both on the item's first baseline.
        EXPECT_LT(marker.origins[0][0], item.origins[0][0]) << U8(RunText(item).c_str());
        EXPECT_NEAR(marker.origins[0][1], item.origins[0][1], 1.5) << U8(RunText(item).c_str());
    }
    const std::map<std::u16string, std::u16string> expected = {
        {u"item 3", u"  3. "}, {u"item 12", u" 12. "}, {u"item 99", u" 99. "}, {u"item 100", u"     "},
        {u"gamma", u" 03. "},  {u"r10", u"  \u2169. "}, {u"r12", u"  \u216B. "}, {u"inner", u"  \u2022  "}};
    for (const auto& [item, marker] : expected) {
        ASSERT_TRUE(markerOf.count(item)) << U8(item.c_str());
        EXPECT_EQ(markerOf[item], marker) << U8(item.c_str());
    }
}

TEST_F(PaginationTest, BordersAndBackgroundsBecomePaths)
{
    Paginated paged(Book("decorated.epub"));
    ASSERT_EQ(paged.paginate, 0);
    ExpectItemsInside(paged);
    int32_t black = 0, red = 0, green = 0, rules = 0, dashedPages = 0, inlineItems = 0;
    std::vector<std::string> dashed;
    for (int32_t n = 1; n <= paged.book->CountPages(); ++n) {
        for (const EKPageItem* item : paged.Items(n)) {
            const EKPathShape* shape = Shape(item);
            if (!shape)
                continue;
            EXPECT_EQ(shape->id, 0);
            const int32_t* c = shape->fill ? shape->fillColor : shape->strokeColor;
            const std::string colour = std::to_string(c[2]) + "," + std::to_string(c[3]) + "," + std::to_string(c[4]);
            if (shape->fill && colour == "0,255,0") {
                // The transparent paragraph gives nothing; the shaded one a filled rectangle.
                EXPECT_EQ(Figures(*shape), "m l l l c1");
                ++green;
            } else if (shape->fill) {
                // The inline span's background.
                EXPECT_EQ(colour, "255,0,255");
                ++inlineItems;
            } else if (colour == "0,0,255") {
                EXPECT_EQ(shape->dashStyle, 3);
                EXPECT_NEAR(shape->lineWidth, 25.4 / 96, 1e-9);
                dashed.push_back(Figures(*shape));
                ++dashedPages;
            } else if (colour == "255,0,0") {
                // 6px double: two solid passes of 2px, one inside the other.
                EXPECT_EQ(shape->dashStyle, 1);
                EXPECT_NEAR(shape->lineWidth, 2 * 25.4 / 96, 1e-9);
                EXPECT_EQ(Figures(*shape), "m l l l l c1 m l l l l c1");
                ASSERT_EQ(shape->pointCount, 12);
                EXPECT_NEAR(shape->points[6].x - shape->points[0].x, 4 * 25.4 / 96, 1e-9);
                ++red;
            } else if (colour == "0,128,0") {
                // The inline span's border, on its rectangle.
                EXPECT_EQ(Figures(*shape), "m l l l l c1");
                ++inlineItems;
            } else if (colour == "128,64,0") {
                // The rule's dotted border round its line.
                EXPECT_EQ(shape->dashStyle, 2);
                EXPECT_EQ(Figures(*shape), "m l l l l c1");
                ++rules;
            } else if (shape->lineWidth < 2 * 25.4 / 96 - 1e-9) {
                // Underline and line-through of a span: thin, solid, in its colour.
                EXPECT_EQ(Figures(*shape), "m l c0 m l c0");
                EXPECT_NEAR(shape->lineWidth, 25.4 / 96, 1e-9);
                ++inlineItems;
            } else {
                // Two boxes with identical borders share one key: one item, two figures.
                EXPECT_EQ(shape->dashStyle, 1);
                EXPECT_EQ(Figures(*shape), "m l l l l c1 m l l l l c1");
                ++black;
            }
        }
    }
    EXPECT_EQ(inlineItems, 3);
    EXPECT_EQ(black, 1);
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(rules, 1);
    // The tall box: open at the bottom on its first page, sides only between, open at the top on its last.
    ASSERT_GE(dashedPages, 3);
    EXPECT_EQ(dashed.front(), "m l l l c0");
    for (std::size_t k = 1; k + 1 < dashed.size(); ++k)
        EXPECT_EQ(dashed[k], "m l c0 m l c0");
    EXPECT_EQ(dashed.back(), "m l l l c0");
}

TEST_F(PaginationTest, BodyBackgroundCoversTheItemsPages)
{
    const std::string sheet = "<style>body { background-color: #0000ff }</style>";
    Paginated paged(WriteBook("layout_body_background.epub",
                              {Page("<p>one</p><p style=\"page-break-before: always\">two</p>", sheet),
                               Page("<p>three</p>", sheet)}));
    ASSERT_EQ(paged.paginate, 0);
    ASSERT_EQ(paged.book->CountPages(), 3);
    for (int32_t n = 1; n <= 3; ++n) {
        int32_t fills = 0;
        for (const EKPageItem* item : paged.Items(n))
            if (const EKPathShape* shape = Shape(item); shape && shape->fill) {
                EXPECT_NEAR(shape->points[2].x, kPageWidth, 1e-9);
                EXPECT_NEAR(shape->points[2].y, kPageHeight, 1e-9);
                ++fills;
            }
        EXPECT_EQ(fills, 1) << "page " << n;
    }
}

namespace {

// The first run of each text, by text.
std::map<std::u16string, std::pair<int32_t, const EKTextRun*>> RunsByText(Paginated& paged)
{
    std::map<std::u16string, std::pair<int32_t, const EKTextRun*>> runs;
    for (int32_t n = 1; n <= paged.book->CountPages(); ++n)
        for (const EKTextRun* run : paged.Runs(n, n))
            runs.emplace(RunText(*run), std::make_pair(n, run));
    return runs;
}

}  // namespace

TEST_F(PaginationTest, TablesPlaceCellsInTheirColumns)
{
    Paginated paged(Book("tables.epub"));
    ASSERT_EQ(paged.paginate, 0);
    ExpectItemsInside(paged);
    const auto runs = RunsByText(paged);
    const auto at = [&](const char16_t* text) -> const EKTextRun& {
        static const EKTextRun none{};
        const auto found = runs.find(text);
        EXPECT_NE(found, runs.end()) << U8(text);
        return found == runs.end() ? none : *found->second.second;
    };
    const auto x = [&](const char16_t* text) { return at(text).origins ? at(text).origins[0][0] : -1.0; };
    const auto y = [&](const char16_t* text) { return at(text).origins ? at(text).origins[0][1] : -1.0; };
    EXPECT_EQ(runs.count(u"hidden caption"), 0u);
    // 70 against 240 px of demand in a 100 mm content width; 2 px paddings.
    const double pad = 2 * 25.4 / 96;
    EXPECT_NEAR(x(u"short"), kMargin + pad, 0.05);
    EXPECT_NEAR(x(u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), kMargin + 100 * 70 / 310.0 + pad, 0.05);
    // 30 % + 30 % leave 40 % to the third column.
    EXPECT_NEAR(x(u"rest") - x(u"short"), 60, 0.05);
    // The cell without vertical-align is centred beside six lines.
    EXPECT_NEAR(y(u"centred"), (y(u"tall 0") + y(u"tall 5")) / 2, 0.3);
    // Spans: the two-row cell centred over both rows; the nested table follows its parent.
    EXPECT_GT(y(u"spans two rows"), y(u"two columns"));
    EXPECT_LT(y(u"spans two rows"), y(u"b1"));
    EXPECT_GT(y(u"nested cell"), y(u"b2"));
    // A row taller than the page continues on the next pages; the following row starts below its bottom.
    const int32_t longPage = runs.at(u"after the long row").first;
    EXPECT_GT(longPage, runs.at(u"short").first + 1);
    EXPECT_EQ(runs.at(u"end").first, longPage);
    EXPECT_NEAR(y(u"end"), y(u"after the long row"), 1e-6);
}

TEST_F(PaginationTest, HostileTablesStayBounded)
{
    // 3,000 cells in a row share 1,000 columns (too narrow for text); 60
    // nested tables each follow their parent; spans at their limits.
    std::string wide = "<table><tr>";
    for (int k = 0; k < 3000; ++k)
        wide += "<td>c</td>";
    wide += "</tr></table><p>after wide</p>";
    std::string nested;
    for (int k = 0; k < 60; ++k)
        nested += "<table><tr><td>n" + std::to_string(k);
    for (int k = 0; k < 60; ++k)
        nested += "</td></tr></table>";
    const std::string spans = "<table><tr><td colspan=\"1000\" rowspan=\"65534\">big</td><td colspan=\"999999\">x</td>"
                              "<td rowspan=\"0\">y</td></tr><tr><td>z</td></tr></table><p>after spans</p>"
                              "<table><tr><td rowspan=\"3\">unfinished</td></tr>";
    Paginated paged(WriteBook("layout_hostile_tables.epub", {Page(wide), Page(nested), Page(spans)}));
    ASSERT_EQ(paged.paginate, 0);
    ExpectItemsInside(paged);
    EXPECT_LE(paged.book->CountPages(), 20);
    const auto runs = RunsByText(paged);
    for (const char16_t* text : {u"after wide", u"n0", u"n59", u"big", u"after spans"})
        EXPECT_EQ(runs.count(text), 1u) << U8(text);
    EXPECT_LT(runs.at(u"n0").second->origins[0][1], runs.at(u"n1").second->origins[0][1]);
}

TEST_F(PaginationTest, FloatsKeepTheirPlaceBesideTheText)
{
    Paginated paged(Book("floats.epub"));
    ASSERT_EQ(paged.paginate, 0);
    ExpectItemsInside(paged);
    const double px = 25.4 / 96;
    std::vector<std::pair<int32_t, const EKImageBox*>> images;
    for (int32_t n = 1; n <= paged.book->CountPages(); ++n)
        for (const EKPageItem* item : paged.Items(n))
            if (item->kind == EK_ITEM_IMAGE)
                images.emplace_back(n, static_cast<const EKImageBox*>(item->payload));
    ASSERT_EQ(images.size(), 7u);
    // No glyph of the text stands on a float.
    for (int32_t n = 1; n <= paged.book->CountPages(); ++n)
        for (const EKTextRun* run : paged.Runs(n, n))
            for (int32_t k = 0; k < run->glyphCount; ++k)
                for (const auto& [page, box] : images) {
                    const double x = run->origins[k][0], y = run->origins[k][1];
                    EXPECT_FALSE(page == n && x > box->x && x < box->x + box->width && y > box->y &&
                                 y < box->y + box->height)
                        << "glyph at " << x << "," << y << " on the image at " << box->x << "," << box->y;
                }
    const auto runs = RunsByText(paged);
    const auto first = [&](const std::u16string& start) -> const EKTextRun* {
        for (const auto& [text, placed] : runs)
            if (text.compare(0, start.size(), start) == 0)
                return placed.second;
        ADD_FAILURE() << U8(start.c_str());
        return nullptr;
    };
    const EKImageBox& gap = *images[0].second;
    // 100 px with a 4 px margin takes 110 px: the least gap wins.
    ASSERT_TRUE(first(u"gap "));
    EXPECT_NEAR(first(u"gap ")->origins[0][0], gap.x + 110 * px, 0.01);
    // A float as wide as its container is a block; an auto-width float with text leaves no room beside it.
    EXPECT_NEAR(first(u"as a block")->origins[0][0], kMargin, 1e-6);
    EXPECT_GT(first(u"after the full float")->origins[0][1], first(u"as a block")->origins[0][1]);
    EXPECT_NEAR(first(u"below the auto float")->origins[0][0], kMargin, 1e-6);
    EXPECT_GT(first(u"below the auto float")->origins[0][1], first(u"auto width text")->origins[0][1]);
    // A float narrower than twice the default size: the text continues below it.
    const EKImageBox& narrow = *images[1].second;
    EXPECT_NEAR(first(u"narrow ")->origins[0][0], kMargin, 1e-6);
    EXPECT_GT(first(u"narrow ")->origins[0][1], narrow.y + narrow.height);
    // Two right floats side by side, the second left of the first.
    const EKImageBox& right1 = *images[2].second;
    const EKImageBox& right2 = *images[3].second;
    EXPECT_NEAR(right1.y, right2.y, 1e-6);
    EXPECT_NEAR(right1.x + right1.width, kPageWidth - kMargin, 0.01);
    EXPECT_NEAR(right1.x - right2.x, 110 * px, 0.01);
    // A left float, then a right one: the text moves below the left float first.
    const EKImageBox& left = *images[4].second;
    const EKImageBox& right = *images[5].second;
    EXPECT_EQ(images[4].first, images[5].first);
    EXPECT_NEAR(right.y, left.y + left.height, 0.01);
}

// Floated images and phrases at the start of a paragraph: the float keeps its
// occupied width (its own width, a phrase's widest line, plus its side
// margins, at least 10 px) from the lines beside it, no glyph of the text
// stands on it, and a phrase's border is drawn round its own text only.
TEST_F(PaginationTest, FloatedImagesAndPhrasesLeaveRoomBesideTheText)
{
    const double px = 25.4 / 96, left = kMargin, right = kPageWidth - kMargin;
    std::string text = "after";
    for (int k = 0; k < 12; ++k)
        text += " words beside the float";
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x64\0\0\0\x3c", 24);  // 100 x 60
    struct Case {
        const char* name;
        std::string element;
        bool rightSide;
        double occupied;  // px beyond the float's box: the whole width for an image, else the gap after the box
        bool image;
        bool below;       // no room beside: the text continues below the float
    } cases[] = {
        {"left image, 4 px margin: the 10 px gap wins", "<img src=\"pic.png\" alt=\"i\" style=\"float: left; "
         "width: 100px; height: 60px; margin-right: 4px\"/>", false, 110, true, false},
        {"left image, 20 px margin", "<img src=\"pic.png\" alt=\"i\" style=\"float: left; margin-right: 20px\"/>",
         false, 120, true, false},
        {"right image", "<img src=\"pic.png\" alt=\"i\" style=\"float: right\"/>", true, 110, true, false},
        {"left phrase", "<span style=\"float: left; border: 1px solid #ff0000\">Note</span>", false, 10, false,
         false},
        {"left phrase, 30 px margin", "<span style=\"float: left; margin-right: 30px; border: 1px solid #ff0000\">"
         "Note</span>", false, 30, false, false},
        {"right phrase", "<span style=\"float: right; border: 1px solid #ff0000\">Aside</span>", true, 10, false,
         false},
        {"phrase as wide as the line", "<span style=\"float: left; border: 1px solid #ff0000\">" + text +
         "</span>", false, 10, false, true},
    };
    int bookNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Paginated paged(WriteBook("layout_floated_" + std::to_string(++bookNumber) + ".epub",
                                  {Page("<p>" + c.element + text + "</p>")}, {{"pic.png", png}}));
        ASSERT_EQ(paged.paginate, 0);
        ExpectItemsInside(paged);
        // The float's box: the image, or the phrase's border.
        double box[4] = {1e9, 1e9, -1e9, -1e9};
        for (const EKPageItem* item : paged.Items(1)) {
            if (item->kind == EK_ITEM_IMAGE && c.image) {
                const auto* image = static_cast<const EKImageBox*>(item->payload);
                EXPECT_NEAR(image->width, 100 * px, 0.01);
                box[0] = image->x, box[1] = image->y, box[2] = image->x + image->width, box[3] = image->y + image->height;
            } else if (const EKPathShape* shape = Shape(item); shape && !c.image) {
                EXPECT_EQ(shape->strokeColor[2], 255);
                for (int32_t k = 0; k < shape->pointCount; ++k)
                    if (shape->points[k].op != EK_PATH_CLOSE) {
                        box[0] = std::min(box[0], shape->points[k].x), box[1] = std::min(box[1], shape->points[k].y);
                        box[2] = std::max(box[2], shape->points[k].x), box[3] = std::max(box[3], shape->points[k].y);
                    }
            }
        }
        ASSERT_LT(box[0], box[2]);
        const EKTextRun* after = nullptr;
        for (const EKTextRun* run : paged.Runs(1, 1))
            if (RunText(*run).compare(0, 5, u"after") == 0)
                after = run;
        ASSERT_TRUE(after);
        if (c.image || !c.below) {
            // Each glyph clear of the float; the first line beside it.
            for (int32_t k = 0; k < after->glyphCount; ++k) {
                const double x = after->origins[k][0], y = after->origins[k][1];
                EXPECT_FALSE(x > box[0] - 0.01 && x < box[2] && y > box[1] && y < box[3]) << "glyph " << k;
            }
            EXPECT_GT(after->origins[0][1], box[1]);
            EXPECT_LT(after->origins[0][1], box[3]);
        }
        if (c.below) {
            EXPECT_NEAR(after->origins[0][0], left, 1e-6);
            EXPECT_GT(after->origins[0][1], box[3]);
        } else if (!c.rightSide) {
            EXPECT_NEAR(box[0], left, 0.6);
            const double edge = c.image ? left + c.occupied * px : box[2] + c.occupied * px;
            EXPECT_NEAR(after->origins[0][0], edge, 0.01);
        } else {
            EXPECT_NEAR(box[2], right, 0.2);
            const double edge = c.image ? right - c.occupied * px : box[0] - c.occupied * px;
            // The lines beside the float end before its edge; those below it run on.
            double besideEnd = 0, belowEnd = 0;
            for (int32_t k = 0; k < after->glyphCount; ++k)
                (after->origins[k][1] < box[3] ? besideEnd : belowEnd) =
                    std::max(after->origins[k][1] < box[3] ? besideEnd : belowEnd, after->origins[k][0]);
            EXPECT_LT(besideEnd, edge);
            EXPECT_GT(besideEnd, edge - 10);
            EXPECT_GT(belowEnd, edge);
        }
    }
}

// A float after one that the text has passed stands at its own side, not
// beside the finished one.
TEST_F(PaginationTest, FloatAfterAFinishedFloatStandsAtItsSide)
{
    std::string text;
    for (int k = 0; k < 12; ++k)
        text += " words beside the float";
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x64\0\0\0\x3c", 24);  // 100 x 60
    const std::string left = "<img src=\"pic.png\" alt=\"l\" style=\"float: left\"/>";
    const std::string right = "<img src=\"pic.png\" alt=\"r\" style=\"float: right\"/>";
    Paginated paged(WriteBook("layout_floats_in_turn.epub",
                              {Page("<p>" + left + text + "</p><p>" + left + text + "</p><p>" + right + text + "</p>")},
                              {{"pic.png", png}}));
    ASSERT_EQ(paged.paginate, 0);
    std::vector<const EKImageBox*> images;
    for (const EKPageItem* item : paged.Items(1))
        if (item->kind == EK_ITEM_IMAGE)
            images.push_back(static_cast<const EKImageBox*>(item->payload));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_NEAR(images[0]->x, kMargin, 0.6);
    EXPECT_NEAR(images[1]->x, kMargin, 0.6);
    EXPECT_NEAR(images[2]->x + images[2]->width, kPageWidth - kMargin, 0.2);
    EXPECT_GT(images[1]->y, images[0]->y + images[0]->height);
    EXPECT_GT(images[2]->y, images[1]->y + images[1]->height);
}

// `epubdump --pages` of the test-made books against their stored dumps;
// DRAVO_UPDATE_GOLDEN=1 rewrites them (after a reviewed change of the layout).
TEST_F(PaginationTest, GoldenPageDumps)
{
    for (const char* name : {"decorated", "tables", "floats"}) {
        const std::string dump = RunCommand(Quote(std::string(DRAVO_BIN_DIR) + "/epubdump") + " --pages " +
                                            Quote(Book(std::string(name) + ".epub")) + " 120 160 10 10 2>/dev/null");
        const std::string golden = std::string(DRAVO_TEST_DATA) + "/golden/" + name + ".pages";
        if (std::getenv("DRAVO_UPDATE_GOLDEN")) {
            std::ofstream(golden, std::ios::binary) << dump;
            continue;
        }
        std::ifstream in(golden, std::ios::binary);
        ASSERT_TRUE(in) << golden;
        const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(dump == expected) << name << ": epubdump --pages differs from " << golden;
    }
}

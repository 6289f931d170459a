// The XHTML page parser: pieces, runs, paragraph numbers, selector keys,
// inline styles, the charset restart, framesets and the element actions.
#include "../fuzz/StoredArchive.h"
#include "EpubTestSupport.h"

#include "kernel/KernelCodes.h"
#include "package/BookModel.h"
#include "package/ItemAccess.h"
#include "package/PageDocument.h"
#include "page/PageParser.h"
#include "page/TagActions.h"
#include "style/DefaultStyleSheet.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace epubtest;

namespace {

// The page that Entry looks up by default. Parse stores its page under the same name, and the
// relative references in the tests resolve against its OEBPS folder.
constexpr const char16_t* kPagePath = u"OEBPS/page.xhtml";

// Wraps a body in a page that has a head element even when nothing is put in it, because a page
// without a head yields no pieces. The declaration names utf-8, which the charset test relies on
// to contradict.
std::string Page(const std::string& body, const std::string& head = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" + head +
           "</head><body>" + body + "</body></html>";
}

// A book model over an in-memory archive with the built-in sheet parsed.
struct PageBook {
    // Declared before the book, so the kernel is up when the model is built and goes down after
    // the model is gone.
    KernelScope kernel;
    EKBookModel book{u"page.epub", u"/nonexistent-work/"};
    std::vector<const EKPageElement*> elements;
    // The selector keys of each element reported during ParseEntry, in document order. The first
    // list belongs to body, so the first element inside it is at index 1.
    std::vector<std::vector<EKSelectorKey>> keys;

    // Files: name -> bytes; the first is the page that Parse reads.
    int32_t Load(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::string archive;
        for (const auto& [name, bytes] : files)
            storedzip::AppendEntry(archive, name, bytes);
        // The stream may be null when the archive cannot be built; both that and a failed
        // directory read give -1.
        IEosStream* stream = storedzip::ArchiveStream(archive);
        if (!stream || book.container->ReadDirectory(stream) != 0)
            return -1;
        CWideString sheet;
        LoadDefaultStyleText(sheet);
        // The built-in sheet is parsed before a page is read, so pages get its styles without
        // naming it.
        book.styleParser->ParseStyleText(&book, sheet.GetText(), CWideString(kDefaultSheetName), 0);
        for (const auto& [name, bytes] : files) {
            // Style sheets are listed as XHTML with a spine entry as well. Images are not listed
            // by the tests, so an image item found later was added by the parser.
            ManifestItem* item = book.manifest.Add(CWideString(U16(name).c_str()));
            item->kind = EK_MANIFEST_XHTML;
            book.manifest.SpineEntryOf(item);
        }
        return 0;
    }
    // Null when the manifest lacks the name, so callers must have loaded the page first.
    SpineEntry* Entry(const std::u16string& name = kPagePath)
    {
        ManifestItem* item = book.manifest.Find(name);
        return item ? item->spineEntry : nullptr;
    }
    int32_t Parse(const std::string& page, int32_t id = 0)
    {
        if (Load({{"OEBPS/page.xhtml", page}}) != 0)
            return -1;
        return ParseEntry(id);
    }
    // Parses the loaded page directly, without the walk over queued frames. A nonzero id is set on
    // the entry and starts its list of sheets, and it turns up in the names of inline style keys;
    // with 0 the list is left as it was.
    int32_t ParseEntry(int32_t id = 0)
    {
        auto* parser = static_cast<CJOVBookPageParser*>(book.pageParser.get());
        // The callback copies the keys while the element is at hand. It is taken off again after
        // the parse, so a later parse by another route adds nothing to `keys`.
        parser->onElement = [this](const EKPageElement& element) { keys.push_back(element.selectorKeys); };
        SpineEntry* entry = Entry();
        entry->id = id;
        if (id != 0)
            entry->pageSheets = {id};
        const int32_t code = parser->ParsePage(book.container.get(), &book, entry);
        parser->onElement = nullptr;
        return code;
    }
    // Dereferences without a check: valid once a parse has attached a document to the entry.
    const EKPageDocument& Document() { return *Entry()->document; }
};

// Null for a piece without payload and for one that carries another record, such as a table or a
// clear, so loops over mixed pieces can test the result.
const EKRunContent* RunOf(const EKPiece& piece)
{
    return dynamic_cast<const EKRunContent*>(piece.payload.get());
}

// Brackets keep the borders of runs visible: "[a][b]" and "[ab]" hold the same text but differ in
// how the parser split it.
std::string Texts(const EKPageDocument& document)
{
    std::string out;
    for (const auto& piece : document.pieces)
        if (piece->kind == EK_PIECE_TEXT)
            out.append("[").append(U8(RunOf(*piece)->text.GetText())).append("]");
    return out;
}

std::vector<int32_t> Kinds(const EKPageDocument& document)
{
    std::vector<int32_t> kinds;
    for (const auto& piece : document.pieces)
        kinds.push_back(piece->kind);
    return kinds;
}

}  // namespace

// Three outcomes are kept apart: a control piece action with its kind, an action of another class,
// shown as 0, and a known tag with no action, shown as -1. The last still needs a table entry, so
// the lookup must succeed for each row.
TEST(PageParserTest, TagActionsAreBoundByTag)
{
    KernelScope kernel;
    const struct {
        const char16_t* tag;
        int32_t kind;  // of a control piece action; 0 other classes, -1 no action
    } cases[] = {
        {u"p", 6},        {u"h6", 6},    {u"pre", 6},  {u"ul", 8},     {u"li", 10}, {u"table", 16}, {u"td", 18},
        {u"caption", 18}, {u"br", 4},    {u"hr", 4},   {u"ruby", 20},  {u"rp", 22}, {u"b", 0},      {u"span", 0},
        {u"img", 0},      {u"object", 0}, {u"a", 0},   {u"body", 0},   {u"u", -1},  {u"font", -1},  {u"center", -1},
        {u"title", -1},   {u"frame", -1},
    };
    for (const auto& c : cases) {
        const EKTagEntry* entry = FindTagEntry(c.tag);
        ASSERT_NE(entry, nullptr) << U8(c.tag);
        if (c.kind < 0) {
            EXPECT_EQ(entry->action, nullptr) << U8(c.tag);
            continue;
        }
        ASSERT_NE(entry->action, nullptr) << U8(c.tag);
        EXPECT_EQ(entry->action->TagId(), entry->tagId);
        const auto* ctrl = dynamic_cast<const CEKCtrlPieceTagAction*>(entry->action);
        EXPECT_EQ(ctrl ? ctrl->Kind() : 0, c.kind) << U8(c.tag);
    }
    EXPECT_NE(dynamic_cast<const CEKControlTagAction*>(FindTagEntry(u"b")->action), nullptr);
    EXPECT_NE(dynamic_cast<const CEKImageTagAction*>(FindTagEntry(u"object")->action), nullptr);
}

// The list opens with one piece of kind 5 that nothing closes; after it each block gives 6, its
// text 1, then 7. The loose "c" between two blocks is a lone 1. Leading space goes and inner runs
// shrink to one, the soft hyphen vanishes, pre keeps its spaces, and pre-line keeps the line break
// but shrinks the spaces after it.
TEST(PageParserTest, BlocksRunsAndWhiteSpace)
{
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<p>  a  b  </p>  c<p>x&#173;y</p><pre> k  l </pre><p style=\"white-space: pre-line\">m\n  n</p>"),
                      7),
              0);
    const EKPageDocument& d = f.Document();
    EXPECT_EQ(Texts(d), "[a b ][c][xy][ k  l ][m\n n]");
    EXPECT_EQ(Kinds(d), (std::vector<int32_t>{5, 6, 1, 7, 1, 6, 1, 7, 6, 1, 7, 6, 1, 7}));
    EXPECT_EQ(d.pieces[0]->tag, 14);
    EXPECT_EQ(d.pieces[1]->tag, 64);
    for (std::size_t i = 0; i < d.pieces.size(); ++i) {
        // A piece's index equals its place in the list, and no piece may be left without a style.
        EXPECT_EQ(d.pieces[i]->index, static_cast<int32_t>(i));
        EXPECT_NE(d.pieces[i]->style, nullptr) << i;
    }
    EXPECT_EQ(d.pieces[2]->flags, EK_RUN_TEXT);
}

TEST(PageParserTest, ParagraphNumbers)
{
    PageBook f;
    // Numbers by step: p takes 1, div 2, the list 3, hr 4 and the table 5, which is why "d" has 5
    // and no run has 4.
    ASSERT_EQ(f.Parse(Page("<p>a</p><div>b</div><ul><li><p>c</p></li></ul><hr/><table><tr><td><p>d</p></td></tr></table>")),
              0);
    std::vector<std::pair<std::string, int32_t>> runs;
    for (const auto& piece : f.Document().pieces)
        if (piece->kind == EK_PIECE_TEXT)
            runs.emplace_back(U8(RunOf(*piece)->text.GetText()), piece->paragraph);
    // p and div count on; the paragraph in the list item keeps the list's number; hr counts; the table counts.
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, int32_t>>{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 5}}));
    for (const auto& piece : f.Document().pieces) {
        if (piece->kind == EK_PIECE_TEXT && RunOf(*piece)->text == u"c") {
            // The run carries the flag of the list around it although its direct parent is the
            // paragraph.
            EXPECT_EQ(piece->flags, EK_RUN_TEXT | EK_ELEMENT_UL);
        }
    }
}

// Attributes that carry style become generated class keys. In ".@CSSIN7_0" the 7 is the id given
// to Parse and the last number counts on through the page: the paragraph uses 0 and 1, for style
// and align, and the second div uses 2 for width and height together.
TEST(PageParserTest, InlineStyleKeys)
{
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<p id=\"n\" class=\"a b\" style=\"color: red\" align=\"center\">t</p>"
                           "<div class=\"\">u</div><div width=\"50\" height=\"50%\">v</div>"),
                      7),
              0);
    ASSERT_EQ(f.keys.size(), 4u);  // body, p, div, div
    std::vector<std::pair<std::string, int32_t>> got;
    // The order and the group of the keys are both checked: the id comes first, and the classes
    // fall between the two generated keys, in the order they are written.
    for (const EKSelectorKey& key : f.keys[1])
        got.emplace_back(U8(key.key.GetText()), key.group);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{
                       {"#n", 0}, {".@CSSIN7_0", 1}, {".a", 2}, {".b", 2}, {".@CSSIN7_1", 3}}));
    EXPECT_TRUE(f.keys[2].empty());
    ASSERT_EQ(f.keys[3].size(), 1u);
    EXPECT_EQ(U8(f.keys[3][0].key.GetText()), ".@CSSIN7_2");

    // Piece 0 belongs to body, so piece 1 is the paragraph's opening piece.
    const EKStyleRecord* style = f.Document().pieces[1]->style;
    ASSERT_TRUE(style && style->text && style->font);
    EXPECT_EQ(style->text->align, 3);
    EXPECT_EQ(style->font->color.red, 255);
    // Each block takes three pieces: the paragraph 1 to 3, the first div 4 to 6, so the sized div
    // opens at 7. A plain number gives unit 4, a percentage unit 6.
    const EKStyleRecord* sized = f.Document().pieces[7]->style;
    ASSERT_TRUE(sized && sized->box);
    EXPECT_EQ(sized->box->width.unit, 4);
    EXPECT_EQ(sized->box->width.value, 50);
    EXPECT_EQ(sized->box->height.unit, 6);
    // An anchor maps the id to the index of the piece that opens the element.
    EXPECT_EQ(f.Document().anchors.at(u"n"), 1);
}

// Each paragraph's alignment shows which sheet reached it: x from the style element gives 2, y
// from s.css gives 3, z from the imported i.css gives 4. Were t.css read, z could turn left. The
// rel and type values match whatever their case.
TEST(PageParserTest, HeadTitleStyleAndLinkedSheets)
{
    PageBook f;
    const std::string head = "<title>The  title</title><style>p.x { text-align: right }</style>"
                             "<link rel=\"StyleSheet\" type=\"TEXT/CSS\" href=\"s.css\"/>"
                             "<link rel=\"stylesheet\" href=\"t.css\"/>";
    ASSERT_EQ(f.Load({{"OEBPS/page.xhtml", Page("<p class=\"x\">a</p><p class=\"y\">b</p><p class=\"z\">c</p>", head)},
                      {"OEBPS/s.css", "@import \"i.css\"; .y { text-align: center }"},
                      {"OEBPS/i.css", ".z { text-align: justify }"},
                      {"OEBPS/t.css", ".z { text-align: left }"}}),
              0);
    ASSERT_EQ(f.ParseEntry(), 0);
    const EKPageDocument& d = f.Document();
    // The title keeps its two spaces; the collapsing applied to body text does not touch it.
    EXPECT_EQ(U8(d.title.GetText()), "The  title");
    std::vector<int32_t> aligns;
    for (const auto& piece : d.pieces)
        if (piece->kind == EK_PIECE_BLOCK)
            aligns.push_back(piece->style->text->align);
    EXPECT_EQ(aligns, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(f.Entry()->pageSheets.size(), 3u);  // the page, s.css, i.css (t.css has no type)
}

// The link reaches runs in nested elements, so "two" inside b is marked like its neighbours. An a
// element without href marks nothing. The stored href is already resolved against the page's
// folder and still contains the fragment, which is also kept on its own.
TEST(PageParserTest, LinksMarkEveryRunInside)
{
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<p>x<a href=\"other.xhtml#f\" target=\"_blank\">one <b>two</b> three</a>"
                           "<a>no link</a></p>")),
              0);
    std::vector<std::pair<std::string, int32_t>> runs;
    for (const auto& piece : f.Document().pieces) {
        if (piece->kind != EK_PIECE_TEXT)
            continue;
        const EKRunContent* run = RunOf(*piece);
        runs.emplace_back(U8(run->text.GetText()), piece->flags & EK_RUN_LINK);
        if (run->link) {
            EXPECT_EQ(U8(run->link->href.GetText()), "OEBPS/other.xhtml#f");
            EXPECT_EQ(run->link->target, 1);
            EXPECT_EQ(U8(run->link->fragment.GetText()), "f");
        }
    }
    EXPECT_EQ(runs, (std::vector<std::pair<std::string, int32_t>>{
                        {"x", 0}, {"one ", 8}, {"two", 8}, {" three", 8}, {"no link", 0}}));
}

// An image is recognised by src on img and by data on object; an img with data alone is passed
// over. The path "../img/c.png" leaves the OEBPS folder and becomes "img/c.png".
TEST(PageParserTest, ImagesAndObjects)
{
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<p>a<img/><img src=\"\"/><img data=\"x.png\"/>b<img src=\"../img/c.png\"/>"
                           "<object data=\"img/d.svg\">fallback</object><img src=\"../img/c.png\"/></p><p>z</p>")),
              0);
    const EKPageDocument& d = f.Document();
    std::vector<std::string> images;
    int32_t firstId = 0;
    for (const auto& piece : d.pieces) {
        if (piece->kind != EK_PIECE_IMAGE)
            continue;
        const EKImageRef* image = RunOf(*piece)->image.get();
        ASSERT_NE(image, nullptr);
        images.push_back(U8(image->path.GetText()));
        EXPECT_EQ(piece->flags & EK_RUN_IMAGE, EK_RUN_IMAGE);
        // The first and third images name the same file and must share an id, so three pieces lead
        // to two entries in the book's images.
        if (images.size() == 1) {
            firstId = image->imageId;
        } else if (images.size() == 3) {
            EXPECT_EQ(image->imageId, firstId);
        }
    }
    EXPECT_EQ(images, (std::vector<std::string>{"img/c.png", "OEBPS/img/d.svg", "img/c.png"}));
    // An img without a source makes no piece, though its end still ends the
    // run before it; the fallback text of the object joins the next text run.
    EXPECT_EQ(Texts(d), "[a][b][fallbackz]");
    EXPECT_EQ(f.book.manifest.Find(u"img/c.png")->kind, EK_MANIFEST_IMAGE);
    EXPECT_EQ(f.book.images.size(), 2u);
}

// Span values are read leniently: "3x" gives 3, while "0" and "x" fall back to 1. Numbers that are
// too large, even past the integer range, are cut to kMaxColspan and kMaxRowspan.
TEST(PageParserTest, TablesClearAndSpans)
{
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<table border=\"1\" cellpadding=\"5%\" frame=\"BOX\" rules=\"cols\">"
                           "<tr><td colspan=\"3x\">a</td><td colspan=\"0\" rowspan=\"x\">b</td>"
                           "<td colspan=\"2147483647\" rowspan=\"99999999999\">c</td><td>d</td></tr></table>"
                           "<table><caption x=\"1\">e</caption></table>"
                           "<p>f<br clear=\"both\"/>g<br clear=\"ALL\"/>h<br/></p>")),
              0);
    std::vector<std::pair<int32_t, int32_t>> spans;
    const EKTableRecord* table = nullptr;
    std::vector<int32_t> clears;
    int32_t tables = 0, bare = 0;
    for (const auto& piece : f.Document().pieces) {
        if (piece->kind == EK_PIECE_TABLE) {
            ++tables;
            if (!table)
                table = dynamic_cast<const EKTableRecord*>(piece->payload.get());
            else
                EXPECT_EQ(piece->payload, nullptr);
        }
        if (piece->kind == EK_PIECE_TABLE_PART) {
            if (const auto* cell = dynamic_cast<const EKCellRecord*>(piece->payload.get()))
                spans.emplace_back(cell->colspan, cell->rowspan);
            else
                ++bare;
        }
        if (piece->kind == EK_PIECE_BREAK) {
            const auto* clear = dynamic_cast<const EKClearRecord*>(piece->payload.get());
            // -1 marks a br without a record. An unknown clear value still makes one, holding 0,
            // as "both" shows, while "ALL" gives 3.
            clears.push_back(clear ? clear->clear : -1);
        }
    }
    EXPECT_EQ(tables, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->border.unit, 4);
    EXPECT_EQ(table->border.value, 1);
    EXPECT_EQ(table->cellpadding.unit, 6);
    EXPECT_EQ(table->cellpadding.value, 5);
    // An attribute that is not given leaves unit 0, which tells it apart from a given length.
    EXPECT_EQ(table->cellspacing.unit, 0);
    EXPECT_EQ(table->frame, 8);
    EXPECT_EQ(table->rules, 4);
    // tr and the last td have no attributes; caption carries no record.
    EXPECT_EQ(spans, (std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {1, 1}, {kMaxColspan, kMaxRowspan}}));
    EXPECT_EQ(bare, 3);
    EXPECT_EQ(clears, (std::vector<int32_t>{0, 3, -1}));
}

// A floating span is enclosed in 24 and 25, and a span displayed as a block gets 6 and 7 like a
// paragraph. The plain span and the u element add no pieces of their own, yet "d" and "e" remain
// separate runs.
TEST(PageParserTest, InlineFloatsAndBlocks)
{
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<p>a<span style=\"float: left\">b</span><span style=\"display: block\">c</span>"
                           "<span>d</span><u>e</u></p>")),
              0);
    EXPECT_EQ(Kinds(f.Document()), (std::vector<int32_t>{5, 6, 1, 24, 1, 25, 6, 1, 7, 1, 1, 7}));
    EXPECT_EQ(Texts(f.Document()), "[a][b][c][d][e]");
}

TEST(PageParserTest, PagesWithoutHeadOrWithBrokenXml)
{
    {
        // Without a head element the parse succeeds but the body gives no pieces.
        PageBook f;
        EXPECT_EQ(f.Parse("<html><body><p>a</p></body></html>"), 0);
        EXPECT_TRUE(f.Document().pieces.empty());
    }
    {
        // An error in the body keeps what was finished before it: "a" stays, "b" was still open at
        // the mismatched tag and is lost.
        PageBook f;
        EXPECT_EQ(f.Parse("<html><head><title>t</title></head><body><p>a</p><p>b</q></body></html>"), 0);
        EXPECT_EQ(Texts(f.Document()), "[a]");
    }
    {
        // The same kind of error inside the head has nothing to keep and is reported as a syntax
        // error.
        PageBook f;
        EXPECT_EQ(f.Parse("<html><head><title>t</titel></head><body/></html>"), EK_E_PAGE_SYNTAX);
    }
    {
        // Content after the closing html tag is ignored, and the parse still counts as a success.
        PageBook f;
        EXPECT_EQ(f.Parse(Page("<p>a</p>") + "<p>after</p>"), 0);
        EXPECT_EQ(Texts(f.Document()), "[a]");
    }
}

namespace {

// `utf8` in `charset`, converted by iconv; empty when iconv is missing or refuses.
std::string Encode(const std::string& utf8, const std::string& charset)
{
    int status = -1;
    // The page goes through '%s', so percent signs in it are not read as a format. The status is
    // that of iconv, the last command of the pipe.
    std::string out = RunCommand("printf '%s' " + Quote(utf8) + " | iconv -f UTF-8 -t " + charset, &status);
    return status == 0 ? out : std::string();
}

}  // namespace

// The XML declaration says utf-8 while the bytes are in another code page, so the text comes out
// right only if the meta element wins. It stands before the title, so the charset is known before
// the first character outside ASCII.
TEST(PageParserTest, MetaCharsetRestartsInItsCodePage)
{
    if (!HaveTool("iconv"))
        GTEST_SKIP() << "iconv is missing";
    const struct {
        const char* charset;  // as the meta element names it
        const char* iconvName;
        const char* text;
    } cases[] = {
        {"gbk", "GBK", "中文页"},
        {"GB2312", "GB2312", "简体"},
        {"big5", "BIG5", "繁體中文"},
        {"Shift_JIS", "SHIFT_JIS", "日本語のページ"},
        {"johab", "JOHAB", "한국어"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        const std::string head = std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
                                 c.charset + "\"/><title>" + c.text + "</title>" +
                                 "<meta content=\"charset=big5\"/>";
        const std::string page = Encode(Page(std::string("<p>") + c.text + "</p><p>b</p>", head), c.iconvName);
        ASSERT_FALSE(page.empty());
        PageBook f;
        ASSERT_EQ(f.Parse(page), 0);
        // The pieces come from the second pass only; its own meta elements change nothing.
        EXPECT_EQ(Texts(f.Document()), std::string("[") + c.text + "][b]");
        EXPECT_EQ(U8(f.Document().title.GetText()), c.text);
        // One list each for body and the two paragraphs: elements reported in both passes would
        // push this above three.
        EXPECT_EQ(f.keys.size(), 3u);
    }
}

// The frameset gives piece 12 and each frame piece 14, including the frame whose file is not in
// the book. Sizes keep their form: "20%" is unit 6, "*" unit 0, and a plain number here unit 2.
TEST(PageParserTest, FramesetsAndFrames)
{
    PageBook f;
    const std::string frames = "<?xml version=\"1.0\"?><html><head><title>f</title></head>"
                               "<frameset cols=\"20%, *\" rows=\"100,200\"><frame src=\"page.xhtml\"/>"
                               "<frame src=\"other.xhtml\"/><frame src=\"missing.xhtml\"/></frameset></html>";
    ASSERT_EQ(f.Load({{"OEBPS/page.xhtml", frames}, {"OEBPS/other.xhtml", Page("<p>o</p>")}}), 0);
    SpineEntry* entry = f.Entry();
    // The page names itself: the guard of the spine walk ends it.
    ASSERT_EQ(ParseSpineEntry(&f.book, entry), 0);
    const EKPageDocument& d = f.Document();
    ASSERT_EQ(Kinds(d), (std::vector<int32_t>{12, 14, 14, 14}));
    EXPECT_EQ(d.pieces[0]->tag, 35);
    EXPECT_EQ(d.pieces[1]->tag, 34);
    // The frameset and its frames each take a paragraph number, so the third frame has 4.
    EXPECT_EQ(d.pieces[3]->paragraph, 4);
    const auto* record = dynamic_cast<const EKFramesetRecord*>(d.pieces[0]->payload.get());
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->columns.size(), 2u);
    EXPECT_EQ(record->columns[0].unit, 6);
    EXPECT_EQ(record->columns[0].value, 20);
    EXPECT_EQ(record->columns[1].unit, 0);
    ASSERT_EQ(record->rows.size(), 2u);
    EXPECT_EQ(record->rows[0].unit, 2);
    EXPECT_EQ(record->rows[1].value, 200);
    SpineEntry* other = f.Entry(u"OEBPS/other.xhtml");
    EXPECT_EQ(other->state, 0);
    ASSERT_NE(other->document, nullptr);
    EXPECT_EQ(Texts(*other->document), "[o]");
    EXPECT_EQ(f.book.manifest.Find(u"OEBPS/other.xhtml")->kind, 5);
    EXPECT_EQ(entry->state, 0);
}

TEST(PageParserTest, DeepNestingIsBoundedAtTheDepthLimit)
{
    // 50,000 nested spans of alternating classes: chains (and so cache keys)
    // stop growing at the depth limit; deeper text joins the element there.
    constexpr int depth = 50000;
    std::string body;
    // A level needs 23 characters, 16 to open and 7 to close, so the buffer does not grow while
    // the page is built.
    body.reserve(depth * 40);
    for (int i = 0; i < depth; ++i)
        body += i % 2 ? "<span class=\"a\">" : "<span class=\"b\">";
    body += "deep";
    for (int i = 0; i < depth; ++i)
        body += "</span>";
    body += "<p>after</p>";
    PageBook f;
    ASSERT_EQ(f.Parse(Page(body, "<style>.a { color: red } .b { color: blue }</style>")), 0);
    // "after" standing alone shows that the 50,000 end tags were matched and the parser came back
    // to the level of body.
    EXPECT_EQ(Texts(f.Document()), "[deep][after]");
    EXPECT_EQ(f.keys.size(), kMaxElementDepth + 1);  // the depth limit's elements, then p
    std::size_t longest = 0;
    // A computed record's key grows with the chain of elements above it, so the longest key shows
    // how deep the chains went.
    for (const EKStyleRecord* record : f.book.styles.computed)
        longest = std::max(longest, record->key.size());
    EXPECT_LE(longest, kMaxElementDepth + 1);
}

// Expat holds back a token that spans many read blocks; the end of the page
// gives it back, so the text after a long comment (in the head or the body)
// is read. It was lost.
TEST(PageParserTest, TextAfterALongCommentIsRead)
{
    // 3 MiB in a single token, far more than a read block holds.
    const std::string comment = "<!--" + std::string(3u << 20, 'c') + "-->";
    for (const bool inHead : {true, false}) {
        SCOPED_TRACE(inHead);
        PageBook f;
        const std::string body = inHead ? "<p>one</p><p>two</p>" : "<p>one</p>" + comment + "<p>two</p>";
        ASSERT_EQ(f.Parse(Page(body, inHead ? comment : "")), 0);
        EXPECT_EQ(Texts(f.Document()), "[one][two]");
    }
    // A page cut short is still no syntax error.
    PageBook cut;
    EXPECT_EQ(cut.Parse("<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>kept</p><p>ha"), 0);
}

// The base goes before relative references; an absolute one stays as written.
TEST(PageParserTest, BaseHrefGoesBeforeRelativeReferences)
{
    // The base is itself relative to the page: "sub/" becomes "OEBPS/sub/", and "a.png" then gives
    // "OEBPS/sub/a.png". Images and links must follow the same rule.
    PageBook f;
    ASSERT_EQ(f.Parse(Page("<p><img src=\"a.png\"/><a href=\"b.xhtml\">l</a><a href=\"http://x.org/\">e</a></p>",
                           "<base href=\"sub/\"/>")),
              0);
    std::vector<std::string> references;
    for (const auto& piece : f.Document().pieces) {
        const EKRunContent* run = RunOf(*piece);
        // Block pieces have no run, so the pointer is checked before its image or link is read.
        if (run && run->image)
            references.push_back(U8(run->image->path.GetText()));
        if (run && run->link)
            references.push_back(U8(run->link->href.GetText()));
    }
    EXPECT_EQ(references, (std::vector<std::string>{"OEBPS/sub/a.png", "OEBPS/sub/b.xhtml", "http://x.org/"}));
}

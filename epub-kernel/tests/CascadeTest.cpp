// The style store: rule filing and joining, the cascade of MatchElementStyle
// and the built-in style sheet.
#include "StyleTestSupport.h"

#include "kernel/JOVBook.h"
#include "style/DefaultStyleSheet.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

// Elements of a page: built by the test, chained root first.
struct Page {
    std::vector<std::unique_ptr<EKElementRecord>> elements;

    EKElementRecord* Add(int32_t tag, std::initializer_list<std::pair<const char16_t*, int32_t>> keys = {})
    {
        auto element = std::make_unique<EKElementRecord>();
        element->tagId = tag;
        for (const auto& [key, group] : keys)
            element->selectorKeys.push_back(EKSelectorKey{CWideString(key), group});
        elements.push_back(std::move(element));
        return elements.back().get();
    }
};

std::string Colour(const EKStyleRecord* r)
{
    if (!r || !r->font || r->font->color.kind == 0)
        return "-";
    const EKColor& c = r->font->color;
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

const char* kRed = "255,0,0";
const char* kGreen = "0,128,0";
const char* kBlue = "0,0,255";

}  // namespace

TEST(CascadeTest, IdBeatsStyleAttributeBeatsClass)
{
    for (const char16_t* css : {u"#y {color: red} .x {color: blue}", u".x {color: blue} #y {color: red}"}) {
        StyleBook f;
        f.Parse(css);
        Page page;
        EKElementRecord* body = page.Add(14);
        EKElementRecord* p = page.Add(64, {{u"#y", 0}, {u".x", 2}});
        EXPECT_EQ(Colour(MatchElementStyle(&f.book, {body, p}, {1})), kRed) << U8(css);
    }
    StyleBook f;
    f.Parse(u"#y {color: red} .x {color: blue}");
    f.Parse(u".@CSSIN1_1 {color: green}", 5);
    Page page;
    EKElementRecord* withId = page.Add(64, {{u"#y", 0}, {u".@CSSIN1_1", 1}, {u".x", 2}});
    EKElementRecord* noId = page.Add(64, {{u".@CSSIN1_1", 1}, {u".x", 2}});
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {withId}, {1, 5})), kRed);
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {noId}, {1, 5})), kGreen);
}

TEST(CascadeTest, RepeatedSelectorsJoinTheirFirstRule)
{
    StyleBook f;
    f.Parse(u"p {color: red} p {color: blue} p {font-weight: bold}");
    ASSERT_EQ(f.book.styles.tags[64].size(), 1u);
    const EKStyleRule& rule = *f.book.styles.tags[64][0];
    EXPECT_EQ(rule.order, 0);
    EXPECT_EQ(Colour(rule.block), kBlue);
    EXPECT_EQ(rule.block->font->weight, 700);
    EXPECT_EQ(rule.block->key, std::vector<int32_t>{rule.block->id});
    EXPECT_EQ(f.book.styles.idMap.at(rule.block->id), rule.block);

    StyleBook g;
    g.Parse(u".a {color: red} .b {color: green} .a {color: blue}");
    Page page;
    EKElementRecord* p = page.Add(64, {{u".a", 2}, {u".b", 2}});
    EXPECT_EQ(Colour(MatchElementStyle(&g.book, {p}, {1})), kGreen);
}

TEST(CascadeTest, SelectorListsFileOneRulePerSelector)
{
    StyleBook f;
    f.Parse(u"h1, p.x, .y, * {color: red}");
    EXPECT_EQ(f.book.styles.tags[37].size(), 1u);
    EXPECT_EQ(f.book.styles.keys[CWideString(u".x")].byTag[64].size(), 1u);
    EXPECT_EQ(f.book.styles.keys[CWideString(u".y")].general.size(), 1u);
    ASSERT_EQ(f.book.styles.universal.size(), 1u);
    const EKStyleRecord* first = f.book.styles.tags[37][0]->block;
    const EKStyleRecord* last = f.book.styles.universal[0]->block;
    EXPECT_NE(first, last);
    EXPECT_NE(first->id, last->id);
    EXPECT_EQ(Colour(last), kRed);
}

TEST(CascadeTest, AncestorAndSiblingSteps)
{
    StyleBook f;
    f.Parse(u"div p {color: red} div > p {font-weight: bold} h1 + p {font-style: italic} "
            u"h1 ~ p {font-variant: small-caps}");
    // Steps with other combinators are other rules: none joins the one before it.
    EXPECT_EQ(f.book.styles.tags[64].size(), 4u);
    Page page;
    EKElementRecord* body = page.Add(14);
    EKElementRecord* div = page.Add(27);
    EKElementRecord* section = page.Add(13);
    EKElementRecord* h1 = page.Add(37);
    EKElementRecord* p = page.Add(64);
    // p in blockquote in div: the descendant rule only.
    const EKStyleRecord* grand = MatchElementStyle(&f.book, {body, div, section, p}, {1});
    EXPECT_EQ(Colour(grand), kRed);
    EXPECT_EQ(grand->font->weight, 0);
    // p directly in div: both.
    EXPECT_EQ(MatchElementStyle(&f.book, {body, div, p}, {1})->font->weight, 700);
    // p right after h1: both sibling rules.
    section->closedChildren = {h1};
    const EKStyleRecord* adjacent = MatchElementStyle(&f.book, {body, section, p}, {1});
    EXPECT_EQ(adjacent->font->style, 2);
    EXPECT_EQ(adjacent->font->variant, 2);
    // h1, then a div, then p: the general sibling rule only.
    section->closedChildren = {h1, page.Add(27)};
    const EKStyleRecord* general = MatchElementStyle(&f.book, {body, section, p}, {1});
    EXPECT_EQ(general->font->style, 0);
    EXPECT_EQ(general->font->variant, 2);
    // A chain of one never matches a rule with steps.
    EXPECT_EQ(MatchElementStyle(&f.book, {p}, {1}), EmptyStyle());
}

TEST(CascadeTest, NearerAncestorsAndMoreStepsWin)
{
    StyleBook f;
    // The ancestor of the last step decides first (div p beats body p), then the number of steps.
    f.Parse(u"div p {color: red} body p {color: blue} body div span {color: green} body span {color: blue}");
    Page page;
    EKElementRecord* body = page.Add(14);
    EKElementRecord* div = page.Add(27);
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {body, div, page.Add(64)}, {1})), kRed);
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {body, div, page.Add(73)}, {1})), kGreen);
}

TEST(CascadeTest, SheetOrderAndScope)
{
    StyleBook f;
    bool created = false;
    EKStyleSheet* a = RegisterStyleSheet(&f.book, CWideString(u"a.css"), &created);
    EKStyleSheet* b = RegisterStyleSheet(&f.book, CWideString(u"b.css"), &created);
    EXPECT_EQ(RegisterStyleSheet(&f.book, CWideString(u"a.css"), &created), a);
    EXPECT_FALSE(created);
    f.Parse(u"p {color: red}", a->id);
    f.Parse(u"p {color: blue}", b->id);
    f.Parse(u"q {color: green} p {color: green}", 0);  // the built-in scope
    Page page;
    EKElementRecord* p = page.Add(64);
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {p}, {a->id, b->id})), kBlue);
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {p}, {b->id, a->id})), kRed);
    // The built-in sheet loses to every listed sheet and applies without being listed.
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {p}, {a->id})), kRed);
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {p}, {})), kGreen);
    // A sheet read for another page does not apply.
    EXPECT_EQ(Colour(MatchElementStyle(&f.book, {page.Add(67)}, {b->id})), kGreen);
    EXPECT_EQ(MatchElementStyle(&f.book, {page.Add(73)}, {a->id, b->id}), EmptyStyle());
}

// Five levels of imports, each sheet listed once at its first place; sheets that
// import each other hundreds of times do not multiply the list.
TEST(CascadeTest, SheetScopes)
{
    StyleBook f;
    std::vector<EKStyleSheet*> chain;
    for (const char16_t* name : {u"0", u"1", u"2", u"3", u"4", u"5", u"6"})
        chain.push_back(RegisterStyleSheet(&f.book, CWideString(name), nullptr));
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        chain[i]->imports.push_back(chain[i + 1]);
    chain[1]->imports.push_back(chain[6]);
    std::vector<int32_t> ids;
    CollectSheetScope(chain[0], ids, 0);
    std::vector<int32_t> expected;
    for (std::size_t i = 0; i < 6; ++i)
        expected.push_back(chain[i]->id);
    expected.push_back(chain[6]->id);  // through sheet 1; its place below sheet 5 lies too deep
    EXPECT_EQ(ids, expected);

    EKStyleSheet* loop = RegisterStyleSheet(&f.book, CWideString(u"loop.css"), nullptr);
    for (int i = 0; i < 1000; ++i)
        loop->imports.push_back(loop);
    ids.clear();
    CollectSheetScope(loop, ids, 0);
    EXPECT_EQ(ids, std::vector<int32_t>{loop->id});
}

TEST(CascadeTest, MatchedStylesAreCachedByTheirBlocks)
{
    StyleBook f;
    f.Parse(u"p {color: red} .x {font-weight: bold}");
    Page page;
    EKElementRecord* first = page.Add(64, {{u".x", 2}});
    EKElementRecord* second = page.Add(64, {{u".x", 2}});
    const EKStyleRecord* one = MatchElementStyle(&f.book, {first}, {1});
    EXPECT_EQ(MatchElementStyle(&f.book, {second}, {1}), one);
    EXPECT_EQ(one->key.size(), 2u);
    EXPECT_EQ(Colour(one), kRed);
    EXPECT_EQ(one->font->weight, 700);
    // One rule: its own block.
    EXPECT_EQ(MatchElementStyle(&f.book, {page.Add(64)}, {1}), f.book.styles.tags[64][0]->block);
    EXPECT_EQ(MatchElementStyle(&f.book, {}, {1}), EmptyStyle());
    EXPECT_EQ(MatchElementStyle(&f.book, {nullptr}, {1}), EmptyStyle());
}

TEST(CascadeTest, DefaultSheetBlocksAndJoins)
{
    StyleBook f;
    std::vector<int32_t> orders;
    f.book.styleParser->onRule = [&orders](const EKParsedRule& rule) { orders.push_back(rule.order); };
    CWideString text;
    LoadDefaultStyleText(text);
    ASSERT_EQ(f.book.styleParser->ParseStyleText(&f.book, text.GetText(), CWideString(kDefaultSheetName), 0), 0);
    ASSERT_EQ(orders.size(), 40u);
    for (int32_t i = 0; i < 40; ++i)
        EXPECT_EQ(orders[static_cast<std::size_t>(i)], i);
    auto only = [&f](int32_t tag) -> const EKStyleRule& {
        EXPECT_EQ(f.book.styles.tags[tag].size(), 1u) << tag;
        return *f.book.styles.tags[tag].front();
    };
    const EKStyleRule& table = only(79);  // orders 1 and 27
    EXPECT_EQ(table.order, 1);
    EXPECT_EQ(table.sheetId, 0);
    EXPECT_EQ(table.block->box->display, 9);
    EXPECT_EQ(table.block->table->spacingX.unit, 4);
    EXPECT_EQ(table.block->table->spacingY.value, 2);
    const EKStyleRule& th = only(84);  // orders 8, 10 and 29
    EXPECT_EQ(th.order, 8);
    EXPECT_EQ(th.block->box->display, 17);
    EXPECT_EQ(th.block->font->weight, 900);
    EXPECT_EQ(th.block->text->align, 3);
    EXPECT_EQ(th.block->box->verticalAlign, -1);  // inherit is no vertical-align word
    ASSERT_EQ(f.book.styles.tags[61].size(), 3u);  // ol, and "ul ol" and "ol ol" of order 34
    const EKStyleRule& ol = *f.book.styles.tags[61].front();  // orders 16, 32 and 33
    EXPECT_EQ(ol.order, 16);
    EXPECT_EQ(ol.block->margin->top.value, 1.12);
    EXPECT_EQ(ol.block->margin->left.unit, 4);
    EXPECT_EQ(ol.block->margin->left.value, 40);
    EXPECT_EQ(ol.block->margin->right.unit, 2);
    EXPECT_EQ(ol.block->list->type, 5);
    EXPECT_EQ(only(17).block->text->align, 3);  // caption: 9 and 11
    EXPECT_EQ(only(40).block->font->weight, 700);  // h4: 16 and 19
    EXPECT_EQ(only(53).block->box->display, 5);    // list-item reads
    EXPECT_EQ(only(48).block->box->display, 4);    // inline-block reads
    EXPECT_EQ(only(87).block->box->display, 14);   // table-row reads
    EXPECT_EQ(only(72).block->font->size.unit, 3); // smaller
    EXPECT_NEAR(only(72).block->font->size.value, 1 / 1.2, 1e-12);
    EXPECT_EQ(only(43).block->border->bottom.style, 9);  // hr: 1px inset on every side
    EXPECT_EQ(only(20).block->font->families.at(0), CWideString(u"monospace"));  // code
    // ul: order 16 plain, and "ol ul" and "ul ul" of order 34 with one ancestor step each.
    EXPECT_EQ(f.book.styles.tags[90].size(), 3u);

    Page page;
    EKElementRecord* body = page.Add(14);
    EKElementRecord* ol2 = page.Add(61);
    const EKStyleRecord* ul = MatchElementStyle(&f.book, {body, ol2, page.Add(90)}, {});
    EXPECT_EQ(ul->margin->top.unit, 2);
    EXPECT_EQ(ul->margin->bottom.value, 0);
    EXPECT_EQ(ul->margin->left.value, 40);
    const EKStyleRecord* p = MatchElementStyle(&f.book, {body, page.Add(53), page.Add(64)}, {});
    EXPECT_EQ(p->box, nullptr);
    EXPECT_EQ(p->margin->top.value, 1.12);
    const EKStyleRecord* h1 = MatchElementStyle(&f.book, {body, page.Add(37)}, {});
    EXPECT_EQ(h1->font->size.unit, 3);
    EXPECT_EQ(h1->font->size.value, 2);
    EXPECT_EQ(h1->font->weight, 700);
    const EKStyleRecord* a = MatchElementStyle(&f.book, {body, page.Add(2)}, {});
    EXPECT_EQ(a->text->decoration, 1);
    EXPECT_EQ(Colour(a), kBlue);

    // A book sheet wins over the built-in one whatever its order.
    f.Parse(u"h1 {font-weight: normal}", 9);
    EXPECT_EQ(MatchElementStyle(&f.book, {body, page.Add(37)}, {9})->font->weight, 400);
}

TEST(CascadeTest, LoadParsesTheBuiltInSheet)
{
    if (BooksFolder().empty())
        GTEST_SKIP() << "python3-lxml is needed";
    KernelScope kernel;
    BookPtr book = OpenBook(Book("valid_book.epub"));
    ASSERT_TRUE(book);
    ASSERT_EQ(book->Load(nullptr, nullptr), 0);
    EKBookModel* model = static_cast<CJOVBook*>(book.get())->Model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->styles.tags.count(79), 1u);
    EXPECT_EQ(model->styles.tags[79].front()->sheetId, 0);
    EXPECT_EQ(model->styles.idMap.size(), 60u);
}

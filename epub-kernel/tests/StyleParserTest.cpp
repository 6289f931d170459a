// The CSS text parser: tokenizer, selectors, at-rules, decoding of sheet
// files and the codes of its two entries.
#include "StyleTestSupport.h"

#include "../fuzz/StoredArchive.h"

#include "kernel/KernelCodes.h"
#include "style/StyleParser.h"
#include "style/Vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace epubtest;

namespace {

// What the parser told of its rules: one line per rule and selector, one per
// known declaration.
struct Recorder {
    // The callback captures `this`, so a recorder must stay where it was built and outlive the
    // last parse of the book. It must also be in place before Parse, because rules are only seen
    // while they are being parsed.
    explicit Recorder(StyleBook& f)
    {
        f.book.styleParser->onRule = [this](const EKParsedRule& rule) {
            // Returns before the order number is written. In the tokenizer table the rule after an
            // @font-face is still "rule 0", so a font-face takes no number of its own.
            if (rule.fontFace) {
                lines.push_back("@font-face");
                return;
            }
            std::string line = "rule " + std::to_string(rule.order) + ":";
            for (const EKSelector& s : rule.selectors) {
                // A selector is stored from its right end: first the subject's tag number and key,
                // then the steps outwards, each led by its combinator. "div ~ p + span" thus
                // prints as [73 +64 ~27]. The descendant combinator is itself a space, which is
                // why "h1 p" shows two of them in [64  37].
                line += " [" + std::to_string(s.tag) + U8(s.key.GetText());
                for (const EKSelectorStep& step : s.ancestors)
                    line += " " + std::string(1, static_cast<char>(step.combinator)) + std::to_string(step.tag) +
                            U8(step.key.GetText());
                line += "]";
            }
            for (const EKDeclarationSlot& slot : rule.declarations) {
                int32_t id = 0;
                // The lookup only filters; the id it finds is not used. A name missing from the
                // property words leaves no trace, so "p {zoom: 2}" gives a bare "rule 0: [64]".
                // The name is printed as the sheet spells it, hence COLOR=red for a property
                // matched regardless of case.
                if (LookupCssWord(slot.name, EK_CSS_PROPERTIES, &id))
                    line += " " + U8(std::u16string(slot.name.begin, slot.name.end).c_str()) + "=" +
                            U8(std::u16string(slot.value.begin, slot.value.end).c_str());
            }
            lines.push_back(line);
        };
    }
    std::vector<std::string> lines;
};

// Each call builds a new StyleBook, so rule numbers restart at 0 and no case sees the rules of
// another. The code must be 0 even for broken CSS: damage shows in the list of lines, not in the
// return value.
std::vector<std::string> Rules(const std::u16string& css)
{
    StyleBook f;
    Recorder recorder(f);
    EXPECT_EQ(f.Parse(css), 0);
    return recorder.lines;
}

using Lines = std::vector<std::string>;

}  // namespace

// The numbers are the tags of the vocabulary: 64 is p, 37 h1, 38 h2, 67 q, 73 span, 27 div, and 0
// stands for a selector that names no element. Tag 1 is what a:hover and p:first-child turn into,
// while a:link stays an ordinary a with tag 2.
TEST(StyleParserTest, Tokenizer)
{
    const struct {
        const char16_t* css;
        // The lines expected from Recorder, in source order. A value is compared without the
        // spaces around it, without comments and without "!important".
        Lines rules;
    } cases[] = {
        {u"p { color: red ; }", {"rule 0: [64] color=red"}},
        {u"p { color: red !important; font-weight: bold }", {"rule 0: [64] color=red font-weight=bold"}},
        {u"h1, h2 > p.x, *.y { color: red }", {"rule 0: [37] [64.x >38] [0.y] color=red"}},
        {u"a:link {color:red} a:hover {color:blue}", {"rule 0: [2] color=red", "rule 1: [1] color=blue"}},
        {u"div  ~  p + span {color:red}", {"rule 0: [73 +64 ~27] color=red"}},
        {u"> p {color:red}", {"rule 0: [64] color=red"}},
        {u"p {color:red} trailing", {"rule 0: [64] color=red"}},
        {u"p {zoom: 2} q {color: red}", {"rule 0: [64]", "rule 1: [67] color=red"}},
        {u"p { color: red; } } q { color: blue }", {"rule 0: [64] color=red", "rule 1: [67] color=blue"}},
        {u"p { x { color: red } q { color: blue }", {"rule 0: [67] color=blue"}},
        {u"p:first-child, #n.a.b {color:red}", {"rule 0: [1] [0#n.a.b] color=red"}},
        {u"P.Note {COLOR: red}", {"rule 0: [64.Note] COLOR=red"}},
        // Comments and white space never cut a selector.
        {u"h1 /* note */ { color: red }", {"rule 0: [37] color=red"}},
        {u"h1/**/p, div\n\tp {color:red}", {"rule 0: [64  37] [64  27] color=red"}},
        {u"p { color: /* c */ red }", {"rule 0: [64] color=red"}},
        {u"p { color: red } /* open", {"rule 0: [64] color=red"}},
        {u"/*/ p {color:red} */ q {color:blue}", {"rule 0: [67] color=blue"}},
        // @font-face rules are no rule blocks.
        {u"@font-face { font-family: x; src: url(x.ttf) } p {color:red}", {"@font-face", "rule 0: [64] color=red"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules(c.css), c.rules) << U8(c.css);
}

// Rule numbers run on through a @media block that is read: p and q inside take 0 and 1, and s
// after it takes 2. A skipped block uses up none, so there s is rule 0.
TEST(StyleParserTest, AtRules)
{
    // A list of media applies as soon as one entry fits, in any letter case, as "print, ALL"
    // shows; a query with a condition does not fit even when it names the screen. Skipping has to
    // count braces, or the @page nested in the print block would end it too early. An unfinished
    // "@media print" gives no rules and still code 0. @page arrives as a normal rule with tag 1
    // and takes a number.
    const struct {
        const char16_t* css;
        Lines rules;
    } cases[] = {
        // At-rules are recognised after white space: the line break does not hide @import.
        {u"@charset \"utf-8\";\n@import url(a.css);\np { color: red }\nq { color: blue }",
         {"rule 0: [64] color=red", "rule 1: [67] color=blue"}},
        {u"@namespace svg url(http://www.w3.org/2000/svg);\n  p{color:red}", {"rule 0: [64] color=red"}},
        // @media for the screen is read as its rules, any other media is skipped whole.
        {u"@media screen { p { color: red } q { color: blue } } s { color: green }",
         {"rule 0: [64] color=red", "rule 1: [67] color=blue", "rule 2: [68] color=green"}},
        {u"@media { p { color: red } }", {"rule 0: [64] color=red"}},
        {u"@media print, ALL { p { color: red } }", {"rule 0: [64] color=red"}},
        {u"@media print { p { color: red } q { color: blue } } s { color: green }", {"rule 0: [68] color=green"}},
        {u"@media screen and (min-width: 10em) { p { color: red } } s { color: green }",
         {"rule 0: [68] color=green"}},
        {u"@media print { p { x: y; } @page { margin: 0 } }\nq { color: blue }", {"rule 0: [67] color=blue"}},
        {u"@media print", {}},
        {u"@page { margin: 1cm } p {color:red}", {"rule 0: [1] margin=1cm", "rule 1: [64] color=red"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rules(c.css), c.rules) << U8(c.css);
}

TEST(StyleParserTest, StyleTextCodes)
{
    StyleBook f;
    CWideString base(u"a.xhtml");
    // The three kinds of missing input have three codes: a null book is an argument error, null
    // text is EK_E_BROKEN and text of length zero is EK_E_STYLE_EMPTY.
    EXPECT_EQ(f.book.styleParser->ParseStyleText(nullptr, u"p{}", base, 1), EK_E_STYLE_ARGUMENT);
    EXPECT_EQ(f.book.styleParser->ParseStyleText(&f.book, nullptr, base, 1), EK_E_BROKEN);
    EXPECT_EQ(f.book.styleParser->ParseStyleText(&f.book, u"", base, 1), EK_E_STYLE_EMPTY);
    // A sheet with nothing but an @import is not empty: it parses with EK_OK although it yields no
    // rule.
    EXPECT_EQ(f.book.styleParser->ParseStyleText(&f.book, u"@import \"b.css\";", base, 1), EK_OK);
    // The text entry leaves the imported b.css unregistered. Only ParseStyleSheet, which is given
    // a queue, adds sheets this way in these tests.
    EXPECT_TRUE(f.book.styles.sheets.empty());
}

// The byte order mark picks the encoding and is not part of the text; without a mark the bytes are
// read as UTF-8. After FF FE the bytes 34 6C make U+6C34, low byte first. An odd byte at the end
// of UTF-16 is dropped, and a byte that is invalid in UTF-8 becomes U+FFFD.
TEST(StyleParserTest, DecodingSheetFiles)
{
    const struct {
        // Rows with NUL bytes pass their length, since a string built from the bare literal would
        // stop at the first NUL.
        std::string bytes;
        const char16_t* text;  // null: not decoded
    } cases[] = {
        {"p{}", u"p{}"},
        {"\xEF\xBB\xBFp{}", u"p{}"},
        {std::string("\xFF\xFEp\0{\0}\0", 8), u"p{}"},
        {std::string("\xFE\xFF\0p\0{\0}", 8), u"p{}"},
        {std::string("\xFF\xFE\x34\x6C", 4), u"\u6C34"},
        {std::string("\xFF\xFEp\0{", 5), u"p"},
        {"\xFF\xFE", u""},
        {"a\xFFz", u"a\uFFFDz"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        // A file holding just a mark also counts as decoded, with empty text.
        EXPECT_TRUE(DecodeStyleSheet(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), text));
        EXPECT_EQ(text, c.text);
    }
}

// Sheet files through the container: marks, @import and the codes.
TEST(StyleParserTest, SheetFiles)
{
    StyleBook f;
    std::string zip;
    auto add = [&zip](const std::string& name, const std::string& data) { storedzip::AppendEntry(zip, name, data); };
    // The @import stands between two rules on purpose: it must be followed there as well, and h2
    // after it must survive.
    add("OEBPS/utf8.css", "\xEF\xBB\xBFh1 { color: red }\n@import \"sub/b.css\";\nh2 { color: blue }");
    std::string utf16("\xFF\xFE");
    // Widens ASCII to UTF-16, low byte first. The braces matter: std::string(c, '\0') would mean c
    // copies of NUL instead of the two bytes.
    for (char c : std::string("p{color:red}"))
        utf16 += std::string{c, '\0'};
    add("OEBPS/utf16.css", utf16);
    // Imports its own importer, which makes the cycle that the scope check below walks through.
    add("OEBPS/sub/b.css", "@import url(../utf8.css); q { color: green }");
    add("OEBPS/empty.css", "");
    add("OEBPS/nul.css", std::string("\0p{}", 4));
    IEosStream* archive = storedzip::ArchiveStream(zip);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(f.book.container->ReadDirectory(archive), 0);
    COCFContainer* container = f.book.container.get();
    CJOVPageStyleParser& parser = *f.book.styleParser;

    bool created = false;
    EKStyleSheet* first = RegisterStyleSheet(&f.book, CWideString(u"OEBPS/utf8.css"), &created);
    ASSERT_TRUE(first && created);
    // Receives the sheets that an import has newly registered. ParseStyleSheet does not descend
    // into them; the caller parses each one, as is done with queue[0] below.
    std::vector<EKStyleSheet*> queue;
    EXPECT_EQ(parser.ParseStyleSheet(container, first, &f.book, &queue), 0);
    EXPECT_TRUE(first->loaded);
    ASSERT_EQ(queue.size(), 1u);
    // The import is resolved against the folder of the importing sheet, not the root of the
    // archive.
    EXPECT_TRUE(queue[0]->name == u"OEBPS/sub/b.css");
    ASSERT_EQ(first->imports.size(), 1u);
    // The mark is gone: h1 names the element, and the rule after @import is kept.
    EXPECT_EQ(f.book.styles.tags.count(37), 1u);
    EXPECT_EQ(f.book.styles.tags.count(38), 1u);

    // A second list, so that what this parse adds is not mixed with the entry from the first.
    std::vector<EKStyleSheet*> again;
    EXPECT_EQ(parser.ParseStyleSheet(container, queue[0], &f.book, &again), 0);
    EXPECT_TRUE(again.empty());  // utf8.css is known already
    // The link is recorded even though nothing was queued. Without it the scope of b.css would
    // lack the rules of utf8.css.
    ASSERT_EQ(queue[0]->imports.size(), 1u);
    EXPECT_EQ(queue[0]->imports[0], first);
    std::vector<int32_t> scope;
    CollectSheetScope(first, scope, 0);
    EXPECT_EQ(scope, (std::vector<int32_t>{first->id, queue[0]->id}));  // the cycle lists each sheet once

    // A file of zero bytes fails in decoding. One that starts with NUL does decode, but its text
    // ends before the first character and so counts as empty.
    const struct {
        const char16_t* name;
        int32_t code;
    } files[] = {
        {u"OEBPS/utf16.css", 0}, {u"OEBPS/missing.css", EK_E_STYLE_READ}, {u"OEBPS/empty.css", EK_E_STYLE_DECODE},
        {u"OEBPS/nul.css", EK_E_STYLE_EMPTY},
    };
    for (const auto& file : files) {
        EKStyleSheet* sheet = RegisterStyleSheet(&f.book, CWideString(file.name), nullptr);
        EXPECT_EQ(parser.ParseStyleSheet(container, sheet, &f.book, &queue), file.code) << U8(file.name);
        // `loaded` means that the sheet was tried, not that it succeeded: it is set after a failed
        // read too.
        EXPECT_TRUE(sheet->loaded);
    }
    EXPECT_EQ(f.book.styles.tags.count(64), 1u);  // the UTF-16 sheet with an ASCII first character
    // The name is already registered, so this fetches a valid sheet. Each call below then has
    // exactly one null argument, and the code can be put down to it.
    EKStyleSheet* sheet = RegisterStyleSheet(&f.book, CWideString(u"OEBPS/utf16.css"), nullptr);
    EXPECT_EQ(parser.ParseStyleSheet(nullptr, sheet, &f.book, &queue), EK_E_STYLE_ARGUMENT);
    EXPECT_EQ(parser.ParseStyleSheet(container, nullptr, &f.book, &queue), EK_E_STYLE_ARGUMENT);
    EXPECT_EQ(parser.ParseStyleSheet(container, sheet, nullptr, &queue), EK_E_STYLE_ARGUMENT);
}

TEST(StyleParserTest, UrlReferences)
{
    StyleBook f;
    ManifestItem* manifest = f.book.manifest.Add(CWideString(u"OEBPS/images/a.png"));
    const CWideString base(u"OEBPS/css/style.css");
    const EKUrlContext context{&f.book, &base};
    // Double quotes and the spaces inside the parentheses are removed. Single quotes remain part
    // of the path, so its first segment is '.. with the quote, which does not climb out of the css
    // folder.
    const std::u16string value(u"url(\"../images/a.png\") url('../images/a.png') url( ../x.png )");
    std::vector<CWideString> paths;
    std::vector<ManifestItem*> items;
    // The range is half open and points into `value`, which has to stay alive during the call. The
    // 6 is the kind given to every manifest item found, and it is read back from `manifest` at the
    // end.
    ExtractUrls(context, EKCharRange{value.data(), value.data() + value.size()}, 6, &paths, &items);
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_TRUE(paths[0] == u"OEBPS/images/a.png");
    EXPECT_TRUE(paths[1] == u"OEBPS/css/'../images/a.png'");
    EXPECT_TRUE(paths[2] == u"OEBPS/x.png");
    // All three paths are reported, but only the first names a manifest entry, so the two lists do
    // not run in parallel.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], manifest);
    EXPECT_EQ(manifest->kind, 6);
}

// The merge and split pages' rules that need no file: the row order, the
// "Meld" text, the page cells and the renumbering of split ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConvertRules.h"
#include "ListSort.h"
#include "MeldRules.h"
#include "SplitRules.h"

namespace {

// Narrows unit by unit, which is right for ASCII alone; it serves the failure messages.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Leading numbers decide first: "10.pdf" comes after "9.pdf" although '1' is below '9' as text.
// When one side reads as 0, whether from a real 0, letters or empty text, the whole texts are
// compared by code unit. Descending order is the exact negative, so equal rows stay 0 both ways.
TEST(ListSort, NumbersCompareAsUnsignedAndEverythingElseByCodeUnit)
{
    struct Case {
        std::u16string a, b;
        int ascending;
    };
    const std::vector<Case> cases = {
        {u"2", u"10", -1},           // numbers
        {u"10.pdf", u"9.pdf", 1},
        {u"9.pdf", u"9.pdf", 0},
        {u"0", u"10", -1},           // a 0 falls back to text order
        {u"10", u"2", 1},
        {u"10", u"a2", -1},          // letters read as 0: "1" before "a"
        {u"a.pdf", u"B.pdf", 1},     // by code unit: 'B' < 'a'
        {u"abc", u"abd", -1},
        {u"-1", u"5", 1},            // a negative number is a large unsigned one
        {u"  7x", u"\t12", -1},      // blanks and tabs before the number
        {u"", u"a", -1},
        {u"", u"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareListRowTexts(c.a, c.b, true), c.ascending) << Narrow(c.a) << " / " << Narrow(c.b);
        EXPECT_EQ(CompareListRowTexts(c.a, c.b, false), -c.ascending) << Narrow(c.a) << " / " << Narrow(c.b);
    }
}

TEST(ListSort, RowsAreFoundByTheirItemDataAndTheLastRowOfAKeyCounts)
{
    // Key 4 appears twice, as happens when two rows carry the same item data; the later row,
    // "c.pdf", is the one meant.
    const std::vector<std::pair<intptr_t, std::u16string>> rows = {
        {4, u"b.pdf"}, {7, u"a.pdf"}, {4, u"c.pdf"}};
    EXPECT_EQ(CompareListRows(4, 7, rows, true), 1);   // c.pdf against a.pdf
    EXPECT_EQ(CompareListRows(7, 4, rows, false), 1);
    // Key 9 has no row and is compared as empty text, which sorts before "a.pdf".
    EXPECT_EQ(CompareListRows(9, 7, rows, true), -1);  // no row: the empty text
}

struct MeldCase {
    const char* name;
    std::u16string text;
    std::vector<std::u16string> paths;
};

// After the word come pairs of a length and a path, parted by blanks. The length alone says where
// a path ends, which is why "10 /a b/c d.j" keeps both of its blanks: the path is exactly 10 units
// long. A length that is negative, not a number or larger than the rest ends the reading, and the
// paths read before it are kept.
TEST(MeldRules, CommandTextsAreReadItemByItem)
{
    // 259 units is the longest path accepted. One of 260 is left out, but its length is still used
    // to step over it, so the item behind it is read correctly.
    const std::u16string p259(259, u'p');
    const std::u16string p260(260, u'q');
    const std::vector<MeldCase> cases = {
        {"two paths", u"Meld 12 C:\\a b\\c.pdf 8 D:\\x.txt", {u"C:\\a b\\c.pdf", u"D:\\x.txt"}},
        {"blank after the last path", u"Meld 8 /i/a.png 9 /i/b.jpeg ", {u"/i/a.png", u"/i/b.jpeg"}},
        {"paths with blanks", u"Meld 10 /a b/c d.j 3 x y", {u"/a b/c d.j", u"x y"}},
        {"another word", u"Convert 8 /i/a.png", {}},
        {"the word only", u"Meld", {}},
        {"the word as a prefix", u"Melding 8 /i/a.png", {}},
        {"longest path", u"Meld 259 " + p259, {p259}},
        {"a path of 260 is skipped", u"Meld 260 " + p260 + u" 8 /i/a.png", {u"/i/a.png"}},
        {"a zero length is skipped", u"Meld 0  8 /i/a.png", {u"/i/a.png"}},
        {"past the end", u"Meld 8 /i/a.png 30 /i/b.png", {u"/i/a.png"}},
        {"a huge length", u"Meld 8 /i/a.png 99999999999999999999 x", {u"/i/a.png"}},
        {"a negative length", u"Meld -8 /i/a.png", {}},
        {"no number", u"Meld x /i/a.png", {}},
        {"no separator after the path", u"Meld 4 /i/a.png", {u"/i/a"}},
        {"a number without a path", u"Meld 8", {}},
    };
    for (const MeldCase& c : cases)
        EXPECT_EQ(ReadMeldCommand(c.text), c.paths) << c.name;
}

TEST(MeldRules, TheOutputOfACommandTextReplacesOnlyTheFileNamesExtension)
{
    // The page suggests the derived target of the last row's path.
    EXPECT_EQ(DerivedTarget(u"D:\\x.txt"), u"D:\\x.quir");
    // The dot in the folder "b.c" must not be taken for the start of an extension; the file has
    // none, so ".quir" is added to the end.
    EXPECT_EQ(DerivedTarget(u"/a/b.c/file"), u"/a/b.c/file.quir");
    EXPECT_EQ(MeldSuggestedSaveName(u"book.pdf"), u"book.quir");
    EXPECT_EQ(MeldSuggestedSaveName(u"book"), u"quir");
    EXPECT_EQ(MeldSuggestedSaveName(u"a.b.tif"), u"a.b.quir");
}

// A start page is kept between 1 and 1000000 and not above the row's end, unless that end is -1,
// which means open. An end page below zero becomes -1; otherwise it is raised to the row's start
// and capped at 1000000. So 9 typed as start with end 5 gives 5, and 2 typed as end with start 3
// gives 3.
TEST(MeldRules, PageCellsStayWithinTheirLimits)
{
    struct Case {
        const char* text;
        int other;  // the row's End Page for a start cell, its Start Page for an end cell
        bool start;
        int written;
    };
    const std::vector<Case> cases = {
        {"0", -1, true, 1},
        {"2000000", -1, true, 1000000},
        {"99999999999999", -1, true, 1000000},
        {"-4", 7, true, 1},
        {"9", 5, true, 5},
        {"9", -1, true, 9},
        {"abc", -1, true, 1},
        {" \t12x", -1, true, 12},
        {"-7", 3, false, -1},
        {"2", 3, false, 3},
        {"0", 3, false, 3},
        {"2000000", 3, false, 1000000},
        {"-99999999999999", 3, false, -1},
        {"8", 3, false, 8},
        {"-1", 1, false, -1},
    };
    for (const Case& c : cases) {
        std::u16string text(c.text, c.text + std::char_traits<char>::length(c.text));
        // Reading and limiting are two steps: text without a number such as "abc" passes the first
        // step and is brought to 1 by the second. Numbers with too many digits must end at the
        // limit and not wrap round.
        int number = ReadPageNumber(text);
        int written = c.start ? MeldStartPage(number, c.other) : MeldEndPage(number, c.other);
        EXPECT_EQ(written, c.written) << c.text << (c.start ? " as start" : " as end");
    }
}

// In the cases where the second argument is not 0, the result is the last argument plus one, but
// no more than the first: 1 gives 2, 4 gives 5, and 9 would give 10 and is held at 5. With 0 as
// the second argument, the row goes to the end.
TEST(MeldRules, InsertedRowsGoToTheEndUntilTheRowsWereReordered)
{
    EXPECT_EQ(MeldInsertIndex(0, 0, 0, 0), 0);
    EXPECT_EQ(MeldInsertIndex(1, 5, 0, 0), 1);
    EXPECT_EQ(MeldInsertIndex(5, 0, 1, 1), 5);  // rows in the order they were added
    EXPECT_EQ(MeldInsertIndex(5, 3, 1, 1), 2);  // reordered: directly after the row
    EXPECT_EQ(MeldInsertIndex(5, 3, 1, 4), 5);
    EXPECT_EQ(MeldInsertIndex(5, 3, 1, 9), 5);  // an insertion point past the list: the end
}

// Output type 0 offers the entries with number 1, type 2 those with numbers 2 and 3, and the entry
// with number 4 appears in neither list. The order of the full list is kept. Choice 1 stands for
// type index 2, so the position in the choice box and the type index must be converted and not
// used for each other.
TEST(MeldRules, TemplatesOfTheOutputTypes)
{
    const std::vector<TemplateListEntry> all = {
        {u"QUIR", u"", 1}, {u"A", u"", 2}, {u"Normal", u"", 1}, {u"M", u"", 3}, {u"User", u"", 4}};
    std::vector<std::u16string> quir, quirM;
    for (const TemplateListEntry& e : MeldTemplateChoices(all, 0))
        quir.push_back(e.name);
    for (const TemplateListEntry& e : MeldTemplateChoices(all, 2))
        quirM.push_back(e.name);
    EXPECT_EQ(quir, (std::vector<std::u16string>{u"QUIR", u"Normal"}));
    EXPECT_EQ(quirM, (std::vector<std::u16string>{u"A", u"M"}));
    EXPECT_EQ(MeldTypeName(0), u"QUIR");
    EXPECT_EQ(MeldTypeName(2), u"QUIR/M");
    EXPECT_EQ(MeldTypeIndexOfChoice(1), 2);
    EXPECT_EQ(MeldChoiceOfTypeIndex(2), 1);

    struct Case {
        std::u16string name;
        int current;
        std::u16string resolved;
        int typeIndex;
        bool found;
    };
    // A known name brings its own type along, even against the current one: "Normal" with type 2
    // switches to 0. An unknown name falls back to the first template of the current type, so
    // "Gone" with type 2 gives "A", and found tells the caller that a replacement took place.
    const std::vector<Case> cases = {
        {u"Normal", 2, u"Normal", 0, true},
        {u"M", 0, u"M", 2, true},
        {u"A", 0, u"A", 2, true},
        {u"normal", 0, u"QUIR", 0, false},  // names are case-sensitive
        {u"Gone", 2, u"A", 2, false},
        {u"", 0, u"QUIR", 0, false},
    };
    for (const Case& c : cases) {
        ResolvedTemplate r = ResolveMeldTemplate(all, c.name, c.current);
        EXPECT_EQ(r.name, c.resolved) << Narrow(c.name);
        EXPECT_EQ(r.typeIndex, c.typeIndex) << Narrow(c.name);
        EXPECT_EQ(r.found, c.found) << Narrow(c.name);
    }
    EXPECT_EQ(ResolveMeldTemplate({}, u"x", 0).name, u"");
}

// The number is what stands between the last "-" and the extension, and it counts just when there
// is text before the dash: "-5.quir" gives 0. The next number is one above the highest row, not
// the number of rows, so rows 1 and 7 lead to 8. A number too large for an int ends at 2147483647
// instead of wrapping round to a negative one.
TEST(SplitRules, TargetNamesAreNumberedAfterTheHighestRow)
{
    EXPECT_EQ(SplitTrailingNumber(u"book-7.quir"), 7);
    EXPECT_EQ(SplitTrailingNumber(u"x-abc.quir"), 0);
    EXPECT_EQ(SplitTrailingNumber(u"-5.quir"), 0);
    EXPECT_EQ(SplitTrailingNumber(u"a-b-12"), 12);
    EXPECT_EQ(SplitNextTargetNumber({}), 1);
    EXPECT_EQ(SplitNextTargetNumber({u"book-1.quir", u"book-7.quir"}), 8);
    EXPECT_EQ(SplitNextTargetNumber({u"x-abc.quir"}), 1);
    EXPECT_EQ(SplitNextTargetNumber({u"x-99999999999999.quir"}), 2147483647);
    EXPECT_EQ(SplitSuggestedTarget(u"C:\\docs\\book.pdf", 1), u"book-1.quir");
    // Both kinds of path separators are understood, and the dot in the folder name "a.b" does not
    // shorten the file name.
    EXPECT_EQ(SplitSuggestedTarget(u"/d/a.b/book.tif", 8), u"book-8.quir");
}

std::vector<PageRange> Ranges(std::initializer_list<std::pair<int, int>> list)
{
    std::vector<PageRange> rows;
    for (auto [s, e] : list)
        rows.push_back({s, e});
    return rows;
}

// Writes a blank after each range, the last one included, which is why the expected texts further
// down end with a blank.
std::string Show(const std::vector<PageRange>& rows)
{
    std::string text;
    for (const PageRange& r : rows)
        text += std::to_string(r.start) + ".." + std::to_string(r.end) + " ";
    return text;
}

// A changed end moves the next start to the page after it, and a range whose end is then too low
// shrinks to one page. With 1..5, 6..10, 11..-1 and an end of 12 in the first row, the second
// becomes 13..13 and the third 14..-1. A negative end means open in the last row but falls back to
// the row's start in an earlier one. At 1000000 the next start stays there instead of going to
// 1000001.
TEST(SplitRules, CommittedCellsRenumberTheRowsAfterThem)
{
    struct Case {
        const char* name;
        std::vector<PageRange> before;
        // A row index past the end of the list must leave the ranges as they are.
        std::size_t row;
        bool start;
        int typed;
        std::vector<PageRange> after;
    };
    const std::vector<Case> cases = {
        {"end 8", Ranges({{1, 5}, {6, 10}, {11, -1}}), 0, false, 8, Ranges({{1, 8}, {9, 10}, {11, -1}})},
        {"end 12", Ranges({{1, 5}, {6, 10}, {11, -1}}), 0, false, 12, Ranges({{1, 12}, {13, 13}, {14, -1}})},
        {"middle end -3", Ranges({{1, 5}, {6, 10}, {11, -1}}), 1, false, -3, Ranges({{1, 5}, {6, 6}, {11, -1}})},
        {"last end -3", Ranges({{1, 5}, {6, 10}, {11, 12}}), 2, false, -3, Ranges({{1, 5}, {6, 10}, {11, -1}})},
        {"end above the limit", Ranges({{1, 5}}), 0, false, 5000000, Ranges({{1, 1000000}})},
        {"start after the previous end", Ranges({{1, 5}, {6, -1}}), 1, true, 3, Ranges({{1, 5}, {6, -1}})},
        {"start pushed past its end", Ranges({{1, 5}, {3, 4}}), 1, true, 3, Ranges({{1, 5}, {6, 6}})},
        {"start not above its end", Ranges({{1, 5}, {6, 8}}), 1, true, 9, Ranges({{1, 5}, {8, 8}})},
        {"start 0", Ranges({{4, 8}}), 0, true, 0, Ranges({{1, 8}})},
        {"row beyond the list", Ranges({{1, 5}}), 3, true, 2, Ranges({{1, 5}})},
        {"at the limit", Ranges({{1, 1000000}, {1000000, -1}}), 0, false, 1000000,
         Ranges({{1, 1000000}, {1000000, -1}})},
    };
    for (const Case& c : cases) {
        // The commit functions change the list in place, so each case works on a copy.
        std::vector<PageRange> rows = c.before;
        if (c.start)
            CommitSplitStart(rows, c.row, c.typed);
        else
            CommitSplitEnd(rows, c.row, c.typed);
        EXPECT_EQ(Show(rows), Show(c.after)) << c.name;
    }
}

// An open last range has to be closed before another can follow it. It is cut to its own start
// page, so 1..-1 becomes 1..1 and the new range 2..-1. A range that already has an end, like 1..5,
// stays as it is and the new one starts at 6.
TEST(SplitRules, AnAddedTargetStartsAfterTheLastRange)
{
    std::vector<PageRange> rows;
    EXPECT_EQ(AppendSplitRange(rows).start, 1);
    EXPECT_EQ(Show(rows), "1..-1 ");
    PageRange added = AppendSplitRange(rows);
    EXPECT_EQ(added.start, 2);
    EXPECT_EQ(added.end, -1);
    EXPECT_EQ(Show(rows), "1..1 2..-1 ");
    rows = Ranges({{1, 5}});
    AppendSplitRange(rows);
    EXPECT_EQ(Show(rows), "1..5 6..-1 ");
}

}  // namespace

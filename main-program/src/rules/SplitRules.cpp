/*
 * Works out target names and page ranges for a split, holding no state of its own. Names are
 * numbered by the digits behind their last dash, so a new target follows the highest number in
 * use. The commit functions edit the caller's rows in place: CommitSplitStart changes its own row
 * only, while CommitSplitEnd also pushes the rows below it.
 */
#include "SplitRules.h"

#include <climits>

#include "MeldRules.h"

namespace {

int ClampSplitPage(int value) { return value > kMaxPageNumber ? kMaxPageNumber : value; }

std::u16string_view SplitRulesFileName(std::u16string_view path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

std::u16string_view SplitRulesStem(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

int SplitTrailingNumber(std::u16string_view name)
{
    const std::u16string_view stem = SplitRulesStem(name);
    const std::size_t dash = stem.rfind(u'-');
    if (dash == std::u16string_view::npos || dash == 0)
        return 0;
    // In "plan-2-7.quir" only the "7" is passed on.
    return ReadPageNumber(stem.substr(dash + 1));
}

int SplitNextTargetNumber(const std::vector<std::u16string>& names)
{
    int highest = 0;
    for (const std::u16string& name : names) {
        const int n = SplitTrailingNumber(name);
        if (n > highest)
            highest = n;
    }
    if (highest <= 0)
        return 1;
    return highest == INT_MAX ? INT_MAX : highest + 1;  // a name at the limit gives no wrap
}

std::u16string SplitSuggestedTarget(std::u16string_view sourcePath, int n)
{
    std::u16string name(SplitRulesStem(SplitRulesFileName(sourcePath)));
    const std::string digits = std::to_string(n);
    name += u'-';
    name.append(digits.begin(), digits.end());
    return name + u".quir";
}

void CommitSplitStart(std::vector<PageRange>& rows, std::size_t row, int typed)
{
    if (row >= rows.size())
        return;
    PageRange& range = rows[row];
    int start = typed > kMaxPageNumber ? kMaxPageNumber : typed < 1 ? 1 : typed;
    if (range.end != -1 && range.end < start)
        start = range.end < 1 ? 1 : range.end;
    // Comes after the cap by the row's own end, so the previous row wins. With a previous end of
    // 8, an own end of 5 and 7 typed, the start drops to 5, rises to 9 and takes the end along to
    // 9.
    if (row > 0 && rows[row - 1].end >= start)
        start = ClampSplitPage(rows[row - 1].end + 1);
    range.start = start;
    if (range.end != -1 && range.end < start)
        range.end = start;
}

void CommitSplitEnd(std::vector<PageRange>& rows, std::size_t row, int typed)
{
    if (row >= rows.size())
        return;
    int end = ClampSplitPage(typed);
    // A negative end stays open in the last row alone; in other rows it becomes the row's start.
    if (end < rows[row].start)
        end = row + 1 == rows.size() && end < 0 ? -1 : rows[row].start;
    rows[row].end = end;
    int previous = end;
    // Rows 1-5, 6-8 and 9-open with 10 typed as the first end become 1-10, 11-11 and 12-open. A
    // row that already starts late enough keeps its start.
    for (std::size_t i = row + 1; i < rows.size(); ++i) {
        PageRange& next = rows[i];
        if (previous >= next.start)
            next.start = ClampSplitPage(previous + 1);
        if (next.end != -1 && next.end < next.start)
            next.end = next.start;
        previous = next.end;
    }
}

PageRange AppendSplitRange(std::vector<PageRange>& rows)
{
    PageRange added;
    if (!rows.empty()) {
        PageRange& last = rows.back();
        if (last.end < 0)
            last.end = last.start;
        added.start = ClampSplitPage(last.end + 1);
    }
    rows.push_back(added);
    return added;
}

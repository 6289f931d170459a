#pragma once
// Rules of the split page that need no window: the numbered target names,
// the page ranges of the rows and their renumbering.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct PageRange
{
    int start = 1;
    int end = -1;  // -1: up to the last page of the source
};

// The number after the last "-" of a Name without its extension (0 when
// there is none, or when that "-" begins the name).
int SplitTrailingNumber(std::u16string_view name);
// The highest trailing number of the Names + 1, or 1 when that is 0 or below.
int SplitNextTargetNumber(const std::vector<std::u16string>& names);
// The source's file name without extension + "-" + n + ".quir".
std::u16string SplitSuggestedTarget(std::u16string_view sourcePath, int n);

// A typed Start Page of a row: within 1 .. 1000000, not above its own end and
// after the previous row's end (a row's end follows its start when that
// pushed the start past it).
void CommitSplitStart(std::vector<PageRange>& rows, std::size_t row, int typed);
// A typed End Page: at most 1000000, not below the row's start (the last row
// may end open with a negative number); the rows after it are renumbered so
// that each starts after the one before and none ends before it starts.
void CommitSplitEnd(std::vector<PageRange>& rows, std::size_t row, int typed);
// The range of an added target: after the last row's, whose open end is
// closed at its start; 1 to -1 for the first row.
PageRange AppendSplitRange(std::vector<PageRange>& rows);

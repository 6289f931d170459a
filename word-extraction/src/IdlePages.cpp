/*
 * Keeps one process-wide list of idle pages and renumbers a page by subtracting the idle ones
 * before it.
 */
#include <algorithm>

#include "WordInfoCore.h"

namespace docinfo {

namespace {

std::vector<int32_t>& IdleList()
{
    static std::vector<int32_t> list;
    return list;
}

}  // namespace

void SetIdlePages(const int32_t* pages, int32_t count)
{
    std::vector<int32_t>& list = IdleList();
    list.assign(pages, pages + count);
}

void ClearIdlePages()
{
    IdleList().clear();
}

std::vector<int32_t> IdlePages()
{
    return IdleList();
}

int32_t Renumber(int32_t page)
{
    const std::vector<int32_t>& list = IdleList();
    // With idle pages 2 and 5, page 6 becomes 4; a number listed twice counts twice.
    const auto below = std::count_if(list.begin(), list.end(), [page](int32_t idle) { return idle < page; });
    return static_cast<int32_t>(static_cast<int64_t>(page) - below);
}

}  // namespace docinfo

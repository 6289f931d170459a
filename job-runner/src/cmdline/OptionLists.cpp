/*
 * Cuts list arguments into items and reads a number from text. Both list forms share Split; the
 * space form turns "?" into spaces only after splitting, or a name holding a space would fall
 * apart.
 */
#include "cmdline/OptionLists.h"

#include <algorithm>
#include <limits>

namespace jobrunner {

namespace {

std::vector<std::u16string> Split(std::u16string_view text, char16_t separator)
{
    std::vector<std::u16string> items;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos)
            end = text.size();
        // In "a,,b" the second comma is found at start itself, so end equals start and no empty
        // item is made.
        if (end > start)
            items.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace

std::vector<std::u16string> SplitSpaceList(std::u16string_view text)
{
    std::vector<std::u16string> items = Split(text, u' ');
    for (std::u16string& item : items)
        std::replace(item.begin(), item.end(), u'?', u' ');
    return items;
}

std::vector<std::u16string> SplitCommaList(std::u16string_view text)
{
    return Split(text, u',');
}

int32_t ParseDecimal(std::u16string_view text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
        value = value * 10 + (text[at] - u'0');
        // The bound is one above the maximum so that -2147483648 gets through to the sign step;
        // without a minus, 2147483648 becomes 0 below. Stopping here also keeps value far from
        // 64-bit overflow.
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return 0;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(value);
}

}  // namespace jobrunner

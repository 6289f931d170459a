// CQuirWidthTable: parsing, queries and the compact arrays of a font's widths.
#include <cstdio>
#include <string>

#include "model/QuirGraphics.h"
#include "storage/BracketList.h"

namespace {

// A signed decimal value of a token; false for anything else or a value
// outside 32 bits.
bool ParseWidthValue(const CBracketList& item, int64_t& value)
{
    // A nested list has no number to read and ends up as null here.
    const char16_t* text = item.GetKind() == CBracketList::kValue ? item.GetText() : nullptr;
    if (!text)
        return false;
    bool negative = *text == u'-';
    if (*text == u'-' || *text == u'+')
        ++text;
    // At least one digit is needed, so an empty token or a lone sign is refused.
    if (*text < u'0' || *text > u'9')
        return false;
    value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) {
        value = value * 10 + (*text - u'0');
        // Checked after each digit, which keeps the 64-bit sum from overflowing however long the
        // token is: value is at most 4294967295 before the next multiplication by ten.
        if (value > INT64_C(0xFFFFFFFF))
            return false;
    }
    if (negative)
        value = -value;
    // The range joins signed and unsigned 32 bits, so both -2147483648 and 4294967295 pass. The
    // two callers below narrow it to what they can store.
    return value >= INT32_MIN && value <= INT64_C(0xFFFFFFFF);
}

// A code: a value from 0 to the width table's largest code.
bool ParseWidthCode(const CBracketList& item, uint32_t& code)
{
    int64_t value = 0;
    if (!ParseWidthValue(item, value) || value < 0 || value > CQuirWidthTable::kMaxCode)
        return false;
    code = uint32_t(value);
    return true;
}

// Reads a width or metric that must fit int32_t. On failure out is left alone, and CheckComplete
// relies on this to keep its zeros.
bool ParseMetricValue(const CBracketList& item, int32_t& out)
{
    int64_t value = 0;
    if (!ParseWidthValue(item, value) || value > INT32_MAX)
        return false;
    out = int32_t(value);
    return true;
}

// Groups "c [v0 v1 ...]" (tuple values per code from c on) and "c1 c2 v..."
// (every code of the range). False on the first malformed group.
template <typename Value, typename ReadTuple>
bool ParseGroups(const CWideString& text, size_t tupleSize, std::map<uint32_t, Value>& map, ReadTuple readTuple)
{
    CBracketList root;
    if (!ParseBracketList(root, text.GetText()))
        return false;
    int32_t count = root.GetCount();
    // Has no step of its own: a list group moves i by 2, a range group by 2 plus the tuple size.
    // On false the map may hold the groups read so far, so the caller has to discard it.
    for (int32_t i = 0; i < count;) {
        uint32_t first = 0;
        if (!ParseWidthCode(root.GetChild(i), first))
            return false;
        // For a lone code at the end this index equals the count, so GetChild has to accept an
        // index past the last child.
        const CBracketList& next = root.GetChild(i + 1);
        if (next.GetKind() == CBracketList::kList) {
            int32_t children = next.GetCount();
            if (tupleSize == 1) {
                // "1 [500 600]" gives 500 to code 1 and 600 to code 2. A nested list is skipped
                // but still uses up its position, so the value after it keeps its own code.
                for (int32_t k = 0; k < children; ++k) {
                    const CBracketList& child = next.GetChild(k);
                    if (child.GetKind() == CBracketList::kList)
                        continue;
                    Value value{};
                    // Added in 64 bits, so a sum past the largest code is noticed and cannot wrap
                    // round to a small one.
                    if (uint64_t(first) + uint64_t(k) > CQuirWidthTable::kMaxCode || !readTuple(next, k, value))
                        return false;
                    map[first + uint32_t(k)] = value;
                }
            } else if (children >= int32_t(tupleSize)) {
                // Takes whole tuples only; left-over values, or a list shorter than one tuple, are
                // ignored without an error. With a tuple of 3 and a first code of 5, the values
                // from k = 0 go to code 5 and those from k = 3 to code 6.
                for (int32_t k = 0; k + int32_t(tupleSize) <= children; k += int32_t(tupleSize)) {
                    uint64_t code = uint64_t(first) + uint64_t(k) / tupleSize;
                    Value value{};
                    if (code > CQuirWidthTable::kMaxCode || !readTuple(next, k, value))
                        return false;
                    map[uint32_t(code)] = value;
                }
            }
            i += 2;
            continue;
        }
        uint32_t last = 0;
        Value value{};
        // A reversed range is malformed. "10 12 500" gives 500 to codes 10, 11 and 12.
        if (!ParseWidthCode(next, last) || last < first || !readTuple(root, i + 2, value))
            return false;
        // The end test follows the store, so the loop would stop even if last were the largest
        // uint32_t, where a test of code <= last could not. A code named again later takes the
        // later value.
        for (uint32_t code = first;; ++code) {
            map[code] = value;
            if (code == last)
                break;
        }
        i += 2 + int32_t(tupleSize);
    }
    return true;
}

// Runs of the compact array: single entries and consecutive codes with
// differing values as "c [v ...]", consecutive equal values as "c1 c2 v".
template <typename Value, typename Format>
CWideString CompactArray(const std::map<uint32_t, Value>& map, Format format)
{
    CWideString out;
    if (map.empty())
        return out;
    std::u16string text = u"[";
    auto put = [&](const std::string& ascii) { text.append(ascii.begin(), ascii.end()); };
    // The map is ordered by code; the copy gives the runs below an index for looking ahead.
    std::vector<std::pair<uint32_t, Value>> entries(map.begin(), map.end());
    size_t i = 0;
    while (i < entries.size()) {
        size_t end = i + 1;  // the run is [i, end)
        bool consecutive = end < entries.size() && entries[end].first == entries[end - 1].first + 1;
        if (consecutive && entries[end].second == entries[i].second) {
            while (end < entries.size() && entries[end].first == entries[end - 1].first + 1 &&
                   entries[end].second == entries[i].second)
                ++end;
            put(std::to_string(entries[i].first) + " " + std::to_string(entries[end - 1].first) + " " +
                format(entries[i].second) + " ");
        } else {
            // A list run stops before an entry that begins a run of equal values, leaving it to
            // the shorter range form. Codes 1 to 4 with 500, 600, 700, 700 become "1 [500 600] 3 4
            // 700": at code 3 the look-ahead sees the second 700 and ends the list.
            while (end < entries.size() && entries[end].first == entries[end - 1].first + 1 &&
                   !(end + 1 < entries.size() && entries[end + 1].first == entries[end].first + 1 &&
                     entries[end + 1].second == entries[end].second) &&
                   entries[end].second != entries[end - 1].second)
                ++end;
            put(std::to_string(entries[i].first) + " [");
            for (size_t k = i; k < end; ++k) {
                if (k > i)
                    put(" ");
                put(format(entries[k].second));
            }
            put("] ");
        }
        i = end;
    }
    text += u"]";
    out.AssignText(text.c_str());
    return out;
}

// At most three decimals, half away from zero, without trailing zeros or point.
std::string ShortNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    // Zeros are stripped only behind a point, since those of a whole number such as 100 count.
    // "12.500" becomes "12.5" and "880.000" becomes "880".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // A small negative such as -0.0001 prints as "-0.000" and is stripped to "-0".
    return text == "-0" ? "0" : text;
}

}  // namespace

int32_t CQuirWidthTable::CheckComplete()
{
    if (DefaultWidth < 1)
        return 1053;
    if (DefaultVMetrics && DefaultVMetrics->GetCount() >= 2 &&
        DefaultVMetrics->GetChild(0).GetKind() == CBracketList::kValue &&
        DefaultVMetrics->GetChild(1).GetKind() == CBracketList::kValue) {
        // The zeros matter: a token that does not parse leaves its variable at 0, and an advance
        // of 0 is then refused below.
        int32_t originY = 0, advanceY = 0;
        ParseMetricValue(DefaultVMetrics->GetChild(0), originY);
        ParseMetricValue(DefaultVMetrics->GetChild(1), advanceY);
        // The list holds originY and then advanceY, while the array is ordered advanceY, originX,
        // originY, as GetVMetrics reads it. The middle one is derived as half the default width:
        // "[880 1000]" with a width of 1000 gives 1000, 500, 880.
        DefaultVMetricsValues[2] = originY;
        DefaultVMetricsValues[1] = DefaultWidth / 2;
        DefaultVMetricsValues[0] = advanceY;
        if (advanceY < 1)
            return 1053;
    }
    // The list stays: a table written back keeps its DefaultVMetrics.
    if (!Widths)
        WidthsParsed = true;
    if (!VMetrics)
        VMetricsParsed = true;
    return 0;
}

void CQuirWidthTable::ParseWidths()
{
    if (WidthsParsed)
        return;
    // Set before the work, so the text is parsed at most once, whatever the outcome.
    WidthsParsed = true;
    if (!Widths)
        return;
    auto map = std::make_unique<std::map<uint32_t, int32_t>>();
    bool ok = ParseGroups(*Widths, 1, *map, [](const CBracketList& list, int32_t at, int32_t& value) {
        return ParseMetricValue(list.GetChild(at), value);
    });
    // A single malformed group drops the whole map, and codes then fall back to DefaultWidth. The
    // text is released either way, so the map is the only source afterwards.
    WidthMap = ok ? std::move(map) : nullptr;
    Widths.reset();
}

void CQuirWidthTable::ParseVMetrics()
{
    if (VMetricsParsed)
        return;
    VMetricsParsed = true;
    if (!VMetrics)
        return;
    auto map = std::make_unique<std::map<uint32_t, VMetric>>();
    // Each tuple is advanceY, originX, originY; VMetricsText writes them back in this order.
    bool ok = ParseGroups(*VMetrics, 3, *map, [](const CBracketList& list, int32_t at, VMetric& value) {
        return ParseMetricValue(list.GetChild(at), value.advanceY) &&
               ParseMetricValue(list.GetChild(at + 1), value.originX) &&
               ParseMetricValue(list.GetChild(at + 2), value.originY);
    });
    VMetricMap = ok ? std::move(map) : nullptr;
    VMetrics.reset();
}

double CQuirWidthTable::GetWidth(uint32_t code, double fontSize)
{
    ParseWidths();
    int32_t width = DefaultWidth;
    if (WidthMap)
        if (auto it = WidthMap->find(code); it != WidthMap->end())
            width = it->second;
    // Widths are thousandths of the font size: 500 at size 12 gives 6.
    return width * fontSize * 0.001;
}

void CQuirWidthTable::GetVMetrics(uint32_t code, double fontSize, double& advanceY, double& originX, double& originY)
{
    ParseVMetrics();
    VMetric metric{DefaultVMetricsValues[0], DefaultVMetricsValues[1], DefaultVMetricsValues[2]};
    if (VMetricMap)
        if (auto it = VMetricMap->find(code); it != VMetricMap->end())
            metric = it->second;
    advanceY = metric.advanceY * fontSize * 0.001;
    originX = metric.originX * fontSize * 0.001;
    originY = metric.originY * fontSize * 0.001;
}

bool CQuirWidthTable::RemapCode(uint32_t oldCode, uint32_t newCode)
{
    // Both texts must be parsed first, or a move would miss entries that are not in a map yet.
    ParseWidths();
    ParseVMetrics();
    bool moved = false;
    auto move = [&](auto& map) {
        if (!map)
            return;
        auto it = map->find(oldCode);
        if (it == map->end())
            return;
        // Copied out because erase destroys the entry.
        auto value = it->second;
        map->erase(it);
        // insert does not replace an entry that newCode already has; that one stays and the moved
        // value is dropped.
        map->insert({newCode, value});
        moved = true;
    };
    move(WidthMap);
    move(VMetricMap);
    return moved;
}

CWideString CQuirWidthTable::WidthsText()
{
    ParseWidths();
    // No map means the text was absent or malformed; both give an empty text.
    if (!WidthMap)
        return CWideString();
    return CompactArray(*WidthMap, [](int32_t value) { return std::to_string(uint32_t(value)); });
}

CWideString CQuirWidthTable::VMetricsText()
{
    ParseVMetrics();
    if (!VMetricMap)
        return CWideString();
    return CompactArray(*VMetricMap, [](const VMetric& v) {
        return std::to_string(v.advanceY) + " " + std::to_string(v.originX) + " " + std::to_string(v.originY);
    });
}

CWideString CQuirWidthTable::DefaultVMetricsText() const
{
    std::string text("[");
    // Written as originY and advanceY, the order CheckComplete reads. originX is left out because
    // it is derived from the default width.
    text += ShortNumber(DefaultVMetricsValues[2]);
    text += ' ';
    text += ShortNumber(DefaultVMetricsValues[0]);
    text += ']';
    CWideString out;
    out.AssignAnsi(text.c_str());
    return out;
}

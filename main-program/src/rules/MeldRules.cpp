/*
 * Holds the merge page's rules as plain functions that keep no state between calls. Command text
 * is cut into paths by length, not by separators. Typed page cells go through ReadPageNumber to an
 * int, which MeldStartPage or MeldEndPage then fits to the other cell of the row. The template
 * functions share one mapping from entry kind to output type.
 */
#include "MeldRules.h"

#include <climits>

namespace {

constexpr std::u16string_view kMeldWord = u"Meld";

}  // namespace

std::vector<std::u16string> ReadMeldPairs(std::u16string_view rest)
{
    std::vector<std::u16string> paths;
    std::size_t at = 0;
    while (at < rest.size()) {
        // For "3 a b 2 cd" the first pass reads length 3, takes "a b" and leaves at on the "2".
        // Since the length decides, a path may hold blanks.
        std::size_t digits = at;
        std::size_t length = 0;
        // Eleven digits are more than any text can hold: the item runs past the end.
        while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9' && digits - at < 11) {
            length = length * 10 + static_cast<std::size_t>(rest[digits] - u'0');
            ++digits;
        }
        // Also ends the reading after eleven digits when a twelfth follows, as that is not a
        // blank.
        if (digits == at || digits >= rest.size() || rest[digits] != u' ')
            break;
        const std::size_t start = digits + 1;
        // start is at most rest.size() here, so the subtraction cannot wrap. Adding length to
        // start instead could.
        if (length > rest.size() - start)
            break;
        // An item of unusable length is stepped over by its length, so the pairs after it are
        // still read.
        if (length >= 1 && length <= kMaxRowPath)
            paths.emplace_back(rest.substr(start, length));
        at = start + length;
        if (at < rest.size()) {
            if (rest[at] != u' ')
                break;
            ++at;
        }
    }
    return paths;
}

std::vector<std::u16string> ReadMeldCommand(std::u16string_view text)
{
    const std::size_t blank = text.find(u' ');
    // Without a blank the whole text is compared, and even an exact "Meld" gives no paths. The
    // npos test also keeps blank + 1 below from wrapping to 0.
    if (text.substr(0, blank) != kMeldWord || blank == std::u16string_view::npos)
        return {};
    return ReadMeldPairs(text.substr(blank + 1));
}

int ReadPageNumber(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    // Digits are still consumed once the value is above INT_MAX, but no longer added. The largest
    // value reached is about ten times INT_MAX, which a long long holds.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (value <= INT_MAX)
            value = value * 10 + (text[i] - u'0');
    if (value > INT_MAX)
        value = INT_MAX;
    // The clamp came before the sign, so the lowest result is -INT_MAX.
    return static_cast<int>(negative ? -value : value);
}

int MeldStartPage(int typed, int endPage)
{
    // The typed number is held to 1 .. kMaxPageNumber first, then lowered to the end page: 9 with
    // end page 5 gives 5. An end page of -1 sets no limit.
    int start = typed > kMaxPageNumber ? kMaxPageNumber : typed < 1 ? 1 : typed;
    if (endPage != -1 && endPage < start)
        start = endPage < 1 ? 1 : endPage;
    return start;
}

int MeldEndPage(int typed, int startPage)
{
    int end = typed > kMaxPageNumber ? kMaxPageNumber : typed;
    // With start page 3, a typed 2 becomes 3, while a typed -7 becomes -1, the open end. A typed 0
    // is not negative, so it becomes the start page.
    if (end < startPage)
        end = end < 0 ? -1 : startPage;
    return end;
}

int MeldInsertIndex(int rowCount, intptr_t key0, intptr_t key1, int afterRow)
{
    // With fewer than two rows there is no order to compare, so the keys are ignored and the row
    // goes to the end.
    if (rowCount <= 1)
        return rowCount < 0 ? 0 : rowCount;
    if (key0 > key1 && afterRow >= 0 && afterRow < rowCount)
        return afterRow + 1;
    return rowCount;
}

std::u16string MeldSuggestedSaveName(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return u"quir";
    // dot + 1 keeps the dot itself: "a.b.txt" gives "a.b.quir".
    return std::u16string(name.substr(0, dot + 1)) + u"quir";
}

// Undone by MeldChoiceOfTypeIndex for choices 0 and 1. Any other value falls back to 0 in both.
int MeldTypeIndexOfChoice(int choice) { return choice == 1 ? 2 : 0; }

int MeldChoiceOfTypeIndex(int typeIndex) { return typeIndex == 2 ? 1 : 0; }

std::u16string MeldTypeName(int typeIndex) { return typeIndex == 2 ? u"QUIR/M" : u"QUIR"; }

bool TemplateOfTypeIndex(const TemplateListEntry& entry, int typeIndex)
{
    // Any index other than 2 is treated as 0, and an entry of a kind outside 1 to 3 belongs to
    // neither type.
    return typeIndex == 2 ? entry.kind == 2 || entry.kind == 3 : entry.kind == 1;
}

std::vector<TemplateListEntry> MeldTemplateChoices(const std::vector<TemplateListEntry>& all, int typeIndex)
{
    std::vector<TemplateListEntry> choices;
    for (const TemplateListEntry& entry : all)
        if (TemplateOfTypeIndex(entry, typeIndex))
            choices.push_back(entry);
    return choices;
}

ResolvedTemplate ResolveMeldTemplate(const std::vector<TemplateListEntry>& all, const std::u16string& name,
                                     int currentTypeIndex)
{
    ResolvedTemplate result;
    result.typeIndex = currentTypeIndex == 2 ? 2 : 0;
    if (!name.empty()) {
        // Names compare exactly, and the first entry of that name decides the type.
        for (const TemplateListEntry& entry : all)
            if (entry.name == name) {
                result.found = true;
                result.name = name;
                result.typeIndex = entry.kind == 2 || entry.kind == 3 ? 2 : 0;
                break;
            }
    }
    if (!result.found) {
        // The name filled in here is a fallback, so found stays false and the caller can tell it
        // from a match. Without an entry of the type the name stays empty.
        for (const TemplateListEntry& entry : all)
            if (TemplateOfTypeIndex(entry, result.typeIndex)) {
                result.name = entry.name;
                break;
            }
    }
    return result;
}

/*
 * Decides between Chinese, English and German in two stages. The share of each Unicode block in
 * the text is measured first: CJK blocks settle the answer as "zh", while Latin ones lead to a
 * comparison of the text's trigrams with the stored profiles, where the smallest distance wins.
 * The tables lie in one global without a lock, so they must not be loaded or freed while a guess
 * runs. Whatever cannot be decided comes back as "zh".
 */
#include "language/LanguageGuess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/Library.h"
#include "frame/ResourceFile.h"

namespace ostral {
namespace {

struct Trigram {
    std::u16string text;
    long value;
};

// Orders profile names without regard to ASCII case, so "EN" and "en" are one key.
struct CaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return (x >= 'A' && x <= 'Z' ? x + 32 : x) < (y >= 'A' && y <= 'Z' ? y + 32 : y);
        });
    }
};

struct Tables {
    std::vector<std::u16string> blockNames;
    // One block number for each 16 code units, which covers the UTF-16 range with 4096 entries.
    // Units outside every listed block keep 0 and so count for the first block.
    std::array<int, 4096> blockTable{};
    std::map<std::string, std::vector<Trigram>, CaseLess> profiles;
    std::vector<std::string> latin;
    std::vector<std::string> extendedLatin;
};

Tables g_tables;

constexpr size_t kMinText = 20;
constexpr size_t kProfileTop = 20;
// Added for a trigram that the profile lacks; one that it has adds only the difference of the two
// values.
constexpr long kMissingPenalty = 300;

// A character that is not a hex digit counts as 0 and is not reported.
int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return 0;
}

int Hex4(const std::u16string& line, size_t at) {
    int v = 0;
    for (size_t k = at; k < at + 4; ++k)
        v = v * 16 + HexValue(line[k]);
    return v;
}

bool LoadBlocks() {
    g_tables.blockTable.fill(0);
    auto lines = ReadResourceLines(ResourcePath(u"Resource/GuessLanguage/Blocks.txt"), true);
    if (!lines)
        return false;
    for (const auto& line : *lines) {
        // Columns 0 to 3 hold the first code point, 6 to 9 the last, and the name starts at 12, as
        // in "0000..007F; Basic Latin". A shorter line has no name.
        if (line.size() <= 12)
            continue;
        int first = Hex4(line, 0);
        int last = Hex4(line, 6);
        int index = static_cast<int>(g_tables.blockNames.size());
        g_tables.blockNames.push_back(line.substr(12));
        // For 0000..007F this fills entries 0 to 7, since 128 / 16 = 8 is the excluded end.
        for (int e = first / 16; e < (last + 1) / 16 && e < 4096; ++e)
            g_tables.blockTable[e] = index;
    }
    return true;
}

bool LoadProfile(const char* name) {
    std::u16string file = u"Resource/GuessLanguage/";
    for (const char* p = name; *p; ++p)
        file += static_cast<char16_t>(*p);
    file += u".txt";
    auto lines = ReadResourceLines(ResourcePath(file), true);
    if (!lines)
        return false;
    std::vector<Trigram> profile;
    for (const auto& line : *lines) {
        // A line is a trigram, one separator and a decimal number from column 4; the digits are
        // not checked.
        if (line.size() <= 4)
            continue;
        long value = 0;
        for (size_t k = 4; k < line.size(); ++k)
            value = value * 10 + (static_cast<long>(line[k]) - u'0');
        // The order of the file is kept, and ProfileDistance searches by halving, so profile files
        // must be sorted by trigram in code-unit order.
        profile.push_back({line.substr(0, 3), value});
    }
    g_tables.profiles[name] = std::move(profile);
    return true;
}

// Distinct trigrams with their counts: the first 20 in code-unit order, then
// only those seen twice or more; most frequent first. Counted as three code
// units packed into one number, sorted: the same order as the texts', without
// a node for every trigram. The numbers' buffer stays with the thread: texts
// run to a whole block's length.
std::vector<std::pair<std::u16string, long>> TextProfile(const std::u16string& text) {
    thread_local std::vector<uint64_t> keys;
    keys.clear();
    // The first character takes the highest bits, so it weighs most in the comparison. A text of
    // 20 units gives 18 keys, one of fewer than 3 gives none.
    for (size_t i = 0; i + 3 <= text.size(); ++i)
        keys.push_back(uint64_t{text[i]} << 32 | uint64_t{text[i + 1]} << 16 | uint64_t{text[i + 2]});
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<std::u16string, long>> kept;
    // Each pass takes one run of equal keys, and the length of the run is the count.
    for (size_t i = 0; i < keys.size();) {
        size_t end = i + 1;
        while (end < keys.size() && keys[end] == keys[i])
            ++end;
        const long count = static_cast<long>(end - i);
        if (kept.size() < kProfileTop || count >= 2) {
            const uint64_t key = keys[i];
            const char16_t tri[3] = {static_cast<char16_t>(key >> 32), static_cast<char16_t>(key >> 16),
                                     static_cast<char16_t>(key)};
            kept.emplace_back(std::u16string(tri, 3), count);
        }
        i = end;
    }
    // A stable sort leaves equal counts in code-unit order, so the trigrams that get compared
    // depend on the text alone.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return kept;
}

// Sums the differences over the 20 most frequent trigrams; smaller means closer. Counts 5 and 3,
// where the profile has 7 for the first and lacks the second, give 2 + 300 = 302.
long ProfileDistance(const std::vector<std::pair<std::u16string, long>>& text, const std::vector<Trigram>& profile) {
    long sum = 0;
    size_t added = 0;
    for (const auto& [tri, count] : text) {
        if (added >= kProfileTop)
            break;
        // Trigrams with two spaces in a row are passed over and do not use up one of the 20
        // places.
        if (tri.find(u"  ") != std::u16string::npos)
            continue;
        auto it = std::lower_bound(profile.begin(), profile.end(), tri,
                                   [](const Trigram& t, const std::u16string& key) { return t.text < key; });
        if (it != profile.end() && it->text == tri)
            sum += std::labs(count - it->value);
        else
            sum += kMissingPenalty;
        ++added;
    }
    return sum;
}

const char* Rank(const std::u16string& text, const std::vector<std::string>& candidates) {
    auto profile = TextProfile(text);
    const char* best = nullptr;
    long bestDistance = 0;
    for (const auto& name : candidates) {
        auto it = g_tables.profiles.find(name);
        if (it == g_tables.profiles.end())
            continue;
        long d = ProfileDistance(profile, it->second);
        // Only a strictly smaller distance replaces the best, so on a tie the candidate listed
        // first stays.
        if (!best || d < bestDistance) {
            // A literal is returned and not the candidate's own characters, so the result outlives
            // the tables.
            best = name == "en" ? "en" : name == "de" ? "de" : nullptr;
            bestDistance = d;
        }
    }
    return best ? best : "zh";
}

} // namespace

bool LoadLanguageProfiles() {
    if (ResourceFolder().empty())
        return false;
    if (g_tables.latin.empty()) {
        g_tables.latin = {"en", "de"};
        g_tables.extendedLatin = {"de"};
    }
    // LoadBlocks appends to the names, so a table that is already there must not be loaded again.
    if (g_tables.blockNames.empty() && !LoadBlocks())
        return false;
    if (!g_tables.profiles.empty())
        return true;
    return LoadProfile("en") && LoadProfile("de");
}

// blockTable is left as it is: guesses stop at the empty name list before they use it, and
// LoadBlocks clears it.
void FreeLanguageProfiles() {
    g_tables.blockNames.clear();
    g_tables.latin.clear();
    g_tables.extendedLatin.clear();
    g_tables.profiles.clear();
}

const char* GuessLanguage(std::u16string_view input) {
    if (g_tables.blockNames.empty() || g_tables.profiles.empty() || input.size() < kMinText)
        return "zh";
    std::u16string text(input);
    for (auto& c : text)
        if (c >= u'A' && c <= u'Z')
            c += 32;

    std::vector<long> counts(g_tables.blockNames.size(), 0);
    for (char16_t c : text)
        ++counts[g_tables.blockTable[c / 16]];
    const long n = static_cast<long>(text.size());
    std::u16string present;
    for (size_t b = 0; b < counts.size(); ++b) {
        // Whole percent, rounded down: 7 of 50 characters make 14 and miss the 15 that Basic Latin
        // needs. Its lower bar lets Latin be noted beside a larger block. The length check above
        // keeps n from being zero.
        long share = counts[b] * 100 / n;
        if (share >= 40 || (share >= 15 && g_tables.blockNames[b] == u"Basic Latin")) {
            present += g_tables.blockNames[b];
            present += u'|';
        }
    }
    // Searches for a part of the joined names, so a longer block name that contains the given one
    // matches too.
    auto has = [&](const char16_t* name) { return present.find(name) != std::u16string::npos; };
    // Asked before the Latin blocks, so a text with 50 percent ideographs and 30 percent Basic
    // Latin is "zh".
    if (has(u"CJK Unified Ideographs") || has(u"Bopomofo") || has(u"Bopomofo Extended") ||
        has(u"KangXi Radicals"))
        return "zh";
    if (has(u"Extended Latin"))
        return Rank(text, g_tables.extendedLatin);
    if (has(u"Basic Latin"))
        return Rank(text, g_tables.latin);
    return "zh";
}

const char* GuessLanguage(const char16_t* text) {
    if (!text)
        return "zh";
    return GuessLanguage(std::u16string_view(text));
}

} // namespace ostral

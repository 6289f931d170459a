/*
 * Finds where a word may be broken, from a list of exceptions for English and otherwise from
 * weighted letter patterns. Loading a language parses its pattern file, sorts the result and
 * caches it by id, with a pointer to the current list; hyphenating only reads that state. Both
 * searches are binary, so patterns must be in code-unit order and exceptions in the order of their
 * letters without the hyphens. A language has to be loaded first, or no pattern applies.
 */
#include "hyphen/Hyphenator.h"

#include <algorithm>

#include "frame/Library.h"
#include "frame/ResourceFile.h"

namespace ostral {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Lowers ASCII capitals and the three umlauts; in both groups the small letter lies 32 above the
// capital, as U+00C4 and U+00E4 do.
char16_t Lower(char16_t c) {
    if (c >= u'A' && c <= u'Z')
        return c + 32;
    if (c == u'\u00C4' || c == u'\u00D6' || c == u'\u00DC')
        return c + 32;
    return c;
}

// The apostrophe and '^' count as letters too, so they reach the pattern search as themselves and
// not as word edges.
bool IsLetter(char16_t c) {
    return c == u'\'' || (c >= u'A' && c <= u'Z') || c == u'^' || (c >= u'a' && c <= u'z') ||
           c == u'\u00C4' || c == u'\u00D6' || c == u'\u00DC' || c == u'\u00DF' ||
           c == u'\u00E4' || c == u'\u00F6' || c == u'\u00FC';
}

bool PatternLess(const HyphenPattern& a, const HyphenPattern& b) { return a.letters < b.letters; }

const char16_t* PatternFile(int id) {
    switch (id) {
    case kHyphenEnglish: return u"Resource/Hyphen/en.pattern";
    case kHyphenGerman: return u"Resource/Hyphen/de.pattern";
    case kHyphenGermanTraditional: return u"Resource/Hyphen/de-traditional.pattern";
    default: return nullptr;
    }
}

// <0: the exception comes before the word; 0 equal; >0 after. Both lowered;
// one '-' in the exception is skipped before each character.
int CompareException(const std::u16string& exception, const std::u16string& word) {
    // "ta-ble" against "table": the hyphen is passed when 'b' is due, both strings end together
    // and the result is 0. An exception that runs out first sorts before the word.
    size_t e = 0;
    for (char16_t c : word) {
        if (e < exception.size() && exception[e] == u'-')
            ++e;
        if (e >= exception.size())
            return -1;
        if (exception[e] != c)
            return exception[e] < c ? -1 : 1;
        ++e;
    }
    return e >= exception.size() ? 0 : 1;
}

} // namespace

HyphenPattern ParseHyphenPattern(std::u16string_view line) {
    HyphenPattern p;
    for (char16_t c : line)
        if (!IsDigit(c))
            p.letters += c;
    // Digits fill the current slot and letters move to the next one, so "a1b2" gives "ab" with
    // weights 0, 1, 2. Of two digits in a row the second one stays.
    p.weights.assign(p.letters.size() + 1, 0);
    size_t next = 0;
    for (char16_t c : line) {
        if (IsDigit(c))
            p.weights[next] = static_cast<uint8_t>(c - u'0');
        else
            ++next;
    }
    return p;
}

void CHyphenator::SetPatterns(int id, std::vector<HyphenPattern> patterns) {
    // Hyphenate needs the patterns that extend a string to follow it directly, which only sorted
    // letters guarantee.
    std::stable_sort(patterns.begin(), patterns.end(), PatternLess);
    cache_[id] = std::move(patterns);
    currentId_ = id;
    // A std::map does not move its elements when others are inserted, so this pointer holds until
    // the cache is cleared.
    current_ = &cache_[id];
}

bool CHyphenator::LoadExceptions() {
    exceptions_.clear();
    auto lines = ReadResourceLines(ResourcePath(u"Resource/Hyphen/en.pattern.exception"), false);
    if (!lines)
        return false;
    for (auto& line : *lines) {
        // Lowered because the lookup compares with a lowered word. The order of the file is kept,
        // so the file itself must be sorted for the binary search.
        for (auto& c : line)
            c = Lower(c);
        exceptions_.push_back(std::move(line));
    }
    return true;
}

bool CHyphenator::LoadHyphenPatterns(int id) {
    if (ResourceFolder().empty() || id == 0)
        return false;
    if (id == currentId_ && current_)
        return !current_->empty();
    // If the load fails, the new id stays with no list: words then get no pattern breaks instead
    // of those of the previous language, and the next call tries again.
    currentId_ = id;
    current_ = nullptr;
    if (auto it = cache_.find(id); it != cache_.end()) {
        current_ = &it->second;
        return true;
    }
    const char16_t* file = PatternFile(id);
    if (!file)
        return false;
    // The result is ignored: without the exception file English works from patterns alone.
    if (id == kHyphenEnglish)
        LoadExceptions();
    ++fileReads_;
    auto lines = ReadResourceLines(ResourcePath(file), false);
    if (!lines)
        return false;
    std::vector<HyphenPattern> patterns;
    patterns.reserve(lines->size());
    for (const auto& line : *lines)
        patterns.push_back(ParseHyphenPattern(line));
    if (patterns.empty())
        return false;
    SetPatterns(id, std::move(patterns));
    return true;
}

bool CHyphenator::SelectHyphenationByLanguage(std::string_view language) {
    auto is = [&](const char* code) {
        // Setting bit 0x20 turns ASCII capitals into small letters, so "EN" matches; "en-US" fails
        // on its length.
        return language.size() == 2 && (language[0] | 0x20) == code[0] && (language[1] | 0x20) == code[1];
    };
    if (is("en"))
        return LoadHyphenPatterns(kHyphenEnglish);
    if (is("de"))
        return LoadHyphenPatterns(kHyphenGerman);
    return false;
}

void CHyphenator::FreeHyphenPatterns() {
    // current_ points into the cache and must be reset with it. The null pointer also makes the
    // next load of the same id read its file again.
    cache_.clear();
    current_ = nullptr;
    exceptions_.clear();
}

int CHyphenator::LookupException(const std::u16string& lowered) const {
    size_t lo = 0, hi = exceptions_.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        int cmp = CompareException(exceptions_[mid], lowered);
        if (cmp == 0)
            return static_cast<int>(mid);
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

std::vector<uint8_t> CHyphenator::Hyphenate(std::u16string_view word) const {
    const size_t L = word.size();
    std::vector<uint8_t> result(L + 1, 0);

    if (currentId_ == kHyphenEnglish && !exceptions_.empty() && L > 0) {
        // A word with an apostrophe or an umlaut skips the exceptions and goes straight to the
        // patterns.
        bool ascii = std::all_of(word.begin(), word.end(), [](char16_t c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
        if (ascii) {
            std::u16string lowered(word);
            for (auto& c : lowered)
                c = Lower(c);
            int hit = LookupException(lowered);
            if (hit >= 0) {
                // Each hyphen marks a break before the letter that follows it, so "ta-ble" sets
                // only result[2]. A hit replaces the patterns completely.
                size_t letters = 0;
                for (char16_t c : exceptions_[hit]) {
                    if (c == u'-')
                        result[letters] = 1;
                    else
                        ++letters;
                }
                return result;
            }
        }
    }

    // The word between edge marks, letters lowered, other characters as edges.
    std::u16string dotted(1, u'.');
    for (char16_t c : word)
        dotted += IsLetter(c) ? Lower(c) : u'.';
    dotted += u'.';
    const size_t n = dotted.size();
    std::vector<uint8_t> weights(n + 1, 0);
    if (current_ && !current_->empty()) {
        const auto& list = *current_;
        HyphenPattern probe;
        // Looks up the substrings of the marked word, c being the length from i. Where several
        // patterns meet in one slot, the highest weight stays.
        for (size_t i = 0; i + 3 <= n; ++i) {
            for (size_t c = 1; c <= n - i; ++c) {
                probe.letters.assign(dotted, i, c);
                auto it = std::lower_bound(list.begin(), list.end(), probe, PatternLess);
                // Patterns that extend the substring follow it directly: when the
                // first one not below it does not extend it, no longer one can match.
                if (it == list.end() || it->letters.compare(0, c, probe.letters) != 0)
                    break;
                // A shorter probe may be just the beginning of a pattern; it adds nothing and the
                // loop goes on with one more character.
                if (it->letters.size() == c)
                    for (size_t k = 0; k <= c; ++k)
                        weights[i + k] = std::max(weights[i + k], it->weights[k]);
            }
        }
    }

    auto letterOrHyphen = [&](size_t k) { return word[k] == u'-' || IsLetter(word[k]); };
    for (size_t i = 0; i <= L; ++i) {
        // Two characters must stay on each side: a word of 5 can break only before characters 2
        // and 3.
        if (i < 2 || i + 2 > L)
            continue;
        // After a hyphen in the word the patterns are not asked; two letters or hyphens on each
        // side of it are enough.
        if (word[i - 1] == u'-') {
            result[i] = i > 2 && letterOrHyphen(i - 3) && letterOrHyphen(i - 2) && letterOrHyphen(i) &&
                        letterOrHyphen(i + 1);
        } else {
            // The leading edge mark shifts the slots by one. An odd weight allows a break and an
            // even one forbids it, so a 2 from one pattern overrules a 1 from another.
            bool odd = weights[i + 1] % 2 == 1;
            result[i] = odd && IsLetter(word[i - 2]) && IsLetter(word[i - 1]) && IsLetter(word[i]) &&
                        IsLetter(word[i + 1]);
        }
    }
    return result;
}

} // namespace ostral

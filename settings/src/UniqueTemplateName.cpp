/*
 * Makes a name of the form base(n) that is not taken yet. The base loses a numeric suffix and is
 * shortened to a weighted length, then numbers are tried from 1 upward until the predicate reports
 * one as free. The overload with a list puts the upper-case names in a set and passes a lookup in
 * it to the predicate overload, so names that differ only in case clash.
 */
#include "settings/UniqueTemplateName.h"

#include <climits>
#include <unordered_set>

#include "base/WideText.h"

namespace {

constexpr int kMaxWeightedName = 32;
constexpr int kSuffixUnits = 3;  // "(1)"

// Characters minus half (rounded down) of those above U+007F.
int WeightedUnits(std::u16string_view text)
{
    int wide = 0;
    for (char16_t c : text)
        wide += c > 0x7F ? 1 : 0;
    return static_cast<int>(text.size()) - wide / 2;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

std::u16string UniqueTemplateNameBase(std::u16string_view name)
{
    std::u16string base(name);
    if (!base.empty() && base.back() == u')') {
        std::size_t open = base.rfind(u'(');
        // At least one digit is required: "a(1)" has open 1 and size 4, and 3 < 4 makes it "a";
        // "a()" has size 3 and stays whole.
        if (open != std::u16string::npos && open + 2 < base.size()) {  // digits between '(' and ')'
            bool digits = true;
            for (std::size_t i = open + 1; i + 1 < base.size(); ++i)
                digits = digits && base[i] >= u'0' && base[i] <= u'9';
            if (digits)
                base.resize(open);
        }
    }
    int w = WeightedUnits(base);
    if (w + kSuffixUnits <= kMaxWeightedName)
        return base;
    // Walk back from the end; a character above U+007F takes the one before it
    // in the same step. Stop once w - 29 steps are made.
    int steps = 0;
    // 40 ASCII letters weigh 40, so 11 steps leave 29. 60 characters above U+007F weigh 30, so a
    // single step takes two and leaves 58, which weigh 29.
    const int wanted = w - (kMaxWeightedName - kSuffixUnits);
    for (std::size_t i = base.size(); i > 0;) {
        std::size_t taken = i - 1;
        if (base[taken] > 0x7F && taken > 0)
            --taken;
        ++steps;
        if (steps == wanted) {
            // Never between the halves of a surrogate pair.
            if (taken > 0 && IsHighSurrogate(base[taken - 1]))
                --taken;
            base.resize(taken);
            return base;
        }
        i = taken;
    }
    return base;
}

std::u16string MakeUniqueTemplateName(std::u16string_view name,
                                      const std::function<bool(std::u16string_view)>& taken)
{
    const std::u16string base = UniqueTemplateNameBase(name);
    for (int n = 1;; ++n) {
        std::string number = std::to_string(n);
        std::u16string candidate = base + u"(" + std::u16string(number.begin(), number.end()) + u")";
        // Without a predicate the first number is accepted. The INT_MAX test returns before ++n
        // could overflow.
        if (!taken || !taken(candidate) || n == INT_MAX)
            return candidate;
    }
}

std::u16string MakeUniqueTemplateName(std::u16string_view name, const std::vector<std::u16string>& names)
{
    std::unordered_set<std::u16string> upper;
    for (const std::u16string& n : names)
        upper.insert(MakeUpper(n));
    return MakeUniqueTemplateName(name, [&upper](std::u16string_view candidate) {
        return upper.count(MakeUpper(candidate)) > 0;
    });
}

#pragma once
// Character sets of the line rules, shared by every part that breaks or
// squeezes lines.
#include <string_view>

namespace ostral {

class COstralEnviroment {
public:
    // Must not end a line (where a box may be separated from the text before it).
    static bool IsLineEndForbidden(char16_t ch);
    // Full-width marks whose width punctuation squeezing may reduce.
    static bool IsCompressiblePunctuation(char16_t ch);

    static constexpr std::u16string_view kLineEndForbidden =
        u"\u0024\u0028\u005B\u007B\u00A3\u00A5\u00B7\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016"
        u"\u301D\uFE59\uFE5B\uFE5D\uFE69\uFF08\uFF0E\uFF3B\uFF5B\uFFE1\uFFE5";
    static constexpr std::u16string_view kCompressiblePunctuation =
        u"\uFEFF\u3002\uFF1F\uFF01\uFF0C\u3001\uFF1B\u201C\u201D\u2018\u2019\uFF1A\uFF08\uFF09\u3010\u3011\u300A\u300B";
};

} // namespace ostral

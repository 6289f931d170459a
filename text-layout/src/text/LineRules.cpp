#include "text/LineRules.h"

#include <algorithm>
#include <string>

#include <linebreak.h>

namespace ostral {

std::vector<char> ComputeBreakClasses(std::u16string_view text, const char* language) {
    std::vector<char> classes(text.size(), static_cast<char>(255));
    if (text.empty())
        return classes;
    // The line breaker takes U+FFFF for the end of its input and stops short of
    // the real end (an assertion in the library): it sees U+FFFD there instead.
    std::u16string scanned(text);
    std::replace(scanned.begin(), scanned.end(), u'\uFFFF', u'\uFFFD');
    set_linebreaks_utf16(reinterpret_cast<const utf16_t*>(scanned.data()), scanned.size(),
                         language ? language : "zh", classes.data());
    return classes;
}

} // namespace ostral

#pragma once
// The lists and numbers of the command line. Space lists (-il, -ol, -f) use
// "?" for a space inside a name; comma lists (-tl, -sl, -el) hold plain items.
// Runs of separators count as one; empty items do not exist.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jobrunner {

std::vector<std::u16string> SplitSpaceList(std::u16string_view text);
std::vector<std::u16string> SplitCommaList(std::u16string_view text);

// A leading decimal integer after blanks and tabs, with an optional sign;
// 0 when there is none or it does not fit in 32 bits.
int32_t ParseDecimal(std::u16string_view text);

}  // namespace jobrunner

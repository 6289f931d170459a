#pragma once
// Installed fonts found through fontconfig, for the layout tests, the
// ostral-layout tool and the layout benchmarks.
#include <string>

namespace ostral::test {

// The file fontconfig picks for a pattern ("SimSun:lang=zh-cn"); empty when none.
std::string FontFile(const std::string& pattern);

} // namespace ostral::test

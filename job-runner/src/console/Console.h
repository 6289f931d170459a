#pragma once
// The runner's console lines. They go to standard output as UTF-8 (the
// console is an edge of the system), each flushed at once so that a caller
// reading the output sees every line even when the process is killed.
#include <string>
#include <string_view>

namespace jobrunner {

// printf-style; %s takes UTF-8 text. Numbers are formatted in the "C" locale.
void Echo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// UTF-16 -> UTF-8 for Echo (invalid units become U+FFFD).
std::string Utf8(std::u16string_view text);

}  // namespace jobrunner

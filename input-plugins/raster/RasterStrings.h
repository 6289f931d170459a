#pragma once
// The string table of RasterInput, in English, Simplified Chinese,
// Traditional Chinese and Japanese (UTF-8 here; the host gets them in the
// ANSI code page).
#include <string>

namespace ipn {

// The text of string `id` (1-5) in the language of UserLanguageId(), in
// the ANSI code page; empty for an unknown id.
std::string RasterString(int id);
// The same in UTF-8 for a given language (1033, 2052, 1028, 1041; any other
// gives English).
const char* RasterStringUtf8(int id, unsigned language);

}  // namespace ipn

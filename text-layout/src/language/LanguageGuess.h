#pragma once
// Language guess of a paragraph: "zh", "en" or "de". The Unicode block table and
// the trigram profiles are process-wide, loaded by OP_Initialize from the
// resource folder and freed by the last OP_Destroy; guesses only read them.
#include <string_view>

namespace ostral {

// True when the block table and both profiles are loaded.
bool LoadLanguageProfiles();
void FreeLanguageProfiles();

// A static code; "zh" when the tables are missing or the text is shorter than
// 20 characters. text is zero-terminated.
const char* GuessLanguage(const char16_t* text);
const char* GuessLanguage(std::u16string_view text);

} // namespace ostral

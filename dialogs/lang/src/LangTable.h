#pragma once
// The string table of one language library, sorted by id.
struct LangText {
    int id;
    const char* utf8;
};
extern const LangText kLangTexts[];
extern const unsigned kLangTextCount;

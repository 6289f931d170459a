#pragma once
// The icons of a language library, as PNG bytes, ordered by id.
#include <cstddef>

struct LangIcon {
    int id;
    const unsigned char* png;
    size_t size;
};

extern const LangIcon kLangIcons[];
extern const int kLangIconCount;

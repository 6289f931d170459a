#pragma once
// The search of a reflow story: a query, its switches and the context
// length in; per match its positions and a piece of the text around it out.
#include <cstdint>

#include "reflow/StoryPosition.h"

struct StoryFindRequest {
    const char16_t* query = nullptr;  // zero-terminated
    bool matchCase = false;
    bool simplifiedEqualsTraditional = false;
    bool wholeWord = false;     // only for a query of ASCII letters and digits
    bool splitWords = false;    // any of the query's words
    int32_t contextLength = 0;  // characters on each side; negative: the match alone
};

struct StoryFindResult {
    StoryPosition start;
    StoryPosition end;           // exclusive
    char16_t* context = nullptr; // new[], zero-terminated
    int32_t contextLength = 0;
    int32_t matchStart = 0;      // inside the context
    int32_t matchLength = 0;
};

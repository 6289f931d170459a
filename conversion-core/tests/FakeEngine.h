#pragma once
// An engine for the entry tests: it builds the pages its script asks for
// (each a filled rectangle), reports progress and page events as engines
// do, notes unsupported features and returns the scripted code. It records
// the work record it was given.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ConvertContext.h"
#include "core/EngineTable.h"

struct FakeScript {
    int32_t pages = 1;
    int32_t result = 0;
    std::vector<int32_t> features;

    int32_t engines = 0;             // engines made
    std::vector<EngineKind> kinds;   // kinds asked for
    ConvertContext seen;             // the work record of the last Convert
    std::u16string seenSource;
    std::u16string seenOutput;
    bool seenOptionsCopy = false;    // the options held the source path
};

FakeScript& Script();
// The engine factory of the tests: a fake engine for every kind.
CQUIREngine* MakeFakeEngine(EngineKind kind, const char16_t* djvuPath);

#pragma once
// The process-wide state of the library, set by JOV_Initialize and
// JOV_Destroy. Unguarded: one thread uses the library at a time.
#include <cstdint>
#include <string>

struct EKModuleState {
    int32_t referenceCount = 0;
    int32_t initResult = 0;       // of the first JOV_Initialize of the current period
    std::u16string moduleDirectory;
    bool hasModuleDirectory = false;
    // 0 not built, 1 built, -1 building failed: the word lists and style
    // records that book loading needs.
    int16_t vocabularyState = 0;
};

EKModuleState& EKModule();

// Builds the word lists and style records once; true when they exist.
bool BuildVocabularies();
void ReleaseVocabularies();

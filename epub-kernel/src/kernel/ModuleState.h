#pragma once
// The process-wide state of the library, set by JOV_Initialize and
// JOV_Destroy. Unguarded: one thread uses the library at a time.
#include <cstdint>
#include <string>

class CEKVocabulary;
struct EKStyleRecord;

struct EKModuleState {
    int32_t referenceCount = 0;
    int32_t initResult = 0;       // of the first JOV_Initialize of the current period
    std::u16string moduleDirectory;
    bool hasModuleDirectory = false;
    // 0 not built, 1 built, -1 building failed: the word lists and style
    // records that book loading needs.
    int16_t vocabularyState = 0;
    CEKVocabulary* vocabulary = nullptr;
    EKStyleRecord* emptyStyle = nullptr;    // no groups: an element that no rule matched
    EKStyleRecord* initialStyle = nullptr;  // the CSS initial values
};

EKModuleState& EKModule();

// Builds the word lists and style records once; true when they exist.
bool BuildVocabularies();
void ReleaseVocabularies();

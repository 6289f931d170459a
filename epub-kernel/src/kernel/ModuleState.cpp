/*
 * Keeps one process-wide state object and builds in it, on demand, the word lists and two shared
 * style records; the outcome, good or bad, stands until ReleaseVocabularies resets it.
 */
#include "kernel/ModuleState.h"

#include "style/StyleRecord.h"
#include "style/Vocabulary.h"

#include <new>

EKModuleState& EKModule()
{
    static EKModuleState state;
    return state;
}

bool BuildVocabularies()
{
    EKModuleState& module = EKModule();
    if (module.vocabularyState != 0)
        return module.vocabularyState == 1;
    module.vocabulary = BuildVocabulary();
    module.emptyStyle = new (std::nothrow) EKStyleRecord;
    module.initialStyle = BuildInitialStyle();
    // A failed build is stored as -1, so later calls answer false at once without trying again,
    // and whatever was built stays in the state until release.
    module.vocabularyState = module.vocabulary && module.emptyStyle && module.initialStyle ? 1 : -1;
    return module.vocabularyState == 1;
}

void ReleaseVocabularies()
{
    EKModuleState& module = EKModule();
    DestroyVocabulary(module.vocabulary);
    DeleteStyle(module.emptyStyle);
    DeleteStyle(module.initialStyle);
    module.vocabulary = nullptr;
    module.emptyStyle = nullptr;
    module.initialStyle = nullptr;
    module.vocabularyState = 0;
}

#include "kernel/ModuleState.h"

EKModuleState& EKModule()
{
    static EKModuleState state;
    return state;
}

// The package layer needs no word list yet; the page parser and the style
// layer register theirs here.
bool BuildVocabularies()
{
    EKModuleState& module = EKModule();
    if (module.vocabularyState == 0)
        module.vocabularyState = 1;
    return module.vocabularyState == 1;
}

void ReleaseVocabularies()
{
    EKModule().vocabularyState = 0;
}

#pragma once
// The kept answers of the confirm-start dialog in ParamTPL/dirtpl.map
// [Option]: at start SkipStartJob and KeepSkipStartJobOperation, at close
// IgnoreSkip and KeepIgnoreSkipOperation.
#include <string>

enum ConfirmMode : int { kConfirmAtStart = 0, kConfirmAtClose = 1 };

// The dialog's SaveOption: answer 1 Yes, 0 No; `keep` the check box. At
// start the stored SkipStartJob is the opposite of the answer, at close
// IgnoreSkip equals it. False (nothing written) when the file cannot be
// opened or created.
bool SaveConfirmOption(const std::u16string& mapPath, int mode, int answer, bool keep);

struct KeptAnswer
{
    bool kept = false;   // the dialog is not shown
    bool value = false;  // at start: skip the jobs; at close: drop the jobs
};
KeptAnswer ReadKeptAnswer(const std::u16string& mapPath, int mode);

#pragma once
// RasterInput's setup dialog (dialog 112) without its window: the texts, the
// check box's start from the parameter buffer and what OK and Cancel write.
// The wx dialog (RasterSetupDialog.cpp) only shows them.
#include <functional>

#include "input-plugins/InputPlugIn.h"

namespace ipn {

struct RasterSetupTexts {
    const char* caption;
    const char* ok;
    const char* cancel;
    const char* newMethod;  // the check box: use the new JPG interpretation method
};
// The dialog exists in Simplified Chinese only: every language gets it so (UTF-8).
const RasterSetupTexts& SetupDialogTexts();

// The check box starts ticked when the method field is non-zero.
bool SetupStartsTicked(const RasterInputParameters& parameters);
// OK writes the check box (1 ticked, 0 not) into the method field; Cancel
// leaves the buffer as it was.
void EndSetup(RasterInputParameters& parameters, bool confirmed, bool ticked);

// Shows the dialog: the texts and the check box's state in and out; true
// for OK. False when no person can be asked.
using SetupAsker = std::function<bool(const RasterSetupTexts& texts, bool& ticked)>;
// The whole setup over the host's buffer (null: nothing happens).
void RunSetup(void* parameters, const SetupAsker& ask);

}  // namespace ipn

#pragma once
// The setup dialog for a person (wx), when the build has wx and a display is
// there; otherwise nobody is asked.
#include "RasterSetup.h"

namespace ipn {

bool AskSetupPerson(const RasterSetupTexts& texts, bool& ticked);

}  // namespace ipn

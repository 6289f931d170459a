// Operations of the model whose work lands with later parts: each answers
// "not supported" or its neutral value.
#include "model/QuirActions.h"
#include "model/QuirControls.h"
#include "zem/ZemResult.h"

bool CQuirActions::HitTestRegions(const CGeoPoint&)
{
    // With no action entry every point hits; regions need a render device.
    return Action.empty();
}

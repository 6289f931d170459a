// Operations of the model whose work lands with later parts: each answers
// "not supported" or its neutral value.
#include "model/QuirActions.h"
#include "model/QuirControls.h"
#include "zem/ZemResult.h"


#pragma once
// The keeping sink lives with the render layer, which draws pages with it.
#include "render/KeepingSink.h"

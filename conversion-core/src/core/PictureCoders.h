#pragma once
// The coding pool is shared with print capture: it lives in the platform layer.
#include "platform/PictureCoders.h"

using CPictureCoders = platform::CPictureCoders;

#pragma once
#include "base/WideString.h"

namespace jobdeck {

// A path read from a script as this system names files: '\' separators
// become '/' and a leading drive letter is dropped.
CWideString MapScriptPath(const CWideString& path);

}  // namespace jobdeck

#pragma once
// The numbered texts of the dialogs, read from the loaded language library
// (LoadResourceString of settings_env once the library frame installed it).
#include <string>

namespace dravoui {

std::u16string Str(int id);

}  // namespace dravoui

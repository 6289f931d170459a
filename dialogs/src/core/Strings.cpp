/*
 * Fetches a numbered text from the resource loader on each call, without caching it.
 */
#include "Strings.h"

#include "settings_env/ResourceStrings.h"

namespace dravoui {

std::u16string Str(int id) { return LoadResourceString(id); }

}  // namespace dravoui

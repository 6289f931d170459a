/*
 * Passes a script path through the platform's stored-path mapping, converting between the two
 * string types on either side.
 */
#include "script/ScriptPath.h"

#include <string>

#include "platform/PathMap.h"

namespace jobdeck {

CWideString MapScriptPath(const CWideString& path)
{
    const std::u16string mapped =
        platform::MapStoredPath(std::u16string_view(path.GetText(), static_cast<size_t>(path.GetLength())));
    return CWideString(mapped.c_str());
}

}  // namespace jobdeck

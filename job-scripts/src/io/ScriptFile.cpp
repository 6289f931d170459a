/*
 * Moves whole script files between memory and disk by UTF-16 path: reader and writer alike convert
 * the path through FileSystemPath first and treat its empty result as failure, before any file is
 * touched.
 */
#include "io/ScriptFile.h"

#include "settings_env/FileIO.h"

namespace jobdeck {

std::string FileSystemPath(const CWideString& path)
{
    return ToSystemPath({path.GetText(), static_cast<size_t>(path.GetLength())}).value_or(std::string());
}

std::optional<std::string> ReadScriptFile(const CWideString& path, size_t maxBytes)
{
    const std::string name = FileSystemPath(path);
    std::string bytes;
    if (name.empty() || ReadWholeFileBytes(name, bytes, maxBytes) != FileReadResult::Ok)
        return std::nullopt;
    return bytes;
}

bool WriteScriptFile(const CWideString& path, std::string_view bytes)
{
    const std::string name = FileSystemPath(path);
    return !name.empty() && ReplaceFileAtomically(name, bytes);
}

}  // namespace jobdeck

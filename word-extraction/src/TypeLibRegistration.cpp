/*
 * Adds or removes the type library's section by rewriting the registry file as a whole. Both
 * operations read the full text, drop the old section and replace the file in one step, so a
 * failed write is reported and registering twice leaves one section.
 */
#include "TypeLibRegistration.h"

#include <sstream>
#include <strings.h>

#include "platform/Registry.h"
#include "settings_env/FileIO.h"

namespace docinfo {

namespace {

// Blanks around the header, a trailing carriage return and letter case do not matter.
bool IsTypeLibHeader(const std::string& line)
{
    const std::string header = std::string("[") + kTypeLibKey + "]";
    size_t begin = line.find_first_not_of(" \t");
    size_t end = line.find_last_not_of(" \t\r");
    if (begin == std::string::npos)
        return false;
    const std::string trimmed = line.substr(begin, end - begin + 1);
    return trimmed.size() == header.size() && strcasecmp(trimmed.c_str(), header.c_str()) == 0;
}

// A missing file counts as an empty registry, so the first registration can create it. Any other
// read failure must stop the caller, or the rewrite would drop the sections that could not be
// read.
bool ReadRegistry(std::string& text)
{
    const FileReadResult result = ReadWholeFileBytes(platform::RegistryPath(), text, platform::RegistryFile::kMaxFileSize);
    if (result == FileReadResult::Missing) {
        text.clear();
        return true;
    }
    return result == FileReadResult::Ok;
}

}  // namespace

// A section runs from its header to the next line that starts with a bracket. Repeated sections go
// too, and a last line without a line end gains one.
std::string WithoutTypeLibSection(const std::string& text)
{
    std::istringstream in(text);
    std::string out, line;
    bool skipping = false;
    while (std::getline(in, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[')
            skipping = IsTypeLibHeader(line);
        if (!skipping)
            out += line + "\n";
    }
    return out;
}

// The new section goes to the end of the text, wherever the old one stood.
int32_t RegisterTypeLibrary(const std::string& libraryFile)
{
    std::string text;
    if (!ReadRegistry(text))
        return kRegisterTypeLibFailed;
    std::string updated = WithoutTypeLibSection(text);
    updated += std::string("[") + kTypeLibKey + "]\n@ = \"DocInfoProbe\"\n0\\linux = \"" + libraryFile + "\"\n";
    return ReplaceFileAtomically(platform::RegistryPath(), updated) ? kRegisterOk : kRegisterTypeLibFailed;
}

int32_t UnregisterTypeLibrary()
{
    std::string text;
    if (!ReadRegistry(text))
        return kRegisterTypeLibFailed;
    const std::string updated = WithoutTypeLibSection(text);
    // Nothing was removed, so the file is not written.
    if (updated == text)
        return kRegisterOk;
    return ReplaceFileAtomically(platform::RegistryPath(), updated) ? kRegisterOk : kRegisterTypeLibFailed;
}

}  // namespace docinfo

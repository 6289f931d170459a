#pragma once
// Whole-file reading and safe whole-file writing of script files by UTF-16 path.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/WideString.h"

namespace jobdeck {

// The file name as the file system takes it (UTF-8); empty for an empty path
// or one that does not convert.
std::string FileSystemPath(const CWideString& path);

// The whole file; nullopt when it cannot be opened or read, is not a regular
// file, or is larger than maxBytes.
std::optional<std::string> ReadScriptFile(const CWideString& path, size_t maxBytes);

// Writes the bytes to a new file beside the path and renames it over the path,
// so a failure leaves an existing file as it was. True when written.
bool WriteScriptFile(const CWideString& path, std::string_view bytes);

}  // namespace jobdeck

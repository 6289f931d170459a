#pragma once
// Key files: how a job script carries a key without holding it. The writer
// puts the key text into a new file of mode 0600 (mkstemp) in the user's
// private temporary folder (mode 0700) and names that file in the script; the
// reader takes the text and removes the file at once, so the key exists on
// disk only between writing the script and the start of its job, and never in
// the script, its copies (LastJob.job) or the job history.
#include <optional>
#include <string>

#include "base/WideString.h"

namespace jobdeck {

// Largest key text a key file may hold.
inline constexpr size_t kMaxKeyFileBytes = 64 * 1024;

// Stores the key text (UTF-8) and returns the key file's path.
std::optional<CWideString> StoreKeyFile(const CWideString& keyText);

// Removes a key file that StoreKeyFile made (after a failed save).
void RemoveKeyFile(const CWideString& path);

// Reads and removes a key file named in a script. Only a regular file directly
// inside the private temporary folder, owned by this user, not linked
// elsewhere and readable by no one else is taken; anything else is refused
// (nullopt) and left alone.
std::optional<std::string> TakeKeyFile(const CWideString& path);

}  // namespace jobdeck

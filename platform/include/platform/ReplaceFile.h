#pragma once
// Writing a whole file safely: the bytes go to a new file beside the target
// (mode 0600), which is flushed and renamed over it, so a failure never leaves
// a half-written file or destroys the old one.
#include <string>
#include <string_view>

namespace platform {

// False when the file cannot be written or renamed; the target is then as it was.
bool ReplaceFileContents(const std::string& path, std::string_view data);

}  // namespace platform

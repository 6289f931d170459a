#pragma once
// Writing a whole file safely: the bytes go to a new file beside the target
// (mode 0600), which is flushed and renamed over it, so a failure never leaves
// a half-written file or destroys the old one.
#include <string>
#include <string_view>

namespace platform {

// False when the file cannot be written or renamed; the target is then as it was.
bool ReplaceFileContents(const std::string& path, std::string_view data);

// Puts the file written beside path in its place in one step, as a rename
// over it does (a reader finds the old file or the new one, never neither):
// an old regular file is exchanged with it and then removed, so that the
// file system does not start writing the new file's data out at once, as
// ext4 does at a rename over a file. Anything else at path (nothing, a
// link, a folder) is left to the rename. False, with errno, as the rename.
bool PutFileInPlace(const std::string& written, const std::string& path);

}  // namespace platform

#pragma once
// Unique temporary names. Each name is created on the spot (mkstemp,
// mkdtemp), so no other process can take it between choosing and using it;
// a name is never made, deleted and used again.
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Creates a new empty file "<folder>/<prefix>XXXXXX" with mode 0600 and
// returns its path. With fd the open descriptor (close-on-exec) goes to the
// caller, who closes it; without, it is closed here. An empty folder means
// PrivateTempFolder(). A prefix holding '/' is refused (invalid argument).
// On failure: an empty string, ec set, *fd left alone.
std::string CreateTempFile(const std::string& folder, std::string_view prefix, std::error_code& ec,
                           int* fd = nullptr);

// The same with a fixed ending after the unique part:
// "<folder>/<prefix>XXXXXX<suffix>" (mkstemps). A suffix holding '/' is refused.
std::string CreateTempFile(const std::string& folder, std::string_view prefix, std::string_view suffix,
                           std::error_code& ec, int* fd = nullptr);

// Creates a new folder "<folder>/<prefix>XXXXXX" with mode 0700; the same
// rules as CreateTempFile.
std::string CreateTempFolder(const std::string& folder, std::string_view prefix, std::error_code& ec);

// Opens a new file without a name in `folder` (O_TMPFILE, read and write,
// close-on-exec; where the file system has no unnamed files, a named one that
// is unlinked at once), for data that must leave no file behind however the
// process ends. An empty folder means PrivateTempFolder(). The descriptor,
// or -1.
int CreateUnnamedFile(const std::string& folder);

}  // namespace platform

#pragma once
// Temporary folders marked as their process's own, so that those of a killed
// run do not stay behind for ever. The marker is a lock file inside the
// folder ("~owner.lock") that the creating process holds locked (flock) while
// it lives; the lock goes with the process however it ends. The first owned
// folder a process makes in a parent folder first removes the marked folders
// there whose lock nobody holds. Unmarked folders are never touched.
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

inline constexpr const char* kOwnerMarker = "~owner.lock";

// CreateTempFolder, then the marker. A folder that cannot be marked is still
// handed back (it is only not cleaned after a crash).
std::string CreateOwnedTempFolder(const std::string& folder, std::string_view prefix, std::error_code& ec);

// Gives up the mark of a folder made by CreateOwnedTempFolder (after removing
// it; a folder that is to stay loses its marker and is then never removed by
// a later run). Nothing for other paths.
void ReleaseOwnedTempFolder(const std::string& path);

// Removes the marked folders directly in `parent` whose owner is gone; the
// number removed.
size_t RemoveAbandonedTempFolders(const std::string& parent);

}  // namespace platform

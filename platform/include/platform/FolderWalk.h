#pragma once
// Listing and removing folders without ever following a symbolic link.
#include <string>
#include <system_error>
#include <vector>

namespace platform {

enum class EntryKind { File, Folder, Symlink, Other };

struct FolderEntry {
    std::string name;
    EntryKind kind;
};

// The entries of one folder, without "." and "..", in the order the file
// system gives them. A symbolic link is reported as a link, whatever it
// points to. Empty with ec set when the folder cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& folder, std::error_code& ec);

// Removes the folder and everything below it. Symbolic links inside are
// unlinked and never descended into, so nothing outside the folder is
// touched; a folder path that is itself a link is refused (not a directory).
// A folder without owner permissions is opened up first. Stops at the first
// failure with false and ec set.
bool RemoveTree(const std::string& folder, std::error_code& ec);

}  // namespace platform

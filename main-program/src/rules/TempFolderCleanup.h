#pragma once
// The clean-up of the private temporary folder at exit: regular files
// directly in it and in its JobXML/ folder are deleted, empty folders
// removed (JobXML/ too once empty). No link is followed or removed, deeper
// folders are not entered, and the instance lock file, the message channels
// (Channels/) and the folders another live process owns
// (platform/OwnedTempFolders.h) stay.
#include <string>

// Entries removed; nothing for an empty folder path.
int ClearTempFolder(const std::string& folder);

#pragma once
// Private temporary folders and files of the package, made through the
// platform layer (mkdtemp / mkstemp: a name is never made, deleted and reused).
#include <cstdint>

#include "base/WideString.h"

// The per-user private temporary folder, without a trailing '/'; empty when
// it cannot be made.
CWideString PrivateTempFolder();
// A new folder "<parent>/<prefix>XXXXXX" with mode 0700, marked as this
// process's own (platform/OwnedTempFolders.h); false on failure.
bool MakeTempFolder(const CWideString& parent, const char* prefix, CWideString& folder);
// A new empty file "<folder>/<prefix>XXXXXX" with mode 0600; false on failure.
bool MakeTempFile(const CWideString& folder, const char* prefix, CWideString& path);
// Deletes one file; false when it could not be deleted.
bool RemoveTempFile(const CWideString& path);
// Deletes a folder and everything below it without following links, and
// gives up its mark.
bool RemoveTempFolder(const CWideString& folder);
// Whether a path names an existing file or folder.
bool PathExists(const CWideString& path);
bool IsFolder(const CWideString& path);
// Creates one folder (mode 0777 less umask); true when it exists afterwards.
bool EnsureFolder(const CWideString& path);
// The folder part of a path ("." when it has none).
CWideString FolderOf(const CWideString& path);
// Renames a finished file over its target and gives it the target's mode
// (or the default mode of a new file).
bool ReplaceFile(const CWideString& from, const CWideString& to);

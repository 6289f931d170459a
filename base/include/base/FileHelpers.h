#pragma once
// File, folder and temporary-name helpers of the conversion core and the main program. Paths are
// UTF-16, built with '/', at most 260 units; bad arguments give false, 0 or
// null without touching the disk.
//
// Temporary names are created on the spot (mkstemp, mkdtemp): a name handed
// out is a file or folder that exists and belongs to the caller, never a
// name that was made, deleted and may be taken by someone else.
#include <cstdint>
#include <cstdio>

#include "base/WideString.h"

inline constexpr int32_t kCorePathUnits = 260;

bool DeleteFileSafe(const char16_t* path);
// Creates one folder level.
bool CreateFolder(const char16_t* path);
inline bool CreateDirectorySafe(const char16_t* path) { return CreateFolder(path); }
inline bool CreateDirectoryChecked(const char16_t* path) { return CreateFolder(path); }
// Copies through a file written beside the target and renamed over it.
// With failIfExists an existing target is left alone and the result is false.
bool CopyFileChecked(const char16_t* from, const char16_t* to, bool failIfExists);
bool FileExists(const char16_t* path);
// True when the path names a regular file holding its content: a FIFO, a
// device or a pseudo-file of /proc in place of a source is refused, never
// waited on or read as empty.
bool IsRegularSource(const char16_t* path);

// A new empty file "<folder>/<prefix>XXXXXX" (mode 0600); its path goes to
// `name` (bufferLength units, always terminated) and its length is returned.
// 0 for a buffer length of 1 or less, a null buffer, folder or prefix, an
// empty folder, a name that does not fit (the file is then removed) or a
// failed creation. The caller deletes the file when done.
int32_t MakeTempFileName(int32_t bufferLength, char16_t* name, const char16_t* folder, const char16_t* prefix);
// The same, with the new file opened "ab+"; null on the same failures.
std::FILE* OpenTempFile(int32_t bufferLength, char16_t* name, const char16_t* folder, const char16_t* prefix);
// A new folder "<parent>/<prefix>~tempXXXXXX" (mode 0700) marked as this
// process's own (platform/OwnedTempFolders.h); the same rules.
int32_t MakeUniqueTempFolder(int32_t bufferLength, char16_t* path, const char16_t* parentFolder,
                             const char16_t* prefix);

// Removes the folder and everything below it. Symbolic links inside are
// removed, never followed; a folder that is itself a link is refused. The
// mark of an owned folder is given up.
bool DeleteFolderTree(const char16_t* folder);

// The private temporary folder with a trailing '/' into `buffer` of `length`
// units: the units written without the terminator, the length needed (with
// it) when the buffer is too small, 0 when the folder cannot be had.
uint32_t GetTempFolderPath(uint32_t length, char16_t* buffer);
// The private temporary folder with a trailing '/', created when missing.
bool GetTempWorkFolder(CWideString& out);
// The same into a buffer of kCorePathUnits units; false when it does not fit.
bool CreateTempWorkFolder(char16_t* out);

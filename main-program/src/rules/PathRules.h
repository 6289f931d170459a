#pragma once
// Source types, target names and file checks of the pages. Paths are UTF-16
// with '/' (a stored path may use '\', which counts as a separator too).
// Nothing here shows a message; the callers report.
#include <string>
#include <string_view>

bool IsSupportedSourceFile(std::u16string_view path);
bool IsRedHeadFile(std::u16string_view path);
bool IsOfficeDocumentFile(std::u16string_view path);
// The path holds "error" (exact case) and its folder is named error in any case.
bool IsInErrorFolder(std::u16string_view path);
// One of * | : " < > ? \ (a slash is allowed).
bool HasForbiddenNameChar(std::u16string_view text);
std::u16string MakeNumberedTargetName(std::u16string_view path, int n);
// The name after the last separator and the folder up to and including it;
// both the whole path when it has no separator.
void SplitPathName(std::u16string_view path, std::u16string& fileName, std::u16string& folder);
// The existing regular file opens for writing and no other opener holds it
// (an exclusive non-blocking flock, as platform/SharedFile.h shares files).
bool CanOpenForWriting(std::u16string_view path);
// A new file can be created at the path: it is created exclusively (an
// existing file or link is never opened or truncated) and removed again.
bool ProbeCreateFile(std::u16string_view path);
// An existing folder in which a file can be created (probed with a new temporary file).
bool IsWritableFolder(std::u16string_view path);
// Creates the folder and its missing parents.
void CreateFolderPath(std::u16string_view path);

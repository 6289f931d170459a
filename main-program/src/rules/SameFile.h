#pragma once
// Whether two paths of the pages name one file, so that no target of a job
// overwrites one of its sources or another of its targets. Spellings do not
// count: relative paths, "..", doubled separators and symbolic links all lead
// to the file itself.
#include <string_view>

// Both exist: the same device and inode (hard links included). Neither
// exists: the same canonical path (the existing part of the path resolved,
// links followed, the rest normalised). One existing and one not: different.
// A path the file system cannot hold names no file and matches none.
bool IsSameFile(std::u16string_view a, std::u16string_view b);

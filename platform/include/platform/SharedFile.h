#pragma once
// Opening a file with a sharing rule, as the C library's shared open does:
// a file opened for writing without sharing is exclusive (no other opener of
// the file may get it while it is open); files opened for reading, or with
// sharing, coexist with each other. The rule is kept with advisory locks, so it
// binds the openers that use this call. A file opened for writing from empty
// is emptied only after the rule let it open, and only when it holds bytes
// (an empty file is left untouched, its times as they were).
#include <cstdio>

namespace platform {

// mode: one of the C library's binary modes "rb", "wb", "ab", "r+b", "w+b".
// path: UTF-8. Returns null when the file cannot be opened, another opener's
// rule refuses it, or the mode is not one of these. The handle is not inherited
// by child processes.
std::FILE* OpenSharedFile(const char* path, const char* mode, bool share);

}  // namespace platform

#pragma once
// Opening a file that is read as data: never blocks (a FIFO or a device given
// in its place is refused, not waited on) and accepts only regular files that
// hold their content (not the pseudo-files of /proc and /sys, whose size is
// not their content).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum class RegularFileStatus { Ok, Missing, NotRegular, Unreadable, TooLarge };

// Opens path (UTF-8) for reading, blocking reads, close-on-exec. Returns the
// descriptor, or -1 with the reason in status. maxBytes limits the size.
int OpenRegularFile(const std::string& path, RegularFileStatus& status, size_t maxBytes = SIZE_MAX);

// The status OpenRegularFile would give, without keeping the file open.
RegularFileStatus ProbeRegularFile(const std::string& path);

// Reads the whole file into out; the status of the failure otherwise.
RegularFileStatus ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes);

}  // namespace platform

#pragma once
// What a file looks like from outside, taken with one status call: its
// size and modification time, to tell whether it changed since it was read.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileStamp {
    uint64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
};

// Empty when the path cannot be read (following links).
std::optional<FileStamp> StampOfFile(const std::string& path);

}  // namespace platform

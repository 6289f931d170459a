#pragma once
// The fuzz input written to a new private temporary file, for readers that
// open files by path; empty when no file can be made. The caller unlinks it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "platform/TempNames.h"

inline std::string WriteFuzzInput(const uint8_t* data, size_t size, const char* prefix)
{
    std::error_code error;
    int fd = -1;
    std::string path = platform::CreateTempFile("", prefix, error, &fd);
    if (path.empty())
        return path;
    size_t written = 0;
    while (written < size) {
        ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    close(fd);
    return path;
}

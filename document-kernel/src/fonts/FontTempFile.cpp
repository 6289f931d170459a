/*
 * Makes a temporary file, writes and reads back its bytes, and unlinks it when the holder dies.
 */
#include "fonts/FontTempFile.h"

#include <cstdio>
#include <new>
#include <system_error>
#include <unistd.h>

#include "platform/TempNames.h"

QuirFontTempFile::~QuirFontTempFile()
{
    // An empty path means Make has not run or has failed, so there is nothing to unlink.
    if (!path.empty())
        ::unlink(path.c_str());
}

bool QuirFontTempFile::Make(int* fd)
{
    std::error_code ec;
    path = platform::CreateTempFile(std::string(), "~FONT", ec, fd);
    return !path.empty();
}

bool WriteFontTempBytes(int fd, const uint8_t* data, size_t size)
{
    // write may take part of the bytes, so each pass continues after those accepted.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadFontTempFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t buffer[16384];
    size_t n;
    bool ok = true;
    try {
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
    } catch (const std::bad_alloc&) {
        // Bytes appended before the failure stay in the vector.
        ok = false;
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    return ok;
}

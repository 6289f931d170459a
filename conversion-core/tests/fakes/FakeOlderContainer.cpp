// A stand-in of the older-container library for the book-information tests.
// Its answers are steered by files beside the source the core asks about:
//   <source>.cover  the cover bytes (a picture file)
//   <source>.info   the book-information record
//   <source>.grow   present: the second call claims more bytes than asked for
// Paths arrive as UTF-16; only ASCII paths are used by the tests.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "razuz/RazuzAzav.h"

namespace {

std::string Narrow(const char16_t* path)
{
    std::string out;
    for (; path != nullptr && *path != 0; ++path)
        out.push_back(static_cast<char>(*path));
    return out;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    std::fclose(file);
    return true;
}

bool Exists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr)
        std::fclose(file);
    return file != nullptr;
}

int32_t Answer(const std::string& source, const char* suffix, uint8_t* buffer, int32_t* size)
{
    std::vector<uint8_t> data;
    if (size == nullptr || !ReadFile(source + suffix, data))
        return 0;
    if (buffer == nullptr) {
        *size = static_cast<int32_t>(data.size());
        return 1;
    }
    size_t n = data.size() < static_cast<size_t>(*size) ? data.size() : static_cast<size_t>(*size);
    std::memcpy(buffer, data.data(), n);
    *size = Exists(source + ".grow") ? static_cast<int32_t>(data.size()) * 4 : static_cast<int32_t>(n);
    return 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t GetCoverData(const char16_t* source, uint8_t* buffer,
                                                                        int32_t* size)
{
    return Answer(Narrow(source), ".cover", buffer, size);
}

extern "C" __attribute__((visibility("default"))) int32_t GetBookInfoData(const char16_t* source, uint8_t* buffer,
                                                                           int32_t* size)
{
    return Answer(Narrow(source), ".info", buffer, size);
}

// Every file is a ZID file of version 3.1 but those named *.notzid.zid.
extern "C" __attribute__((visibility("default"))) void GetZIDVersion(const char16_t* path, char16_t* text,
                                                                      uint8_t* major, uint8_t* minor)
{
    const std::string name = Narrow(path);
    const bool zid = name.find(".notzid.") == std::string::npos;
    const char16_t signature[] = u"Korrind ZID";
    for (size_t k = 0; k < sizeof signature / sizeof signature[0]; ++k)
        text[k] = zid ? signature[k] : 0;
    *major = zid ? 3 : 0;
    *minor = zid ? 1 : 0;
}

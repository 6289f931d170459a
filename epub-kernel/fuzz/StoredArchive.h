#pragma once
// Stored ZIP entries as the OCF container reads them (local headers and data;
// the central directory is never read), for the fuzz targets and the tests.
#include "base/EosStream.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace storedzip {

inline void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Appends a stored local header (no CRC: the container does not check it) and the data.
inline void AppendEntry(std::string& archive, std::string_view name, std::string_view data)
{
    PutLe(archive, 0x04034B50, 4);
    PutLe(archive, 20, 2);
    PutLe(archive, 0, 2);  // flags
    PutLe(archive, 0, 2);  // stored
    PutLe(archive, 0, 4);  // time and date
    PutLe(archive, 0, 4);  // CRC-32
    PutLe(archive, static_cast<uint32_t>(data.size()), 4);
    PutLe(archive, static_cast<uint32_t>(data.size()), 4);
    PutLe(archive, static_cast<uint32_t>(name.size()), 2);
    PutLe(archive, 0, 2);
    archive += name;
    archive += data;
}

// A closed memory stream holding `archive`, or null.
inline IEosStream* ArchiveStream(const std::string& archive)
{
    IEosStream* stream = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_WRITE, &stream) != 0)
        return nullptr;
    stream->Write(archive.data(), static_cast<int64_t>(archive.size()));
    stream->Close();
    return stream;
}

}  // namespace storedzip

#pragma once
// Byte-level helpers of the package format: little-endian fields of 1 to 8
// bytes and the W-byte offset fields, read and written exactly.
#include <cstdint>
#include <initializer_list>

class IEosStream;

namespace xda {

// Staging and assembly streams are reused up to this size.
inline constexpr int64_t kStreamReuseLimit = 0x40000000;
// Sources below this size are encoded in memory, larger ones in a temporary file.
inline constexpr int64_t kMemoryEncodeLimit = 0x3200000;
// Record data from this size on is copied from file to file by the kernel on
// a save; smaller data joins the target's window with its head.
inline constexpr int64_t kKernelCopyMinimum = 64 * 1024;
// Items are deflated at the zip tool's default level: on book text level 9
// gains under a tenth in size at several times the time.
inline constexpr uint8_t kItemDeflateLevel = 6;
// Bytes that lead an item's data and say it is already compressed.
inline constexpr int32_t kSignatureLength = 8;

// True for the leading bytes of a JPEG, PNG, GIF or JPEG 2000 picture. Deflate
// gains almost nothing on these at many times the cost of storing the bytes,
// so their deflate layer keeps them in stored blocks.
inline bool IsCompressedPicture(const uint8_t* head, int64_t length)
{
    auto starts = [head, length](std::initializer_list<uint8_t> sign) {
        if (length < static_cast<int64_t>(sign.size()))
            return false;
        const uint8_t* at = head;
        for (uint8_t byte : sign)
            if (*at++ != byte)
                return false;
        return true;
    };
    return starts({0xFF, 0xD8, 0xFF}) || starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||
           starts({'G', 'I', 'F', '8'}) || starts({0xFF, 0x4F, 0xFF, 0x51}) ||
           starts({0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' '});
}
// Longest item path, in UTF-16 units, plus one.
inline constexpr int32_t kMaxPathLength = 260;

inline bool IsValidWidth(int32_t width) { return width == 2 || width == 4 || width == 8; }

// True when value is not negative and fits a field of `width` bytes.
inline bool FitsWidth(int64_t value, int32_t width)
{
    if (value < 0)
        return false;
    return width >= 8 || static_cast<uint64_t>(value) < (uint64_t{1} << (8 * width));
}

inline void PutLE(uint8_t* at, uint64_t value, int32_t bytes)
{
    for (int32_t i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint64_t GetLE(const uint8_t* at, int32_t bytes)
{
    uint64_t value = 0;
    for (int32_t i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Reads exactly count bytes: 0; 5 for a null stream; 1 for a bad count or a short read.
int32_t ReadExact(IEosStream* stream, void* buffer, int64_t count);
// Writes exactly count bytes: 0, 1 for a bad count, 5 for a null stream, else the stream's code.
int32_t WriteExact(IEosStream* stream, const void* data, int64_t count);
// W-byte offset or length field; 1 when the value is negative or does not fit.
int32_t WriteWidth(IEosStream* stream, int64_t value, int32_t width);
// Reads a W-byte field; 1 when short or when an 8-byte value is negative.
int32_t ReadWidth(IEosStream* stream, int32_t width, int64_t& value);

}  // namespace xda

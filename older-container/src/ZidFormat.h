#pragma once
// What every part of the library shares about the ZID container: the header
// constants, the version reading, and the archive coding of catalogue, link,
// page segment and old-store items.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "razuz/ZidRecords.h"

namespace zid {

inline constexpr char kSignature[] = "Korrind ZID";
inline constexpr size_t kSignatureBytes = 11;
inline constexpr uint32_t kHeaderBytes = 22;
inline constexpr uint32_t kIndexItemBytes = 17;
inline constexpr uint32_t kIndexArea40 = 1700;
inline constexpr uint32_t kFirstData40 = kHeaderBytes + kIndexArea40;  // 1722
inline constexpr uint32_t kMaxItems40 = kIndexArea40 / kIndexItemBytes;  // 100
inline constexpr uint8_t kOldStoreId[8] = {0xAC, 0xA0, 0x15, 0x84, 0x05, 0x00, 0x00, 0x00};

// The version of a 22-byte header: bytes 14 and 15 when bytes 11 to 13 are
// zero, else from the version text of bytes 0 to 15.
void ReadVersion(const uint8_t header[kHeaderBytes], uint8_t& major, uint8_t& minor);

// Little-endian values in and out of byte buffers.
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void Put16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}

// Reads the fields of an archived item from memory. Every read past the end
// sets the failed flag and yields zeros; callers test Failed() once.
class ArchiveReader {
public:
    ArchiveReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte();
    uint16_t Word();
    uint32_t Dword();
    int32_t Int() { return static_cast<int32_t>(Dword()); }
    // Copies n raw bytes (out may be null to skip them).
    bool Block(void* out, size_t n);
    bool Skip(size_t n) { return Block(nullptr, n); }
    // A String field: UTF-16, from ANSI unless it carries the UTF-16 mark.
    std::u16string String();
    size_t Remaining() const { return m_size - m_at; }
    size_t Position() const { return m_at; }
    const uint8_t* Data() const { return m_data; }
    bool Failed() const { return m_failed; }

private:
    bool Take(size_t n, const uint8_t*& p);
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
    bool m_failed = false;
};

// Builds an archived item.
class ArchiveWriter {
public:
    void Word(uint32_t v) { Append(&v, 2); }
    void Dword(uint32_t v) { Append(&v, 4); }
    void Block(const void* p, size_t n) { Append(p, n); }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    void Append(const void* p, size_t n)
    {
        if (n == 0)
            return;
        const size_t at = m_bytes.size();
        m_bytes.resize(at + n);
        std::memcpy(m_bytes.data() + at, p, n);
    }
    std::vector<uint8_t> m_bytes;
};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are copied as they stand in the file");

// UTF-16 text as ANSI bytes, cut to at most maxBytes without splitting a
// double-byte character, into a zero-filled field of maxBytes + 1 bytes or more.
void StoreAnsi(const std::u16string& text, char* field, size_t maxBytes);

// The FFN media cipher: RC4 under the fixed media key, restarted every 2048
// bytes (obfuscation, not protection). out may be in.
void ApplyFFNCipher(const uint8_t* in, size_t length, uint8_t* out);

}  // namespace zid
